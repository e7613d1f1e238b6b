#pragma once
// The client stand-in (hub-skype-standin) as a process of its own, for tests: start it for an
// account on a desktop with options, read its "ready" line, talk to its control channel, kill it
// and start it again. Every wait here is real time (the stand-in runs on the real clock), so a
// test on the virtual clock may use it; nothing here pumps the test thread's queue.
//
// Threads: the test thread. Failures of the control channel raise std::runtime_error. The
// control verbs and faults are listed in standins/skype/README.md.
//
//   hubtest::SkypeStandinProcess bob("bob", desktop, {"--auth=pending"});
//   ASSERT_TRUE(bob.start());
//   int id = bob.fault("delay-reply match=GET ms=4000");
//   bob.command("AUTHORIZE");                    // "OK"
//   auto lines = bob.journal();                  // every line since 1
//   bob.kill(); ASSERT_TRUE(bob.start());        // started again, new windows and port
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

namespace hubtest {

// The stand-in program: $HUB_TEST_BINARY_DIR/hub-skype-standin (ctest sets the variable),
// else HUB_SKYPE_STANDIN.
std::string skypeStandinProgram();
// A fresh desktop folder for one test (/tmp/hub-skype-<pid>-<name>, mode 0700, emptied).
std::string freshDesktopFolder(const std::string& name);
// A value for a control line, percent-encoded (blanks, "=", "%", line ends, bytes < 0x20).
std::string controlValue(const std::string& text);

class SkypeStandinProcess {
 public:
  // options: further arguments ("--auth=pending", "--answer=auto", ...); the account is given
  // as "/username:<account>" in argv[0], as the programs start the client.
  SkypeStandinProcess(std::string account, std::string desktop,
                      std::vector<std::string> options = {});
  ~SkypeStandinProcess();  // kills it when it runs
  SkypeStandinProcess(const SkypeStandinProcess&) = delete;
  SkypeStandinProcess& operator=(const SkypeStandinProcess&) = delete;

  // Starts it (again) and waits at most 20 s for its ready line; false when it ended first or
  // did not get ready (its output is in output()).
  bool start();
  // SIGKILL, and waits for its end.
  void kill();
  // QUIT through the control channel; its exit code (-1 when it did not end within 10 s).
  int quit();
  bool running();
  // The exit code once it ended within ms, else -1.
  int waitExit(int ms = 10000);

  const std::string& account() const { return account_; }
  // The control port of the ready line; the windows of the last ready or restarted line.
  WORD controlPort() const { return port_; }
  HWND mainWindow() const { return window("main="); }
  HWND apiWindow() const { return window("api="); }
  // Its standard output lines so far (of the last start).
  std::vector<std::string> output() const;
  // Waits until an output line starts with prefix.
  bool waitForOutput(const std::string& prefix, int ms = 10000);

  // One control line; the reply's head ("OK ...", "ERR ..."). For JOURNAL, FAULTS and STATE
  // use lines().
  std::string command(const std::string& line);
  // A control line whose answer is "OK n" and n lines: the lines (raises on "ERR").
  std::vector<std::string> lines(const std::string& line);
  // "FAULT <kindAndOptions>": the fault's ID (raises on "ERR").
  int fault(const std::string& kindAndOptions);
  // RELEASE (id 0: every held reply).
  void release(int id = 0);
  // The journal lines with sequence number >= since: "<seq> <ms> <in|out|note|drop> <where>
  // <fault|-> <text>".
  std::vector<std::string> journal(uint64_t since = 1);
  // Waits until a journal line holds `text`; the line ("" when it did not come within ms).
  std::string waitForJournal(const std::string& text, int ms = 10000);

 private:
  struct Child;
  std::string account_;
  std::string desktop_;
  std::vector<std::string> options_;
  std::shared_ptr<Child> child_;
  int control_ = -1;
  WORD port_ = 0;
  HWND window(const std::string& key) const;
  void connectControl();
  std::string readLine();
};

}  // namespace hubtest
