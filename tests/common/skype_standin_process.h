#pragma once
// The client stand-in (hub-skype-standin) as a process of its own, for tests: start it for an
// account on a desktop with options, read its "ready" line, talk to its control channel, kill it
// and start it again. Every wait here is real time (the stand-in runs on the real clock), so a
// test on the virtual clock may use it; nothing here pumps the test thread's queue. Starting,
// output, waits and the shared control verbs are StandinProcess's (standin_process.h).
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
#include <string>
#include <vector>

#include "common/standin_process.h"
#include "plat/types.h"

namespace hubtest {

// The stand-in program: $HUB_TEST_BINARY_DIR/hub-skype-standin (ctest sets the variable),
// else HUB_SKYPE_STANDIN.
std::string skypeStandinProgram();
// A fresh desktop folder for one test ($TMPDIR/hub-skype-<the name's first 16 characters>-<six
// random characters>, mode 0700, new); the test removes it at its end (removeDesktopFolder),
// unless it failed.
std::string freshDesktopFolder(const std::string& name);
// Removes a desktop folder of freshDesktopFolder unless `failed`: a failed test's desktop stays,
// with the stand-ins' logs.
void removeDesktopFolder(const std::string& folder, bool failed);

class SkypeStandinProcess : public StandinProcess {
 public:
  // options: further arguments ("--auth=pending", "--answer=auto", ...); the account is given
  // as "/username:<account>" in argv[0], as the programs start the client.
  SkypeStandinProcess(std::string account, std::string desktop,
                      std::vector<std::string> options = {});

  // Starts it (again) and waits at most 20 s for its ready line; false when it ended first or
  // did not get ready (its output is in output()).
  bool start();

  const std::string& account() const { return account_; }
  // The control port of the ready line; the windows of the last ready or restarted line.
  WORD controlPort() const { return port_; }
  HWND mainWindow() const { return window("main="); }
  HWND apiWindow() const { return window("api="); }

  // RELEASE (id 0: every held reply).
  void release(int id = 0);

 private:
  std::string account_;
  std::string desktop_;
  std::vector<std::string> options_;
  WORD port_ = 0;
  HWND window(const std::string& key) const;
};

}  // namespace hubtest
