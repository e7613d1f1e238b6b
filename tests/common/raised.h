#pragma once
// The message of the exception that f raises, or "<no exception>".
#include <string>
#include <utility>

#include "rtl/exception.h"

template <class E = Exception, class F>
std::string raisedMessage(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const E& e) {
    return e.Message;
  }
  return "<no exception>";
}
