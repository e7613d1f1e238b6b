#pragma once
// THaveAllocatedWinHandle: a posted object that owns a hidden window of the GUI thread and takes
// part in frame start-up (WM_FRAMESTARTUP) and in the shut-down notification. The base class
// never makes the window: a derived class calls allocateWindowHandle().
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "plat/thread_checker.h"
#include "plat/types.h"

class THaveAllocatedWinHandle : public TPostMessageUserData, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(THaveAllocatedWinHandle, TPostMessageUserData)
  THaveAllocatedWinHandle();

  HWND getWindowHandle() const { return windowHandle_; }

  // Called for WM_FRAMESTARTUP; empty here.
  virtual void onFrameStartUp(TMessage& message);
  // Empty here.
  virtual void doShutdown();
  // Calls doShutdown.
  void notifyShutdown() override;
  // The window procedure: every message answers 1; WM_FRAMESTARTUP then calls onFrameStartUp.
  void myWndProc(TMessage& message);

 protected:
  // Unregisters from the object registry and destroys the window.
  ~THaveAllocatedWinHandle() override;
  // Makes the hidden window on the calling thread with myWndProc as its procedure (once).
  void allocateWindowHandle();

 private:
  HWND windowHandle_ = 0;
  plat::ThreadChecker windowThread_;  // bound when the window is made
};
