#pragma once
// The clipboard: one text per desktop (see plat/desktop.h). Any thread may call these; each
// call is whole (a reader sees a text as some process set it, never part of one). Texts are
// 8-bit (Windows-1252) and may hold any byte, NUL included.
//
// Nothing here touches the screen or shows anything.
#include <string>

namespace plat {

// Replaces the clipboard's text. False when it could not be set (the reason goes to the debug
// output).
bool SetClipboardText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
// Whether the clipboard holds a text (an empty text set on purpose counts).
bool ClipboardHasText();
// Empties the clipboard.
void EmptyClipboard();

}  // namespace plat
