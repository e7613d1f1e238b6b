#pragma once
// TFnThread: a plat thread that runs one function once started; what the function raises is
// kept as the thread's fatal exception. For tests; make, start and wait for it on one thread.
#include <functional>
#include <string>
#include <utility>

#include "plat/thread.h"
#include "rtl/exception.h"

namespace hubtest {

class TFnThread : public TThread {
 public:
  explicit TFnThread(std::function<void()> fn) : TThread(true), fn_(std::move(fn)) {}
  // The message of what the function raised, or "<no exception>".
  std::string raised() {
    Exception* e = FatalException();
    return e ? e->Message : "<no exception>";
  }

 protected:
  void Execute() override { fn_(); }

 private:
  std::function<void()> fn_;
};

}  // namespace hubtest
