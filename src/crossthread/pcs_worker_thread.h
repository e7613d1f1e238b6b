#pragma once
// TPCSWorkerThread: the one worker thread of a procedural-call simulator. Each pass takes every
// pending message of the thread's queue, then calls the simulator's work procedure (not while the
// application is closing) and waits on its queue until a message comes or a short while has
// passed, so an idle worker does not spin. EPCSWorkerThreadAbort ends the worker; the
// abort-class errors of one call (EAsyncTaskError, the mutex-wait errors) end only that pass.
//
// Created suspended on the GUI thread by the simulator; the work procedure runs on the worker
// only. The hidden window belongs to the worker and is never touched by another thread (the
// worker's passes and its window check it: on another thread the program ends).
#include <functional>
#include <string>

#include "foundation/threads/thread_extended.h"
#include "plat/types.h"

class TProceduralCallSimulator;

using TProceduralCallSimulator_ThreadExecuteProc =
    std::function<void(TProceduralCallSimulator* theProceduralCallSimulator)>;

// The longest a worker waits on its queue between two passes.
inline constexpr DWORD PCS_WORKER_IDLE_WAIT_MS = 10;

class TPCSWorkerThread : public TThreadExtended {
 public:
  RTL_CLASS_NAME(TPCSWorkerThread, TThreadExtended)
  // A nil simulator or work procedure raises.
  TPCSWorkerThread(TProceduralCallSimulator* simulator,
                   const TProceduralCallSimulator_ThreadExecuteProc& threadExecuteProc);
  ~TPCSWorkerThread() override;

  // Resumes the thread; no work procedure raises.
  void startThread();
  // Ends the worker's wait between passes at once (any thread).
  void wake();

 protected:
  void Execute() override;
  void doExecute() override;

 private:
  void destroyWindow();

  TProceduralCallSimulator* simulator_;
  const std::string simulatorName_;
  const TProceduralCallSimulator_ThreadExecuteProc threadExecuteProc_;
  HWND window_ = 0;  // the worker's own
};
