// The Rovio configuration wizard's full-report step: one run of statemGetFullRovioReport_ (start
// the command link, "get_report" built from the shipped ROVIO_V1 tables and sent through the
// send-commands frame to the robot stand-in in its own process, the report parsed and found
// complete, stop) against the bare POST of the same report request to the stand-in over a
// kept-open loopback connection, in the same run. A second pair makes the first report partial
// (the stand-in's partial-report fault), so the step needs two reports, against two bare POSTs.
// Each round trip starts on its own 20 ms slot; p50 and p99 in microseconds of wall time; the
// step's p50 over the bare trips' (p50_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/rovio_standin_process.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/files_folders.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "requests/support/rrm_skype_fakes.h"
#include "robot/custom_command_job_kinds.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/rovio_configuration_wizard.h"
#include "robot/shipped_robot_data.h"
#include "robot/support/frame_road.h"
#include "round_trips.h"
#include "rovio_bare_post.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;
using benchround::TDroppingDebugSink;
using benchround::TPace;
using benchround::waitPumping;

const std::string kReportBody = "Cmd=nav&action=1";

// One stand-in, the shipped tables, one data store, one started frame and one wizard.
struct Bench {
  std::unique_ptr<hubtest::RovioStandinProcess> rovio;
  std::unique_ptr<rrmtest::SkypeLinkFakes> skype;
  std::unique_ptr<TfrmD> store;
  IPtr<IAuxCommandDetailsRepository> repository;
  TframeRovioSendCommands* frame = nullptr;
  TfrmWizardRovioConfiguration* wizard = nullptr;
  bool ready = false;
  bool completed = false;
  bool failed = false;

  Bench() {
    const std::string appdata =
        (std::filesystem::temp_directory_path() / "rovio-wizard-report-bench").string();
    std::filesystem::remove_all(appdata);
    std::filesystem::create_directories(appdata);
    ::setenv("PLAT_APPDATA", appdata.c_str(), 1);
    plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
    rovio = std::make_unique<hubtest::RovioStandinProcess>();
    if (!rovio->start()) return;
    installShippedRobotList();
    loadGlobalRobotList();
    setRobotDataPathFunction(robotDataPath);
    installShippedRobotTables();
    saveStringToFile("DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\nrovio1,127.0.0.1," +
                         std::to_string(rovio->httpPort()) + "," +
                         TDatasetManagerForm::encipherStoredPassword("admin") + "," +
                         TDatasetManagerForm::encipherStoredPassword("admin") + "\n",
                     robotDataPath("ROVIO_V1") + "csv/device-config.csv");
    store = std::make_unique<TfrmD>(nullptr);
    store->initializeDatasets();
    frmD = store.get();
    currentDeviceAlias = "rovio1";
    registerCustomCommandJobKinds(customCommandJobKinds());
    repository = initializeAuxCommandDetailsRepository();
    initializeGlobalRobosapienCommands("ROVIO_V1", robotCodesFilePath("ROVIO_V1"));
    skype = std::make_unique<rrmtest::SkypeLinkFakes>();
    frame = new TframeRovioSendCommands(nullptr);
    frame->SetName("frameRovioSendCommands1");
    postFrameStartUpToControlTree(frame, 0, 0);
    plat::ProcessPendingMessages();
    wizard = new TfrmWizardRovioConfiguration(nullptr);
    wizard->setCommandRoad(std::make_shared<rovtest::TFrameRoad>(frame, repository.get()));
    wizard->statemGetFullRovioReport_->vsi_OnCompleted =
        [this](TObject*, bool error, TStateMachineStepStatus, const IPtr<IPostMessageUserData>&,
               const IPtr<IErrorObject>&) {
          completed = true;
          failed = error;
        };
    ready = frame->isInitialized();
  }
  ~Bench() {
    if (wizard) {
      wizard->statemGetFullRovioReport_->cleanUp();
      delete wizard;
    }
    if (frame) {
      frame->notifyShutdown();
      plat::ProcessPendingMessages();
      frame->Free();
    }
    frmD = nullptr;
    store.reset();
    skype.reset();
    rovio.reset();
  }

  // One run of the full-report step; false when it failed or did not end.
  bool fullReport() {
    completed = failed = false;
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    TVSI_StateMachine* m = wizard->statemGetFullRovioReport_;
    m->executeRegular(IPtr<IManageRequestSteps>(frame->frameRequestResultManager1), local, false);
    return waitPumping([&] { return completed && !m->isBusy(); }) && !failed;
  }
};

Bench* instance = nullptr;
double bareP50[3] = {0, 0, 0};

Bench& bench() {
  if (!instance) instance = new Bench();
  return *instance;
}

// The bare POSTs of one step: `reports` report requests back to back on the kept connection.
void barePosts(benchmark::State& state, int reports) {
  Bench& b = bench();
  if (!b.ready) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  benchround::TBareRovioPost bare(b.rovio->httpPort(), kReportBody);
  if (!bare.connected()) {
    state.SkipWithError("the robot cannot be reached");
    return;
  }
  benchround::runPacedRoundTrips(
      state,
      [&] {
        for (int i = 0; i < reports; ++i)
          if (bare.post() != 200) return false;
        return true;
      },
      "the robot refused the report");
  if (state.counters.count("p50_us")) bareP50[reports] = state.counters["p50_us"];
}

void wizardStep(benchmark::State& state, int reports) {
  Bench& b = bench();
  if (!b.ready) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  std::vector<double> micros;
  TPace pace;
  for (auto _ : state) {
    if (reports > 1) {
      state.PauseTiming();
      b.rovio->fault("partial-report fields=12 match=rev.cgi?Cmd=nav&action=1");
      state.ResumeTiming();
    }
    pace.next();
    const auto start = Clock::now();
    const bool ok = b.fullReport();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!ok) {
      state.SkipWithError("the full report did not come");
      break;
    }
  }
  reportPercentiles(state, micros);
  benchround::reportP50Ratio(state, bareP50[reports]);
}

void BM_BareReportPost(benchmark::State& state) { barePosts(state, 1); }
BENCHMARK(BM_BareReportPost)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_WizardFullReportStep(benchmark::State& state) { wizardStep(state, 1); }
BENCHMARK(BM_WizardFullReportStep)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_BareTwoReportPosts(benchmark::State& state) { barePosts(state, 2); }
BENCHMARK(BM_BareTwoReportPosts)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_WizardFullReportStepPartialFirst(benchmark::State& state) { wizardStep(state, 2); }
BENCHMARK(BM_WizardFullReportStepPartialFirst)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { delete instance; });
}
