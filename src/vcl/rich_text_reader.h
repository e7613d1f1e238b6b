#pragma once
// The reader of rich-text (RTF) documents, as a rich edit takes them in: the characters of the
// body, with paragraph and line breaks as "\r\n" and tabs as "\t", and the character attributes
// of each (font name from the font table, size, bold, italic, underline, strike-out, colour
// from the colour table, highlight); the font, colour and style tables, pictures and other
// hidden groups left out. Pure text work: any thread. It never raises on a broken document:
// what cannot be read is left out.
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/rich_edit.h"

struct TRichTextDocument {
  std::string text;
  // Distinct attribute sets, and for each character of text the index of its own.
  std::vector<TTextAttributesData> styles;
  std::vector<uint16_t> charStyles;
  // The attributes in force where the document ends (what text put in after it would take).
  uint16_t endStyle = 0;
};

// Does the text open as a rich-text document ("{\rtf")?
bool isRichTextDocument(const std::string& text);
// Reads a document; characters outside every attribute control word take `defaults`. A text
// that is not a rich-text document comes back as its own text, every character with defaults.
TRichTextDocument readRichText(const std::string& rtf, const TTextAttributesData& defaults);
// The plain text of a document (readRichText's text); a text that does not open with "{\rtf" is
// returned unchanged.
std::string richTextToPlainText(const std::string& rtf);
