#pragma once
// TWinHandleStable: a component that owns a hidden window of the main thread whose handle stays
// the same for the component's whole life (windows that must not lose posted messages or
// subscriptions receive them here). The window procedure forwards to OnWndProc until the
// shut-down notification; it refuses to run off the main thread. GUI thread only.
#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "vcl/component.h"

class TWinHandleStable : public TComponent, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TWinHandleStable, TComponent)
  explicit TWinHandleStable(TComponent* AOwner);
  ~TWinHandleStable() override;

  // 0 while loading or designing; otherwise the hidden window, made on first use.
  HWND GetwinHandle_stable();
  HWND winHandle_stable() { return GetwinHandle_stable(); }

  // From here on OnWndProc is no longer called; messages still reach the window.
  void cleanUp();
  bool cleanedUp() const { return cleanedUp_; }
  // IShutdownNotification: cleanUp.
  void notifyShutdown() override;

  // Receives every message of the window; a handler that sets Result to 1 keeps the default
  // window procedure out, any other result is replaced by the default procedure's.
  TWndMethod OnWndProc;

 protected:
  // At run time, makes the window when there is none yet.
  void Loaded() override;
  void myWndProc(TMessage& message);

 private:
  void allocateWindow();

  HWND windowHandle_ = 0;
  plat::ThreadChecker windowThread_;  // bound when the window is made
  bool cleanedUp_ = false;
};
