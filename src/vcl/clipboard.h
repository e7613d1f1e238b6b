#pragma once
// TClipboard: the class library's face of the desktop's clipboard (plat/clipboard.h), text
// only. Clipboard() is the program's one instance. GUI thread, like every class library object;
// it never keeps a copy of the text.
#include <string>

#include "rtl/exception.h"
#include "rtl/object.h"

RTL_DECLARE_EXCEPTION(EClipboardException, Exception)

class TClipboard : public TObject {
 public:
  RTL_CLASS_NAME(TClipboard, TObject)
  std::string AsText() const;
  // Raises EClipboardException "Cannot open clipboard" when the text cannot be set.
  void SetAsText(const std::string& text);
  bool HasText() const;
  void Clear();
};

TClipboard* Clipboard();
