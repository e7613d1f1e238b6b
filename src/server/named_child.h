#pragma once
// newNamedChild: makes a control of a frame's design in one step: owned by owner, named, and
// placed on parent. GUI thread only, like every control; it never shows the control.
#include "vcl/controls.h"

template <class T>
T* newNamedChild(TComponent* owner, TWinControl* parent, const char* name) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}
