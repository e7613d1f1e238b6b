/*
 * Starts real programs through plat::Process and checks what comes back: arguments, output, exit
 * codes, handles and priority. Most tests run the helper plat_testprog, whose first argument
 * chooses what it does. Started attaches handlers that collect the reports, and waitExit pumps
 * messages until the exit report has run on the main thread. Waiting on the handle sees the
 * program's end without pumping, which lets some tests separate the end itself from the report of
 * it.
 */
#include "plat/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/build_folder.h"
#include "common/pumps.h"
#include "plat/command_line.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/support/privileges.h"
#include "plat/sync.h"
#include "rtl/exception.h"

namespace {

const std::string kProg = hubtest::buildFile("plat_testprog");
// Sent as the first token of the command line, so it shows up as argv[0] while applicationPath
// decides which program runs.
const std::string kDummy = "SDGBPUCFZKWR=kscesgdfs";

using hubtest::pumpMessagesUntil;  // a real child is involved

// A started program with its reports collected on the main thread.
struct Started {
  std::unique_ptr<plat::Process> process;
  std::string output;
  bool exited = false;
  DWORD exitCode = 0;
  DWORD exitThread = 0;
  // Turns false when a chunk arrives after the exit report; a program without output leaves it
  // true.
  bool outputBeforeExit = true;

  // The handlers hold this object's address, so it must stay in place while reports can still
  // come. They are attached after the start, which relies on reports being delivered only when
  // messages are pumped.
  explicit Started(const plat::ProcessStartInfo& info) : process(plat::Process::start(info)) {
    process->onOutput([this](const std::string& chunk) {
      if (exited) outputBeforeExit = false;
      output += chunk;
    });
    process->onExit([this](DWORD code) {
      exited = true;
      exitCode = code;
      exitThread = GetCurrentThreadId();
    });
  }
  // The bound only keeps a lost exit from hanging the test: a child at idle priority on a busy
  // machine (or under a sanitizer) may wait seconds before it runs at all.
  bool waitExit() {
    return pumpMessagesUntil([this] { return exited; }, 60000);
  }
};

// The arguments are added as raw text, so a caller must write any quotes they need.
plat::ProcessStartInfo info(const std::string& args, bool redirect = true) {
  plat::ProcessStartInfo i;
  i.applicationPath = kProg;
  i.commandLine = kDummy + " " + args;
  i.redirectOutput = redirect;
  return i;
}

TEST(Process, DummyFirstTokenTakesTheProgramNamesPlace) {
  Started r(info(R"(args job="C:\a b\x.jbx" noexit)"));
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, 0u);
  // The quotes inside job="..." keep the space within one argument and are then removed; the
  // backslashes stay because no quote follows them directly.
  EXPECT_EQ(r.output,
            "argv[0]=" + kDummy + "\nargv[1]=args\nargv[2]=job=C:\\a b\\x.jbx\nargv[3]=noexit\n");
  EXPECT_TRUE(r.outputBeforeExit);
}

TEST(Process, QuotedArgumentsArriveSplitByTheWindowsRules) {
  // Joined by plain spaces, the empty argument would vanish and the two words would split.
  // Comparing each argv shows that joinCommandLine and the splitting at the start undo each other.
  std::vector<std::string> args = {kDummy,           "args", "", "two words", R"(quote"inside)",
                                   R"(C:\trailing\)"};
  auto i = info("");
  i.commandLine = plat::joinCommandLine(args);
  Started r(i);
  ASSERT_TRUE(r.waitExit());
  std::string expected;
  for (size_t n = 0; n < args.size(); ++n)
    expected += "argv[" + std::to_string(n) + "]=" + args[n] + "\n";
  EXPECT_EQ(r.output, expected);
}

TEST(Process, ExitCodeArrivesOnTheMainThread) {
  // 255 is the largest code an ordinary exit status can carry.
  for (DWORD code : {0u, 3u, 4u, 255u}) {
    Started r(info("exit " + std::to_string(code), false));
    ASSERT_TRUE(r.waitExit()) << code;
    EXPECT_EQ(r.exitCode, code);
    EXPECT_EQ(r.exitThread, MainThreadID());
    EXPECT_EQ(r.process->exitCode(), code);
    EXPECT_TRUE(r.process->hasExited());
  }
}

TEST(Process, DeathBySignalGives128PlusTheSignal) {
  for (int sig : {SIGTERM, SIGSEGV, SIGKILL}) {
    Started r(info("signal " + std::to_string(sig), false));
    ASSERT_TRUE(r.waitExit());
    // SIGTERM is 15 and gives 143; SIGKILL is 9 and gives 137.
    EXPECT_EQ(r.exitCode, DWORD(128 + sig)) << sig;
  }
}

TEST(Process, TerminateReportsTheGivenCode) {
  Started r(info("sleep 20000", false));
  EXPECT_EQ(r.process->exitCode(), STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(r.process->Handle(), 0), WAIT_TIMEOUT);
  // 1234 neither fits in the eight bits of an exit status nor equals 128 plus a signal, so the
  // reported code must be the one handed to terminate.
  EXPECT_TRUE(r.process->terminate(1234));
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, 1234u);
  EXPECT_EQ(r.process->exitCode(), 1234u);
  // Cleared first, so the error read afterwards must come from the second terminate, which fails
  // because the program has already ended.
  SetLastError(0);
  EXPECT_FALSE(r.process->terminate(1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A program that leads its own process group takes its helpers with it when it is terminated;
// without a group of its own, its helper lives on.
TEST(Process, TerminateEndsTheOwnGroupsHelpersToo) {
  for (const bool ownGroup : {true, false}) {
    SCOPED_TRACE(ownGroup ? "own group" : "the caller's group");
    plat::ProcessStartInfo i;
    i.applicationPath = "/bin/sh";
    // The shell prints the process id of its background sleep and then waits for it, so two
    // processes share the output pipe.
    i.commandLine = "sh -c \"sleep 300 & echo $!; wait\"";
    i.redirectOutput = true;
    i.ownProcessGroup = ownGroup;
    Started r(i);
    // Output may arrive in pieces; the line's end shows that the whole number is there before it
    // is parsed.
    ASSERT_TRUE(pumpMessagesUntil([&] { return r.output.find('\n') != std::string::npos; },
                                  60000));
    const pid_t helper = pid_t(std::stol(r.output));
    // Gone: no such process, or one that ended and waits only to be reaped.
    const auto gone = [helper] {
      // Signal 0 only asks whether the process exists. One that has ended but is not yet reaped
      // still exists, so its state, the third field of stat, is read as well.
      if (::kill(helper, 0) != 0) return true;
      std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
      std::string pid, name, state;
      stat >> pid >> name >> state;
      return state == "Z";
    };
    ASSERT_TRUE(r.process->terminate(9));
    if (ownGroup) {
      ASSERT_TRUE(r.waitExit());
      EXPECT_TRUE(pumpMessagesUntil(gone, 60000));
    } else {
      // The helper keeps the output pipe, so the program's end is told once it ends too.
      EXPECT_FALSE(pumpMessagesUntil([&] { return r.exited || gone(); }, 500));
      ::kill(helper, SIGKILL);
      ASSERT_TRUE(r.waitExit());
    }
  }
}

TEST(Process, Win32FaceOnTheHandle) {
  auto p = plat::Process::start(info("sleep 20000", false));
  HANDLE h = p->Handle();
  // The handle functions must agree with the object, since both speak of the same program.
  EXPECT_EQ(GetProcessId(h), p->ProcessID());
  EXPECT_EQ(WaitForInputIdle(h, INFINITE), 0u);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(h, 7));
  EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(TerminateProcess(h, 8));
  EXPECT_FALSE(GetExitCodeProcess(0x7777, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  p.reset();
  EXPECT_FALSE(GetExitCodeProcess(h, &code));  // the handle went with the object
}

TEST(Process, OutputPipeCarriesStdoutAndStderr) {
  Started r(info("print one two three"));
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.output, "one\ntwo\nthree\n");
  Started e(info("stderr oops"));
  ASSERT_TRUE(e.waitExit());
  EXPECT_EQ(e.output, "oops\n");
}

TEST(Process, LargeOutputArrivesWhole) {
  std::string args = "print";
  std::string expected;
  // This makes more than 100,000 bytes, beyond the 65,536 a Linux pipe holds by default, so the
  // child can finish only if its output is read while it runs.
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line-" + std::to_string(i) + "-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    args += " " + line;
    expected += line + "\n";
  }
  Started r(info(args));
  ASSERT_TRUE(r.waitExit());
  // Comparing sizes first shows at once whether text was lost or merely changed.
  EXPECT_EQ(r.output.size(), expected.size());
  EXPECT_EQ(r.output, expected);
  EXPECT_TRUE(r.outputBeforeExit);
}

TEST(Process, CurrentDirectoryAndEnvironment) {
  std::filesystem::path dir = std::filesystem::path(getenv("HUB_TEST_TMP")) / "Work Dir";
  std::filesystem::create_directories(dir);
  auto i = info("cwd");
  i.currentDirectory = dir.string();
  Started c(i);
  ASSERT_TRUE(c.waitExit());
  // The child reports its folder with links resolved, so the expected path is resolved too.
  EXPECT_EQ(c.output, std::filesystem::canonical(dir).string() + "\n");

  setenv("PLAT_INHERITED", "yes", 1);
  Started inherit(info("env PLAT_INHERITED"));
  ASSERT_TRUE(inherit.waitExit());
  EXPECT_EQ(inherit.output, "PLAT_INHERITED=yes\n");

  auto j = info("env ONLY_ONE PLAT_INHERITED");
  // An empty list lets the child inherit the caller's variables, as above; a list with entries
  // replaces them all, so PLAT_INHERITED is unset here. Only the first equals sign divides name
  // from value, which leaves a b=c whole.
  j.environment = {"ONLY_ONE=a b=c"};
  Started whole(j);
  ASSERT_TRUE(whole.waitExit());
  EXPECT_EQ(whole.output, "ONLY_ONE=a b=c\nPLAT_INHERITED unset\n");
  unsetenv("PLAT_INHERITED");
}

TEST(Process, StartFailuresRaiseTheSystemError) {
  auto i = info("exit 0", false);
  i.applicationPath = std::string(getenv("HUB_TEST_TMP")) + "/no-such-program";
  try {
    plat::Process::start(i);
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_FILE_NOT_FOUND);
  }
  i = info("exit 0", false);
  i.currentDirectory = std::string(getenv("HUB_TEST_TMP")) + "/no-such-folder";
  try {
    plat::Process::start(i);
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& e) {
    // Kept apart from the missing program above, although both are paths that do not exist.
    EXPECT_EQ(e.ErrorCode, ERROR_DIRECTORY);
  }
  i = info("exit 0", false);
  // Not a known priority class, so the start itself fails instead of running the program at some
  // other priority.
  i.priorityClass = 0x1234;
  EXPECT_THROW(plat::Process::start(i), EOSError);
}

TEST(Process, BackslashesInTheApplicationPathAreSeparators) {
  auto i = info("exit 4", false);
  std::string path = kProg;
  // With no slash left in it, the path can only be found if the start translates the separators.
  for (char& c : path)
    if (c == '/') c = '\\';
  i.applicationPath = path;
  Started r(i);
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, 4u);
}

TEST(Process, EmptyApplicationPathTakesTheFirstToken) {
  plat::ProcessStartInfo i;
  // Quoted because the build folder's path may hold spaces, and the first token alone must name
  // the program.
  i.commandLine = plat::quoteArgument(kProg) + " exit 3";
  Started r(i);
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, 3u);
}

TEST(Process, EmptyCommandLineGivesTheApplicationAsArgv0) {
  auto i = info("");
  i.commandLine = "";
  Started r(i);
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, 100u);  // the helper's "nothing to do"
}

TEST(Process, StopWatchingReportsAllOnes) {
  Started r(info("sleep 20000"));
  r.process->stopWatching();
  // The exit report comes at once although the program still runs: its code is the special one,
  // while exitCode() goes on answering STILL_ACTIVE.
  ASSERT_TRUE(r.waitExit());
  EXPECT_EQ(r.exitCode, plat::kWatchStoppedExitCode);
  EXPECT_EQ(r.process->exitCode(), STILL_ACTIVE);
  // The program goes on; its end still signals the handle, and nothing more is reported.
  r.exited = false;
  r.process->terminate(5);
  // Waits on the handle first, then pumps, so that a second report would have had its chance to
  // set exited.
  EXPECT_EQ(WaitForSingleObject(r.process->Handle(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(r.process->exitCode(), 5u);
  plat::ProcessPendingMessages();
  EXPECT_FALSE(r.exited);
}

TEST(Process, HandlerSetLateStillGetsTheExit) {
  auto p = plat::Process::start(info("exit 2", false));
  EXPECT_EQ(WaitForSingleObject(p->Handle(), 5000), WAIT_OBJECT_0);
  // The program has ended and messages are pumped with no handler set; the exit must be kept for
  // the handler attached next, not dropped.
  plat::ProcessPendingMessages();
  DWORD got = 0;
  bool called = false;
  p->onExit([&](DWORD code) {
    called = true;
    got = code;
  });
  ASSERT_TRUE(pumpMessagesUntil([&] { return called; }));
  EXPECT_EQ(got, 2u);
}

TEST(Process, DestroyedObjectReportsNothingAndLeavesTheProgramRunning) {
  bool called = false;
  auto p = plat::Process::start(info("sleep 20000"));
  p->onExit([&](DWORD) { called = true; });
  // Taken before the reset, since the object can no longer be asked afterwards.
  pid_t pid = pid_t(p->ProcessID());
  p.reset();
  EXPECT_EQ(kill(pid, 0), 0);  // still there
  kill(pid, SIGKILL);
  // Leaves time for a stray report to be queued, so that the pumping below would deliver it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  plat::ProcessPendingMessages();
  EXPECT_FALSE(called);
}

TEST(Process, PriorityClassSetsTheNiceValue) {
  struct Row {
    DWORD cls;
    int nice;
  };
  for (Row r : {Row{IDLE_PRIORITY_CLASS, 19}, Row{NORMAL_PRIORITY_CLASS, 0},
                Row{HIGH_PRIORITY_CLASS, -10}, Row{REALTIME_PRIORITY_CLASS, -20}}) {
    // 99 is outside the nice range of -20 to 19, so a result that was never written shows.
    int nice = 99;
    EXPECT_TRUE(plat::niceForPriorityClass(r.cls, &nice));
    EXPECT_EQ(nice, r.nice);
  }
  int nice = 0;
  EXPECT_FALSE(plat::niceForPriorityClass(0x4000, &nice));
  // The table is checked for everyone, but going below the caller's nice value needs privileges,
  // so the real runs are left to root.
  if (geteuid() != 0) GTEST_SKIP() << "raising priorities needs privileges";
  for (Row r : {Row{IDLE_PRIORITY_CLASS, 19}, Row{HIGH_PRIORITY_CLASS, -10},
                Row{NORMAL_PRIORITY_CLASS, 0}}) {
    auto i = info("nice");
    i.priorityClass = r.cls;
    Started run(i);
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.output, std::to_string(r.nice) + "\n");
  }
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);  // the caller's stays
}

// Without privileges a raise is refused: the program runs at the caller's priority, traced.
void refusedRaiseRunsAtTheCallersPriority() {
  // Runs in a death test's child process, so the lost privilege does not reach the other tests.
  // Each exit code names the step that failed, and 0 means all passed.
  if (!dropNicePrivilege()) _exit(2);
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  // Set before the start, because the refusal is traced while the program is being started.
  plat::setDebugSink(sink);
  auto i = info("nice");
  i.priorityClass = REALTIME_PRIORITY_CLASS;
  Started run(i);
  if (!run.waitExit()) _exit(3);
  // The helper prints its nice value; 0 is the caller's, where the refused class would have given
  // -20.
  if (run.output != "0\n") _exit(4);
  if (!sink->contains("refused")) _exit(5);
  _exit(0);
}

TEST(ProcessDeathTest, RefusedPriorityFallsBackToTheCallers) {
  // This style runs the test program afresh for the child; a plain fork would copy only the
  // calling thread, and with it any locks other threads held.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(refusedRaiseRunsAtTheCallersPriority(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
