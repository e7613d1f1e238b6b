// Cost of the pipe frame: encoding a typical record, and the accumulator cutting frames from
// one large chunk and from a stream fed a byte at a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_run.h"
#include "transport/pipes.h"

namespace {

std::unique_ptr<TJvVigenereCipher> benchCipher() {
  auto cipher = std::make_unique<TJvVigenereCipher>();
  cipher->setKey("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  return cipher;
}

IPtr<IPipeMessageHeaderHelper> header() {
  IPtr<IPipeMessageHeaderHelper> h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID("DATA_LINK_RESULT");
  h->setPipeRequestType("GET_STATUS");
  h->setPipeRequestID("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  h->setPipeObjectType("objectTypeSimpleResult");
  return h;
}

std::string frame(TJvVigenereCipher* cipher, size_t bodyLength) {
  return encodePipeMessage(cipher, header(), std::string(bodyLength, 'b'), true);
}

void BM_EncodeFrame(benchmark::State& state) {
  auto cipher = benchCipher();
  const std::string body(size_t(state.range(0)), 'b');
  auto h = header();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string f = encodePipeMessage(cipher.get(), h, body, true);
    bytes += f.size();
    benchmark::DoNotOptimize(f);
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_EncodeFrame)->Arg(100)->Arg(10000);

// Many small frames arriving in one chunk.
void BM_AccumulateChunkOf100Frames(benchmark::State& state) {
  auto cipher = benchCipher();
  std::string chunk;
  for (int i = 0; i < 100; ++i) chunk += frame(cipher.get(), 200);
  TAccumulatePipeMessage accumulator(benchCipher());
  TDynamicPipeMessageRecordArray records;
  for (auto _ : state) {
    accumulator.accumulateData("bench", int32_t(chunk.size()), chunk, records);
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}
BENCHMARK(BM_AccumulateChunkOf100Frames);

// One frame of the given length fed a byte at a time: must grow linearly with the length.
void BM_AccumulateByteAtATime(benchmark::State& state) {
  auto cipher = benchCipher();
  const std::string f = frame(cipher.get(), size_t(state.range(0)));
  TAccumulatePipeMessage accumulator(benchCipher());
  TDynamicPipeMessageRecordArray records;
  for (auto _ : state) {
    for (size_t i = 0; i < f.size(); ++i)
      accumulator.accumulateData("bench", 1, std::string_view(f).substr(i, 1), records);
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}
BENCHMARK(BM_AccumulateByteAtATime)->Arg(10000)->Arg(99000);

}  // namespace

HUB_BENCH_MAIN()
