// gen_workspace: writes a generated workspace (original data, a mod
// manager's folder with about twenty mods, the paths file) into a folder,
// for the end-to-end benchmarks or for trying zavrin analyze / merge by hand.
//
//   gen_workspace ROOT [--size small|large] [--seed N]
//                      [--files N [--table-bytes B]]
//
// --files N: about N file rows instead, as the window's benchmark has them:
// twenty mods each editing N / 20 of N / 5 small original tables of about
// B bytes (default 2000); larger tables give more changes per file.
//
// Then, in ROOT: zavrin analyze, zavrin merge (the paths file names the
// folders; the save folder is ROOT/out).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gen/workspace_generator.h"
#include "io/path_text.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: gen_workspace ROOT [--size small|large] [--seed N] [--files N [--table-bytes B]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string size = "small";
  std::uint64_t seed = 1;
  std::size_t files = 0;
  std::size_t table_bytes = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      size = argv[++i];
    } else if (arg == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      seed = std::strtoull(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0') return usage();
    } else if ((arg == "--files" || arg == "--table-bytes") && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long long value = std::strtoull(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || value == 0) return usage();
      (arg == "--files" ? files : table_bytes) = static_cast<std::size_t>(value);
    } else if (!arg.empty() && arg.front() != '-' && root.empty()) {
      root = arg;
    } else {
      return usage();
    }
  }
  if (root.empty()) return usage();
  auto shape = zavrin::gen::workspace_shape_named(size, seed);
  if (!shape) return usage();
  if (files > 0) {
    shape->tables_per_mod = std::max<std::size_t>(1, files / shape->mod_count);
    shape->table_count = std::max<std::size_t>(1, files / 5);
    shape->table_bytes = table_bytes;
  }

  const zavrin::gen::WorkspaceResult result =
      zavrin::gen::generate_workspace(zavrin::io::path_from_utf8(root), *shape);
  if (!result.ok()) {
    std::fprintf(stderr, "gen_workspace: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("%zu JSON files, %llu bytes (enabled mods: %zu files, %llu bytes)\n", result.written.files,
              static_cast<unsigned long long>(result.written.bytes), result.written.mod_files,
              static_cast<unsigned long long>(result.written.mod_bytes));
  return 0;
}
