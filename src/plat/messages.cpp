// The loops of the message layer: ProcessPendingMessages, the loop exception handler, calls run
// on the main thread and thread identities.
#include <mutex>

#include "plat/debug_output.h"
#include "plat/detail/message_queue.h"
#include "rtl/exception.h"

namespace plat::detail {

void ensureMessagingInit() {
  static std::once_flag once;
  std::call_once(once, [] { addThreadExitHandler(&endThreadQueue); });
}

}  // namespace plat::detail

namespace {

using namespace plat::detail;

// The thread that ran static initialisation; its record exists from then on.
struct MainThread {
  DWORD tid;
  MainThread() : tid(currentThreadId()) { currentThread(); }
};
const MainThread gMainThread;

std::mutex& loopHandlerMutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::exception_ptr)>& loopHandler() {
  static auto* h = new std::function<void(std::exception_ptr)>;
  return *h;
}

void writeLoopException(std::exception_ptr e) {
  auto x = CaptureException(e);
  OutputDebugString("Exception in message loop: " + x->ClassName() + ": " + x->Message);
}

// The main thread's hidden window: runs RunOnMainThread's calls and QueueOnMainThread's jobs.
constexpr UINT kRunCall = WM_USER + 1;     // lParam: RunCall*
constexpr UINT kQueuedCall = WM_USER + 2;  // lParam: QueuedCall, one reference

struct RunCall {
  const std::function<void()>* fn;
  std::exception_ptr error;
};

class QueuedCall final : public TInterfacedObject {
 public:
  explicit QueuedCall(std::function<void()> f) : fn(std::move(f)) {}
  std::function<void()> fn;
};

LRESULT mainWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kRunCall: {
      auto* call = reinterpret_cast<RunCall*>(lp);
      try {
        (*call->fn)();
      } catch (...) {
        call->error = std::current_exception();
      }
      return 1;
    }
    case kQueuedCall: {
      auto ref = IPtr<IInterface>::adopt(AdoptMessageReference(lp));
      if (auto* call = dynamic_cast<QueuedCall*>(ref.get())) call->fn();
      return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
  }
}

// Made on first use, from any thread, for the main thread; 0 once the main thread has ended.
HWND mainThreadWindow() {
  ensureMessagingInit();
  static HWND window = 0;  // under kernelMutex
  std::lock_guard lk(kernelMutex());
  if (window) return findWindow(window) ? window : 0;
  ThreadData* td = findThread(MainThreadID());
  MessageQueue* q = td ? queueOf(*td) : nullptr;
  if (!q || q->closed()) return 0;
  WindowParams params;
  params.className = "TPUtilWindow";
  params.proc = &mainWindowProc;
  window = createWindowLocked(*q, params)->handle;
  return window;
}

}  // namespace

DWORD GetCurrentThreadId() { return currentThreadId(); }
DWORD GetCurrentProcessId() { return currentProcessId(); }
// Before this file's static initialisation (another file's initialiser) we are on that thread.
DWORD MainThreadID() { return gMainThread.tid ? gMainThread.tid : currentThreadId(); }
bool IsMainThread() { return currentThreadId() == MainThreadID(); }

namespace plat {

bool ProcessPendingMessages() {
  MSG m;
  for (;;) {
    BOOL got;
    try {
      got = PeekMessage(&m, 0, 0, 0, PM_REMOVE);
    } catch (...) {  // a sent message's handler
      HandleLoopException(std::current_exception());
      continue;
    }
    if (!got) return true;
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    try {
      TranslateMessage(&m);
      DispatchMessage(&m);
    } catch (...) {
      HandleLoopException(std::current_exception());
    }
  }
}

void SetLoopExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lk(loopHandlerMutex());
  loopHandler() = std::move(handler);
}

void HandleLoopException(std::exception_ptr e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const Exception& x) {
    if (IsAbortException(x)) return;
  } catch (...) {
  }
  std::function<void(std::exception_ptr)> handler;
  {
    std::lock_guard lk(loopHandlerMutex());
    handler = loopHandler();
  }
  if (handler)
    handler(e);
  else
    writeLoopException(e);
}

void RunOnMainThread(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  HWND h = mainThreadWindow();
  if (!h) return;  // the main thread has ended
  RunCall call{&fn, nullptr};
  SendMessage(h, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
  if (call.error) std::rethrow_exception(call.error);
}

void QueueOnMainThread(std::function<void()> fn) {
  HWND h = mainThreadWindow();
  if (!h) return;
  IPtr<QueuedCall> call(new QueuedCall(std::move(fn)));
  PostMessageWithReference(h, kQueuedCall, 0, call.get());
}

}  // namespace plat
