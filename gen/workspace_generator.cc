/*
 * Writes a whole test workspace to disk: original game tables, edited copies of them in mod
 * folders, a mod list and a file of paths. All mods are planned first, from the seed alone, and
 * the plans then drive a loop over the tables that writes each original followed by its copies.
 * Tables new to the game and the two ini files come last. Every file goes through one Writer,
 * which adds up sizes and records an error in the shared result; a failed write ends the run.
 */
#include "gen/workspace_generator.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "gen/mod_version.h"
#include "gen/rng.h"
#include "gen/table_generator.h"
#include "gen/table_text.h"
#include "io/path_text.h"

namespace zavrin::gen {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kAreas = {"items",  "skills",  "monsters",
                                                    "quests", "strings", "balance"};
constexpr std::array<std::string_view, 10> kModThemes = {"Balance", "한글패치", "MoreItems", "HardMode",
                                                         "QoL",     "전투개편", "Economy",   "UIText",
                                                         "Loot",    "Classes"};

// Everything random about a mod apart from the edits themselves, settled before any file is
// written, so the loop over tables can ask each mod whether it carries the current one.
struct ModPlan {
  std::string name;
  bool enabled = true;
  bool under_data = true;  // ships its tables below a "Data" folder
  bool hand_edited = false;
  ModEdits edit;
  std::vector<std::size_t> tables;  // original tables it edits
  bool adds_table = false;          // ships a table the original lacks
};

std::string two_digits(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "<area>/<area>_NN.json", with the odd Korean name as real data has.
std::string table_rel(std::size_t index) {
  // The index is part of the name, so no two tables share a path: 0 gives items/items_00.json and
  // 5 gives balance/지역표_05.json.
  const std::string area(kAreas[index % kAreas.size()]);
  const std::string stem = index % 11 == 5 ? "지역표_" : area + "_";
  return area + "/" + stem + two_digits(index) + ".json";
}

std::vector<ModPlan> plan_mods(const WorkspaceShape& shape) {
  std::vector<ModPlan> mods;
  // Disabled mods are counted in, so when there are any, all / disabled_mods below is at least 1
  // and the remainder is never taken by zero.
  const std::size_t all = shape.mod_count + shape.disabled_mods;
  std::size_t next_table = 0;
  for (std::size_t m = 0; m < all; ++m) {
    // Each mod draws from its own stream, so the number of draws made for one mod does not disturb
    // the next.
    Rng rng(mix_seed(shape.seed, 0x6D6F64, m));
    ModPlan mod;
    mod.name = "M" + two_digits(m + 1) + "_" + std::string(kModThemes[m % kModThemes.size()]);
    // Disabled mods sit between the others, as they do in a real list.
    mod.enabled = shape.disabled_mods == 0 || (m + 1) % (all / shape.disabled_mods) != 0;
    mod.under_data = rng.chance(0.75);
    mod.hand_edited = rng.chance(0.5);
    mod.edit.seed = mix_seed(shape.seed, 0x656469, m);
    mod.edit.change_rate = 0.01 + 0.07 * rng.unit();
    mod.edit.delete_rate = 0.02 * rng.unit();
    mod.edit.add_rate = 0.02 * rng.unit();
    // Gives each mod its own block of 100,000 row indices, far above those of the originals: mod 0
    // starts at 1,000,000 and mod 2 at 1,200,000. As make_row derives identifiers from the index,
    // rows added by different mods stay distinct while each keeps within its block.
    mod.edit.first_new_index = 1'000'000 + m * 100'000;
    // Round robin first, so that every original table is carried by some
    // mod (the analysis then reads every original), then one at random.
    for (std::size_t k = 0; k < shape.tables_per_mod && shape.table_count > 0; ++k) {
      // The counter runs on from mod to mod. With 4 tables and 3 per mod, the first mod gets 0, 1,
      // 2 and the second 3, 0, 1. Reaching every table takes at least table_count picks over all
      // mods.
      mod.tables.push_back(next_table++ % shape.table_count);
    }
    if (shape.table_count > 0 && rng.chance(0.4)) {
      const std::size_t extra = rng.below(shape.table_count);
      if (std::find(mod.tables.begin(), mod.tables.end(), extra) == mod.tables.end())
        mod.tables.push_back(extra);
    }
    mod.adds_table = rng.chance(0.3);
    mods.push_back(std::move(mod));
  }
  return mods;
}

// Keeps a reference to the caller's result, which has to outlive it.
class Writer {
 public:
  explicit Writer(WorkspaceResult& result) : result_(result) {}

  bool write(const fs::path& file, const std::string& bytes, bool counts_as_mod) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Binary mode because the text already holds its CR LF; text mode on Windows would turn each
    // into CR CR LF.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close(), so a failure while flushing the last buffered bytes is caught too. A
    // failed open also ends up here, as it leaves the stream in a failed state.
    if (ec || !out) {
      result_.error = "cannot write " + file.string();
      return false;
    }
    // Only tables enter the totals; the ini files are written but not counted.
    if (file.extension() == u8".json") {
      ++result_.written.files;
      result_.written.bytes += bytes.size();
      if (counts_as_mod) {
        ++result_.written.mod_files;
        result_.written.mod_bytes += bytes.size();
      }
    }
    return true;
  }

 private:
  WorkspaceResult& result_;
};

fs::path mod_file(const fs::path& mods_dir, const ModPlan& mod, const std::string& rel) {
  // Names are converted explicitly as UTF-8 because some are Korean, and on Windows a path built
  // from a plain std::string is read in the native narrow encoding.
  fs::path folder = mods_dir / io::path_from_utf8(mod.name);
  if (mod.under_data) folder /= u8"Data";
  return folder / io::path_from_utf8(rel);
}

TextStyle style_for(bool hand_edited, std::uint64_t seed) {
  return hand_edited ? TextStyle::hand_edited(seed) : TextStyle::plain();
}

// Both sections are built in one pass and use the same number for a mod: "0 = M01_Balance" under
// [order] goes with "0 = 1" under [flag].
std::string mod_list_text(const std::vector<ModPlan>& mods) {
  std::string order = "[order]\r\n";
  std::string flag = "[flag]\r\n";
  for (std::size_t i = 0; i < mods.size(); ++i) {
    order += std::to_string(i) + " = " + mods[i].name + "\r\n";
    flag += std::to_string(i) + " = " + (mods[i].enabled ? "1" : "0") + "\r\n";
  }
  return order + "\r\n" + flag;
}

}  // namespace

std::optional<WorkspaceShape> workspace_shape_named(std::string_view size, std::uint64_t seed) {
  WorkspaceShape shape;
  shape.seed = seed;
  // "small" is simply the defaults of WorkspaceShape.
  if (size == "small") return shape;
  if (size == "large") {
    // About 70 MB of original tables and 100 MB of mod copies.
    shape.table_count = 48;
    // 48 tables of 1,500,000 bytes make 72,000,000 bytes of originals.
    shape.table_bytes = 1'500'000;
    return shape;
  }
  return std::nullopt;
}

WorkspaceResult generate_workspace(const fs::path& root_in, const WorkspaceShape& shape) {
  WorkspaceResult result;
  std::error_code ec;
  fs::create_directories(root_in, ec);
  // Made absolute because these paths are also written into paths_config.ini.
  const fs::path root = fs::absolute(root_in, ec);
  const fs::path origin = root / u8"game" / u8"Data";
  const fs::path utility = root / u8"manager";
  const fs::path mods_dir = utility / u8"files";
  Writer writer(result);
  const std::vector<ModPlan> mods = plan_mods(shape);

  // One table at a time: the original and every mod's copy of it, so that
  // only one table is in memory however large the workspace.
  for (std::size_t t = 0; t < shape.table_count; ++t) {
    const std::string rel = table_rel(t);
    const std::uint64_t table_seed = mix_seed(shape.seed, 0x746162, t);
    const Value table = generate_table({table_seed, shape.table_bytes, 0});
    if (!writer.write(origin / io::path_from_utf8(rel), render_text(table, TextStyle::plain()), false))
      return result;
    for (const ModPlan& mod : mods) {
      // A membership test, so a table listed twice in a plan still gives one copy.
      if (std::find(mod.tables.begin(), mod.tables.end(), t) == mod.tables.end()) continue;
      ModEdits edit = mod.edit;
      // Mixing in the table index gives the mod different edits in each table it carries.
      edit.seed = mix_seed(mod.edit.seed, t);
      const Value copy = make_mod_version(table, edit);
      // Copies of disabled mods are written like the others, but count only in the overall totals
      // and not in the mod totals.
      if (!writer.write(mod_file(mods_dir, mod, rel),
                        render_text(copy, style_for(mod.hand_edited, edit.seed)), mod.enabled)) {
        return result;
      }
    }
  }

  for (std::size_t m = 0; m < mods.size(); ++m) {
    const ModPlan& mod = mods[m];
    // config.ini lists every mod, so each gets a folder even when its plan holds no tables.
    fs::create_directories(mods_dir / io::path_from_utf8(mod.name), ec);
    if (!mod.adds_table) continue;
    const std::uint64_t table_seed = mix_seed(shape.seed, 0x6E6577, m);
    const Value table = generate_table({table_seed, shape.table_bytes / 4, 0});
    // The "mods/" folder is not one of the areas, so this path cannot match an original table.
    const std::string rel = "mods/" + mod.name + "_extra.json";
    if (!writer.write(mod_file(mods_dir, mod, rel),
                      render_text(table, style_for(mod.hand_edited, table_seed)), mod.enabled)) {
      return result;
    }
  }

  if (!writer.write(utility / u8"config" / u8"config.ini", mod_list_text(mods), false)) return result;
  const std::string paths = "[LAST_PATHS]\r\norigin = " + origin.string() +
                            "\r\nutility = " + utility.string() + "\r\nsave = " + (root / u8"out").string() +
                            "\r\n\r\n";
  // The return value can be dropped: a failure is already in result.error, and the result is
  // returned next either way.
  writer.write(root / u8"paths_config.ini", paths, false);
  return result;
}

}  // namespace zavrin::gen
