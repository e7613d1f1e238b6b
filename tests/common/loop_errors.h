#pragma once
// The loop errors of a test: a fresh application whose exception hook, and plat's loop handler,
// append the message of every exception that reaches a message loop (or a component's call of
// the application's HandleException) to the test's own list. Call collectLoopErrors at the start
// of SetUp and stopCollectingLoopErrors in TearDown, on the test thread. A fixture whose worker
// threads' loops may raise gives a lock, and reads the list under it.
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plat/messages.h"
#include "rtl/exception.h"
#include "vcl/application.h"

namespace hubtest {

inline void collectLoopErrors(std::vector<std::string>& errors, std::mutex* lock = nullptr) {
  vcl::resetApplication();
  std::function<void(const std::string&)> record = [&errors, lock](const std::string& text) {
    if (!lock) {
      errors.push_back(text);
      return;
    }
    std::lock_guard hold(*lock);
    errors.push_back(text);
  };
  // The application first: made later, it would put its own loop handler in place of ours.
  Application->OnException = [record](TObject*, const Exception& e) { record(e.Message); };
  plat::SetLoopExceptionHandler(
      [record](std::exception_ptr e) { record(CaptureException(e)->Message); });
}

inline void stopCollectingLoopErrors() {
  if (TApplication* app = vcl::applicationInstance()) app->OnException = nullptr;
  plat::SetLoopExceptionHandler(nullptr);
  vcl::resetApplication();
}

}  // namespace hubtest
