// Cost of a chain's buffer store: the mix of eight channels of 1600 bytes (100 ms at 8 kHz, 16
// bits, mono) into one media sample, against copies of the same 8 × 1600 bytes in the same run:
// out of the same channels (the store's own copy, the baseline of the goal) and a bare memcpy.
// The channels are refilled outside the timed part of the store's two.
//
// And the latency of the PC's microphone to the robot's speaker: each captured block's capture to
// its bytes written to a socket, through the local chain (its store, push source and sample
// grabber) and the server's sound processing, on the fake sound devices in real time, against the
// same blocks written straight to a socket from the capture callback in the same run: p50 and p99
// of both, in milliseconds, and the chain's buffer latency.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "bench_sound_devices.h"
#include "common/temp_root.h"
#include "media/buffer_storage_collection.h"
#include "media/dx_capture_filter.h"
#include "media/dx_chain.h"
#include "plat/clock.h"
#include "server/server_sound_processing.h"
#include "server/support/speaker_streams.h"

namespace {

constexpr int kChannels = 8;
constexpr int32_t kBytes = 1600;

std::vector<uint8_t> noise(int seed) {
  std::vector<uint8_t> bytes(kBytes);
  uint32_t x = 2463534242u + uint32_t(seed);
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return bytes;
}

void BM_CopyEightBlocks(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> blocks;
  for (int i = 0; i < kChannels; ++i) blocks.push_back(noise(i));
  std::vector<uint8_t> out(size_t(kChannels) * kBytes);
  for (auto _ : state) {
    for (int i = 0; i < kChannels; ++i)
      std::memcpy(out.data() + size_t(i) * kBytes, blocks[size_t(i)].data(), kBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kBytes);
}
BENCHMARK(BM_CopyEightBlocks);

// What pausing the timer around the refill costs by itself: the floor of the store's two.
void BM_PauseAndResumeOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PauseAndResumeOnly);

// A store of eight channels that a benchmark refills before each timed pass.
struct EightChannelStore {
  EightChannelStore()
      : store(bsbsEnoughData, "bench", WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0},
              BUFFER_COLLECTION_CHANNEL_SIZE, BUFFER_COLLECTION_CHANNEL_SIZE) {
    for (int i = 0; i < kChannels; ++i) {
      blocks.push_back(noise(i));
      refill();
      channels.push_back(store.getBufferByID(id(i)));
    }
    store.flush();
  }
  static std::string id(int i) { return "channel" + std::to_string(i); }
  void refill() {
    for (size_t i = 0; i < blocks.size(); ++i)
      store.addData(id(int(i)), blocks[i].data(), false, kBytes);
  }
  TBufStorCollection_wavaudio store;
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<TBufferStorage*> channels;
};

void BM_CopyEightChannelsOut(benchmark::State& state) {
  EightChannelStore eight;
  std::vector<uint8_t> out(size_t(kChannels) * kBytes);
  for (auto _ : state) {
    state.PauseTiming();
    eight.refill();
    state.ResumeTiming();
    int32_t done = 0;
    for (int i = 0; i < kChannels; ++i)
      eight.channels[size_t(i)]->doGetOrMix(BUFFER_OPERATION_COPY, out.data() + size_t(i) * kBytes,
                                            done, 16, kBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kBytes);
}
BENCHMARK(BM_CopyEightChannelsOut);

void BM_MixEightChannels(benchmark::State& state) {
  EightChannelStore eight;
  std::vector<uint8_t> out(kBytes);
  for (auto _ : state) {
    state.PauseTiming();
    eight.refill();
    state.ResumeTiming();
    eight.store.mixData(out.data(), kBytes, true);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kChannels * kBytes);
}
BENCHMARK(BM_MixEightChannels);

// A socket pair whose far end a reader empties: a write never waits for room.
class DrainedSocket {
 public:
  DrainedSocket() {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_);
    reader_ = std::thread([fd = fds_[1]] {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    });
  }
  ~DrainedSocket() {
    ::shutdown(fds_[0], SHUT_RDWR);
    ::close(fds_[0]);
    reader_.join();
    ::close(fds_[1]);
  }
  void write(const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(fds_[0], p, n);
      if (w <= 0) return;
      p += w;
      n -= size_t(w);
    }
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
};

// The robot's streams as the processing reaches them: every block written to the speaker's socket,
// the time after each write kept.
class SocketStreams : public servertest::SpeakerOnlyStreams {
 public:
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override {
    socket.write(samples, size_t(byteCount));
    std::lock_guard<std::mutex> g(lock);
    written.push_back(plat::clock().ticks());
  }

  DrainedSocket socket;
  std::mutex lock;
  std::vector<plat::Ticks> written;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void BM_CaptureToRobotLatency(benchmark::State& state) {
  hubtest::TempRoot root;
  root.make();
  benchsound::installBenchSoundDevices(hubtest::testTempPath(""), "", 30);
  for (auto _ : state) {
    SocketStreams streams;
    DrainedSocket straight;
    TServerSoundProcessing processing;
    processing.setStreams(&streams);
    std::mutex lock;
    std::vector<plat::Ticks> captured, straightWritten;
    TComponent owner(nullptr);
    auto* capture = new TDXCaptureFilterComponent(&owner);
    capture->SetName("DXCaptureFilterComponent1");
    capture->Loaded();
    auto* toRobot = new TDXChainComponent_wavaudio(&owner);
    toRobot->SetName("DXChainComponent_mic2Rovspkr_");
    toRobot->vsi_DXCaptureFilterComponent = capture;
    toRobot->vsi_CaptureDevice = true;
    toRobot->vsi_OutputToFile = true;
    toRobot->vsi_OnSampleGrabberBuffer = [&](void*, double, void* b, int32_t n) {
      processing.transmitAudioToRobot(static_cast<const int16_t*>(b), n);
    };
    // The capture's blocks: their time, the baseline's straight write, then on to the chain as
    // the component itself hands them on.
    capture->vsi_OnSampleGrabberBuffer = [&](void*, double t, void* b, int32_t n) {
      const plat::Ticks at = plat::clock().ticks();
      straight.write(b, size_t(n));
      const plat::Ticks done = plat::clock().ticks();
      {
        std::lock_guard<std::mutex> g(lock);
        captured.push_back(at);
        straightWritten.push_back(done);
      }
      if (toRobot->isActive())
        toRobot->postDataAndSetSampleTime(capture->getCaptureFilterID(), b, n, t);
    };
    capture->setActive(true);
    toRobot->setActive(true);
    plat::clock().sleep(10000);
    capture->setActive(false);
    toRobot->setActive(false);

    std::vector<double> chain, direct;
    std::lock_guard<std::mutex> g(lock);
    std::lock_guard<std::mutex> g2(streams.lock);
    // The chain's first block waits for the store to fill; blocks pair in order from then on.
    const size_t skip = captured.size() > streams.written.size()
                            ? captured.size() - streams.written.size()
                            : 0;
    for (size_t i = 0; i < streams.written.size() && i + skip < captured.size(); ++i)
      chain.push_back(double(streams.written[i] - captured[i + skip]));
    for (size_t i = 0; i < captured.size(); ++i)
      direct.push_back(double(straightWritten[i] - captured[i]));
    state.counters["blocks"] = double(chain.size());
    state.counters["chain_p50_ms"] = percentile(chain, 0.50);
    state.counters["chain_p99_ms"] = percentile(chain, 0.99);
    state.counters["straight_p50_ms"] = percentile(direct, 0.50);
    state.counters["straight_p99_ms"] = percentile(direct, 0.99);
    state.counters["buffer_latency_ms"] = double(capture->vsi_BufferLatency_ms);
  }
  benchsound::removeBenchSoundDevices();
  root.remove();
}
BENCHMARK(BM_CaptureToRobotLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

HUB_BENCH_MAIN()
