#pragma once
// The masked edit. The mask is kept as state (EditMask); Text and EditText are the edit's text,
// so the behaviour is that of an edit (see TCustomEdit). GUI thread only.
#include <string>

#include "vcl/stdctrls.h"

class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  RTL_CLASS_NAME(TCustomMaskEdit, TCustomEdit)

  const std::string& EditMask() const { return editMask_; }
  void SetEditMask(const std::string& v);
  bool IsMasked() const { return !editMask_.empty(); }
  std::string EditText() const { return GetText(); }
  void SetEditText(const std::string& v) { SetText(v); }
  // Nothing to check without mask rules; kept for callers that validate before reading.
  void ValidateEdit() {}

 private:
  std::string editMask_;
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
  RTL_CLASS_NAME(TMaskEdit, TCustomMaskEdit)
};
