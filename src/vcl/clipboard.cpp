/*
 * Passes each call straight to the plat clipboard functions and turns a failed write into an
 * exception.
 */
#include "vcl/clipboard.h"

#include "plat/clipboard.h"

std::string TClipboard::AsText() const { return plat::GetClipboardText(); }

void TClipboard::SetAsText(const std::string& text) {
  if (!plat::SetClipboardText(text)) throw EClipboardException("Cannot open clipboard");
}

bool TClipboard::HasText() const { return plat::ClipboardHasText(); }

void TClipboard::Clear() { plat::EmptyClipboard(); }

TClipboard* Clipboard() {
  // Built on the first call; callers must not free it.
  static TClipboard clipboard;
  return &clipboard;
}
