// parse_all: the yardstick of the end-to-end benchmarks. Reads and parses,
// once each, every file an analysis of the workspace reads: the JSON files
// of every enabled mod (the mod manager's list decides, as for the
// analysis) and the original of every path they carry. Nothing is compared
// and every document is freed at once.
//
//   parse_all ORIGIN_DIR UTILITY_DIR
//
// Prints "<files> files <bytes> bytes <seconds> s" on standard output.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "engine/allocator_tuning.h"
#include "engine/load.h"
#include "engine/rel_path.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "runs/base_document.h"
#include "runs/folder_walk.h"
#include "runs/mod_list.h"
#include "settings/paths_file.h"

namespace {

struct Tally {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::size_t unreadable = 0;

  void parse(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(zavrin::io::path_from_utf8(path), ec);
    if (!ec) bytes += size;
    ++files;
    if (!zavrin::safe_load_json(path).ok()) ++unreadable;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The allocator setting of zavrin, so the yardstick is measured alike.
  zavrin::tune_allocator();
  if (argc != 3) {
    std::fprintf(stderr, "usage: parse_all ORIGIN_DIR UTILITY_DIR\n");
    return 2;
  }
  const std::string origin = argv[1];
  zavrin::IniInfo ini_info;
  zavrin::sync_utility_paths(ini_info, argv[2]);

  const auto start = std::chrono::steady_clock::now();
  const zavrin::ModListResult list = zavrin::read_active_mod_list(ini_info.ini_path);
  if (!list.ok()) {
    std::fprintf(stderr, "parse_all: %s\n", list.error.c_str());
    return 1;
  }
  Tally tally;
  std::unordered_set<std::string> originals_read;
  for (const std::string& mod : list.mods) {
    const std::string mod_folder = zavrin::io::join_path(ini_info.mods_files_dir, mod);
    for (const zavrin::WalkedFile& file : zavrin::walk_json_files(mod_folder)) {
      tally.parse(file.path());
      const std::string rel = zavrin::get_standard_rel_path(file.folder, file.name, mod_folder);
      if (originals_read.insert(rel).second && !zavrin::original_missing(origin, rel)) {
        tally.parse(zavrin::original_path(origin, rel));
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu files %llu bytes %.3f s\n", tally.files, static_cast<unsigned long long>(tally.bytes),
              seconds);
  if (tally.unreadable > 0)
    std::fprintf(stderr, "parse_all: %zu files could not be read\n", tally.unreadable);
  return 0;
}
