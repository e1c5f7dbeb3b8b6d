/*
 * Gathers the places of a workspace that a write must not reach and tells whether a planned target
 * would reach one. The constructor feeds candidates to add, which skips empty and repeated paths
 * and stores each place with its resolved location. conflict resolves the target in the same way,
 * expresses its relation to each stored place as bits and tests them against the mask from
 * refused_relations. The first hit becomes a PlaceConflict, whose message puts it into words.
 * Places are resolved once, at construction, so links changed later are not noticed by an existing
 * object.
 */
#include "runs/protected_places.h"

#include <filesystem>

#include "io/atomic_write.h"
#include "io/path_join.h"
#include "io/path_text.h"
#include "io/process_paths.h"
#include "runs/mod_list.h"

namespace zavrin {

namespace fs = std::filesystem;

namespace {

// The name of a place as the user knows it.
std::string_view name_of(PlaceKind kind) {
  switch (kind) {
    case PlaceKind::Origin:
      return "원본 Data 폴더";
    case PlaceKind::Utility:
      return "모드 유틸리티 폴더";
    case PlaceKind::ModsFolder:
      return "모드 files 폴더";
    case PlaceKind::ModConfig:
      return "모드 목록 폴더(config)";
    case PlaceKind::WorkingDirectory:
      return "작업 폴더(설정 파일 위치)";
    case PlaceKind::Mod:
      return "모드 폴더";
    case PlaceKind::SettingsFile:
      return "설정 파일";
    case PlaceKind::PathsFile:
      return "경로 파일";
    case PlaceKind::SaveFolder:
      return "병합 저장 폴더";
  }
  // Reached only by a value outside the enum. With no default label, a compiler can warn when a
  // new kind has no name here.
  return "";
}

std::string_view name_of(TargetKind kind) {
  switch (kind) {
    case TargetKind::SaveFolder:
      return "병합 저장 폴더";
    case TargetKind::Report:
      return "보고서 파일";
    case TargetKind::SettingsFile:
      return "설정 파일";
    case TargetKind::PathsFile:
      return "경로 파일";
  }
  return "";
}

// Korean particles follow the last syllable: "폴더" ends in a vowel
// ("폴더와", "폴더를"), "파일" in a consonant ("파일과", "파일을").
bool ends_in_consonant(PlaceKind kind) {
  // The names with brackets go by the word before the bracket, "폴더", so they count as ending in a
  // vowel.
  return kind == PlaceKind::SettingsFile || kind == PlaceKind::PathsFile;
}

// Relations of a target to a place, as bits.
constexpr unsigned kInside = 1;
constexpr unsigned kContains = 2;
// relation returns this bit instead of the other two, not along with them, so a mask that should
// refuse equality has to name it.
constexpr unsigned kSame = 4;

// Which relations of `kind` to `place` are refused.
unsigned refused_relations(TargetKind kind, PlaceKind place) {
  switch (kind) {
    case TargetKind::SaveFolder:
      switch (place) {
        case PlaceKind::Origin:
        case PlaceKind::Mod:
        case PlaceKind::ModConfig:
          return kInside | kContains | kSame;
        case PlaceKind::Utility:
        case PlaceKind::ModsFolder:
        case PlaceKind::WorkingDirectory:
        case PlaceKind::SettingsFile:
        case PlaceKind::PathsFile:
          // kInside is left out: a save folder /work/out with working directory /work yields
          // kInside alone and passes, while /work itself yields kSame and is refused.
          return kContains | kSame;
        case PlaceKind::SaveFolder:
          // The stored save folder may be the very target being checked; any bit here would make
          // it conflict with itself.
          return 0;
      }
      return 0;
    case TargetKind::Report:
      switch (place) {
        case PlaceKind::Origin:
        case PlaceKind::Mod:
        case PlaceKind::ModConfig:
        case PlaceKind::SaveFolder:
          // The target is a file, so containing one of these folders is not a case to refuse.
          return kInside | kSame;
        case PlaceKind::SettingsFile:
        case PlaceKind::PathsFile:
          return kSame;
        case PlaceKind::Utility:
        case PlaceKind::ModsFolder:
        case PlaceKind::WorkingDirectory:
          return 0;
      }
      return 0;
    case TargetKind::SettingsFile:
    case TargetKind::PathsFile:
      return place == PlaceKind::Origin || place == PlaceKind::Mod ? (kInside | kSame) : 0;
  }
  return 0;
}

// Two places that each lie within the other are the same place. Target /a/b against place /a gives
// kInside, the reverse gives kContains, /a against /a gives kSame, and unrelated paths give 0,
// which no mask matches.
unsigned relation(const io::RealPlace& target, const io::RealPlace& place) {
  const bool inside = io::lies_within(target, place);
  const bool contains = io::lies_within(place, target);
  if (inside && contains) return kSame;
  return (inside ? kInside : 0u) | (contains ? kContains : 0u);
}

bool is_file_kind(TargetKind kind) { return kind != TargetKind::SaveFolder; }

// "/m/files" gives "/m". An empty path stays empty, and add then skips it, so an unset ini path
// protects no config folder.
std::string parent_of(const std::string& path) {
  if (path.empty()) return {};
  return io::utf8_of(io::path_from_utf8(path).parent_path());
}

}  // namespace

std::string PlaceConflict::message() const {
  const std::string target_name(name_of(target_kind));
  const std::string place_name(name_of(place_kind));
  const std::string both = " (" + target_name + ": " + target + ", " + place_name + ": " + place + ")";
  switch (target_kind) {
    case TargetKind::SaveFolder:
      // The particle depends on the place's name, since a save folder can conflict with folders
      // and with the two files alike.
      return "병합 저장 폴더가 " + place_name + (ends_in_consonant(place_kind) ? "과" : "와") +
             " 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요." + both;
    case TargetKind::Report:
      // The settings and paths files are refused for a report only when they are the same file,
      // hence the wording about overwriting; the other places are folders the report lies in.
      if (place_kind == PlaceKind::SettingsFile || place_kind == PlaceKind::PathsFile) {
        return "보고서 파일이 " + place_name + "을 덮어쓰게 되어 쓸 수 없습니다. 다른 위치를 지정해 주세요." +
               both;
      }
      return "보고서 파일이 " + place_name + " 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 주세요." + both;
    case TargetKind::SettingsFile:
    case TargetKind::PathsFile:
      // "이" is fixed because both target names that get here end in "파일".
      return target_name + "이 " + place_name +
             " 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 실행해 주세요." + both;
  }
  return {};
}

io::RealPlace real_place_of_file(const std::string& file) {
  std::string error;
  fs::path end = io::resolve_write_target(io::path_from_utf8(file), error);
  // A chain that loops is refused by the write itself; its first link is
  // as close as it gets.
  if (end.empty()) end = io::path_from_utf8(file);
  return io::real_place(end);
}

void ProtectedPlaces::add(PlaceKind kind, const std::string& path) {
  if (path.empty()) return;
  // The key is one character for the kind followed by the path, so Mod (5) with "/m" becomes
  // "5/m". The same path under two kinds is stored twice, as each kind has its own mask. The test
  // comes before resolving, so a repeat costs no disk access.
  if (!asked_.insert(static_cast<char>('0' + static_cast<int>(kind)) + path).second) return;
  // Files are followed to the end of their links, just as conflict does for file targets;
  // otherwise the two sides would be compared at different points of a chain.
  const bool file = kind == PlaceKind::SettingsFile || kind == PlaceKind::PathsFile;
  io::RealPlace real = file ? real_place_of_file(path) : io::real_place(io::path_from_utf8(path));
  if (!real.known()) return;
  places_.push_back(Place{kind, path, std::move(real)});
}

ProtectedPlaces::ProtectedPlaces(const Workspace& workspace, const std::string& working_directory) {
  const Registry& registry = workspace.registry;
  const Paths& paths = workspace.folders.paths;
  const IniInfo& ini_info = workspace.folders.ini_info;

  // The utility folder as chosen now and as the last analysis read it.
  struct Utility {
    std::string folder, mods_files_dir, ini_path;
  };
  std::vector<Utility> utilities;
  utilities.push_back({paths.utility, ini_info.mods_files_dir, ini_info.ini_path});
  // A second set is needed only when the analysis walked another mods folder. With /new chosen now
  // and /old/files analysed, it adds /old, /old/files and /old/config/config.ini, all derived from
  // the mods folder because the registry keeps no utility path.
  if (!registry.mods_files_dir.empty() && registry.mods_files_dir != ini_info.mods_files_dir) {
    const std::string analysed = parent_of(registry.mods_files_dir);
    utilities.push_back(
        {analysed, registry.mods_files_dir, io::join_path(io::join_path(analysed, "config"), "config.ini")});
  }

  // The calls from here on follow the order of PlaceKind. conflict returns the first hit, so this
  // order decides which place the user is told about.
  add(PlaceKind::Origin, registry.origin_dir);
  add(PlaceKind::Origin, paths.origin);
  for (const Utility& utility : utilities) add(PlaceKind::Utility, utility.folder);
  for (const Utility& utility : utilities) add(PlaceKind::ModsFolder, utility.mods_files_dir);
  for (const Utility& utility : utilities) add(PlaceKind::ModConfig, parent_of(utility.ini_path));
  add(PlaceKind::WorkingDirectory,
      working_directory.empty() ? io::utf8_of(io::working_directory()) : working_directory);
  for (const ModGroup& group : registry.tree_data) add(PlaceKind::Mod, group.folder);
  for (const Utility& utility : utilities) {
    if (utility.ini_path.empty()) continue;
    // Every mod of the list, enabled or not: a disabled mod is still the
    // mod manager's, and a listed one not installed yet may come.
    for (const std::string& name : read_active_mod_list(utility.ini_path).listed) {
      // Names come from a file and are joined to a path: a ".." would lead to the folder above the
      // mods folder, not to a mod.
      if (is_plain_folder_name(name)) add(PlaceKind::Mod, io::join_path(utility.mods_files_dir, name));
    }
  }
  add(PlaceKind::SettingsFile, io::utf8_of(workspace.settings_file));
  add(PlaceKind::PathsFile, io::utf8_of(workspace.paths_file));
  // Matters only for a report; refused_relations gives 0 for this place with every other target.
  add(PlaceKind::SaveFolder, paths.save);
}

std::optional<PlaceConflict> ProtectedPlaces::conflict(TargetKind kind, const std::string& target) const {
  if (target.empty()) return std::nullopt;
  const io::RealPlace real =
      is_file_kind(kind) ? real_place_of_file(target) : io::real_place(io::path_from_utf8(target));
  if (!real.known()) return std::nullopt;
  for (const Place& place : places_) {
    const unsigned refused = refused_relations(kind, place.kind);
    // One shared bit is enough. A save folder /g/data/out is kInside (1) of the original folder
    // /g/data, whose mask is 7, so it is refused.
    if (refused == 0 || (relation(real, place.real) & refused) == 0) continue;
    return PlaceConflict{kind, target, place.kind, place.path};
  }
  return std::nullopt;
}

}  // namespace zavrin
