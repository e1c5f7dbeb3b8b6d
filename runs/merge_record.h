// The merge record: what one merge read and wrote, kept in the save folder
// so that a later look can tell whether the merged files still match the
// mods and the original data.
//
// The hidden file ".zavrin-merge-record" in the save folder, JSON text in
// the layout of the merged files. Its name does not end in ".json", so a
// game that loads every ".json" of the folder never takes it for data:
//   {
//       "version": APP_VERSION,
//       "time": "2026-12-21T01:31:53Z",          UTC, when the merge was done
//       "folders": {"origin": …, "utility": …, "save": …},
//       "keep_deleted": true,                     the merge applied no deletion
//       "mods": [names],                          the analysed mods, load order
//       "written": [{"path": rel, "sha256": …}],  every merged file written
//       "inputs": [{"path": …, "size": n, "sha256": …}]
//   }
// "inputs" holds every copy the merge read, originals and mod copies, in
// the order read, each once; paths as the program opened them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/load.h"

namespace zavrin {

inline constexpr std::string_view kMergeRecordName = ".zavrin-merge-record";

struct MergeRecord {
  struct Written {
    std::string rel;
    std::string sha256;
  };
  struct Input {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
  };

  std::string version;
  std::string time;
  std::string origin;
  std::string utility;
  std::string save;
  bool keep_deleted = true;
  std::vector<std::string> mods;
  std::vector<Written> written;
  std::vector<Input> inputs;
};

// The record's bytes.
std::string merge_record_text(const MergeRecord& record);

struct MergeRecordRead {
  bool present = false;  // there is a record (also when it cannot be used)
  std::string error;     // it is there but cannot be read or is no record
  MergeRecord record;

  bool ok() const { return present && error.empty(); }
};

// Reads the record of `save_folder`. Nothing there is no error: `present`
// is false.
MergeRecordRead read_merge_record(const std::string& save_folder);

// Now, as the record writes it: UTC, "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_time_now();
// The same for seconds since 1970-01-01 00:00:00 UTC.
std::string utc_time_text(std::int64_t seconds);

// Reads a merge input once: its bytes give both the document (the lenient
// loading of the analysis) and its entry in the record, digest included,
// so that inputs can be read on several threads and put in order
// afterwards. `input` stays empty when the file cannot be read.
LoadResult load_input_for_record(const std::string& path, std::optional<MergeRecord::Input>& input);

}  // namespace zavrin
