// Saving the robot server's telepresence users from their editor: 1000 users in the editor's
// list, written to the data module's table (names lower-cased and enciphered, the administrator
// flag) and the file replaced whole. The baseline is a plain save of the same rows: the same
// table, one row changed, flushed to its file as the data module writes it, in the same run. Both
// report milliseconds; the editor's save also its time over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "common/temp_root.h"
#include "foundation/csv/csv_dataset.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/support/csv_header.h"
#include "plat/messages.h"
#include "round_trips.h"
#include "skype/edit_telepresence_users_frame.h"

namespace {

constexpr int kUsers = 1000;

struct Editor {
  hubtest::TempRoot root;
  TframeEditTelepresenceUsers* frame = nullptr;
  bool ready = false;

  Editor() {
    root.make();
    if (!ForceDirectories(getSettingsFolder()) || !foundationtest::writeCatalogueTables({})) return;
    frmD = new TfrmD(nullptr);
    frmD->initializeDatasets();
    frame = new TframeEditTelepresenceUsers(nullptr);
    frame->setDataModule(frmD);
    for (int i = 0; i < kUsers; ++i) {
      const int index =
          frame->lstTelepresenceUsers->Items()->Add("Remote.User" + std::to_string(i));
      frame->lstTelepresenceUsers->SetChecked(index, i % 10 == 0);
    }
    frame->saveTelepresenceUsers();
    ready = frmD->jvdsetTelepresenceUsers->getRowCount() == kUsers;
  }
  ~Editor() {
    delete frame;
    delete frmD;
    frmD = nullptr;
    root.remove();
  }
};

Editor* instance = nullptr;

Editor& editor() {
  if (!instance) instance = new Editor();
  return *instance;
}

double baselineMs = 0;

void BM_PlainCsvSaveOfTheSameRows(benchmark::State& state) {
  Editor& e = editor();
  if (!e.ready) {
    state.SkipWithError("the editor's table was not made");
    return;
  }
  // The same table and file, written as the data module writes it (its backups, its whole-file
  // replace), without the editor's work.
  TJvCsvDataSetExtended& t = *frmD->jvdsetTelepresenceUsers;
  int n = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    t.First();
    t.Edit();  // one changed row, so that the save writes
    t.SetFieldValue("IS_ADMIN", Variant(++n % 2 == 0));
    t.Post();
    state.ResumeTiming();
    const auto start = benchround::Clock::now();
    t.Flush();
    total += std::chrono::duration<double, std::milli>(benchround::Clock::now() - start).count();
  }
  baselineMs = total / double(state.iterations());
  state.counters["ms_per_save"] = baselineMs;
}
BENCHMARK(BM_PlainCsvSaveOfTheSameRows)->Unit(benchmark::kMillisecond);

void BM_EditorSave1000Users(benchmark::State& state) {
  Editor& e = editor();
  if (!e.ready) {
    state.SkipWithError("the editor's table was not made");
    return;
  }
  int n = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.frame->lstTelepresenceUsers->SetChecked(0, ++n % 2 == 0);
    state.ResumeTiming();
    const auto start = benchround::Clock::now();
    e.frame->saveTelepresenceUsers();
    total += std::chrono::duration<double, std::milli>(benchround::Clock::now() - start).count();
  }
  const double ms = total / double(state.iterations());
  state.counters["ms_per_save"] = ms;
  if (baselineMs > 0) state.counters["ratio"] = ms / baselineMs;
  plat::ProcessPendingMessages();
}
BENCHMARK(BM_EditorSave1000Users)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] {
    delete instance;
    instance = nullptr;
  });
}
