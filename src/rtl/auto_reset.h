#pragma once
// TAutoReset: gives a variable a value for as long as a scope lives and another one when the
// scope ends, however it ends (return or exception). Any thread may use it on a variable that
// thread alone touches; it never locks, and it must not outlive the variable.
#include <utility>

template <class T>
class TAutoReset {
 public:
  // Sets `variable` to `value`; the end of the scope puts back the value it had before.
  TAutoReset(T& variable, T value) : variable_(variable), after_(variable) {
    variable_ = std::move(value);
  }
  // Sets `variable` to `value`; the end of the scope sets it to `after`, whatever it was before
  // (a busy flag that an inner scope lowers even when an outer one had raised it).
  TAutoReset(T& variable, T value, T after) : variable_(variable), after_(std::move(after)) {
    variable_ = std::move(value);
  }
  ~TAutoReset() { variable_ = std::move(after_); }
  TAutoReset(const TAutoReset&) = delete;
  TAutoReset& operator=(const TAutoReset&) = delete;

 private:
  T& variable_;
  T after_;
};
