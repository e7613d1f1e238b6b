// A drive command package from a remote user's program to the robot and its acknowledgement
// back, over the whole server road: the remote user's program (a program window on a thread of
// the bench's own, attached to its own client stand-in account "dave") writes the package into its
// application stream to the robot's account ("bob", a client stand-in of its own); the robot's
// stand-in announces the bytes to the server, whose Skype link reads them, the result manager
// joins the frame and the call-to-robot form checks the caller and hands the package to the main
// form's dispatch (processCCJPackage); the dispatch makes the job and queues it on the Rovio
// send-commands frame, which POSTs it to the robot stand-in (a process of its own) over its kept
// connection and acknowledges it (TCCJAcknowledged by broadcast) to the requester; the
// acknowledgement goes back as a pipe message into the stream, bob's stand-in relays it to
// dave's, which announces it, and the program reads it until the frame is whole. The server is
// the main form among the program block's forms, set up as the server's checks set it up (the
// call events' fixture, started, the barrier complete, CONNECT_ROVIO done with the real robot
// streams running, dave's call answered, his stream connected), so the bench runs inside one
// GoogleTest test of that fixture, on its virtual clock, which stands still while the road runs:
// no time-out or tick of the server comes due, and the stand-ins answer in real time.
//
// The baseline, in the same run and against the same robot stand-in: the bare POST of the same
// request bytes over a kept-open loopback connection, read with the same reply reader (as in
// rovio_send_frame_bench), on a thread of its own. Both send 50 commands a second (each round
// trip starts on the next 20 ms slot) and report p50 and p99 in microseconds, wall time; the road
// also reports its p50 and p99 over the baseline's (p50_ratio, p99_ratio). A third run of the
// road times its legs: the package's way in (written by the program until the dispatch has it),
// the robot's (the dispatch until the acknowledgement reaches the call's requester) and the
// acknowledgement's way out (until the program has read the whole frame). The CPU time that
// Google Benchmark reports is the bench's thread's: the server's GUI thread and its waits.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_in_test.h"
#include "bench_run.h"
#include "common/rovio_standin_process.h"
#include "common/temp_root.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/blocking_socket.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "robot/ccj_http.h"
#include "robot/rovio_command_request.h"
#include "round_trips.h"
#include "server/main_hubrion_form.h"
#include "server/support/call_events_fixture.h"
#include "server/support/dispatch_fixture.h"
#include "skype/call_to_robot_host.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager.h"
#include "standins/support/program_window.h"
#include "transport/http_rtsp_response.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipes.h"
#include "transport/support/wire.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;
using benchround::TPace;

constexpr const char* kRobotAccount = "bob";
constexpr const char* kDriver = "dave";
constexpr const char* kApp = "voxhub";
const std::string kBody = "Cmd=nav&action=18&drive=1&speed=3";

double micros(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

// ---------------- the legs' stamps ----------------

// The call's requester as the dispatch gets it, stamping the moment an answer is handed to it.
class TStampingRequester : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  TStampingRequester(IPtr<ITinySocketEasyInterface> inner, Clock::time_point& answeredAt)
      : TPostMessageUserData("bench"), inner_(std::move(inner)), answeredAt_(answeredAt) {}
  std::string getRequestStepID() override { return inner_->getRequestStepID(); }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& e, bool close) override {
    answeredAt_ = Clock::now();
    inner_->sendErrorToRemoteClient(e, close);
  }
  void sendMessageToRemoteClient(const std::string& m) override {
    answeredAt_ = Clock::now();
    inner_->sendMessageToRemoteClient(m);
  }
  void sendSimpleResult(const IPtr<IAssociativeArray>& r) override {
    answeredAt_ = Clock::now();
    inner_->sendSimpleResult(r);
  }
  void sendBroadcastResult(const IPtr<IAssociativeArray>& r) override {
    answeredAt_ = Clock::now();
    inner_->sendBroadcastResult(r);
  }
  void sendCCJResult(const IPtr<IInterface>& job) override {
    answeredAt_ = Clock::now();
    inner_->sendCCJResult(job);
  }

 private:
  IPtr<ITinySocketEasyInterface> inner_;
  Clock::time_point& answeredAt_;
};

// The main form as the call-to-robot form sees it, stamping the package's arrival and handing
// the dispatch a stamping requester; the rest goes to the main form as it is.
class TStampingHost : public ICallToRobotHost {
 public:
  explicit TStampingHost(std::shared_ptr<ICallToRobotHost> inner) : inner_(std::move(inner)) {}
  void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                         const IPtr<ITinySocketEasyInterface>& requester,
                         const IPtr<IPipeMessageHeaderHelper>& header) override {
    receivedAt = Clock::now();
    inner_->processCCJPackage(
        package, IPtr<ITinySocketEasyInterface>(new TStampingRequester(requester, answeredAt)),
        header);
  }
  bool hasMasterConnection() override { return inner_->hasMasterConnection(); }
  bool isRecording() override { return inner_->isRecording(); }
  TDateTime recordingStartedAt() override { return inner_->recordingStartedAt(); }
  bool isSoundOutToRobotActive() override { return inner_->isSoundOutToRobotActive(); }
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override {
    inner_->transmitAudioToRobot(samples, byteCount);
  }

  Clock::time_point receivedAt;
  Clock::time_point answeredAt;

 private:
  std::shared_ptr<ICallToRobotHost> inner_;
};

// ---------------- the baseline's thread ----------------

// The bare POST on a thread of its own (a wait of the bench's thread on a socket would move the
// virtual clock): the bench's thread starts each round trip and waits for it without a wait of
// the clock, so time stands still meanwhile.
class TBarePoster {
 public:
  explicit TBarePoster(int port) : port_(port) {
    worker_ = std::thread([this] { run(); });
  }
  ~TBarePoster() {
    quit_ = true;
    go_.SetEvent();
    worker_.join();
  }
  bool connected() {
    waitDone();
    return connected_;
  }
  // One round trip: its wall time in microseconds, or a negative number when it failed.
  double postOnce() {
    done_ = false;
    go_.SetEvent();
    waitDone();
    return last_;
  }

 private:
  void waitDone() {
    while (!done_.load()) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  void run() {
    TRovioCommandUrl url;
    url.host = "127.0.0.1";
    url.port = port_;
    url.cgiPath = "rev.cgi";
    const std::string request = buildRovioCommandRequest(url, "admin", "admin", kBody);
    TBlockingSocket socket;
    socket.Connect("127.0.0.1", WORD(port_), 5000);
    socket.ReadTimeoutMs = 5000;
    connected_ = socket.Connected();
    done_ = true;
    for (;;) {
      go_.WaitFor(INFINITE);
      if (quit_) break;
      const auto start = Clock::now();
      socket.WriteStr(request);
      std::string reply, body;
      int32_t status = 0;
      IPtr<IAssociativeArray> headers;
      getHttpRtspResponseAsString(&socket, reply, status, body, headers);
      last_ = status == 200 ? micros(start, Clock::now()) : -1;
      done_ = true;
    }
  }

  int port_;
  TEvent go_{nullptr, false, false, ""};
  std::atomic<bool> done_{false};
  std::atomic<bool> quit_{false};
  bool connected_ = false;
  double last_ = 0;
  std::thread worker_;
};

// ---------------- the remote user's program ----------------

// The remote user's program: a program window attached to its own client stand-in, on a thread
// of its own, so that it reads what comes as soon as it comes, as a program of its own would,
// and not when the server's GUI thread (the bench's) is free. Its thread waits in its queue (a
// wait of the clock: the virtual clock sees it waiting); the bench's thread hands it one task at
// a time and sees when it has ended.
class TRemoteProgram {
 public:
  using Task = std::function<void(TRemoteProgram&)>;
  explicit TRemoteProgram(HWND api) : api_(api) {
    thread_ = std::thread([this] { run(); });
    while (!window_.load()) std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  ~TRemoteProgram() {
    quit_ = true;
    PostMessage(window_.load(), WM_NULL, 0, 0);
    thread_.join();
  }
  // Hands over the task; false when one is still running.
  bool start(Task task) {
    std::lock_guard<std::mutex> lock(lock_);
    if (task_ || running_) return false;
    task_ = std::move(task);
    running_ = true;
    PostMessage(window_.load(), WM_NULL, 0, 0);
    return true;
  }
  bool idle() {
    std::lock_guard<std::mutex> lock(lock_);
    return !running_;
  }
  // Ends the waits of the running task (the bench gave up on it).
  void abandon() {
    abandoned_ = true;
    PostMessage(window_.load(), WM_NULL, 0, 0);
  }

  // --- on the program's thread, from a task ---
  // Waits in the thread's queue until the condition holds (false when abandoned).
  bool waitHere(const std::function<bool()>& condition) {
    for (;;) {
      plat::ProcessPendingMessages();
      if (condition()) return true;
      if (abandoned_ || quit_) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT);
    }
  }
  // Sends the command with an ID of its own and waits for its reply ("" when none came).
  std::string ask(const std::string& command) {
    const std::string prefix = "#" + std::to_string(++commandID_) + " ";
    const size_t from = program_->received().size();
    if (!program_->send(api_, prefix + command)) return "";
    std::string reply;
    waitHere([&] {
      const std::vector<standintest::Received>& texts = program_->received();
      for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].from == api_ && texts[i].text.rfind(prefix, 0) == 0) {
          reply = texts[i].text.substr(prefix.size());
          return true;
        }
      return false;
    });
    return reply;
  }
  // Waits for a text of the client that starts with the prefix, from text `from` on.
  std::string waitTextStarting(const std::string& prefix, size_t from = 0) {
    std::string found;
    waitHere([&] {
      const std::vector<standintest::Received>& texts = program_->received();
      for (size_t i = from; i < texts.size(); ++i)
        if (texts[i].from == api_ && texts[i].text.rfind(prefix, 0) == 0) {
          found = texts[i].text;
          return true;
        }
      return false;
    });
    return found;
  }
  bool attach() {
    program_->discover();
    return waitHere([&] {
      for (const auto& [from, status] : program_->attaches())
        if (from == api_ && status == 0) return true;
      return false;
    });
  }
  standintest::ProgramWindow& window() { return *program_; }
  HWND api() const { return api_; }
  int nextCommandID() { return ++commandID_; }

 private:
  void run() {
    program_ = std::make_unique<standintest::ProgramWindow>();
    window_ = program_->handle();
    while (!quit_) {
      Task task;
      {
        std::lock_guard<std::mutex> lock(lock_);
        task = std::move(task_);
        task_ = nullptr;
      }
      if (task) {
        abandoned_ = false;
        task(*this);
        std::lock_guard<std::mutex> lock(lock_);
        running_ = false;
        continue;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT);
      plat::ProcessPendingMessages();
    }
    program_.reset();
  }

  HWND api_;
  std::unique_ptr<standintest::ProgramWindow> program_;
  std::atomic<HWND> window_{HWND(0)};
  std::mutex lock_;
  Task task_;
  bool running_ = false;
  std::atomic<bool> quit_{false};
  std::atomic<bool> abandoned_{false};
  int commandID_ = 0;
  std::thread thread_;
};

// ---------------- the road ----------------

class DriveRoad : public servertest::CallEventsTest {
 public:
  // The round trip of one drive package: its wall time in microseconds (negative when the
  // acknowledgement did not come within 5 s); with a stamping host installed, its legs too.
  double driveOnce(double* legs = nullptr) {
    const std::string requestID = "{DRIVE-" + std::to_string(++sent_) + "}";
    const std::string frame = encodePipeMessage_ccjPackage(
        requestID, cipher_.get(),
        IPtr<IAssociativeArray>(servertest::remotePackage("move_forward", {{"speed", Variant(3)}})));
    Clock::time_point start, end;
    TDynamicPipeMessageRecordArray frames;
    bool sent = false;
    // The program writes the package and reads until the answer's frame is whole.
    remote_->start([&](TRemoteProgram& p) {
      const std::vector<standintest::Received>& texts = p.window().received();
      size_t seen = texts.size();
      const std::string received = "APPLICATION " + std::string(kApp) + " RECEIVED " + stream_ + "=";
      const std::string readHead = "ALTER APPLICATION " + std::string(kApp) + " READ " + stream_;
      const std::string write = "#" + std::to_string(p.nextCommandID()) + " ALTER APPLICATION " +
                                kApp + " WRITE " + stream_ + " " + frame;
      std::string reading;  // the prefix of the READ asked and not yet answered
      start = Clock::now();
      sent = p.window().send(p.api(), write);
      if (!sent) return;
      p.waitHere([&] {
        for (; seen < texts.size(); ++seen) {
          if (texts[seen].from != p.api()) continue;
          const std::string& t = texts[seen].text;
          if (reading.empty() && t.rfind(received, 0) == 0 && t.substr(received.size()) != "0") {
            reading = "#" + std::to_string(p.nextCommandID()) + " ";
            p.window().send(p.api(), reading + readHead);
          } else if (!reading.empty() && t.rfind(reading + readHead, 0) == 0) {
            const std::string data =
                t.substr(std::min(t.size(), reading.size() + readHead.size() + 1));
            accumulator_->accumulateData("bench", int32_t(data.size()), data, frames);
            reading.clear();
          }
        }
        return !frames.empty();
      });
      end = Clock::now();
    });
    // The server's GUI thread (this one) runs meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!remote_->idle()) {
      plat::ProcessPendingMessages();
      if (Clock::now() > deadline) {
        remote_->abandon();
        while (!remote_->idle()) plat::ProcessPendingMessages();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (!sent || frames.empty()) return -1;
    if (frames.front().header->getPipeRequestID() != requestID) {
      failure = "an answer to another request came: " + frames.front().header->getPipeRequestID();
      return -1;
    }
    if (legs && stamping_) {
      legs[0] = micros(start, stamping_->receivedAt);
      legs[1] = micros(stamping_->receivedAt, stamping_->answeredAt);
      legs[2] = micros(stamping_->answeredAt, end);
    }
    return micros(start, end);
  }

  void stampLegs(bool on) {
    if (on) {
      original_ = main_->getCallToRobotHost();
      stamping_ = std::make_shared<TStampingHost>(original_);
      callManager_->setCallToRobotHost(stamping_);
    } else if (stamping_) {
      callManager_->setCallToRobotHost(original_);
      stamping_.reset();
      original_.reset();
    }
  }

  // The robot idle again after a round trip (the frame's run ends after its answer).
  void settle() {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!servertest::connectionMachinesIdle(*main_) && Clock::now() < deadline) {
      plat::ProcessPendingMessages();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }

  hubtest::RovioStandinProcess rovio;
  std::unique_ptr<TBarePoster> bare;
  std::string failure;

 protected:
  void SetUp() override {
    root_.make();
    CallEventsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
    // The ciphers read the key when they are made.
    cipher_ = newPipeMessageCipher();
    accumulator_ = std::make_unique<TAccumulatePipeMessage>();
    connector_ = std::make_unique<servertest::PipeRequester>();
    ASSERT_TRUE(rovio.start());
    startRobot("alice", kDriver);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(completeBarrier());
    // A remote client connects the robot, as a session starts: the robot's streams run.
    servertest::sendAsRemoteUser(*main_, *connector_, servertest::remotePackage("CONNECT_ROVIO"));
    ASSERT_TRUE(waitFor(
        [&] {
          return servertest::connectionMachinesIdle(*main_) && !connector_->replies().empty();
        },
        20000));
    ASSERT_EQ(connector_->replies().front().text,
              "The connection to Rovio has been successfully established.");

    // The remote user's program on its own account calls the robot and opens its stream.
    driver_ = &startStandin(kDriver);
    remote_ = std::make_unique<TRemoteProgram>(driver_->apiWindow());
    ASSERT_TRUE(onRemote([](TRemoteProgram& p) {
      const std::string create = std::string("CREATE APPLICATION ") + kApp;
      return p.attach() && !p.waitTextStarting("USERSTATUS ONLINE").empty() &&
             p.ask(create) == create;
    }));
    ASSERT_TRUE(onRemote([](TRemoteProgram& p) {
      return p.ask(std::string("CALL ") + kRobotAccount).rfind("CALL ", 0) == 0;
    }));
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
    const int32_t call = manager_->getCurrentCall().callID;
    ASSERT_TRUE(waitFor([&] { return answered(call); }, 20000));
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().partnerHandle == kDriver; }));
    std::string list;
    ASSERT_TRUE(onRemote([&](TRemoteProgram& p) {
      p.ask(std::string("ALTER APPLICATION ") + kApp + " CONNECT " + kRobotAccount);
      list = p.waitTextStarting(std::string("APPLICATION ") + kApp + " STREAMS " + kRobotAccount +
                                ":");
      return !list.empty();
    }));
    stream_ = list.substr(list.find(std::string(kRobotAccount) + ":"));
    stream_ = stream_.substr(0, stream_.find(' '));
    ASSERT_TRUE(waitFor([&] { return main_->FAP2APStreamReady; }));
    bare = std::make_unique<TBarePoster>(rovio.httpPort());
    ASSERT_TRUE(bare->connected());
    // One round trip each before the runs.
    ASSERT_GT(driveOnce(), 0) << failure;
    settle();
    ASSERT_GT(bare->postOnce(), 0);
  }
  void TearDown() override {
    stampLegs(false);
    bare.reset();
    if (main_) waitFor([&] { return servertest::connectionMachinesIdle(*main_); }, 5000);
    remote_.reset();
    CallEventsTest::TearDown();
    root_.remove();
  }
  void saveDeviceRows() override { servertest::saveRovioDeviceRow(rovio); }

 private:
  // Runs the task on the program's thread while this thread runs the server (false when it
  // failed or did not end within 20 s).
  bool onRemote(const std::function<bool(TRemoteProgram&)>& task) {
    bool ok = false;
    if (!remote_->start([&](TRemoteProgram& p) { ok = task(p); })) return false;
    if (!waitFor([&] { return remote_->idle(); }, 20000)) {
      remote_->abandon();
      waitFor([&] { return remote_->idle(); }, 5000);
      return false;
    }
    return ok;
  }

  hubtest::TempRoot root_;
  std::unique_ptr<servertest::PipeRequester> connector_;
  hubtest::SkypeStandinProcess* driver_ = nullptr;
  std::unique_ptr<TRemoteProgram> remote_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  std::unique_ptr<TAccumulatePipeMessage> accumulator_;
  std::string stream_;
  int sent_ = 0;
  std::shared_ptr<ICallToRobotHost> original_;
  std::shared_ptr<TStampingHost> stamping_;
};

DriveRoad* road = nullptr;
double bareP50 = 0;
double bareP99 = 0;

void BM_BarePostOverKeptConnection(benchmark::State& state) {
  std::vector<double> round;
  TPace pace;
  for (auto _ : state) {
    pace.next();
    const double us = road->bare->postOnce();
    if (us < 0) {
      state.SkipWithError("the robot refused the command");
      break;
    }
    round.push_back(us);
  }
  reportPercentiles(state, round);
  if (state.counters.count("p50_us")) {
    bareP50 = state.counters["p50_us"];
    bareP99 = state.counters["p99_us"];
  }
}
BENCHMARK(BM_BarePostOverKeptConnection)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_DrivePackageOverTheAppStream(benchmark::State& state) {
  std::vector<double> round;
  TPace pace;
  for (auto _ : state) {
    pace.next();
    const double us = road->driveOnce();
    if (us < 0) {
      state.SkipWithError(road->failure.empty() ? "the acknowledgement did not come"
                                                : road->failure.c_str());
      break;
    }
    round.push_back(us);
    state.PauseTiming();
    road->settle();
    state.ResumeTiming();
  }
  reportPercentiles(state, round);
  if (bareP50 > 0 && state.counters.count("p50_us")) {
    state.counters["p50_ratio"] = state.counters["p50_us"] / bareP50;
    state.counters["p99_ratio"] = state.counters["p99_us"] / bareP99;
  }
}
BENCHMARK(BM_DrivePackageOverTheAppStream)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same road with its legs stamped: p50 and p99 of each leg (in_, robot_, out_).
void BM_DrivePackageLegs(benchmark::State& state) {
  road->stampLegs(true);
  std::vector<double> round, in, robot, out;
  TPace pace;
  for (auto _ : state) {
    pace.next();
    double legs[3] = {0, 0, 0};
    const double us = road->driveOnce(legs);
    if (us < 0) {
      state.SkipWithError(road->failure.empty() ? "the acknowledgement did not come"
                                                : road->failure.c_str());
      break;
    }
    round.push_back(us);
    in.push_back(legs[0]);
    robot.push_back(legs[1]);
    out.push_back(legs[2]);
    state.PauseTiming();
    road->settle();
    state.ResumeTiming();
  }
  road->stampLegs(false);
  reportPercentiles(state, round);
  reportPercentiles(state, in, "in_");
  reportPercentiles(state, robot, "robot_");
  reportPercentiles(state, out, "out_");
}
BENCHMARK(BM_DrivePackageLegs)->Unit(benchmark::kMicrosecond)->Iterations(500);

TEST_F(DriveRoad, Runs) {
  road = this;
  benchmark::RunSpecifiedBenchmarks();
  road = nullptr;
}

}  // namespace

HUB_BENCH_IN_TEST_MAIN()
