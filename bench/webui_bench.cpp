// The web face's costs: one property change from the model to the page's WebSocket (a loopback
// page of the bench's own, on the real clock), against a bare WebSocket send of the same bytes
// over the same kind of connection in the same run; and the snapshot of a form of about 150
// controls of mixed kinds (the standard controls and the kit's LED frames and meters).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.h"
#include "plat/messages.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/led_with_status_frame.h"
#include "shellkit/peak_meter.h"
#include "shellkit/socket_status_frame.h"
#include "vcl/application.h"
#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "webui/control_description.h"
#include "webui/support/camera_scenario.h"
#include "webui/support/page_client.h"
#include "webui/web_face.h"

namespace {

// Pumps the bench's (GUI) thread until cond holds, waiting for the sockets between rounds.
void pumpUntil(const std::function<bool()>& cond) {
  while (!cond()) {
    plat::ProcessPendingMessages();
    if (cond()) return;
    WaitMessage();
  }
}

template <class T>
T* make(TForm* form, TWinControl* parent, const std::string& name, int i) {
  T* c = new T(form);
  c->SetName(name + std::to_string(i));
  c->SetParent(parent);
  c->SetBounds(4 + (i % 8) * 78, 4 + (i / 8) * 24, 72, 20);
  return c;
}

// A form of about 150 controls: of each of 10 groups of kinds, 10 (the LED frames' children
// among them), a page control with three sheets, a memo, a socket status frame and a status bar.
TForm* mixedForm() {
  TForm* form = Construct<TForm>(nullptr);
  form->SetName("frmMixed");
  form->SetCaption("Mixed \x80");
  form->SetBounds(0, 0, 800, 600);
  TPageControl* pages = make<TPageControl>(form, form, "pgc", 0);
  pages->SetBounds(0, 0, 800, 560);
  TTabSheet* sheets[3];
  for (int s = 0; s < 3; ++s) {
    sheets[s] = make<TTabSheet>(form, pages, "ts", s);
    sheets[s]->SetPageControl(pages);
    sheets[s]->SetCaption("Sheet " + std::to_string(s));
  }
  for (int i = 0; i < 10; ++i) {
    TWinControl* on = sheets[i % 3];
    make<TLabel>(form, on, "lbl", i)->SetCaption("Label \xe9 " + std::to_string(i));
    make<TButton>(form, on, "btn", i)->SetCaption("Button " + std::to_string(i));
    make<TEdit>(form, on, "edt", i)->SetText("text " + std::to_string(i));
    make<TCheckBox>(form, on, "chk", i)->SetChecked(i % 2 == 0);
    TComboBox* combo = make<TComboBox>(form, on, "cb", i);
    for (int k = 0; k < 5; ++k) combo->Items()->Add("item " + std::to_string(k));
    TListBox* list = make<TListBox>(form, on, "lb", i);
    for (int k = 0; k < 8; ++k) list->Items()->Add("row " + std::to_string(k));
    make<TTrackBar>(form, on, "tb", i)->SetPosition(i);
    make<TPeakMeter>(form, on, "pm", i)->SetPosition(i * 5);
    TPanel* panel = make<TPanel>(form, on, "pnl", i);
    panel->SetCaption("Panel");
    auto* led = make<TframeLEDWithStatus>(form, on, "frmLed", i);
    led->setLEDColor(i % LED_COLOR_COUNT);
    led->setStatusText("status " + std::to_string(i));
  }
  TMemo* memo = make<TMemo>(form, sheets[0], "mem", 0);
  for (int k = 0; k < 20; ++k) memo->Lines()->Add("line " + std::to_string(k));
  make<TframeSocketStatus>(form, sheets[1], "frmSocket", 0);
  TStatusBar* status = make<TStatusBar>(form, form, "sb", 0);
  for (int k = 0; k < 3; ++k) status->Panels()->Add()->SetText("panel " + std::to_string(k));
  return form;
}

// The face with the mixed form shown and one page connected to it.
struct Face {
  Face() {
    addKitStateDescribers();
    face = std::make_unique<webui::WebFace>();
    face->start();
    form = mixedForm();
    label = make<TLabel>(form, form, "lblSpeed", 0);
    form->Show();
    page = std::make_unique<webuitest::PageClient>(face->server().port());
    page->keepTexts = false;
    page->upgrade("/ws?token=" + face->server().token());
    pumpUntil([&] { return page->textsReceived > 0; });
  }
  ~Face() {
    page.reset();
    FreeAndNil(form);
    face.reset();
    webui::clearStateDescribers();
    vcl::resetApplication();
  }
  // Changes the label's caption and waits for the page to get the change; the message's bytes.
  void change(int i) {
    const int64_t before = page->textsReceived;
    label->SetCaption(i % 2 ? "Speed 1" : "Speed 2");
    pumpUntil([&] { return page->textsReceived > before; });
  }

  std::unique_ptr<webui::WebFace> face;
  TForm* form = nullptr;
  TLabel* label = nullptr;
  std::unique_ptr<webuitest::PageClient> page;
};

void BM_PropertyChangeToPage(benchmark::State& state) {
  Face f;
  int i = 0;
  for (auto _ : state) f.change(++i);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PropertyChangeToPage)->UseRealTime();

// The baseline: the bytes of that change message, sent as they are by a server of the same kind
// to a page of the same kind.
void BM_BareWebSocketSend(benchmark::State& state) {
  std::string bytes;
  {
    Face f;
    f.page->keepTexts = true;
    f.change(1);
    bytes = f.page->rawTexts.back();
  }
  webui::WebServer server("");
  webui::WebConnection* connection = nullptr;
  server.OnOpen = [&](webui::WebConnection& c) { connection = &c; };
  server.start();
  webuitest::PageClient page(server.port());
  page.keepTexts = false;
  page.upgrade("/ws?token=" + server.token());
  pumpUntil([&] { return connection != nullptr && page.status() == 101; });
  for (auto _ : state) {
    const int64_t before = page.textsReceived;
    connection->sendText(bytes);
    pumpUntil([&] { return page.textsReceived > before; });
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BareWebSocketSend)->UseRealTime();

void BM_SnapshotOfAMixedForm(benchmark::State& state) {
  Face f;
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string snapshot = f.face->bridge().snapshot();
    bytes = snapshot.size();
    benchmark::DoNotOptimize(snapshot.data());
  }
  int controls = 0;
  std::function<void(TControl&)> count = [&](TControl& c) {
    ++controls;
    if (auto* w = dynamic_cast<TWinControl*>(&c))
      for (int k = 0; k < w->ControlCount(); ++k) count(*w->Controls(k));
  };
  count(*f.form);
  state.counters["controls"] = controls;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SnapshotOfAMixedForm)->Unit(benchmark::kMillisecond);

// The snapshot as a page gets it: a page connects and receives it.
void BM_SnapshotToANewPage(benchmark::State& state) {
  Face f;
  for (auto _ : state) {
    webuitest::PageClient page(f.face->server().port());
    page.keepTexts = false;
    page.upgrade("/ws?token=" + f.face->server().token());
    pumpUntil([&] { return page.textsReceived > 0; });
  }
}
BENCHMARK(BM_SnapshotToANewPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The loop's answer to what is posted to it while a camera posts 30 pictures a second to a page
// that takes ten (the web face's picture-rate scenario): the 95th percentile of the post to
// handling time, which the design wants under 50 ms, and the worst, under a second.
void BM_LoopLatencyWhileACameraPosts(benchmark::State& state) {
  std::vector<plat::Ticks> all;
  for (auto _ : state) {
    const webuitest::CameraScenarioResult r = webuitest::runCameraScenario();
    if (!r.allAnswered) {
      state.SkipWithError("the loop did not answer every posted message");
      return;
    }
    all.insert(all.end(), r.latencies.begin(), r.latencies.end());
  }
  std::sort(all.begin(), all.end());
  state.counters["p50_ms"] = double(all[all.size() / 2]);
  state.counters["p95_ms"] = double(all[all.size() * 95 / 100]);
  state.counters["worst_ms"] = double(all.back());
}
BENCHMARK(BM_LoopLatencyWhileACameraPosts)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseRealTime();

HUB_BENCH_MAIN()
