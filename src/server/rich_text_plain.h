#pragma once
// The plain text of a rich-text (RTF) document, as a rich edit shows it: the characters of the
// body with paragraph and line breaks as "\r\n" and tabs as "\t"; the font, colour and style
// tables, pictures and other hidden groups left out. Pure text work: any thread; it never
// raises on a broken document (what cannot be read is left out).
#include <string>

// A text that does not open with "{\rtf" is returned unchanged.
std::string richTextToPlainText(const std::string& rtf);
