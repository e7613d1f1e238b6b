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

// The same, placed at its design-time bounds on the form (owner and parent alike).
template <class T>
T* newPlacedChild(TWinControl* form, const std::string& name, int left, int top, int width,
                  int height) {
  T* control = newNamedChild<T>(form, form, name);
  control->SetBounds(left, top, width, height);
  return control;
}
