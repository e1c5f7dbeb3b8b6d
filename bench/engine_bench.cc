// Engine benchmarks: how fast game data tables are read, written and diffed.
//
// Build and run (a release build; benchmarks of a debug or sanitizer build
// mean nothing):
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-release engine_bench
//   build-release/bench/engine_bench
//
// Google Benchmark's flags work as usual, e.g.
//   --benchmark_filter=load   only the reading benchmarks
//   --benchmark_repetitions=5 for spread
// The tables are generated at start (seeded, identical on every run): a
// hand-edited-looking table of about 2 MB and one of about 20 MB (comments,
// trailing commas, NaN and Infinity, escapes, Korean text, CR LF), and a
// table of 50,000 rows with a mod version of it (about 5% of the values
// edited, about 1% of the rows deleted and 1% added).
//
// What is measured, and the targets:
//   load_lenient/N    load_lenient_bytes on the bytes of the N MB table, in
//                     memory (no file reading), comment and trailing-comma
//                     removal included, document freed each iteration.
//   load_rapidjson/N  the yardstick: RapidJSON's DOM on the same bytes with
//                     comments, trailing commas, NaN/Infinity, full precision
//                     and encoding validation on.
//                     Target: load_lenient at least 0.5x its MB/s.
//   Near-linear: load_lenient/20 costs at most 13x load_lenient/2.
//   load_*_kept/20    the same two with the document freed off the clock:
//                     the reading alone.
//   load_lenient_rows/50000, load_rapidjson_rows/50000  the same two on the
//                     50,000-row table of the diff benchmarks: short rows of
//                     small values, the shape of most game tables. Target:
//                     load_lenient at least 1.0x. Their "memory" counter is
//                     the bytes the document holds per byte of text (target
//                     <= 2x); RapidJSON's is its allocator's capacity.
//   load_*_compact/50000  the same table without white space.
//   write_file_text/20  file_text of the 20 MB document (MB/s of output).
//   diff_merge_logged   deep_diff_merge of the 50,000-row mod into a fresh
//                     copy of its base, logging every change, deletions
//                     applied (as zavrin diff does). Target: <= 50 ms.
//   diff_merge_fold     the same without log, deletions kept, with a history
//                     map (folding a mod in).
//   diff_merge_analysis the analysis's one walk per mod file: log and history
//                     map, deletions recorded but not applied.
// A summary with these ratios is printed after the table of results.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/allocator_tuning.h"
#include "engine/diff_merge.h"
#include "engine/json_writer.h"
#include "engine/load.h"
#include "engine/value.h"
#include "gen/mod_version.h"
#include "gen/table_generator.h"
#include "gen/table_text.h"

namespace {

using zavrin::Value;
using namespace zavrin::gen;

constexpr std::uint64_t kSeed = 20240611;
constexpr std::int64_t kDiffRows = 50000;
constexpr unsigned kRapidJsonFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                     rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag |
                                     rapidjson::kParseValidateEncodingFlag;

struct TextTable {
  Value document;
  std::string text;
  bool checked = false;  // our reading of `text` was compared with `document`
};

// Tables are built once per size and kept for the whole run.
TextTable& text_table(std::int64_t megabytes) {
  static std::map<std::int64_t, std::unique_ptr<TextTable>> tables;
  auto& slot = tables[megabytes];
  if (!slot) {
    slot = std::make_unique<TextTable>();
    slot->document = generate_table({kSeed, static_cast<std::size_t>(megabytes) << 20, 0});
    slot->text = render_text(slot->document, TextStyle::hand_edited(kSeed));
  }
  return *slot;
}

struct DiffPair {
  Value base;
  Value mod;
};

const DiffPair& diff_pair(std::int64_t rows) {
  static std::map<std::int64_t, std::unique_ptr<DiffPair>> pairs;
  auto& slot = pairs[rows];
  if (!slot) {
    slot = std::make_unique<DiffPair>();
    slot->base = generate_table({kSeed, 0, static_cast<std::size_t>(rows)});
    ModEdits shape;
    shape.seed = kSeed + 1;
    slot->mod = make_mod_version(slot->base, shape);
  }
  return *slot;
}

// The base table of a diff pair, as hand-edited text.
TextTable& row_table(std::int64_t rows) {
  static std::map<std::int64_t, std::unique_ptr<TextTable>> tables;
  auto& slot = tables[rows];
  if (!slot) {
    slot = std::make_unique<TextTable>();
    slot->document = diff_pair(rows).base.clone();
    slot->text = render_text(slot->document, TextStyle::hand_edited(kSeed));
  }
  return *slot;
}

// The same table without a byte of white space, as tools write tables:
// nothing but values, the hardest case for the memory a document takes.
TextTable& compact_row_table(std::int64_t rows) {
  static std::map<std::int64_t, std::unique_ptr<TextTable>> tables;
  auto& slot = tables[rows];
  if (!slot) {
    const TextTable& spaced = row_table(rows);
    // The plain layout (no comments) less every blank outside strings.
    const std::string laid_out = render_text(spaced.document, TextStyle::plain());
    std::string compact;
    compact.reserve(laid_out.size());
    bool in_string = false;
    for (std::size_t i = 0; i < laid_out.size(); ++i) {
      const char c = laid_out[i];
      if (in_string) {
        compact += c;
        if (c == '\\') {
          compact += laid_out[++i];
        } else if (c == '"') {
          in_string = false;
        }
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        compact += c;
        in_string = c == '"';
      }
    }
    slot = std::make_unique<TextTable>();
    slot->document = spaced.document.clone();
    slot->text = std::move(compact);
  }
  return *slot;
}

// Values of every kind, containers included: what the diff walks.
std::size_t count_values(const Value& value) {
  std::size_t n = 1;
  if (value.is_object()) {
    for (const auto& member : value.as_object()) n += count_values(member.second);
  } else if (value.is_array()) {
    for (const Value& item : value.as_array()) n += count_values(item);
  }
  return n;
}

// `timed_free`: whether freeing the document counts. It does in the headline
// figures (a document is read to be used and dropped); the *_kept runs free
// it with the clock stopped, to show the reading alone.
void run_load_lenient(benchmark::State& state, TextTable& table, bool timed_free) {
  if (!table.checked) {
    zavrin::LoadResult first = zavrin::load_lenient_bytes(table.text);
    if (!first.ok()) {
      state.SkipWithError(("load failed: " + first.error.text()).c_str());
      return;
    }
    if (!first.document.identical(table.document)) {
      state.SkipWithError("the loaded document differs from the generated one");
      return;
    }
    table.checked = true;
  }
  std::size_t memory = 0;
  for (auto _ : state) {
    zavrin::LoadResult result = zavrin::load_lenient_bytes(table.text);
    if (!result.ok()) {
      state.SkipWithError(("load failed: " + result.error.text()).c_str());
      break;
    }
    benchmark::DoNotOptimize(result.document);
    memory = result.document.document_memory();
    if (!timed_free) {
      state.PauseTiming();
      result = zavrin::LoadResult();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table.text.size()));
  state.counters["MB"] = static_cast<double>(table.text.size()) / (1 << 20);
  state.counters["memory"] = static_cast<double>(memory) / static_cast<double>(table.text.size());
}

void run_load_rapidjson(benchmark::State& state, const TextTable& table, bool timed_free) {
  std::size_t memory = 0;
  for (auto _ : state) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse<kRapidJsonFlags>(table.text.data(), table.text.size());
    if (document->HasParseError()) {
      const std::string error = std::string("RapidJSON: ") +
                                rapidjson::GetParseError_En(document->GetParseError()) + " at byte " +
                                std::to_string(document->GetErrorOffset());
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(*document);
    memory = document->GetAllocator().Capacity();
    if (!timed_free) {
      state.PauseTiming();
      document.reset();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table.text.size()));
  state.counters["MB"] = static_cast<double>(table.text.size()) / (1 << 20);
  state.counters["memory"] = static_cast<double>(memory) / static_cast<double>(table.text.size());
}

void load_lenient(benchmark::State& state) { run_load_lenient(state, text_table(state.range(0)), true); }
void load_lenient_kept(benchmark::State& state) {
  run_load_lenient(state, text_table(state.range(0)), false);
}
void load_rapidjson(benchmark::State& state) { run_load_rapidjson(state, text_table(state.range(0)), true); }
void load_rapidjson_kept(benchmark::State& state) {
  run_load_rapidjson(state, text_table(state.range(0)), false);
}
void load_lenient_rows(benchmark::State& state) { run_load_lenient(state, row_table(state.range(0)), true); }
void load_rapidjson_rows(benchmark::State& state) {
  run_load_rapidjson(state, row_table(state.range(0)), true);
}
void load_lenient_compact(benchmark::State& state) {
  run_load_lenient(state, compact_row_table(state.range(0)), true);
}
void load_rapidjson_compact(benchmark::State& state) {
  run_load_rapidjson(state, compact_row_table(state.range(0)), true);
}

void write_file_text(benchmark::State& state) {
  const TextTable& table = text_table(state.range(0));
  std::size_t written = 0;
  for (auto _ : state) {
    std::string text = zavrin::file_text(table.document);
    written = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
  state.counters["MB"] = static_cast<double>(written) / (1 << 20);
}

void diff_merge_logged(benchmark::State& state) {
  const DiffPair& pair = diff_pair(state.range(0));
  std::size_t changes = 0;
  for (auto _ : state) {
    // Copying the base and freeing the results are the caller's business,
    // not the diff's.
    state.PauseTiming();
    Value base = pair.base.clone();
    std::vector<zavrin::ChangeLogEntry> logs;
    zavrin::DiffOptions options;
    options.logs = &logs;
    options.current_mod = "bench_mod";
    options.apply_delete = true;
    state.ResumeTiming();

    zavrin::deep_diff_merge(base, pair.mod, options);

    state.PauseTiming();
    changes = logs.size();
    base = Value();
    logs.clear();
    state.ResumeTiming();
  }
  state.counters["changes"] = static_cast<double>(changes);
  state.counters["rows"] = static_cast<double>(count_rows(pair.base));
  state.counters["values"] = static_cast<double>(count_values(pair.base));
}

void diff_merge_fold(benchmark::State& state) {
  const DiffPair& pair = diff_pair(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Value base = pair.base.clone();
    zavrin::HistoryMap history;
    zavrin::DiffOptions options;
    options.history_map = &history;
    options.current_mod = "bench_mod";
    options.apply_delete = false;
    state.ResumeTiming();

    zavrin::deep_diff_merge(base, pair.mod, options);

    state.PauseTiming();
    base = Value();
    history.clear();
    state.ResumeTiming();
  }
}

void diff_merge_analysis(benchmark::State& state) {
  const DiffPair& pair = diff_pair(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Value base = pair.base.clone();
    std::vector<zavrin::ChangeLogEntry> logs;
    zavrin::HistoryMap history;
    zavrin::DiffOptions options;
    options.logs = &logs;
    options.history_map = &history;
    options.current_mod = "bench_mod";
    options.record_unapplied_deletions = true;
    state.ResumeTiming();

    zavrin::deep_diff_merge(base, pair.mod, options);

    state.PauseTiming();
    base = Value();
    logs.clear();
    history.clear();
    state.ResumeTiming();
  }
}

BENCHMARK(load_lenient)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(load_rapidjson)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(load_lenient_kept)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(load_rapidjson_kept)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(load_lenient_rows)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(load_rapidjson_rows)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(load_lenient_compact)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(load_rapidjson_compact)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(write_file_text)->Arg(20)->Unit(benchmark::kMillisecond);
// The smaller table shows the cost per row apart from cache effects.
BENCHMARK(diff_merge_logged)->Arg(5000)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(diff_merge_fold)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);
BENCHMARK(diff_merge_analysis)->Arg(kDiffRows)->Unit(benchmark::kMillisecond);

// The console table plus a closing summary of the ratios the targets are
// stated in.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      // With repetitions the median stands for the benchmark.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Figures& f = figures_[run.run_name.str()];
      if (f.from_median && !median) continue;
      f.from_median = median;
      f.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) f.mb_per_second = bytes->second.value / (1 << 20);
      auto mb = run.counters.find("MB");
      if (mb != run.counters.end()) f.megabytes = mb->second.value;
      auto memory = run.counters.find("memory");
      if (memory != run.counters.end()) f.memory = memory->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary\n");
    const Figures* ours = find("load_lenient/20");
    const Figures* yardstick = find("load_rapidjson/20");
    const Figures* small = find("load_lenient/2");
    const Figures* ours_kept = find("load_lenient_kept/20");
    const Figures* yardstick_kept = find("load_rapidjson_kept/20");
    if (ours && yardstick && yardstick->mb_per_second > 0) {
      const double ratio = ours->mb_per_second / yardstick->mb_per_second;
      std::printf("  lenient load %.1f MB/s, RapidJSON %.1f MB/s: %.2fx (target >= 0.5x) %s\n",
                  ours->mb_per_second, yardstick->mb_per_second, ratio, mark(ratio >= 0.5));
    }
    if (ours_kept && yardstick_kept && yardstick_kept->mb_per_second > 0) {
      std::printf("  without freeing the document: %.1f MB/s vs %.1f MB/s: %.2fx\n", ours_kept->mb_per_second,
                  yardstick_kept->mb_per_second, ours_kept->mb_per_second / yardstick_kept->mb_per_second);
    }
    if (ours && small && small->seconds > 0) {
      const double ratio = ours->seconds / small->seconds;
      std::printf("  lenient load %.1f MB vs %.1f MB: %.1fx the size, %.2fx the time (target <= 13x) %s\n",
                  ours->megabytes, small->megabytes, ours->megabytes / small->megabytes, ratio,
                  mark(ratio <= 13));
    }
    const std::string row_arg = "/" + std::to_string(kDiffRows);
    for (const char* layout : {"rows", "compact"}) {
      const Figures* rows_ours = find(std::string("load_lenient_") + layout + row_arg);
      const Figures* rows_yardstick = find(std::string("load_rapidjson_") + layout + row_arg);
      if (!rows_ours || !rows_yardstick || rows_yardstick->mb_per_second <= 0) continue;
      const double ratio = rows_ours->mb_per_second / rows_yardstick->mb_per_second;
      std::printf("  lenient load, %lld-row table (%s): %.1f MB/s vs %.1f MB/s: %.2fx (target >= 1.0x) %s\n",
                  static_cast<long long>(kDiffRows), layout, rows_ours->mb_per_second,
                  rows_yardstick->mb_per_second, ratio, mark(ratio >= 1.0));
      std::printf("    document memory per byte of text: %.2fx, RapidJSON %.2fx (target <= 2x) %s\n",
                  rows_ours->memory, rows_yardstick->memory, mark(rows_ours->memory <= 2));
    }
    if (const Figures* write = find("write_file_text/20")) {
      std::printf("  file_text %.1f MB/s\n", write->mb_per_second);
    }
    std::string rows = "/";
    rows += std::to_string(kDiffRows);
    if (const Figures* diff = find("diff_merge_logged" + rows)) {
      const double ms = diff->seconds * 1000;
      std::printf("  deep_diff_merge, %lld rows, logged: %.1f ms (target <= 50 ms) %s\n",
                  static_cast<long long>(kDiffRows), ms, mark(ms <= 50));
    }
    if (const Figures* fold = find("diff_merge_fold" + rows)) {
      std::printf("  deep_diff_merge, %lld rows, fold: %.1f ms\n", static_cast<long long>(kDiffRows),
                  fold->seconds * 1000);
    }
    if (const Figures* analysis = find("diff_merge_analysis" + rows)) {
      std::printf("  deep_diff_merge, %lld rows, as the analysis walks: %.1f ms\n",
                  static_cast<long long>(kDiffRows), analysis->seconds * 1000);
    }
  }

 private:
  struct Figures {
    double seconds = 0;
    double mb_per_second = 0;
    double megabytes = 0;
    double memory = 0;  // bytes held per byte of text
    bool from_median = false;
  };

  const Figures* find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }
  static const char* mark(bool met) { return met ? "ok" : "MISSED"; }

  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  // The allocator setting of the programs, so the figures are theirs.
  zavrin::tune_allocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
