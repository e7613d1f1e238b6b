// One drive command through the Rovio send-commands frame: the job queued with priority, the
// controller's run, the three steps, the sender thread's POST to the robot stand-in in its own
// process over the kept connection, the reply back through the sender's queue, parsed, and the
// acknowledgement (TCCJAcknowledged by broadcast) at the submitter. The baseline is a bare POST
// of the same request bytes to the stand-in over a kept-open loopback connection, read back with
// the same reply reader, in the same run. Both send 50 commands a second (each round trip starts
// on the next 20 ms slot) and report p50 and p99 in microseconds, wall time; the frame also
// reports its p50 against the bare POST's (p50_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/rovio_standin_process.h"
#include "foundation/messaging/window_messages.h"
#include "plat/debug_output.h"
#include "requests/support/rrm_skype_fakes.h"
#include "robot/ccj_http.h"
#include "robot/rovio_send_commands_frame.h"
#include "round_trips.h"
#include "rovio_bare_post.h"
#include "transport/pipe_message_header.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;
using benchround::TDroppingDebugSink;
using benchround::TPace;
using benchround::waitPumping;

const std::string kBody = "Cmd=nav&action=18&drive=1&speed=3";

// Counts the acknowledgements the submitter receives.
class TCountingSubmitter : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  TCountingSubmitter() : TPostMessageUserData("bench") {}
  std::string getRequestStepID() override { return ""; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>&, bool) override { ++errors; }
  void sendMessageToRemoteClient(const std::string&) override {}
  void sendSimpleResult(const IPtr<IAssociativeArray>&) override {}
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override { ++acknowledged; }
  void sendCCJResult(const IPtr<IInterface>&) override {}
  int acknowledged = 0;
  int errors = 0;
};

// One stand-in and one started frame for the whole run.
struct Road {
  std::unique_ptr<hubtest::RovioStandinProcess> rovio;
  std::unique_ptr<rrmtest::SkypeLinkFakes> skype;
  TframeRovioSendCommands* frame = nullptr;
  IPtr<TCountingSubmitter> submitter{new TCountingSubmitter()};
  bool ready = false;

  Road() {
    // The frame's data log goes to a settings folder of the bench's own.
    const std::string appdata =
        (std::filesystem::temp_directory_path() / "rovio-send-frame-bench").string();
    std::filesystem::create_directories(appdata);
    ::setenv("PLAT_APPDATA", appdata.c_str(), 1);
    plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
    rovio = std::make_unique<hubtest::RovioStandinProcess>();
    if (!rovio->start()) return;
    skype = std::make_unique<rrmtest::SkypeLinkFakes>();
    frame = new TframeRovioSendCommands(nullptr);
    frame->SetName("frameRovioSendCommands1");
    postFrameStartUpToControlTree(frame, 0, 0);
    plat::ProcessPendingMessages();
    frame->startSendCommands(submitter, "127.0.0.1", std::to_string(rovio->httpPort()), "TCP",
                             "admin", "admin");
    ready = frame->isInitialized();
  }
  ~Road() {
    if (frame) {
      frame->notifyShutdown();
      plat::ProcessPendingMessages();
      frame->Free();
    }
    skype.reset();
    rovio.reset();
  }

  IPtr<ICustomCommandJob_http> driveJob() {
    IPtr<ICustomCommandJob_http> job(new TCustomCommandJob_http(
        false, false, "127.0.0.1:" + std::to_string(rovio->httpPort()) + "/rev.cgi", mhrtPost, "",
        ""));
    TCustomCommandJobKeyFields keys = job->getCustomCommandJobKeyFields();
    keys.commandName = "move_forward";
    job->setCustomCommandJobKeyFields(keys);
    job->setInputParameters(std::make_shared<TDynamicNameVariantPairArray>(
        TDynamicNameVariantPairArray{{"Cmd", Variant("nav"), ""},
                                     {"action", Variant(18), ""},
                                     {"drive", Variant(1), ""},
                                     {"speed", Variant(3), ""}}));
    job->setSubstitutionVariables(std::make_shared<TDynamicNameVariantPairArray>());
    job->setReturnToSender(submitter);
    job->setReturnHeaderFields(IPtr<IPipeMessageHeaderHelper>(
        new TPipeMessageHeaderHelper("PIPE_MESSAGE_ID", Variant("{BENCH}"))));
    job->setResultPending(true);
    job->setSummaryResults(true);
    return job;
  }
};

Road* instance = nullptr;
double bareP50 = 0;

Road& road() {
  if (!instance) instance = new Road();
  return *instance;
}

void BM_BarePostOverKeptConnection(benchmark::State& state) {
  Road& r = road();
  if (!r.ready) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  benchround::runBareRovioPosts(state, r.rovio->httpPort(), kBody);
  if (state.counters.count("p50_us")) bareP50 = state.counters["p50_us"];
}
BENCHMARK(BM_BarePostOverKeptConnection)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_DriveJobThroughTheFrame(benchmark::State& state) {
  Road& r = road();
  if (!r.ready) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  std::vector<double> micros;
  TPace pace;
  for (auto _ : state) {
    state.PauseTiming();
    IPtr<ICustomCommandJob> job(r.driveJob());
    const int before = r.submitter->acknowledged;
    state.ResumeTiming();
    pace.next();
    const auto start = Clock::now();
    r.frame->doAddCCJ(job, 1);
    const bool ok = waitPumping([&] { return r.submitter->acknowledged > before; });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!ok || r.submitter->errors > 0) {
      state.SkipWithError("the acknowledgement did not come");
      break;
    }
    // The run ends (step 2, the controller's completion) before the next command.
    waitPumping([&] { return !r.frame->statemRovioSendCmds_->isBusy(); });
  }
  reportPercentiles(state, micros);
  benchround::reportP50Ratio(state, bareP50);
}
BENCHMARK(BM_DriveJobThroughTheFrame)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { delete instance; });
}
