#pragma once
// The clipboard: one text per desktop (see plat/desktop.h). Any thread may call these; each
// call is whole (a reader sees a text as some process set it, never part of one). Texts are
// 8-bit (Windows-1252) and may hold any byte, NUL included, up to kMaxClipboardText bytes.
//
// Each call joins the desktop when the process is not on it yet, and asks the desktop's broker
// (bounded, real time, as a system call would): what one process sets, every process on the
// desktop reads once the set has returned. The broker alone keeps the text, so the clipboard is
// empty again when the desktop's broker is replaced. A process that is alone has a clipboard of
// its own; when the desktop stops answering, sets fail and the clipboard reads as empty.
//
// Nothing here touches the screen or shows anything.
#include <cstddef>
#include <string>

namespace plat {

// The longest text the clipboard holds (bytes).
inline constexpr size_t kMaxClipboardText = 16u << 20;

// Replaces the clipboard's text. False when it could not be set (a text over the limit, a
// desktop that did not answer); the clipboard keeps what it held and the reason goes to the
// debug output.
bool SetClipboardText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string GetClipboardText();
// Whether the clipboard holds a text (an empty text set on purpose counts).
bool ClipboardHasText();
// Empties the clipboard.
void EmptyClipboard();

}  // namespace plat
