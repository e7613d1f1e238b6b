#pragma once
// A stand-in program as a process of its own, for tests: what the stand-ins' harnesses
// (skype_standin_process.h, jobserver_standin_process.h, rovio_standin_process.h) share. It
// starts the program with its arguments and environment, reads its standard output on a thread
// of its own, kills it, waits for its end, and talks to its control channel on 127.0.0.1 (one
// line out; the answer's head, or "OK n" and n lines, back). The control verbs every stand-in
// knows (QUIT, FAULT, JOURNAL) are here; each harness adds its own. Every wait here is real time
// (the stand-ins run on the real clock), so a test on the virtual clock may use it; nothing here
// pumps the test thread's queue by itself: a wait handed a pump calls it between looks.
//
// Threads: the test thread (the output reader is its own thread, behind a lock). Failures of the
// control channel raise std::runtime_error. It never leaves a process running past its end,
// nor past the test process's end: a stand-in is killed when the test dies, also by SIGKILL
// (the kernel's parent-death signal, which follows the thread that started it: start a
// stand-in on a thread that lives as long as the stand-in should, the test's own thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hubtest {

// The stand-in program `name` of this build: $HUB_TEST_BINARY_DIR/<name> (ctest sets the
// variable), else the environment variable `variable`, else the name alone (searched on PATH).
std::string standinProgram(const std::string& name, const char* variable);
// A value for a control line, percent-encoded (blanks, "=", "%", line ends, bytes < 0x20).
std::string controlValue(const std::string& text);

class StandinProcess {
 public:
  using Pump = std::function<void()>;

  StandinProcess();
  ~StandinProcess();  // kills it when it runs
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // SIGKILL, and waits for its end.
  void kill();
  // QUIT through the control channel; its exit code (-1 when it did not end within 10 s).
  int quit();
  bool running();
  // The exit code once it ended within ms, else -1; its output is then complete.
  int waitExit(int ms = 10000, const Pump& pump = {});
  // The process ID of the last start (0 before).
  int pid() const;
  // Its standard output lines so far (of the last start), and the wait for one starting with
  // prefix (false when it ended or ms passed first).
  std::vector<std::string> output() const;
  bool waitForOutput(const std::string& prefix, int ms = 10000, const Pump& pump = {});

  // One control line; the reply's head ("OK ...", "ERR ..."). For answers of several lines use
  // lines().
  std::string command(const std::string& line);
  // A control line whose answer is "OK n" and n lines: the lines (raises on "ERR").
  std::vector<std::string> lines(const std::string& line);
  // "FAULT <kindAndOptions>": the fault's ID (raises on "ERR").
  int fault(const std::string& kindAndOptions);
  // The journal lines with sequence number >= since: "<seq> <ms> <direction> <where>
  // <fault|-> <text>".
  std::vector<std::string> journal(uint64_t since = 1);
  // Waits until a journal line holds `text`; the line ("" when it did not come within ms).
  std::string waitForJournal(const std::string& text, int ms = 10000, const Pump& pump = {});

 protected:
  // Starts the program (a running one is killed first) with argv (argv[0] included) and this
  // process's environment, where each "NAME=value" of `environment` replaces that variable.
  // False when it cannot start.
  bool spawn(const std::string& program, std::vector<std::string> argv,
             const std::vector<std::string>& environment = {});
  // The last output line starting with prefix ("" for none).
  std::string lastOutput(const std::string& prefix) const;
  // Connects to the control channel on 127.0.0.1:port; false when nothing answers there.
  bool connectControl(int port);

 private:
  struct Child;
  std::shared_ptr<Child> child_;
  int control_ = -1;
  std::string readLine();
};

}  // namespace hubtest
