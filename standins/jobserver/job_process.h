#pragma once
// One job's program run: started through plat::Process with its output on one pipe, watched on
// the main thread, ended (terminate) when its time-out passes by plat's clock; a timed-out run
// ends at once, whatever children of the program still hold its output. Main thread only:
// the outcome handler runs there, once, after the program ended and all its output arrived.
// It never blocks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/process.h"
#include "plat/types.h"

namespace jsstandin {

struct JobProcessOutcome {
  bool started = false;
  std::string startError;  // the system's text when it could not start
  std::string output;      // standard output and error as they came
  int32_t exitCode = 0;
  bool timedOut = false;
  int64_t ms = 0;  // from start to end, by plat's clock
};

class JobProcess {
 public:
  using Done = std::function<void(const JobProcessOutcome&)>;
  JobProcess();
  ~JobProcess();  // a program still running is ended
  JobProcess(const JobProcess&) = delete;
  JobProcess& operator=(const JobProcess&) = delete;

  // Starts the program; `done` follows (also when it could not start: then before this returns).
  void start(const std::string& applicationPath, const std::string& commandLine,
             int32_t timeOutSeconds, Done done);
  bool running() const { return bool(process_); }

 private:
  void onTimer(TMessage& message);
  void finish(DWORD exitCode);

  HWND window_ = 0;
  std::unique_ptr<plat::Process> process_;
  JobProcessOutcome outcome_;
  Done done_;
  uint64_t startTicks_ = 0;
  uint64_t run_ = 0;  // the number of the program run; events of an earlier one are dropped
};

}  // namespace jsstandin
