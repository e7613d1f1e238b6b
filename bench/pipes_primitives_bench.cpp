// Cost of the wire form of a typical record: 30 name/Variant pairs encoded and compacted,
// and the way back.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_run.h"
#include "foundation/records/pipes_primitives.h"
#include "rtl/datetime.h"
#include "rtl/variant.h"

namespace {

// The loop index picks the value kind by its remainder modulo 6, so the 30 pairs hold five of each
// kind, and the same record comes back on every call.
TDynamicNameVariantPairArray record30() {
  TDynamicNameVariantPairArray pairs;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "field" + std::to_string(i);
    switch (i % 6) {
      case 0: pairs.push_back({name, Variant(i * 1000), ""}); break;
      case 1:
        pairs.push_back(
            {name, Variant("SkypeName <user" + std::to_string(i) + ">, \"online\""), ""});
        break;
      case 2: pairs.push_back({name, Variant(i * 0.25), "mask"}); break;
      case 3: pairs.push_back({name, Variant(true), ""}); break;
      case 4:
        pairs.push_back({name, VarFromDateTime(EncodeDateTime(2025, 3, 4, 5, 6, 7, 8)), ""});
        break;
      // Widened before the shift, since shifting a 32-bit int by 40 is undefined; i = 5 gives 5 *
      // 2^40, beyond 32 bits.
      default: pairs.push_back({name, Variant(static_cast<long long>(i) << 40), ""}); break;
    }
  }
  return pairs;
}

void BM_EncodeAndDeflate30Pairs(benchmark::State& state) {
  // Built ahead of the loop, so the timing covers encoding alone.
  const TDynamicNameVariantPairArray pairs = record30();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = encode_nvp2(pairs);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  // One item is a whole record of 30 pairs, not one pair.
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_EncodeAndDeflate30Pairs);

void BM_InflateAndDecode30Pairs(benchmark::State& state) {
  const std::string text = encode_nvp2(record30());
  for (auto _ : state) {
    TDynamicNameVariantPairArray pairs = decode_nvp2(text);
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  // Counts the encoded text's length, not the decoded pairs' size, so this byte rate compares
  // directly with the encoding benchmark's.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_InflateAndDecode30Pairs);

}  // namespace

HUB_BENCH_MAIN()
