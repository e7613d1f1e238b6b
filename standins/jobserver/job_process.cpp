/*
 * Runs one program at a time for a job and reports its end through a single handler. start
 * launches the process and sets a timer on a private window; output gathers in outcome_ until the
 * exit event or onTimer calls finish, which hands the outcome over. The run number ties the
 * process callbacks to the run that registered them.
 */
#include "job_process.h"

#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/timers.h"
#include "plat/windows.h"
#include "rtl/exception.h"

namespace jsstandin {

namespace {
constexpr UINT_PTR kTimeOutTimer = 1;
}  // namespace

JobProcess::JobProcess() {
  window_ = AllocateHWnd([this](TMessage& m) { onTimer(m); });
}

JobProcess::~JobProcess() {
  if (process_) {
    // Ended without finish, so the done handler does not run for a program cut off by the
    // destructor.
    process_->stopWatching();
    process_->terminate(1);
  }
  DeallocateHWnd(window_);
}

void JobProcess::start(const std::string& applicationPath, const std::string& commandLine,
                       int32_t timeOutSeconds, Done done) {
  outcome_ = JobProcessOutcome();
  done_ = std::move(done);
  startTicks_ = plat::clock().ticks();
  plat::ProcessStartInfo info;
  info.applicationPath = applicationPath;
  info.commandLine = commandLine;
  info.redirectOutput = true;
  try {
    process_ = plat::Process::start(info);
  } catch (const Exception& e) {
    outcome_.startError = e.Message;
    // done_ is emptied before the call, since the handler may call start again and store a new
    // one.
    Done d = std::move(done_);
    d(outcome_);
    return;
  }
  outcome_.started = true;
  const uint64_t run = ++run_;
  process_->onOutput([this, run](const std::string& chunk) {
    if (run == run_ && process_) outcome_.output += chunk;
  });
  process_->onExit([this, run](DWORD code) {
    if (run == run_ && process_) finish(code);
  });
  SetTimer(window_, kTimeOutTimer, UINT(timeOutSeconds) * 1000u);
}

void JobProcess::onTimer(TMessage& m) {
  if (m.Msg != WM_TIMER || m.WParam != kTimeOutTimer) return;
  KillTimer(window_, kTimeOutTimer);
  // A program that has already exited is left to its exit event, so its real exit code is reported
  // instead of a time-out.
  if (!process_ || process_->hasExited()) return;
  outcome_.timedOut = true;
  process_->terminate(1);
  // A child of the program may hold its output open for long: the job ends now.
  process_->stopWatching();
  finish(DWORD(-1));
}

void JobProcess::finish(DWORD exitCode) {
  KillTimer(window_, kTimeOutTimer);
  outcome_.exitCode = int32_t(exitCode);
  outcome_.ms = int64_t(plat::clock().ticks() - startTicks_);
  // The handler may start the next job on this object: the finished program goes first.
  std::unique_ptr<plat::Process> ended = std::move(process_);
  Done d = std::move(done_);
  const JobProcessOutcome outcome = outcome_;
  if (d) d(outcome);
}

}  // namespace jsstandin
