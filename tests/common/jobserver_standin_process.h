#pragma once
// The job-server stand-in (hub-jobserver-standin) as a process of its own, for tests: start it
// against a program's job-server port with options, read its "listening" and "ready" lines, talk
// to its control channel (faults, RELEASE, JOBS, JOURNAL), kill it and start it again. Every wait
// here is real time (the stand-in runs on the real clock). Nothing here pumps the test thread's
// queue by itself: a test whose program runs on its own thread's queue (the job-server port of
// a result manager on the virtual clock) hands the waits its pump, which is called between looks.
// Starting, output, waits and the shared control verbs are StandinProcess's (standin_process.h).
//
// Threads: the test thread. Failures of the control channel raise std::runtime_error. The
// control verbs and faults are listed in standins/jobserver/README.md.
//
//   hubtest::JobserverStandinProcess js(port, {"--default-timeout=5"});
//   ASSERT_TRUE(js.start());                                   // listening, control connected
//   ASSERT_TRUE(js.waitReady(20000, hubtest::pumpUntilIdle));  // the program said it is ready
//   int id = js.fault("hold-answer");
//   js.release(id);
//   auto lines = js.journal();                                 // every line since 1
//   js.kill(); ASSERT_TRUE(js.start());                        // started again, new connection
//
// Its journal lines: "<seq> <ms> <in|out|note> <program|job|control|-> <fault|-> <text>".
#include <string>
#include <vector>

#include "common/standin_process.h"

namespace hubtest {

// The stand-in program: $HUB_TEST_BINARY_DIR/hub-jobserver-standin (ctest sets the variable),
// else $HUB_JOBSERVER_STANDIN, else the name alone (searched on PATH).
std::string jobserverStandinProgram();

class JobserverStandinProcess : public StandinProcess {
 public:
  // port: the program's job-server port; options: further arguments ("--identify=never",
  // "--heartbeat-ms=50", "pipeLaunchRequestID={L-1}", ...).
  explicit JobserverStandinProcess(int port, std::vector<std::string> options = {});

  // For the next start: the port, the whole option list, or only how it identifies itself
  // ("now", "late:<ms>", "never", "bad"; replaces any --identify option).
  void setPort(int port) { port_ = port; }
  void setOptions(std::vector<std::string> options) { options_ = std::move(options); }
  void setIdentify(const std::string& mode);

  // Starts it (again: a running one is killed first), waits at most 20 s for its listening line
  // and connects to its control channel. False when it ended first or did not listen (its
  // output is in output()).
  bool start();

  // Waits (pumping) until the ready line came; false when it ended or ms passed first.
  bool waitReady(int ms = 20000, const Pump& pump = {});
  // The fields of the last ready line: the program's exe name and process ID ("" / 0 before).
  std::string peerExe() const;
  int peerPid() const;
  int controlPort() const { return controlPort_; }

  // RELEASE (id 0: every held answer); the number of answers released.
  int release(int id = 0);
  // JOBS: one line per job received, "<n> <job ID> <type> <state> <result>".
  std::vector<std::string> jobs();

 private:
  int port_;
  std::vector<std::string> options_;
  int controlPort_ = 0;
  std::string readyField(const std::string& key) const;
};

}  // namespace hubtest
