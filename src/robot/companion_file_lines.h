#pragma once
// How the readers of a robot's companion files (command sets, symmetric pairs, interruptible
// rules) take a file's lines and cut their "|" lists. Every line is read, the last one too;
// blank lines after the last line that holds something are left out, so a file that ends with
// empty lines reads as one that does not. Pure functions but the file read; any thread.
#include <string>
#include <string_view>

#include "foundation/text/text_splitting.h"

// The lines of a companion file's text (cut at CR, LF or CR LF).
TDynamicStringArray companionFileLines(std::string_view text);
// The lines of the file; a missing file raises "(<readerName>) Invalid file name: <file>".
TDynamicStringArray readCompanionFile(const std::string& fileName, const std::string& readerName);
// Cut at every "|", items trimmed, empty items kept (an empty text is one empty item).
TDynamicStringArray splitCompanionList(std::string_view text);
