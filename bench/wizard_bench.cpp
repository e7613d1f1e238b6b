// The wizard framework's costs as a person meets them, on the real clock.
//
// A page change with its test start: a wizard form of the programs' kind (route map, a welcome
// page, an auto-start step with a 30 s countdown) shown through the web face to a loopback page
// of the bench's own; the page posts the Next click as a browser does, and the time runs until
// the last property change of that page change (exit, enter, buttons, route map, Test tab,
// countdown started) has reached the page. The baseline, in the same run: one bare property
// change through the web face (a label's caption to the same page, the webui bench's
// BM_PropertyChangeToPage). The goal: the page change at most 5 times the bare change.
//
// The Skype detection wizard against the client stand-in in its own process (--auth=auto), from
// its first page to "SUCCESS!", clicked through as a person does (Next, "Skip This Step", Next);
// the baseline, in the same run: the stand-in's own start and attach (a client process started
// and a comm manager attached to it). The goal: no more than one countdown tick (1 s) a step
// beyond that baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bench_run.h"
#include "common/joined_desktop.h"
#include "common/program_skype_link.h"
#include "common/skype_standin_process.h"
#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "round_trips.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "shellkit/wizard_pages.h"
#include "skype/skype_comm_manager.h"
#include "skype/support/detection_wizard_set.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "webui/control_description.h"
#include "webui/support/page_client.h"
#include "webui/web_face.h"

namespace {

// Waits (real time, pumping) until cond holds; the bench's waits are for sockets and processes.
void pumpUntil(const std::function<bool()>& cond) { benchround::waitPumping(cond, 60); }

// Pumps for ms of real time (what the page is sent meanwhile arrives).
void pumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    plat::ProcessPendingMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void useOwnSettingsRoot(const char* name) {
  const std::string appdata = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(appdata);
  std::filesystem::create_directories(appdata);
  ::setenv("PLAT_APPDATA", appdata.c_str(), 1);
  ForceDirectories(getSettingsFolder());
  installWizardButtonIcons();
}

// A wizard form as the programs build theirs, with a label for the bare change beside it.
class TfrmBenchWizard : public TForm {
 public:
  explicit TfrmBenchWizard(TComponent* owner) : TForm(owner) {
    SetName("frmBenchWizard");
    SetCaption("Wizards");
    SetBounds(0, 0, 780, 560);
    label = new TLabel(this);
    label->SetName("lblSpeed");
    label->SetParent(this);
    label->SetAlign(alTop);
    wiz = newWizard(this, this, "wizBench");
    welcome = addWelcomePage(wiz, "wizPageWelcome", "Bench Wizard", "A page, then a step.");
    step = addStepPage(wiz, "wizPageStep", "A Step", "Its test never completes.", true, 30, false);
    step.page->vsi_DoTest = [](TObject*) {};
    step.page->vsi_CompletionCheck = [](TObject*) { return false; };
    wiz->vsi_AutoSwitchPageOnSuccess = false;
    wiz->vsi_AlwaysRequireSuccessBeforePageChange = false;
  }
  RTL_CLASS_NAME(TfrmBenchWizard, TForm)

  TLabel* label;
  TJvWizardExtended* wiz;
  TJvWizardWelcomePage* welcome;
  TWizardStepPage step;
};

// The face with the wizard form shown and one page connected to it.
struct Face {
  Face() {
    useOwnSettingsRoot("wizard-bench");
    addKitStateDescribers();
    face = std::make_unique<webui::WebFace>();
    face->start();
    form = new TfrmBenchWizard(nullptr);
    form->Show();
    initializeAllWizards(form);
    SendMessage(form->wiz->Handle(), WM_FRAMESTARTUP, 0, 0);
    page = std::make_unique<webuitest::PageClient>(face->server().port());
    page->upgrade("/ws?token=" + face->server().token());
    pumpUntil([&] { return page->textsReceived > 0; });
    const nlohmann::json& snap = page->texts.front();
    for (const char* name : {"wizBenchRouteMap", "lblSpeed"})
      if (webuitest::findControl(snap, name).is_null()) return;
    auto buttonId = [&](const char* kind) {
      std::function<int(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> int {
        if (n.value("kind", "") == kind) return n.value("id", 0);
        for (const auto& c : n.value("children", nlohmann::json::array()))
          if (int id = find(c)) return id;
        return 0;
      };
      return find(webuitest::findControl(snap, "wizBench"));
    };
    next = buttonId("TJvWizardNextButton");
    back = buttonId("TJvWizardBackButton");
    page->keepTexts = false;
    page->clear();
  }
  ~Face() {
    page.reset();
    if (form) form->step.subPages->frameTimerCountdown1->stopCountdown();
    delete form;
    face.reset();
    webui::clearStateDescribers();
    vcl::resetApplication();
  }
  void click(int id) { page->sendJson({{"t", "input"}, {"id", id}, {"e", "click"}}); }
  // The page's messages for one act, counted once the page has been quiet for a while.
  int64_t messagesOf(const std::function<void()>& act) {
    const int64_t before = page->textsReceived;
    act();
    pumpUntil([&] { return page->textsReceived > before; });
    pumpFor(300);
    return page->textsReceived - before;
  }
  bool onStep() const { return form->wiz->ActivePage() == form->step.page; }

  std::unique_ptr<webui::WebFace> face;
  TfrmBenchWizard* form = nullptr;
  std::unique_ptr<webuitest::PageClient> page;
  int next = 0, back = 0;
};

void BM_PageChangeWithItsTestStart(benchmark::State& state) {
  Face f;
  if (!f.next || !f.back) {
    state.SkipWithError("the wizard is not on the page");
    return;
  }
  // How many messages a page change sends (all in one pass of the loop: one), measured once.
  const int64_t perChange = f.messagesOf([&] { f.click(f.next); });
  if (!f.onStep() || !f.form->step.subPages->frameTimerCountdown1->isCounting()) {
    state.SkipWithError("Next did not start the step's test");
    return;
  }
  const int64_t perBack = f.messagesOf([&] { f.click(f.back); });
  // One act and the page's messages for it, counted as measured above.
  auto act = [&](int button, int64_t messages) {
    const int64_t before = f.page->textsReceived;
    f.click(button);
    pumpUntil([&] { return f.page->textsReceived >= before + messages; });
  };
  for (auto _ : state) {
    act(f.next, perChange);
    state.PauseTiming();
    if (!f.onStep()) state.SkipWithError("Next did not reach the step");
    act(f.back, perBack);
    state.ResumeTiming();
  }
  state.counters["messages"] = double(perChange);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageChangeWithItsTestStart)
    ->Iterations(300)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The baseline: one property change (the label's caption) from the model to the same page.
void BM_BarePropertyChangeToPage(benchmark::State& state) {
  Face f;
  int i = 0;
  for (auto _ : state) {
    const int64_t before = f.page->textsReceived;
    f.form->label->SetCaption(++i % 2 ? "Speed 1" : "Speed 2");
    pumpUntil([&] { return f.page->textsReceived > before; });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePropertyChangeToPage)
    ->Iterations(300)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// ---- The Skype detection wizard against the client stand-in ----

constexpr const char* kRobot = "robotacct";

// A desktop of its own, joined, with the global comm manager of this process; all gone at its end
// (the clients started meanwhile with it).
struct SkypeWorld {
  std::optional<hubtest::JoinedDesktop> joined;
  std::string desktop;
  hubtest::ProgramSkypeLink link;
  TSkypeCommManager* manager = nullptr;
  bool ready = false;

  SkypeWorld() {
    ::setenv("SKYPE_STANDIN_OPTIONS", "--auth=auto", 1);
    useOwnSettingsRoot("wizard-bench-skype");
    plat::setDebugSink(std::make_shared<benchround::TDroppingDebugSink>());
    quickSaveIniVar("SKYPE_SECTION", "SKYPE_NAME_FOR_HUBRION", kRobot);
    joined.emplace("wizard-bench");
    desktop = joined->folder();
    if (!joined->joined()) return;
    // The link as the program makes it: its services, the global data module and the result
    // manager's form, whose comm manager frame prepares the client's environment once attached.
    link.make();
    manager = link.manager;
    ready = manager && benchround::waitPumping([&] { return link.started(); }, 10);
  }
  ~SkypeWorld() {
    for (int i = 0; i < 8; ++i) plat::ProcessPendingMessages();
    link.free();
    manager = nullptr;
    finalizeGlobalSkypeCommManager();
    plat::ProcessPendingMessages();
    joined->leave(false);
    vcl::resetApplication();
  }
  bool attached() const {
    return manager->getAttachState() == SKYPE_ATTACH_STATE_ATTACHED &&
           manager->getUserStatus() == "ONLINE";
  }
};

// A fresh world for one timed run, made while the timer is paused; null (the run skipped) when
// it could not be made.
std::unique_ptr<SkypeWorld> freshWorld(benchmark::State& state) {
  state.PauseTiming();
  auto world = std::make_unique<SkypeWorld>();
  if (world->ready) return world;
  state.SkipWithError("no desktop or comm manager");
  return nullptr;
}

// The baseline: the robot account's client started as a process of its own and the comm manager
// attached to it (its greeting handled).
void BM_ClientStartAndAttach(benchmark::State& state) {
  for (auto _ : state) {
    auto world = freshWorld(state);
    if (!world) return;
    hubtest::SkypeStandinProcess client(kRobot, world->desktop, {"--auth=auto"});
    state.ResumeTiming();
    if (!client.start()) {
      state.SkipWithError("the stand-in did not start");
      return;
    }
    world->manager->initiateSkype("bench");
    if (!benchround::waitPumping([&] { return world->attached(); }, 20)) {
      state.SkipWithError("the stand-in did not attach");
      return;
    }
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClientStartAndAttach)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The wizard in its set, as the server's first run shows it, clicked from its first page (Next,
// no client running yet, Next) to "SUCCESS!": the launch step starts the account's client, the
// next steps find it, wait for the user's (automatic) authorization, check its environment and
// its version.
void BM_DetectionWizardToSuccess(benchmark::State& state) {
  for (auto _ : state) {
    auto world = freshWorld(state);
    if (!world) return;
    skypetest::DetectionWizardSet wizards;
    wizards.show();
    TfrmWizardSkypeDetection* detection = wizards.detection;
    TJvWizardExtended* wiz = detection->wizSkypeDetection;
    const bool shown = benchround::waitPumping([&] { return wiz->isInitialized(); }, 10);
    state.ResumeTiming();
    bool success = false;
    if (shown) {
      wiz->clickNext();
      wiz->clickNext();
      success = benchround::waitPumping(
          [&] { return wiz->ActivePage() == detection->wizPageSUCCESS; }, 60);
    }
    state.PauseTiming();
    std::string where;
    if (!success && wiz->ActivePage()) {
      where = " (" + wiz->ActivePage()->Name();
      if (auto* p = dynamic_cast<TJvWizardInteriorPage*>(wiz->ActivePage()))
        where += std::string(" ") + wizIntPageCompletionStatusName(p->CompletionStatus());
      where += ")";
    }
    wizards.close();
    world.reset();
    state.ResumeTiming();
    if (!success) {
      const std::string why = shown ? "the wizard did not reach SUCCESS!" + where
                                    : std::string("the wizard did not show");
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.counters["steps"] = 5;  // launch, detecting, authorization, environment, version
}
BENCHMARK(BM_DetectionWizardToSuccess)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

HUB_BENCH_MAIN()
