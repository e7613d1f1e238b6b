// A 10 000-row, 20-column table: opening, a key search over every row and saving, beside
// reading and writing the same file with a plain line reader (the baseline).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_run.h"
#include "foundation/csv/csv_dataset.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

const std::string& folder() {
  static const std::string f = [] {
    const auto dir =
        std::filesystem::temp_directory_path() / ("csv-table-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
  }();
  return f;
}

std::string fieldDefs() {
  std::string defs = "KEY";
  for (int c = 1; c < kColumns; ++c)
    defs += ",C" + std::to_string(c) + (c % 4 == 1 ? ":%" : c % 4 == 2 ? ":&" : "");
  return defs;
}

// The table file: a key, then integers, floats and texts (some quoted).
const std::string& tableFile() {
  static const std::string file = [] {
    const std::string name = folder() + "table.csv";
    std::ofstream out(name, std::ios::binary);
    std::string header = "KEY";
    for (int c = 1; c < kColumns; ++c) header += ",C" + std::to_string(c);
    out << header << "\r\n";
    for (int r = 0; r < kRows; ++r) {
      std::string line = "KEY" + std::to_string(100000 + r);
      for (int c = 1; c < kColumns; ++c) {
        line += ',';
        if (c % 4 == 1)
          line += std::to_string(r * c);
        else if (c % 4 == 2)
          line += std::to_string(r) + ".25";
        else if (c % 4 == 3)
          line += "\"text, with comma " + std::to_string(c) + "\"";
        else
          line += "value" + std::to_string(r % 97);
      }
      out << line << "\r\n";
    }
    return name;
  }();
  return file;
}

void openTable(TJvCsvDataSet& t) {
  t.SetFileName(tableFile());
  t.SetCsvFieldDef(fieldDefs());
  t.CsvKeyDef = "KEY";
  t.CaseInsensitive = true;
  t.EnquoteBackslash = true;
  t.Open();
}

void BM_PlainReadLines(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(tableFile(), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_PlainReadLines)->Unit(benchmark::kMillisecond);

void BM_PlainWriteLines(benchmark::State& state) {
  std::vector<std::string> lines;
  {
    std::ifstream in(tableFile(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string name = folder() + "plain.csv";
  for (auto _ : state) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << '\n';
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_PlainWriteLines)->Unit(benchmark::kMillisecond);

void BM_CsvOpen(benchmark::State& state) {
  for (auto _ : state) {
    TJvCsvDataSet t(nullptr);
    openTable(t);
    benchmark::DoNotOptimize(t.getRowCount());
    t.Close();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_CsvOpen)->Unit(benchmark::kMillisecond);

void BM_CsvSave(benchmark::State& state) {
  TJvCsvDataSet t(nullptr);
  openTable(t);
  t.Close();
  std::filesystem::copy_file(tableFile(), folder() + "save.csv",
                             std::filesystem::copy_options::overwrite_existing);
  t.SetFileName(folder() + "save.csv");
  t.Open();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    t.Edit();  // one changed row, so that the save writes
    t.SetFieldValue("C1", Variant(++n));
    t.Post();
    state.ResumeTiming();
    t.Flush();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_CsvSave)->Unit(benchmark::kMillisecond);

// Finds the last row: every row is scanned once; items are rows scanned.
void BM_CsvFindByKeyLastRow(benchmark::State& state) {
  TJvCsvDataSet t(nullptr);
  openTable(t);
  const std::string key = "key" + std::to_string(100000 + kRows - 1);
  for (auto _ : state) {
    if (!t.FindByCsvKey(key)) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}
BENCHMARK(BM_CsvFindByKeyLastRow)->Unit(benchmark::kMicrosecond);

}  // namespace

HUB_BENCH_MAIN()
