// What the merge record costs next to the merge it records: on a workspace
// (a folder with paths_config.ini, as gen_workspace writes it), the run_merge
// of one analysis several times, and in the same run the record's own work
// as the merge does it: the digest that load_input_for_record adds to the
// load of every input, the sha256_hex of every merged text, and the
// record's text and atomic write. Merge and record run on JOBS threads and
// one thread, so with JOBS 1 (the default) the ratio compares like with like.
//
//   merge_record_bench WORKSPACE [ROUNDS] [JOBS]
//
// Prints the median of each and their ratio; the target is at most 10%.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/sha256.h"
#include "io/atomic_write.h"
#include "io/file_read.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/analysis_run.h"
#include "runs/merge_record.h"
#include "runs/merge_run.h"
#include "settings/paths_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string bytes_of(const std::string& path) {
  zavrin::io::FileBytes file = zavrin::io::read_file(zavrin::io::path_from_utf8(path));
  if (!file.ok()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::move(file.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORKSPACE [ROUNDS] [JOBS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::size_t jobs = argc > 3 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[3]))) : 1;
  std::filesystem::current_path(zavrin::io::path_from_utf8(argv[1]));

  zavrin::Workspace workspace;
  zavrin::load_paths(workspace.folders);
  workspace.settings_file = std::filesystem::temp_directory_path() / u8"zavrin-record-bench-settings.json";
  zavrin::RunEvents events;
  zavrin::AnalysisOptions analysis_options;
  analysis_options.settings_save = zavrin::SettingsSave::Skip;
  analysis_options.jobs = jobs;
  if (!zavrin::run_analysis(workspace, events, analysis_options).ok()) {
    std::fprintf(stderr, "the analysis failed\n");
    return 1;
  }
  workspace.keep_deleted = false;

  std::vector<double> merge_times;
  std::vector<double> record_times;
  std::vector<double> hash_times;
  std::size_t input_bytes = 0;
  std::size_t written_bytes = 0;
  zavrin::MergeOptions merge_options;
  merge_options.settings_save = zavrin::SettingsSave::Skip;
  merge_options.jobs = jobs;
  for (int round = 0; round <= rounds; ++round) {
    Clock::time_point start = Clock::now();
    const zavrin::MergeOutcome outcome = zavrin::run_merge(workspace, events, merge_options);
    const double merge_time = seconds_since(start);
    if (!outcome.ok()) {
      std::fprintf(stderr, "the merge failed: %s\n", outcome.error.c_str());
      return 1;
    }
    // The record's work again, on the bytes the merge had in memory. Each
    // input is loaded once more as the merge loads it, which must give the
    // entry the merge recorded; only its digest is the record's own work.
    const zavrin::MergeRecordRead read = zavrin::read_merge_record(workspace.folders.paths.save);
    std::vector<std::string> inputs;
    std::vector<std::string> written;
    for (const auto& recorded : read.record.inputs) {
      std::optional<zavrin::MergeRecord::Input> input;
      zavrin::load_input_for_record(recorded.path, input);
      if (!input || input->size != recorded.size || input->sha256 != recorded.sha256) {
        std::fprintf(stderr, "%s changed since the merge\n", recorded.path.c_str());
        return 1;
      }
      inputs.push_back(bytes_of(recorded.path));
    }
    for (const auto& file : read.record.written) {
      written.push_back(bytes_of(zavrin::io::join_relative_path(workspace.folders.paths.save, file.rel)));
    }
    std::size_t round_input_bytes = 0;
    std::size_t round_written_bytes = 0;
    for (const std::string& bytes : inputs) round_input_bytes += bytes.size();
    for (const std::string& bytes : written) round_written_bytes += bytes.size();
    start = Clock::now();
    zavrin::MergeRecord record = read.record;
    for (std::size_t i = 0; i < inputs.size(); ++i) record.inputs[i].sha256 = zavrin::sha256_hex(inputs[i]);
    for (std::size_t i = 0; i < written.size(); ++i)
      record.written[i].sha256 = zavrin::sha256_hex(written[i]);
    const double hash_time = seconds_since(start);
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / u8"zavrin-record-bench";
    zavrin::io::atomic_write(scratch, zavrin::merge_record_text(record), zavrin::io::Durability::Flush);
    const double record_time = seconds_since(start);
    std::filesystem::remove(scratch);
    if (round == 0) {  // the first round warms the page cache
      input_bytes = round_input_bytes;
      written_bytes = round_written_bytes;
      continue;
    }
    merge_times.push_back(merge_time);
    record_times.push_back(record_time);
    hash_times.push_back(hash_time);
  }
  const double merge = median(merge_times);
  const double record = median(record_times);
  std::printf("inputs: %.1f MB, written: %.1f MB, rounds: %d, jobs: %zu\n", input_bytes / 1048576.0,
              written_bytes / 1048576.0, rounds, jobs);
  std::printf("merge with its record (median): %.3f s\n", merge);
  std::printf("the record's own work (median): %.3f s, of which the digests %.3f s\n", record,
              median(hash_times));
  std::printf("record / merge without it: %.1f%% (target <= 10%%)\n", 100.0 * record / (merge - record));
  return 0;
}
