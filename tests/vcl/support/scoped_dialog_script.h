#pragma once
// The dialog script for a test's scope: installs a fresh vcl::DialogScript, reports each
// unexpected dialog (or unfit answer) as a gtest failure when it happens, and at the end of the
// scope reports every expectation not met and restores the previous dialog service.
//
//   vcl::ScopedDialogScript dialogs;
//   dialogs.expect("Rovio Is Not Connected").answer(mrOk);
//
// Failures on worker threads are reported on those threads: check them with
// EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/dialog_script.h"

namespace vcl {

class ScopedDialogScript {
 public:
  // Failures are reported at the place the script was declared.
  explicit ScopedDialogScript(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : script_(std::make_shared<DialogScript>()), file_(file), line_(line) {
    script_->setFailureHandler(
        [file, line](const std::string& failure) { ADD_FAILURE_AT(file, line) << failure; });
    previous_ = setDialogService(script_);
  }
  ~ScopedDialogScript() {
    setDialogService(previous_);
    script_->setFailureHandler(nullptr);
    for (const auto& u : script_->unmet()) ADD_FAILURE_AT(file_, line_) << u;
  }
  ScopedDialogScript(const ScopedDialogScript&) = delete;
  ScopedDialogScript& operator=(const ScopedDialogScript&) = delete;

  DialogScript::Expectation expect(std::string caption) {
    return script_->expect(std::move(caption));
  }
  std::vector<ShownDialog> shown() const { return script_->shown(); }
  DialogScript& script() { return *script_; }
  DialogScript* operator->() { return script_.get(); }

 private:
  std::shared_ptr<DialogScript> script_;
  std::shared_ptr<DialogService> previous_;
  const char* file_;
  int line_;
};

// EXPECT_TRUE(vcl::DialogsAsScripted(script)): every expectation met, nothing unexpected.
inline ::testing::AssertionResult DialogsAsScripted(const DialogScript& script) {
  std::vector<std::string> problems = script.verify();
  if (problems.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  for (const auto& p : problems) r << p << "\n";
  return r;
}

}  // namespace vcl
