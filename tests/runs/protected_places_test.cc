/*
 * Checks which places a save folder, a report, the settings file and the paths file may not
 * occupy. The fixture builds a real folder tree with links and a mod list, and describes it in a
 * Workspace. Tests pass targets through refused_for(), which asks ProtectedPlaces for a conflict
 * and hands back the kind of place that was hit, or nothing if the target is allowed. Some tests
 * change the Workspace first, and the last one checks the wording of the messages without touching
 * the disk.
 */
#include "runs/protected_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Kind = PlaceKind;

// <root>/origin/sub, origin/items.json     the original data folder
// <root>/utility/config/config.ini          lists ModA (enabled), ModD (disabled),
//                                           ModL (a link), ModMissing (not installed)
//                                           and "../escape" (no folder name)
// <root>/utility/files/ModA/data, ModD
// <root>/utility/files/ModL -> <root>/elsewhere/Target
// <root>/work                               the working directory, with both files
// <root>/out                                the save folder
// <root>/save-link -> <root>/origin
class ProtectedPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets a half-built tree.
    if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
    for (const char* folder : {"origin/sub", "utility/files/ModA/data", "utility/files/ModD",
                               "elsewhere/Target", "work", "out", "escape"}) {
      fs::create_directories(root() / io::path_from_utf8(folder));
    }
    write_file(root() / u8"origin" / u8"items.json", "{}");
    // The flags leave ModD as the one disabled entry. ModMissing is enabled but gets no folder,
    // which lets the tests show that a mod is protected by its listing alone.
    write_file(root() / u8"utility/config/config.ini",
               "[order]\r\n0 = ModA\r\n1 = ModD\r\n2 = ModL\r\n3 = ModMissing\r\n4 = ../escape\r\n"
               "[flag]\r\n0 = 1\r\n1 = 0\r\n2 = 1\r\n3 = 1\r\n4 = 1\r\n");
    fs::create_directory_symlink(root() / u8"elsewhere" / u8"Target", root() / u8"utility/files/ModL");
    fs::create_directory_symlink(root() / u8"origin", root() / u8"save-link");
    fs::create_symlink(root() / u8"origin" / u8"items.json", root() / u8"link-to-items.json");
    // origin/new.json is never created. The link leads into origin all the same, and writing
    // through it would create the file there.
    fs::create_symlink(root() / u8"origin" / u8"new.json", root() / u8"dangling.json");

    workspace_.folders.paths.origin = at("origin");
    workspace_.folders.paths.utility = at("utility");
    workspace_.folders.paths.save = at("out");
    // Has to follow the assignment of the utility path, which it takes as its input; a test that
    // changes that path must call it again.
    sync_utility_paths(workspace_.folders.ini_info, workspace_.folders.paths.utility);
    workspace_.settings_file = root() / u8"work" / u8"merge_settings.json";
    workspace_.paths_file = root() / u8"work" / u8"paths_config.ini";
  }

  fs::path root() const { return dir_.path(); }
  std::string at(const std::string& relative) const {
    // An empty name is returned as the bare root, because joining an empty path would add a
    // trailing separator.
    return relative.empty() ? root().string() : (root() / io::path_from_utf8(relative)).string();
  }
  // ProtectedPlaces is built anew on each call, so changes a test makes to workspace_ count from
  // the next call on. The result is empty when the target is allowed.
  std::optional<Kind> refused_for(TargetKind kind, const std::string& target) const {
    std::optional<PlaceConflict> conflict =
        ProtectedPlaces(workspace_, at("work")).conflict(kind, at(target));
    if (!conflict) return std::nullopt;
    // The conflict must repeat the target as it was passed in, not the path it resolves to, so
    // that the user recognises it in the message.
    EXPECT_EQ(conflict->target, at(target));
    return conflict->place_kind;
  }

  TempFolder dir_;
  Workspace workspace_;
};

struct PlaceCase {
  const char* target;  // below the fixture root; "" is the root itself
  // The kind expected to be reported, or nullopt if the target is allowed.
  std::optional<Kind> refused_for;
};

// Overlap counts in both directions: origin/sub lies inside a protected folder, while the root
// contains one. Links and ".." are resolved even where the tail does not exist yet, so
// save-link/new becomes origin/new and is refused. Two places are looser. The mods folder itself
// is refused but a new folder in it is not, and the working directory is refused but a folder
// below it is fine.
TEST_F(ProtectedPlacesTest, ASaveFolderMayNotOverlapWhatItWouldOverwriteOrEmpty) {
  const PlaceCase cases[] = {
      {"out", std::nullopt},
      {"out/new/deeper", std::nullopt},
      {"origin", Kind::Origin},
      {"origin/", Kind::Origin},
      {"origin/sub", Kind::Origin},
      {"origin/not-yet/there", Kind::Origin},
      {"", Kind::Origin},  // contains everything
      {"save-link", Kind::Origin},
      {"save-link/new", Kind::Origin},
      {"out/../origin", Kind::Origin},
      {"not-yet/../origin/sub", Kind::Origin},
      {"Origin", std::nullopt},  // letter case counts here, as in every path lookup
      {"utility", Kind::Utility},
      {"utility/files", Kind::ModsFolder},
      {"utility/config", Kind::ModConfig},  // emptying it would delete the list
      {"utility/config/new", Kind::ModConfig},
      {"utility/files/NewMod", std::nullopt},  // installing the result as a new mod
      {"utility/files/NewMod/data", std::nullopt},
      {"utility/files/ModA", Kind::Mod},
      {"utility/files/ModA/data", Kind::Mod},
      {"utility/files/ModD", Kind::Mod},  // disabled, still the mod manager's
      {"utility/files/ModMissing", Kind::Mod},
      {"utility/files/ModMissing/data", Kind::Mod},
      {"utility/files/ModL", Kind::Mod},
      {"elsewhere", Kind::Mod},  // holds the linked mod's target
      {"elsewhere/Target/new", Kind::Mod},
      {"escape", std::nullopt},  // named by no plain folder name
      {"work", Kind::WorkingDirectory},
      {"work/out", std::nullopt},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::string("save folder: ") + c.target);
    EXPECT_EQ(refused_for(TargetKind::SaveFolder, c.target), c.refused_for);
  }
}

// Neither kept nor ini exists on disk, so the check cannot depend on finding the files. The folder
// holding the settings is refused, while its subfolder kept/below does not contain them and
// passes.
TEST_F(ProtectedPlacesTest, ASaveFolderMayNotHoldTheSettingsOrThePathsFile) {
  workspace_.settings_file = root() / u8"kept" / u8"s.json";
  workspace_.paths_file = root() / u8"ini" / u8"p.ini";
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "kept"), Kind::SettingsFile);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "ini"), Kind::PathsFile);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "kept/below"), std::nullopt);
}

// A report is one file, so containing a place does not matter, only lying in one or replacing a
// file. That is why utility/report.json passes although utility is refused as a save folder. A
// link is judged by its end: dangling.json leads to origin/new.json and is refused even though
// that file does not exist.
TEST_F(ProtectedPlacesTest, AReportMayNotLieWhereTheGameOrTheModManagerReads) {
  const PlaceCase cases[] = {
      {"report.json", std::nullopt},
      {"work/report.json", std::nullopt},
      {"utility/report.json", std::nullopt},
      {"origin/report.json", Kind::Origin},
      {"origin/items.json", Kind::Origin},
      {"save-link/report.json", Kind::Origin},
      {"link-to-items.json", Kind::Origin},  // written where the link leads
      {"dangling.json", Kind::Origin},
      {"utility/config/config.ini", Kind::ModConfig},
      {"utility/files/ModD/report.json", Kind::Mod},
      {"utility/files/ModMissing/report.json", Kind::Mod},
      {"out/report.json", Kind::SaveFolder},
      {"work/merge_settings.json", Kind::SettingsFile},
      {"work/paths_config.ini", Kind::PathsFile},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::string("report: ") + c.target);
    EXPECT_EQ(refused_for(TargetKind::Report, c.target), c.refused_for);
  }
}

// These two files face fewer limits than a report: the mod list folder is open to them, and only
// the original data and the mods are closed. A linked mod is protected at its real location too,
// hence the refusal below elsewhere/Target.
TEST_F(ProtectedPlacesTest, TheSettingsAndPathsFilesMayNotLieInTheGameDataOrAMod) {
  const PlaceCase cases[] = {
      {"work/merge_settings.json", std::nullopt},
      {"utility/merge_settings.json", std::nullopt},  // a tool kept beside the mod manager
      {"utility/config/merge_settings.json", std::nullopt},
      {"origin/items.json", Kind::Origin},
      {"link-to-items.json", Kind::Origin},
      {"save-link/merge_settings.json", Kind::Origin},
      {"utility/files/ModA/merge_settings.json", Kind::Mod},
      {"elsewhere/Target/merge_settings.json", Kind::Mod},
  };
  // One table serves both kinds, so the rules for the two files must stay the same. It also shows
  // that the paths file is not refused at the place of the settings file.
  for (TargetKind kind : {TargetKind::SettingsFile, TargetKind::PathsFile}) {
    for (const PlaceCase& c : cases) {
      SCOPED_TRACE(std::string(kind == TargetKind::SettingsFile ? "settings: " : "paths: ") + c.target);
      EXPECT_EQ(refused_for(kind, c.target), c.refused_for);
    }
  }
}

// A bind mount is no link, so resolving bound-origin gives back bound-origin, which shares no path
// with origin. Comparing path text would let it through; the folders have to be recognised as the
// same one by other means.
TEST_F(ProtectedPlacesTest, ABindMountOfAProtectedFolderIsThatFolder) {
  fs::create_directories(root() / u8"bound-origin");
  fs::create_directories(root() / u8"bound-mods");
  TestMount origin = TestMount::bind(root() / u8"origin", root() / u8"bound-origin");
  // Only the first mount decides whether mounting is possible here. Once it has worked, a refusal
  // of the second is a failure and not a reason to skip.
  if (!origin.ok()) GTEST_SKIP() << origin.refusal();
  TestMount mods = TestMount::bind(root() / u8"utility" / u8"files", root() / u8"bound-mods");
  ASSERT_TRUE(mods.ok()) << mods.refusal();
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "bound-origin"), Kind::Origin);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "bound-mods"), Kind::ModsFolder);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "bound-mods/ModA"), Kind::Mod);
  // The rule for new mods holds through the mount as well: the mods folder is refused, a fresh
  // name in it is not.
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "bound-mods/NewMod"), std::nullopt);
  EXPECT_EQ(refused_for(TargetKind::Report, "bound-origin/report.json"), Kind::Origin);
  EXPECT_EQ(refused_for(TargetKind::SettingsFile, "bound-mods/ModD/s.json"), Kind::Mod);
}

// The registry keeps the folders of the last analysis while the chosen ones move elsewhere, and
// both sets must be protected. ModD and the config folder do not appear in tree_data, so their
// protection has to be worked out from mods_files_dir.
TEST_F(ProtectedPlacesTest, TheFoldersOfTheLastAnalysisStayProtectedAfterAnotherChoice) {
  workspace_.registry.origin_dir = at("origin");
  workspace_.registry.mods_files_dir = at("utility/files");
  workspace_.registry.tree_data.push_back(ModGroup{"ModA", {}, at("utility/files/ModA")});
  workspace_.folders.paths.origin = at("elsewhere");
  workspace_.folders.paths.utility = at("work/other-utility");
  // Brings ini_info in line with the new utility path; otherwise it would still describe the old
  // one, and the refusals below would prove nothing about the registry.
  sync_utility_paths(workspace_.folders.ini_info, workspace_.folders.paths.utility);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "origin/sub"), Kind::Origin);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "utility/files/ModA"), Kind::Mod);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "utility/files/ModD"), Kind::Mod);
  EXPECT_EQ(refused_for(TargetKind::SaveFolder, "utility/config/x"), Kind::ModConfig);
}

TEST_F(ProtectedPlacesTest, AnEmptyPlaceIsNotCompared) {
  // Without an original folder the empty path would otherwise stand for the
  // working directory and refuse every save folder below it.
  Workspace bare;
  // Both file paths are emptied as well, so that no place but the working directory is left to
  // compare.
  bare.settings_file.clear();
  bare.paths_file.clear();
  EXPECT_FALSE(ProtectedPlaces(bare, at("work")).conflict(TargetKind::SaveFolder, at("out")).has_value());
  // An empty target has to pass too, rather than being taken for the working directory, which
  // would be refused.
  EXPECT_FALSE(ProtectedPlaces(bare, at("work")).conflict(TargetKind::SaveFolder, "").has_value());
}

struct MessageCase {
  TargetKind target_kind;
  const char* target;
  Kind place_kind;
  const char* place;
  const char* message;
};

// The wording depends on both kinds. A save folder is said to overlap the place, a report to lie
// inside a folder or to overwrite a file, and the settings and paths files come with the advice to
// run from a working folder outside the game data and mods. Single letters stand in for the paths,
// so whole sentences can be compared.
TEST(PlaceConflict, TheMessageNamesBothPlacesInOneLine) {
  const MessageCase cases[] = {
      {TargetKind::SaveFolder, "S", Kind::Origin, "O",
       "병합 저장 폴더가 원본 Data 폴더와 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요. "
       "(병합 저장 폴더: S, 원본 Data 폴더: O)"},
      {TargetKind::SaveFolder, "S", Kind::SettingsFile, "F",
       "병합 저장 폴더가 설정 파일과 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요. "
       "(병합 저장 폴더: S, 설정 파일: F)"},
      {TargetKind::Report, "R", Kind::ModConfig, "C",
       "보고서 파일이 모드 목록 폴더(config) 안에 있어 쓸 수 없습니다. 다른 위치를 지정해 주세요. "
       "(보고서 파일: R, 모드 목록 폴더(config): C)"},
      {TargetKind::Report, "R", Kind::PathsFile, "P",
       "보고서 파일이 경로 파일을 덮어쓰게 되어 쓸 수 없습니다. 다른 위치를 지정해 주세요. "
       "(보고서 파일: R, 경로 파일: P)"},
      {TargetKind::SettingsFile, "F", Kind::Mod, "M",
       "설정 파일이 모드 폴더 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 실행해 주세요. "
       "(설정 파일: F, 모드 폴더: M)"},
      {TargetKind::PathsFile, "P", Kind::Origin, "O",
       "경로 파일이 원본 Data 폴더 안에 있어 쓸 수 없습니다. 게임 데이터와 모드 밖의 작업 폴더에서 실행해 "
       "주세요. (경로 파일: P, 원본 Data 폴더: O)"},
  };
  for (const MessageCase& c : cases) {
    // The fields are filled in declaration order: the target's kind and path, then the place's
    // kind and path. Swapping the two pairs would exchange the names in the message.
    const std::string message = PlaceConflict{c.target_kind, c.target, c.place_kind, c.place}.message();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace zavrin::test
