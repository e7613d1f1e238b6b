// Cost of a chain's buffer store: the mix of eight channels of 1600 bytes (100 ms at 8 kHz, 16
// bits, mono) into one media sample, against copies of the same 8 × 1600 bytes in the same run:
// out of the same channels (the store's own copy, the baseline of the goal) and a bare memcpy.
// The channels are refilled outside the timed part of the store's two.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/buffer_storage_collection.h"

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

}  // namespace

BENCHMARK_MAIN();
