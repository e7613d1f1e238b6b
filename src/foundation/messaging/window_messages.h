#pragma once
// The foundation's window messages, the global object and frame registries, the shut-down
// notification of a program, main-thread checks and the safe main-thread wait.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "plat/thread.h"
#include "plat/types.h"
#include "rtl/interfaces.h"

class TCriticalSection;
class TControl;
class TWinControl;
class TThread;
class TObject;

class IShutdownNotification : public virtual IInterface {
 public:
  RTL_INTERFACE(IShutdownNotification, "{A06802B4-BF69-43CD-B171-139B70AF464E}")
  virtual void notifyShutdown() = 0;
};

bool isMainThread();
bool isNotMainThread();

// The library's one global lock (guards the application temporary ID). Made on first use,
// freed at the end of the program.
TCriticalSection& libraryCriticalSection();

// --- registered messages ---
// The names the library registers, in registration order.
inline constexpr const char* kRequestMessageName = "{ECBZ2Z9E-E48D-4B2Z-90C7-706A8A87923C}";
inline constexpr const char* kReplyMessageName = "{ECBZ2Z9E-E48D-4B2Z-90C7-706A8A87923D}";
inline constexpr const char* kRecipientCalibrateGyroMessageName =
    "{EDBZ2Z9E-EA8D-4B1Z-90C7-96A8A873333D}";
// Registers the three messages (request, reply, recipient calibrate gyro) once per process, on
// the first call of any of these; a failed registration raises "Unable to register request
// message." (and the like) and is tried again on the next call.
void startUpWindowMessages();
UINT getRequestMessage();
UINT getReplyMessage();
UINT getRecipientCalibrateGyroMessage();

// --- frame start-up ---
class THaveAllocatedWinHandle;
using TDynamicHaveAllocatedWinHandleArray = std::vector<THaveAllocatedWinHandle*>;

// Posts WM_FRAMESTARTUP to the control when it is a frame or one of the designed component
// classes (exact class names), then walks its child controls in order. GUI thread.
void postFrameStartUpToControlTree(TControl* control, WPARAM wParam, LPARAM lParam);
// The form's tree, then each handle object's window.
void postFrameStartUpMessage(TWinControl* form,
                             const TDynamicHaveAllocatedWinHandleArray& handleObjects,
                             WPARAM wParam, LPARAM lParam);
void postFrameStartUpMessage(TWinControl* form, WPARAM wParam = 0, LPARAM lParam = 0);
// True when the class name is exactly one of those that get WM_FRAMESTARTUP besides frames.
bool isFrameStartUpClassName(const std::string& className);

// --- safe waits on the main thread ---
using TWaitSafelyCondition = std::function<bool(void* context)>;
// Pumps the main thread's messages (timers included) while waiting for condition(context);
// true when it held, false after `seconds` whole seconds or when stopOnTerminate and the
// application terminates. Main thread only; seconds < 1 raises.
bool waitSafelyFromMainThread(int32_t seconds, DWORD sleepMs, bool stopOnTerminate,
                              const TWaitSafelyCondition& condition, void* context);

class IWaitForThreadsToTerminate : public virtual IInterface {
 public:
  RTL_INTERFACE(IWaitForThreadsToTerminate, "{0029F2B6-53AA-4664-B809-E16817626C61}")
  virtual bool isTerminated() = 0;
};

// Watches one thread's end: installs its own termination handler, which calls the thread's
// previous one and then sets the flag. Freed before the thread ended, it puts the previous
// handler back; the installed one keeps only shared state, so a late call stays harmless.
class TWaitForThreadsToTerminate : public TInterfacedObject,
                                   public virtual IWaitForThreadsToTerminate {
 public:
  explicit TWaitForThreadsToTerminate(TThread* thread);
  bool isTerminated() override;

 protected:
  ~TWaitForThreadsToTerminate() override;

 private:
  struct State;
  TThread* thread_;
  std::shared_ptr<State> state_;
};

// Terminates and waits for a thread (its OnTerminate runs on the main thread while the wait
// pumps); true when it ended in time. Main thread only. After a time-out the thread's own
// termination handler is back in place, so a late end touches nothing freed.
bool waitForThreadToTerminate(TThread* thread, int32_t seconds, DWORD sleepMs);
