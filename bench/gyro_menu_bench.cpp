// One gyro line from the engine stand-in to the gyro menu's highlighted button on the web face's
// page: the engine library (the stand-in, loaded as a library) hands out one scripted gyro
// delta, the worker builds the gyro line on its next gyro pass and posts it through the
// publisher to the menu's window, the menu moves its virtual cursor across the row (constant K
// at its top, so one line goes from one end to the other), highlights the new button, and the
// web face sends the change to the connected page. The baselines, in the same run: one posted
// message carrying a line to a window (the headset benches' bare post), and one property change
// from the model to the same kind of page. All on the virtual clock (the worker's 1 ms pass is
// one step of it), reporting the real time per line in microseconds. Between the measured lines
// (not measured) the clock moves up to the worker's next gyro pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_dll.h"
#include "headset/emotiv_profile_files.h"
#include "headset/frame_emotiv_menu_choice.h"
#include "headset/frm_emotiv_horz_menu.h"
#include "headset/headset_test_folder.h"
#include "headset_bare_post.h"
#include "plat/dynamic_library.h"
#include "plat/files.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/application.h"
#include "vcl/label.h"
#include "webui/control_description.h"
#include "webui/support/page_client.h"
#include "webui/web_face.h"

namespace {

BENCHMARK(BM_BarePostOfOneLine)->Unit(benchmark::kMicrosecond);

// The web face with one page connected to it.
struct FaceAndPage {
  FaceAndPage() {
    addKitStateDescribers();
    face = std::make_unique<webui::WebFace>();
    face->start();
  }
  void connect() {
    page = std::make_unique<webuitest::PageClient>(face->server().port());
    page->keepTexts = false;
    page->upgrade("/ws?token=" + face->server().token());
    hubtest::pumpUntil([&] { return page->textsReceived > 0; });
  }
  ~FaceAndPage() {
    page.reset();
    face.reset();
    webui::clearStateDescribers();
  }
  std::unique_ptr<webui::WebFace> face;
  std::unique_ptr<webuitest::PageClient> page;
};

void BM_PropertyChangeToPage(benchmark::State& state) {
  hubtest::VirtualTime clock;
  {
    FaceAndPage f;
    TForm* form = Construct<TForm>(nullptr);
    form->SetName("frmSpeed");
    auto* label = new TLabel(form);
    label->SetName("lblSpeed");
    label->SetParent(form);
    form->Show();
    f.connect();
    int i = 0;
    std::vector<double> changeUs;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      const int64_t before = f.page->textsReceived;
      label->SetCaption(++i % 2 ? "Speed 1" : "Speed 2");
      if (!hubtest::pumpUntil([&] { return f.page->textsReceived > before; })) {
        state.SkipWithError("change lost");
        break;
      }
      changeUs.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
    if (!changeUs.empty()) {
      std::sort(changeUs.begin(), changeUs.end());
      state.counters["p50_us"] = changeUs[changeUs.size() / 2];
    }
    delete form;
  }
  vcl::resetApplication();
}
BENCHMARK(BM_PropertyChangeToPage)->Unit(benchmark::kMicrosecond);

void BM_GyroLineToHighlightedButtonOnPage(benchmark::State& state) {
  hubtest::VirtualTime clock;
  {
    hubtest::HeadsetTestFolder folder("edk.so");
    ForceDirectories(getSettingsFolder() + "menu");
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    std::ofstream(getSettingsFolder() + "menu/GyroMenuBench.txt")
        << "left,Left,emcText,FALSE,Left\nright,Right,emcText,FALSE,Right\n";
    folder.script("user-added user=0");
    FaceAndPage f;
    auto* menu = new TfrmEmotivHorzMenu(nullptr);
    menu->SetName("GyroMenuBench");
    menu->Show();
    clock->advance(50);
    menu->trkConstantK->SetPosition(menu->trkConstantK->Max());
    f.connect();
    auto command = reinterpret_cast<int (*)(const char*)>(
        GetProcAddress(emotivDllModule(), "HeadsetStandin_Command"));
    if (!command || !menu->initialised()) {
      state.SkipWithError("no engine or no menu");
    } else {
      int i = 0;
      std::vector<double> lineUs;
      lineUs.reserve(size_t(state.max_iterations));
      for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool right = ++i % 2;
        const std::string target = right ? "right" : "left";
        const int64_t before = f.page->textsReceived;
        command(right ? "gyro dx=40 dy=0" : "gyro dx=-40 dy=0");
        int steps = 0;
        while ((menu->buttonOf(target)->getColor() != GYRO_MENU_YELLOW ||
                f.page->textsReceived == before) &&
               steps++ < 200)
          clock->advance(1);
        if (steps >= 200) {
          state.SkipWithError("the highlight did not move");
          break;
        }
        lineUs.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        // Not measured: the time up to the worker's next gyro pass (16 ms after this one),
        // through which only still lines come.
        state.PauseTiming();
        clock->advance(15);
        state.ResumeTiming();
      }
      // The median line as well: on a loaded machine a few lines whose hand-overs to the
      // worker and back wait for a processor move the mean far more than the road does.
      if (!lineUs.empty()) {
        std::sort(lineUs.begin(), lineUs.end());
        state.counters["p50_us"] = lineUs[lineUs.size() / 2];
      }
    }
    delete menu;
    finalizeGlobalEmotivObjects();
  }
  vcl::resetApplication();
}
BENCHMARK(BM_GyroLineToHighlightedButtonOnPage)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

HUB_BENCH_MAIN()
