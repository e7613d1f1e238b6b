#pragma once
// A form for the frame tests: made on a fresh application, its frames added under their names,
// freed with every message it left in the test thread's queue, and the application reset after
// it. The test thread only.
#include <string>

#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace robottest {

class FormHost {
 public:
  FormHost() {
    vcl::resetApplication();
    form_ = Construct<TForm>(nullptr);
  }
  ~FormHost() {
    form_->Free();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    vcl::resetApplication();
  }
  FormHost(const FormHost&) = delete;
  FormHost& operator=(const FormHost&) = delete;

  // A frame of the form, named (when a name is given) and placed on it.
  template <class TFrame>
  TFrame* add(const std::string& name = "") {
    auto* frame = new TFrame(form_);
    if (!name.empty()) frame->SetName(name);
    frame->SetParent(form_);
    return frame;
  }
  TForm* form() const { return form_; }

 private:
  TForm* form_;
};

}  // namespace robottest
