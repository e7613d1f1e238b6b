/*
 * Runs a simulator's work procedure on a worker thread that also serves a message queue.
 * startThread resumes the thread, and Execute wraps the base's run so that the window goes on
 * every way out. Each doExecute is one pass: drain the queue, call the procedure, wait. The kind
 * of error decides whether just the pass or the whole run ends.
 */
#include "crossthread/pcs_worker_thread.h"

#include "crossthread/mutex_wait_errors.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/procedural_call_simulator.h"
#include "foundation/messaging/application_closing.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "rtl/exception.h"

namespace {
TProceduralCallSimulator* checkedSimulator(TProceduralCallSimulator* simulator) {
  if (!simulator)
    throw Exception(
        "(TPCSWorkerThread.Create) The procedural call simulator object can not be unassigned.");
  return simulator;
}

const TProceduralCallSimulator_ThreadExecuteProc& checkedProc(
    const TProceduralCallSimulator_ThreadExecuteProc& proc) {
  if (!proc)
    throw Exception("(TPCSWorkerThread.Create) The OnThreadExecute handler can not be unassigned.");
  return proc;
}

// The errors that end one call of the work procedure, not the worker.
bool endsOnlyThePass(const Exception& E) {
  return dynamic_cast<const EAsyncTaskError*>(&E) || dynamic_cast<const EMutexWaitFailed*>(&E);
}
}  // namespace

// Fields are initialised in declaration order, so simulator_ must stay declared before
// simulatorName_: its check has to run before simulator->Name() is called.
TPCSWorkerThread::TPCSWorkerThread(
    TProceduralCallSimulator* simulator,
    const TProceduralCallSimulator_ThreadExecuteProc& threadExecuteProc)
    : TThreadExtended(true, "TPCSWorkerThread"),
      simulator_(checkedSimulator(simulator)),
      simulatorName_(simulator->Name()),
      threadExecuteProc_(checkedProc(threadExecuteProc)) {}

TPCSWorkerThread::~TPCSWorkerThread() {
  // A running worker must not outlive the fields its passes use.
  endThread([this] { wake(); });
}

void TPCSWorkerThread::startThread() {
  if (!threadExecuteProc_)
    throw Exception("(TPCSWorkerThread.startThread) The thread execute handler is unassigned.");
  Resume();
}

// WM_NULL carries no work; its arrival alone satisfies the wait, and the next pass removes it.
void TPCSWorkerThread::wake() { PostThreadMessage(ThreadID(), WM_NULL, 0, 0); }

void TPCSWorkerThread::Execute() {
  try {
    TThreadExtended::Execute();
  } catch (...) {
    // Windows lets only the creating thread destroy a window, so this is done here, before the
    // exception travels on.
    destroyWindow();
    throw;
  }
  destroyWindow();
}

void TPCSWorkerThread::destroyWindow() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownThread());
  // A terminating pass may already have destroyed the window before Execute asks again.
  if (!window_) return;
  HWND window = window_;
  window_ = 0;
  DeallocateHWnd(window);
}

void TPCSWorkerThread::doExecute() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownThread());
  // Made on the first pass rather than in the constructor, which would tie the window to the
  // creating thread.
  if (!window_) window_ = AllocateHWnd([](TMessage& message) { message.Result = 0; });
  if (!threadExecuteProc_)
    throw Exception("(TPCSWorkerThread.doExecute) The thread execute handler is unassigned.");
  MSG msg;
  // The null window filter takes thread messages as well as those of the worker's windows;
  // dispatching one without a window has no effect.
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // Tested after the drain and before the work, so a worker told to stop begins no further call.
  if (Terminated()) {
    destroyWindow();
    return;
  }
  // While the application closes, the worker still serves its queue and waits; just the work is
  // left out.
  if (!isApplicationClosing()) {
    try {
      threadExecuteProc_(simulator_);
    } catch (const EPCSWorkerThreadAbort&) {
      OutputDebugString(
          "(TPCSWorkerThread.doExecute) Procedural call simulator worker thread aborted for "
          "component named: " +
          simulatorName_);
      // This error needs its own handler ahead of the general one, where endsOnlyThePass would be
      // false and it would be rethrown.
      Terminate();
      return;
    } catch (const Exception& E) {
      // Other errors leave through Execute, ending the run.
      if (!endsOnlyThePass(E)) throw;
      OutputDebugString(
          "(TPCSWorkerThread.doExecute) A call of the procedural call simulator named " +
          simulatorName_ + " ended with " + E.ClassName() + ": " + E.Message);
    }
  }
  // Between passes the worker waits on its queue: a post (start, terminate, shut-down) ends the
  // wait at once.
  if (!Terminated())
    MsgWaitForMultipleObjects(0, nullptr, FALSE, PCS_WORKER_IDLE_WAIT_MS, QS_ALLINPUT);
}
