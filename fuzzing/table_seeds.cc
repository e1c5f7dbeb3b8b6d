// fuzz_table_seeds: writes seed inputs made from small generated game tables
// into DIR/<target>/, the way ./fuzz --seeds lays out the committed corpora:
//
//   fuzz_table_seeds DIR
//
// fuzz_lenient_load gets hand-edited table texts (comments, trailing commas,
// escapes), fuzz_strict_read the plain layout, fuzz_diff_merge a table and
// its mod version joined by the 0xFF separator. Everything follows from the
// seeds, so the files come out the same on every run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gen/mod_version.h"
#include "gen/table_generator.h"
#include "gen/table_text.h"

namespace {

using namespace zavrin::gen;
namespace fs = std::filesystem;

bool write(const fs::path& file, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "fuzz_table_seeds: cannot write %s\n", file.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_table_seeds DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  bool ok = true;
  // A handful of rows each: big enough to hold every kind of row and value,
  // small enough for many executions a second.
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const std::size_t rows = 1 + seed;
    const zavrin::Value table = generate_table({seed, 0, rows});
    const std::string name = "table_" + std::to_string(seed) + ".json";
    ok &= write(dir / u8"fuzz_lenient_load" / name, render_text(table, TextStyle::hand_edited(seed)));
    ok &= write(dir / u8"fuzz_strict_read" / name, render_text(table, TextStyle::plain()));

    ModEdits mod;
    mod.seed = seed * 101;
    mod.change_rate = 0.2;
    mod.delete_rate = 0.15;
    mod.add_rate = 0.15;
    mod.member_churn_rate = 0.1;
    const zavrin::Value version = make_mod_version(table, mod);
    ok &= write(
        dir / u8"fuzz_diff_merge" / ("table_and_mod_" + std::to_string(seed)),
        render_text(table, TextStyle::plain()) + '\xFF' + render_text(version, TextStyle::hand_edited(seed)));
  }
  return ok ? 0 : 1;
}
