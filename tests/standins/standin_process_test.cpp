// The tests' harness for stand-in processes: a stand-in ends with the test that started it, also
// when the test itself is killed (as ctest does at its time limit), so that none keeps running
// and none keeps ctest's output pipe open; a program that cannot start is reported, not run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "common/real_time.h"
#include "common/standin_process.h"
#include "common/temp_root.h"

namespace {

class Program : public hubtest::StandinProcess {
 public:
  using StandinProcess::spawn;
};

// Whether the process is gone (or only a zombie its new parent has not reaped yet).
bool gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(StandinProcessDeathTest, AStandinEndsWhenItsTestIsKilled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string pidFile = hubtest::testTempPath("standin.pid");
  setenv("HUB_STANDIN_PID_FILE", pidFile.c_str(), 1);
  // The killed test: it starts a stand-in that would run ten minutes, then dies by SIGKILL.
  EXPECT_EXIT(
      {
        Program p;
        if (!p.spawn("sleep", {"sleep", "600"})) std::_Exit(3);
        std::ofstream(std::getenv("HUB_STANDIN_PID_FILE")) << p.pid() << "\n";
        ::kill(::getpid(), SIGKILL);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(hubtest::eventually([&] { return gone(pid); }, 10000)) << "pid " << pid;
}

TEST(StandinProcess, RunsTheProgramAndReportsOneThatCannotStart) {
  Program p;
  ASSERT_TRUE(p.spawn("sh", {"sh", "-c", "echo started; exit 4"}));
  EXPECT_EQ(p.waitExit(), 4);
  ASSERT_EQ(p.output().size(), 1u);
  EXPECT_EQ(p.output()[0], "started");
  EXPECT_FALSE(p.spawn("/no/such/program", {"x"}));
  EXPECT_FALSE(p.spawn("no-such-program-anywhere", {"x"}));
  EXPECT_FALSE(p.running());
}

}  // namespace
