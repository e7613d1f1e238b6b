// One classlet-gauntlet pass per text over a mix of the Skype client's texts (every classlet
// wins some, the catch-all included), against baselines in the same run: one plain PCRE2 match
// of a compiled pattern, and one parser object's creation (the renewal each pass makes).
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

#include "bench_run.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_classlet_gauntlet.h"

namespace {

const std::vector<std::string>& texts() {
  static const std::vector<std::string> mix = {
      "ERROR 68 Access denied",
      "#12 ERROR 9 Invalid call",
      "CALL 5 FAILUREREASON 3",
      "CALL 7 STATUS RINGING",
      "#42 CALL 7 STATUS INPROGRESS",
      "CALL 7 VIDEO_SEND_STATUS STARTING",
      "CALL 7 PARTNER_HANDLE bob",
      "CALL 7 DURATION 10",
      "APPLICATION voxhub STREAMS bob:1 alice:2",
      "APPLICATION voxhub RECEIVED bob:1=120",
      "AUTH_CONTACTS_PROFILES bob;Bob;;;;ONLINE;Bob;TRUE;,alice;Alice;;;;AWAY;Al;FALSE;gone",
      "USERS anna, bob",
      "USER bob ONLINESTATUS ONLINE",
      "USER bob MOOD_TEXT CALL 5 STATUS FINISHED",
      "CHATMESSAGE 7 BODY hello authkey{1234}",
      "CHATMESSAGE 7 STATUS RECEIVED",
      "CHATMESSAGES 1, 2",
      "CHAT #anna/$bob;4f FRIENDLYNAME Anna | hi",
      "AUDIO_IN Mic",
      "AUDIO_OUT Speakers",
      "VIDEO_IN Camera",
      "ACTIVECALLS 12, 34",
      "APPLICATION voxhub DATAGRAM bob:1 <{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>12345",
      "ALTER CALL 5 END HANGUP",
      "CONNSTATUS ONLINE",
      "#42",
      "",
  };
  return mix;
}

void BM_GauntletPass(benchmark::State& state) {
  TSkypeClassletGauntlet gauntlet;
  const std::vector<std::string>& mix = texts();
  size_t i = 0;
  for (auto _ : state) {
    IPtr<TSkypeData> parsed = gauntlet.parse(mix[i]);
    benchmark::DoNotOptimize(parsed.get());
    if (++i == mix.size()) i = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.SetLabel("per text, " + std::to_string(mix.size()) + " texts in turn");
}
BENCHMARK(BM_GauntletPass);

// Baseline: one PCRE2 match of a compiled pattern, no objects.
void BM_PlainPcre2Match(benchmark::State& state) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  const std::string pattern = TSKD_CallStatus::PATTERN;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_ANCHORED | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  const std::string text = "CALL 7 STATUS RINGING";
  for (auto _ : state) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               match, nullptr);
    benchmark::DoNotOptimize(rc);
  }
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainPcre2Match);

// Baseline: creating one parser object (its pattern compiled), as the renewal of a winner does.
void BM_NewParserObject(benchmark::State& state) {
  for (auto _ : state) {
    IPtr<TSkypeData> parser(new TSKD_CallStatus());
    benchmark::DoNotOptimize(parser.get());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NewParserObject);

}  // namespace

HUB_BENCH_MAIN()
