// One headset state line from the engine stand-in to the drive command written to the call's
// stream: the engine library (the stand-in, loaded as a library) queues one EmoState event with
// the trained push, the worker takes it on its next pass and posts the state line through the
// publisher, the gas pedal's meter (its 2000 ms average sampled every 100 ms standing just at
// the threshold) crosses it, the driving screen's headset control sends the command of the
// head's direction through the command path, whose step writes the pipe message to the stream.
// The baseline is one posted message carrying a state line to a window, in the same run. Both
// run on the virtual clock (the worker's 1 ms pass is one step of it) and report the real time
// per line in microseconds. Between the measured lines (not measured) the pedal is released,
// its average brought back to the threshold and the busy flag released as an answer would.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench_run.h"
#include "client/mini_nav_form.h"
#include "common/virtual_time.h"
#include "foundation/records/identity_records.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_dll.h"
#include "headset/emotiv_profile_files.h"
#include "headset/headset_test_folder.h"
#include "headset_bare_post.h"
#include "plat/dynamic_library.h"
#include "plat/windows.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/rqs_test_helpers.h"
#include "robot/rovio_command_mode_frame.h"
#include "skype/skype_link_ports.h"

namespace {

BENCHMARK(BM_BarePostOfOneLine)->Unit(benchmark::kMicrosecond);

// The call's stream: counts what is written.
class CountingStream : public TMiniNavStream {
 public:
  explicit CountingStream(int& written) : written_(written) {
    TSkypeApplicationStreamIDRec stream;
    initSkypeStreamID(stream);
    stream.applicationName = "voxhub";
    stream.partnerHandle = "robot";
    stream.streamNumber = 1;
    skypeStreamIDToExtendedResourceID(stream, resource_);
  }
  bool isReady(std::string& reason) override {
    reason.clear();
    return true;
  }
  void getResourceID(TExtendedResourceID& resourceID) override { resourceID = resource_; }
  void write(const std::string&) override { ++written_; }

 private:
  int& written_;
  TExtendedResourceID resource_;
};

// The driving screen connected, in COMMAND MODE, its headset active on engine 0 with a user.
struct ConnectedScreen {
  ConnectedScreen() : folder("edk.so") {
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    setSkypeLinkServices(newSkypeLinkServices());
    manager->deliverResults = true;
    manager->deleteOnFinished = true;
    form = new TfrmMiniNav(nullptr);
    form->setStream(std::make_unique<CountingStream>(written));
    form->setCommandRequestResultManager(IPtr<IManageRequestSteps>(manager));
    form->Show();
    for (int i = 0; i < 60 && !form->headset().isHeadsetActive(); ++i) clock->advance(100);
    command = reinterpret_cast<int (*)(const char*)>(
        GetProcAddress(emotivDllModule(), "HeadsetStandin_Command"));
    if (command) command("user-added user=0");
    clock->advance(200);
    form->session().setRovioConnected(true);
    TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_COMMAND);
    hubtest::pumpUntilIdle();
  }
  ~ConnectedScreen() {
    forgetSteps();
    form->setProgramShuttingDown(true);
    form->Free();
    hubtest::pumpUntilIdle();
    finalizeGlobalEmotivObjects();
    TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_DISCONNECTED);
    setSkypeLinkServices(nullptr);
  }
  bool ready() const { return command && form->headset().isHeadsetActive(); }
  void forgetSteps() {
    const IPtr<IRequestTable> table = getGlobalRequestTable();
    for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
  }
  TframeEmoCogActWithThreshNoRetrigger& pedal() {
    return *form->headset().frameEmoCogActWithThresh_gaspedal_1_;
  }
  // Released, then pushed until the average has reached the threshold at a sampling tick and
  // no line has been tested against it since: the next push line crosses.
  bool bringToThreshold() {
    while (pedal().isThresholdExceeded() || pedal().latestPower() > 0) {
      command("state cognitiv=COG_PUSH:0");
      clock->advance(100);
    }
    form->commands().clearCommandBusy();
    forgetSteps();
    for (int i = 0; i < 40; ++i) {
      command("state cognitiv=COG_PUSH:0.9");
      clock->advance(50);
      if (pedal().isThresholdExceeded()) return false;  // crossed while unwatched: again
      clock->advance(50);
      if (pedal().isThresholdExceeded()) return false;
      if (cogActPowerToMeterValue(pedal().movingAverage()->getMovingAverage()) >=
          pedal().getThreshold())
        return true;
    }
    return false;
  }

  hubtest::VirtualTime clock;
  hubtest::HeadsetTestFolder folder;
  IPtr<rqstest::TFakeStepManager> manager{new rqstest::TFakeStepManager(getGlobalRequestTable())};
  TfrmMiniNav* form = nullptr;
  int written = 0;
  int (*command)(const char*) = nullptr;
};

void BM_StateLineToTheCommandOnTheStream(benchmark::State& state) {
  ConnectedScreen screen;
  if (!screen.ready()) {
    state.SkipWithError("no headset");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    int tries = 0;
    while (!screen.bringToThreshold())
      if (++tries == 5) {
        state.SkipWithError("the pedal does not settle at its threshold");
        return;
      }
    const int before = screen.written;
    state.ResumeTiming();
    screen.command("state cognitiv=COG_PUSH:0.9");
    // The worker's next pass takes the event; the line, the crossing and the step follow.
    for (int ms = 0; screen.written == before; ++ms) {
      if (ms == 50) {
        state.SkipWithError("no command within 50 ms");
        return;
      }
      screen.clock->advance(1);
    }
  }
}
BENCHMARK(BM_StateLineToTheCommandOnTheStream)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

HUB_BENCH_MAIN()
