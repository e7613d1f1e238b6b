/*
 * Keeps one form pointer in an atomic, which a leaving form clears only while the pointer still
 * names that very form.
 */
#include "crossthread/curqs_form_interface.h"

#include <atomic>

namespace {
std::atomic<TComponent*> globalCURQSForm{nullptr};
}  // namespace

void setGlobalCURQSForm(TComponent* form) { globalCURQSForm.store(form); }

TComponent* getGlobalCURQSForm() { return globalCURQSForm.load(); }

void forgetGlobalCURQSForm(const TComponent* form) {
  TComponent* expected = const_cast<TComponent*>(form);
  if (form) globalCURQSForm.compare_exchange_strong(expected, nullptr);
}
