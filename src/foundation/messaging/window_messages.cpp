/*
 * Registers three process-wide window messages, posts WM_FRAMESTARTUP through a control tree, and
 * lets the main thread wait for a condition without ceasing to serve its message queue. The
 * message getters register on demand, so no start-up order is imposed on callers.
 * waitForThreadToTerminate builds on the general wait: a watcher hooks the thread's termination
 * handler, and the pumping loop both lets that handler run and polls the flag it sets.
 */
#include "foundation/messaging/window_messages.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string_view>

#include "foundation/messaging/allocated_win_handle.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/text/numbers_dates.h"
#include "plat/critical_section.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

namespace {

// Keys, mouse buttons, sent messages, hot keys and every posted message.
constexpr DWORD kSafeWaitWakeMask = 0x1C5;

std::mutex& registeredMutex() {
  static std::mutex m;
  return m;
}
// Publishes the three numbers below: they are plain variables, written before this flag is set and
// read after it has been seen true.
std::atomic<bool> registered{false};
UINT requestMessage = 0;
UINT replyMessage = 0;
UINT recipientCalibrateGyroMessage = 0;

UINT registerOrRaise(const char* name, const char* error) {
  UINT id = RegisterWindowMessage(name);
  if (id == 0) throw Exception(error);
  return id;
}

}  // namespace

bool isMainThread() { return GetCurrentThreadId() == MainThreadID(); }

bool isNotMainThread() { return !isMainThread(); }

TCriticalSection& libraryCriticalSection() {
  static TCriticalSection section;
  return section;
}

// Double-checked: the acquire load keeps later calls free of the mutex, and the second test under
// the mutex stops a thread that waited there from registering again.
void startUpWindowMessages() {
  if (registered.load(std::memory_order_acquire)) return;
  std::lock_guard lk(registeredMutex());
  if (registered.load(std::memory_order_relaxed)) return;
  // The numbers go into locals first, so a failure on the second or third name leaves the globals
  // and the flag untouched. The retry repeats earlier names harmlessly, because Windows returns
  // the same number for the same string.
  UINT request = registerOrRaise(kRequestMessageName, "Unable to register request message.");
  UINT reply = registerOrRaise(kReplyMessageName, "Unable to register reply message.");
  UINT gyro = registerOrRaise(kRecipientCalibrateGyroMessageName,
                              "Unable to register the recipient calibrate gyro message.");
  requestMessage = request;
  replyMessage = reply;
  recipientCalibrateGyroMessage = gyro;
  registered.store(true, std::memory_order_release);
}

UINT getRequestMessage() {
  startUpWindowMessages();
  return requestMessage;
}

UINT getReplyMessage() {
  startUpWindowMessages();
  return replyMessage;
}

UINT getRecipientCalibrateGyroMessage() {
  startUpWindowMessages();
  return recipientCalibrateGyroMessage;
}

// --- frame start-up ---

bool isFrameStartUpClassName(const std::string& className) {
  static constexpr std::array<std::string_view, 5> kNames = {
      "TJvWizardExtended", "TWiiMoteEventHandlerComponent", "TVSI_EmotivComponent",
      "TVSI_EmoExpressivComponent", "TVSI_StateMachineController"};
  for (std::string_view n : kNames)
    if (className == n) return true;
  return false;
}

// A control without a window ends its branch. A windowed control that does not qualify gets no
// message, but its children are still visited; a qualifying parent is posted to before its
// children.
void postFrameStartUpToControlTree(TControl* control, WPARAM wParam, LPARAM lParam) {
  auto* win = dynamic_cast<TWinControl*>(control);
  if (!win) return;
  if (dynamic_cast<TCustomFrame*>(win) || isFrameStartUpClassName(win->ClassName())) {
    HWND handle = win->Handle();
    OutputDebugString("Posting WM_FRAMESTARTUP message to control/handle: " + win->Name() + "/" +
                      IntToStr(int64_t(handle)));
    PostMessageChecked(handle, WM_FRAMESTARTUP, wParam, lParam);
  }
  for (int i = 0; i < win->ControlCount(); ++i)
    postFrameStartUpToControlTree(win->Controls(i), wParam, lParam);
}

void postFrameStartUpMessage(TWinControl* form,
                             const TDynamicHaveAllocatedWinHandleArray& handleObjects,
                             WPARAM wParam, LPARAM lParam) {
  if (!form) throw Exception("(postFrameStartUpMessage) The starting TWinControl is not assigned.");
  postFrameStartUpToControlTree(form, wParam, lParam);
  // Null entries are skipped. A zero handle raises only when its turn comes, after the tree and
  // the earlier objects have had their message posted.
  for (THaveAllocatedWinHandle* obj : handleObjects) {
    if (!obj) continue;
    if (obj->getWindowHandle() == 0)
      throw Exception(
          "(postFrameStartUpMessages) Uninitialized window handle found for the custom allocated "
          "window "
          "handle object named: " +
          obj->ClassName());
    PostMessageChecked(obj->getWindowHandle(), WM_FRAMESTARTUP, wParam, lParam);
  }
}

void postFrameStartUpMessage(TWinControl* form, WPARAM wParam, LPARAM lParam) {
  postFrameStartUpMessage(form, TDynamicHaveAllocatedWinHandleArray{}, wParam, lParam);
}

// --- safe waits ---

bool waitSafelyFromMainThread(int32_t seconds, DWORD sleepMs, bool stopOnTerminate,
                              const TWaitSafelyCondition& condition, void* context) {
  if (seconds < 1)
    throw Exception("(waitSafelyFromMainThread) Number of seconds to wait must be at least 1.");
  if (isNotMainThread())
    throw Exception(
        "(waitSafelyFromMainThread) This function should only be called from the Main Thread.");
  TDateTime start = Now();
  bool result = false;
  // The condition is tested before the first pause, so one that already holds returns true without
  // pumping anything.
  do {
    // Cross-thread synchronisation calls arrive as sent messages: every pump below serves them.
    if (condition && condition(context)) {
      result = true;
      break;
    }
    // With no handles to wait for, this returns on new input or after sleepMs, which therefore
    // bounds the idle time between two tests of the condition. It removes nothing from the queue;
    // ProcessMessages does that.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, sleepMs, kSafeWaitWakeMask);
    Application->ProcessMessages();
    if (stopOnTerminate && Application->Terminated()) break;
  } while (diffSecs(start) < seconds);
  return result;
}

// Shared by the waiter and the handler it installs, so whichever lasts longer keeps it alive.
struct TWaitForThreadsToTerminate::State {
  TNotifyThreadEvent saved;
  std::atomic<bool> terminated{false};
};

TWaitForThreadsToTerminate::TWaitForThreadsToTerminate(TThread* thread) : thread_(thread) {
  if (!thread)
    throw Exception(
        "(TWaitForThreadsToTerminate.Create) The thread given to wait for is unassigned.");
  state_ = std::make_shared<State>();
  state_->saved = thread->OnTerminate();
  // Holds the state, not this object: the thread may end after the waiter is gone.
  thread->SetOnTerminate([state = state_](TThread* sender) {
    // The destructor sets the flag, so it is set even when the previous handler throws, and not
    // before that handler has finished.
    struct Mark {
      State& s;
      ~Mark() { s.terminated.store(true); }
    } mark{*state};
    if (state->saved) state->saved(sender);
  });
}

TWaitForThreadsToTerminate::~TWaitForThreadsToTerminate() {
  // Not ended yet: the thread object still exists (its handler has not run on this, the main,
  // thread), so its own handler goes back in place.
  if (!state_->terminated.load()) thread_->SetOnTerminate(state_->saved);
}

bool TWaitForThreadsToTerminate::isTerminated() { return state_->terminated.load(); }

bool waitForThreadToTerminate(TThread* thread, int32_t seconds, DWORD sleepMs) {
  if (!thread) throw Exception("(waitForThreadToTerminate) The thread given was unassigned.");
  // The watcher goes in before Terminate, so the thread's end cannot slip by unseen. It is
  // released on return, and its destructor then undoes the hook if the thread is still running.
  IPtr<TWaitForThreadsToTerminate> waiter(new TWaitForThreadsToTerminate(thread));
  thread->Terminate();
  // A suspended thread could not notice the terminate request, and the wait would run to its
  // time-out.
  if (thread->Suspended()) thread->Resume();
  return waitSafelyFromMainThread(
      seconds, sleepMs, false,
      [](void* context) {
        return static_cast<TWaitForThreadsToTerminate*>(context)->isTerminated();
      },
      waiter.get());
}
