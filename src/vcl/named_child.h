#pragma once
// newNamedChild: makes a control of a form's or frame's design in one step: owned by owner, named,
// and placed on parent. GUI thread only, like every control; it never shows the control.
#include <string>

#include "vcl/controls.h"

template <class T>
T* newNamedChild(TComponent* owner, TWinControl* parent, const std::string& name) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}
