#pragma once
// findProgramForm: the program's one form of a class, looked up among the screen's forms.
//
// GUI thread only (the screen's form list is the GUI thread's). Never makes a form.
#include "vcl/forms.h"

// The program's one form of the class (nil when none has been made).
template <class T>
T* findProgramForm() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<T*>(Screen->Forms(i))) return form;
  return nullptr;
}
