// Recognising a 1.5-second spoken phrase ("move forward", espeak-ng, brought to 8 kHz by sox)
// through the speech link and the speech server stand-in, against pocketsphinx's own program
// on the same sound at 16 kHz with the same model, options and grammar (the context file the
// stand-in wrote), in the same run. The program's run includes loading its model, so the link's
// item that compares with it loads the library and the engine too; the warm item recognises with
// an engine already open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "common/temp_root.h"
#include "media/fake_sound_devices.h"
#include "media/sphinx_link.h"

namespace {

struct Takes {
  std::string folder, p8k, p16k, library, config;
  std::vector<int16_t> samples;
  bool ok = false;
};

Takes& takes() {
  static Takes t = [] {
    Takes k;
    k.folder = (std::filesystem::temp_directory_path() / "speech-bench").string();
    std::filesystem::create_directories(k.folder);
    const std::string wide = k.folder + "/p.wav";
    k.p8k = k.folder + "/p8k.wav";
    k.p16k = k.folder + "/p16k.wav";
    k.config = k.folder + "/config-sphinx.txt";
    k.library = hubtest::buildFile("vserver1.so");
    std::FILE* f = std::fopen(k.config.c_str(), "w");
    if (f) std::fclose(f);
    const std::string make = "espeak-ng -v en-us -s 125 -w '" + wide + "' 'move forward' && sox '" +
                             wide + "' -r 8000 -c 1 -b 16 -e signed-integer '" + k.p8k +
                             "' && sox '" + k.p8k + "' -r 16000 '" + k.p16k + "'";
    if (std::system(make.c_str()) != 0) return k;
    int32_t rate = 0;
    std::string error;
    k.ok = readWavFirstChannel(k.p8k, rate, k.samples, error) && rate == 8000;
    return k;
  }();
  return t;
}

const std::vector<std::string> kContext = {"MOVE_FORWARD", "TURN_LEFT", "GO_HOME", "STOP"};

void openLink(TSphinxLink& link) {
  if (!link.loadLibrary()) throw Exception("vserver1.so not loaded");
  link.openSphinx();
  link.setContext(kContext);
}

void BM_SphinxLinkOpenAndRecognise(benchmark::State& state) {
  Takes& t = takes();
  if (!t.ok) return state.SkipWithError("espeak-ng or sox failed");
  std::string text;
  for (auto _ : state) {
    TSphinxLink link(t.folder, t.config, t.library);
    openLink(link);
    text = link.recognizeText(t.samples, 8000);
  }
  if (text != "MOVE_FORWARD") state.SkipWithError(("heard " + text).c_str());
  state.counters["phrase_s"] = double(t.samples.size()) / 8000.0;
}

void BM_SphinxLinkRecogniseWarm(benchmark::State& state) {
  Takes& t = takes();
  if (!t.ok) return state.SkipWithError("espeak-ng or sox failed");
  TSphinxLink link(t.folder, t.config, t.library);
  openLink(link);
  std::string text;
  for (auto _ : state) text = link.recognizeText(t.samples, 8000);
  if (text != "MOVE_FORWARD") state.SkipWithError(("heard " + text).c_str());
}

// Baseline: pocketsphinx_continuous -infile p16k.wav with the same model, the option the engine
// sets (-remove_noise no) and the grammar the link's context became.
void BM_PocketsphinxContinuous(benchmark::State& state) {
  Takes& t = takes();
  if (!t.ok) return state.SkipWithError("espeak-ng or sox failed");
  {
    TSphinxLink link(t.folder, t.config, t.library);
    openLink(link);  // writes the context file
  }
  const std::string model = "/usr/share/pocketsphinx/model/en-us";
  const std::string command = "pocketsphinx_continuous -hmm " + model + "/en-us -dict " + model +
                              "/cmudict-en-us.dict -remove_noise no -logfn /dev/null -jsgf '" +
                              t.folder + "/vserver-ctx' -infile '" + t.p16k + "' > '" + t.folder +
                              "/baseline.txt'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pocketsphinx_continuous failed");
}

BENCHMARK(BM_PocketsphinxContinuous)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SphinxLinkOpenAndRecognise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SphinxLinkRecogniseWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

HUB_BENCH_MAIN()
