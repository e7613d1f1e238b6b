#pragma once
// The client's CURQS form as its main makes it, for the tests that build it without a main: made,
// then handed down as the global CURQS form (the form lets go of it at its shut-down).
//
// Threads: the test's own thread, the forms' GUI thread.
#include "client/curqs_form.h"
#include "crossthread/curqs_form_interface.h"
#include "vcl/component.h"

namespace clienttest {

inline TfrmCURQS* makeGlobalCURQSForm() {
  auto* form = Construct<TfrmCURQS>(nullptr);
  setGlobalCURQSForm(form);
  return form;
}

}  // namespace clienttest
