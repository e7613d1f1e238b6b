// Processor time of the two local chains running at 8 kHz (the robot microphone to the speakers
// with its file, the PC microphone to the robot through a sample grabber with its file) on the
// fake sound devices in real time, as a share of one core, against the capture component alone
// in the same run. Each item runs five seconds of sound.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "bench_run.h"
#include "bench_sound_devices.h"
#include "common/temp_root.h"
#include "media/dx_capture_filter.h"
#include "media/fake_sound_devices.h"
#include "plat/clock.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void run(benchmark::State& state, bool withChains) {
  hubtest::TempRoot root;
  root.make();
  const std::string folder = hubtest::testTempPath("");
  benchsound::installBenchSoundDevices(folder, folder + "/played.wav");
  for (auto _ : state) {
    TComponent owner(nullptr);
    auto* capture = new TDXCaptureFilterComponent(&owner);
    capture->SetName("DXCaptureFilterComponent1");
    capture->vsi_AcceptStereoAsMonoIfNeeded = true;
    capture->Loaded();
    auto* toSpeakers = new TDXChainComponent_wavaudio(&owner);
    toSpeakers->SetName("DXChainComp_rovmic2spkr_");
    toSpeakers->vsi_DXCaptureFilterComponent = capture;
    toSpeakers->vsi_RenderDevice = true;
    toSpeakers->vsi_OutputToFile = true;
    toSpeakers->vsi_BlockStyle = bsbsEnoughData;
    auto* toRobot = new TDXChainComponent_wavaudio(&owner);
    toRobot->SetName("DXChainComponent_mic2Rovspkr_");
    toRobot->vsi_DXCaptureFilterComponent = capture;
    toRobot->vsi_CaptureDevice = true;
    toRobot->vsi_OutputToFile = true;
    int64_t grabbed = 0;
    toRobot->vsi_OnSampleGrabberBuffer = [&](void*, double, void*, int32_t n) { grabbed += n; };
    capture->setActive(true);
    if (withChains) {
      toSpeakers->setActive(true);
      toRobot->setActive(true);
    }
    std::vector<int16_t> robot(800, 300);
    const double cpu0 = cpuSeconds();
    const plat::Ticks wall0 = plat::clock().ticks();
    for (int block = 0; block < 50; ++block) {
      if (withChains) toSpeakers->addData("ROVIO_MIC", robot.data(), 1600, false);
      plat::clock().sleep(100);
    }
    const double cpu = cpuSeconds() - cpu0;
    const double wall = double(plat::clock().ticks() - wall0) / 1000.0;
    capture->setActive(false);
    toSpeakers->setActive(false);
    toRobot->setActive(false);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["grabbed_bytes"] = double(grabbed);
  }
  benchsound::removeBenchSoundDevices();
  root.remove();
}

void BM_CaptureAlone(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_CaptureAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_TwoLocalChains(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_TwoLocalChains)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

HUB_BENCH_MAIN()
