// The drive command's round trip over the whole remote road: Move Forward pressed on the
// client's driving screen (this process, the client's forms as in the program), the package
// over the call's application stream through the two accounts' Skype client stand-ins, Hubrion's
// dispatch (its own process), its send-commands frame's POST to the robot stand-in (its own
// process), the robot's reply, and the acknowledgement back over the stream to the client's
// command path, whose log line for it ends the round trip. The release sends the clear, which is
// never answered. A press without acknowledgement within 2 s is counted (lost), not measured.
// The baseline, in the same run: a bare POST of the same drive request to the robot stand-in
// over a kept-open loopback connection, read back with the same reply reader. Both send 50
// commands a second (each round trip starts on the next 20 ms slot) and report p50 and p99 in
// microseconds, wall time; the road also reports its p50 against the baseline's (p50_ratio) and
// the p50 of its parts beyond the client process from the stand-ins' journals. Every process
// runs on the real clock.
//
// The floor chain, in the same run: what the road's hops cost bare, one after the other: as many
// round trips of 700 bytes over Unix sockets through a middle process as the road has process
// crossings (kRoadCrossings) and one bare POST; the road reports its p50 against the chain's
// (floor_ratio). The road also reports the CPU of each process per press and release
// (cpu_us_per_press_*, from /proc/<pid>/task/*/schedstat: the client is this process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/joined_desktop.h"
#include "common/rovio_standin_process.h"
#include "common/skype_standin_process.h"
#include "e2e/support/client_end.h"
#include "e2e/support/robot_end.h"
#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "process_relay.h"
#include "round_trips.h"
#include "rovio_bare_post.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;
using benchround::TPace;

constexpr const char* kUser = "benchdriver";
constexpr const char* kRobot = "benchrobot";
const std::string kBody = "Cmd=nav&action=18&drive=1&speed=8";
// The road's process crossings for one press and its acknowledgement, each a send and its
// answer: the client writes the package to its stand-in, which relays it to the robot's
// stand-in, which notifies Hubrion, which reads it; back, Hubrion writes the acknowledgement to
// its stand-in, which relays it, the client's stand-in notifies the client, which reads it.
constexpr int kRoadCrossings = 8;
constexpr size_t kCrossingBytes = 700;

const std::string kSentLine = "(sendCommand) : move_forward [speed=8 ]";
const std::string kAcknowledgedLine = "(murqs::OnProcessResults) Robot command executed by server.";

std::string lastLine(TMemo* memo) {
  const int n = memo->Lines()->Count();
  return n > 0 ? memo->Lines()->Strings(n - 1) : std::string();
}

// Runs the bench's thread until the condition holds; false after ms of real time without it.
bool runReal(const std::function<bool()>& condition, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    plat::ProcessPendingMessages();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

// The whole road, connected, for the whole run.
struct Road {
  std::string root;
  std::optional<hubtest::JoinedDesktop> joined;
  std::string desktop;
  std::unique_ptr<e2etest::RobotEnd> robot;
  std::unique_ptr<hubtest::SkypeStandinProcess> user;
  std::unique_ptr<e2etest::ClientEnd> client;
  bool ready = false;
  std::string why;

  Road() {
    // The client's settings and data log in a root of the bench's own; Hubrion's beside it.
    root = (std::filesystem::temp_directory_path() / "remote-drive-bench").string();
    std::filesystem::remove_all(root);
    for (const char* sub : {"appdata", "common"})
      std::filesystem::create_directories(root + "/" + sub);
    ::setenv("PLAT_APPDATA", (root + "/appdata").c_str(), 1);
    ::setenv("PLAT_COMMON_APPDATA", (root + "/common").c_str(), 1);
    plat::setDebugSink(std::make_shared<benchround::TDroppingDebugSink>());
    joined.emplace("remote-drive-bench");
    desktop = joined->folder();
    if (!joined->joined()) {
      why = "the desktop cannot be joined";
      return;
    }
    robot = std::make_unique<e2etest::RobotEnd>(root + "/hubrion-root", desktop, kRobot, kUser);
    if (!robot->start("", why)) return;
    user = std::make_unique<hubtest::SkypeStandinProcess>(kUser, desktop);
    if (!user->start()) {
      why = "the user's Skype stand-in did not get ready";
      return;
    }
    client = std::make_unique<e2etest::ClientEnd>(runReal);
    if (!client->start(kUser, kRobot, why)) return;
    TfrmMiniNav* nav = client->nav;
    nav->lstServerNames->SetItemIndex(0);
    nav->cmdConnect->Click();
    if (!runReal([&] { return nav->session().isConnected(); }, 60000)) {
      why = "the robot did not connect";
      return;
    }
    nav->trkbarFastDrivingSpeed->SetPosition(3);
    nav->pagMain->SetActivePage(nav->tabNavigate);
    runReal([] { return false; }, 200);
    ready = true;
  }
  ~Road() {
    // The call ends before the forms go (the robot's journal is long by now: not read again).
    if (client && client->nav && client->nav->session().isConnected()) {
      client->nav->cmdHangUp->Click();
      runReal([&] { return !client->nav->session().isConnected(); }, 20000);
    }
    client.reset();
    robot.reset();
    user.reset();
    if (joined) joined->leave(false);
  }
};

Road* instance = nullptr;

Road& road() {
  if (!instance) instance = new Road();
  return *instance;
}

double bareP50 = 0;
double floorP50 = 0;

// A Skype stand-in's journal line: its milliseconds, direction and text.
struct JournalLine {
  long long ms = 0;
  std::string direction;
  std::string text;
};

JournalLine parseJournalLine(const std::string& line) {
  JournalLine j;
  std::vector<std::string> fields;
  size_t from = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t blank = line.find(' ', from);
    if (blank == std::string::npos) return j;
    fields.push_back(line.substr(from, blank - from));
    from = blank + 1;
  }
  j.ms = std::atoll(fields[1].c_str());
  j.direction = fields[2];
  j.text = line.substr(from);
  return j;
}

// From one stand-in's journal (one clock): for each text of kind `to`, the milliseconds since
// the last text of kind `from` before it (the drive package written and its acknowledgement
// announced at the client's stand-in; the package announced and the acknowledgement written at
// the robot's), the p50 in microseconds (0 without pairs).
double journalIntervalP50(const std::vector<std::string>& journal,
                          const std::function<bool(const JournalLine&)>& from,
                          const std::function<bool(const JournalLine&)>& to) {
  std::vector<double> micros;
  long long start = -1;
  for (const std::string& line : journal) {
    const JournalLine j = parseJournalLine(line);
    if (from(j))
      start = j.ms;
    else if (to(j) && start >= 0) {
      micros.push_back(double(j.ms - start) * 1000.0);
      start = -1;
    }
  }
  if (micros.empty()) return 0;
  std::sort(micros.begin(), micros.end());
  return micros[micros.size() / 2];
}

void BM_BarePostToTheRobot(benchmark::State& state) {
  Road& r = road();
  if (!r.ready) {
    state.SkipWithError(r.why.c_str());
    return;
  }
  benchround::runBareRovioPosts(state, r.robot->rovio.httpPort(), kBody);
  bareP50 = state.counters["p50_us"];
}
BENCHMARK(BM_BarePostToTheRobot)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_FloorChain(benchmark::State& state) {
  Road& r = road();
  if (!r.ready) {
    state.SkipWithError(r.why.c_str());
    return;
  }
  benchround::TProcessRelay relay(kCrossingBytes);
  benchround::TBareRovioPost bare(r.robot->rovio.httpPort(), kBody);
  if (!relay.ready() || !bare.connected()) {
    state.SkipWithError("the floor chain could not be made");
    return;
  }
  benchround::runPacedRoundTrips(
      state,
      [&] {
        for (int i = 0; i < kRoadCrossings; ++i)
          if (!relay.roundTrip()) return false;
        return bare.post() == 200;
      },
      "the floor chain broke");
  floorP50 = state.counters["p50_us"];
}
BENCHMARK(BM_FloorChain)->Unit(benchmark::kMicrosecond)->Iterations(500);

// Each process's CPU so far, the road's processes in a fixed order.
struct RoadCpu {
  static constexpr int kCount = 6;
  static constexpr const char* kNames[kCount] = {"client",     "hubrion",     "robot_standin",
                                                 "user_skype", "robot_skype", "broker"};
  unsigned long long nanos[kCount] = {};

  static RoadCpu now(Road& r) {
    const int pids[kCount] = {int(::getpid()),           r.robot->hubrion.pid(),
                              r.robot->rovio.pid(),      r.user->pid(),
                              r.robot->robotSkype.pid(), benchround::desktopBrokerPid(r.desktop)};
    RoadCpu cpu;
    for (int i = 0; i < kCount; ++i) cpu.nanos[i] = benchround::processCpuNanos(pids[i]);
    return cpu;
  }
};

void BM_DrivePressOverTheRemoteRoad(benchmark::State& state) {
  Road& r = road();
  if (!r.ready) {
    state.SkipWithError(r.why.c_str());
    return;
  }
  TfrmMiniNav* nav = r.client->nav;
  std::vector<double> micros;
  int lost = 0;
  TPace pace;
  const RoadCpu cpuBefore = RoadCpu::now(r);
  for (auto _ : state) {
    pace.next();
    const auto start = Clock::now();
    nav->cmdUpButton->mouseDown(mbLeft, 0, 1, 1);
    // The press writes its line at once; the acknowledgement writes the last one.
    if (lastLine(nav->memoRobotCommandsLog) != kSentLine) {
      state.SkipWithError("the press sent nothing");
      break;
    }
    const bool ok =
        runReal([&] { return lastLine(nav->memoRobotCommandsLog) == kAcknowledgedLine; }, 2000);
    if (ok)
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    nav->cmdUpButton->mouseUp(mbLeft, 0, 1, 1);
    if (!ok) {
      // Counted, not measured: the command path is busy until its time-out frees it.
      ++lost;
      if (!runReal([&] { return !nav->commands().isCommandBusy(); },
                   (MINI_NAV_COMMAND_TIME_OUT_SECONDS + 5) * 1000)) {
        state.SkipWithError("the command path stayed busy past its time-out");
        break;
      }
      pace = TPace();
    }
  }
  // The last release's clear has gone through before the CPU is read.
  runReal([] { return false; }, 100);
  const RoadCpu cpuAfter = RoadCpu::now(r);
  state.counters["lost"] = lost;
  if (state.iterations() > 0) {
    double total = 0;
    for (int i = 0; i < RoadCpu::kCount; ++i) {
      const double us =
          double(cpuAfter.nanos[i] - cpuBefore.nanos[i]) / 1000.0 / double(state.iterations());
      state.counters[std::string("cpu_us_per_press_") + RoadCpu::kNames[i]] = us;
      total += us;
    }
    state.counters["cpu_us_per_press_total"] = total;
  }
  // Where the time goes, from the stand-ins' journals (millisecond stamps): at the client's
  // stand-in, from the drive package's write to the acknowledgement's announcement (the road
  // beyond the client); at the robot's, from the package's announcement to Hubrion's write of
  // the acknowledgement (Hubrion, its frame and the robot).
  const auto isIn = [](const JournalLine& j, const std::string& what) {
    return j.direction == "in" && j.text.find(what) != std::string::npos;
  };
  const auto isOut = [](const JournalLine& j, const std::string& what) {
    return j.direction == "out" && j.text.find(what) != std::string::npos;
  };
  state.counters["beyond_client_p50_us"] = journalIntervalP50(
      r.user->journal(),
      [&](const JournalLine& j) {
        return isIn(j, std::string("APPLICATION voxhub WRITE ") + kRobot);
      },
      [&](const JournalLine& j) {
        return isOut(j, std::string("APPLICATION voxhub RECEIVED ") + kRobot);
      });
  state.counters["hubrion_p50_us"] = journalIntervalP50(
      r.robot->robotSkype.journal(),
      [&](const JournalLine& j) {
        return isOut(j, std::string("APPLICATION voxhub RECEIVED ") + kUser);
      },
      [&](const JournalLine& j) {
        return isIn(j, std::string("APPLICATION voxhub WRITE ") + kUser);
      });
  reportPercentiles(state, micros);
  benchround::reportP50Ratio(state, bareP50);
  benchround::reportP50Ratio(state, floorP50, "floor_ratio");
}
BENCHMARK(BM_DrivePressOverTheRemoteRoad)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { delete instance; });
}
