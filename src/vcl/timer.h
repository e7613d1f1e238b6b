#pragma once
// TTimer: a component that fires OnTimer every Interval milliseconds while Enabled. GUI
// thread only: a timer belongs to the thread that made it and never ticks on another.
#include <cstddef>
#include <functional>

#include "plat/messages.h"
#include "rtl/exception.h"
#include "vcl/component.h"

RTL_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory)

class TTimer;

// OnTimer of a timer: assigning it restarts the timer's interval (as the class library does).
class TTimerEvent {
 public:
  explicit TTimerEvent(TTimer& owner) : owner_(owner) {}
  TTimerEvent(const TTimerEvent&) = delete;
  TTimerEvent& operator=(const TTimerEvent& other) { return *this = other.fn_; }
  TTimerEvent& operator=(TNotifyEvent fn);
  TTimerEvent& operator=(std::nullptr_t) { return *this = TNotifyEvent(); }
  explicit operator bool() const { return bool(fn_); }
  void operator()(TObject* Sender) const {
    if (fn_) fn_(Sender);
  }
  const TNotifyEvent& get() const { return fn_; }

 private:
  TTimer& owner_;
  TNotifyEvent fn_;
};

// A timer on plat timers of a hidden window made on the creating thread: ticks are WM_TIMER
// messages, dispatched by any loop that pumps that thread (the application's, modal loops,
// waits that pump, the virtual clock's advance). It runs only while Enabled, Interval > 0 and
// OnTimer is set; changing any of them starts the interval again. An exception from OnTimer
// goes to Application->HandleException.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  RTL_CLASS_NAME(TTimer, TComponent)

  UINT Interval() const { return interval_; }
  void SetInterval(UINT v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // True while a plat timer is set.
  bool Running() const { return running_; }

  TTimerEvent OnTimer{*this};

 protected:
  friend class TTimerEvent;
  virtual void Timer();
  void UpdateTimer();

 private:
  void wndProc(TMessage& m);

  UINT interval_ = 1000;
  bool enabled_ = true;
  bool running_ = false;
  HWND window_ = 0;
};
