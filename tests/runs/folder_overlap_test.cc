#include "runs/folder_overlap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/file_name_case.h"
#include "io/path_text.h"
#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Kind = ProtectedFolderKind;

// <root>/origin                      the original data folder
// <root>/utility/config/config.ini   the mod list
// <root>/utility/files/ModA          a mod folder
// <root>/utility/files/ModL -> <root>/elsewhere/Target   a linked mod
// <root>/work                        the working directory
// <root>/save-link -> <root>/origin
class FolderOverlapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"origin/sub", "utility/files/ModA/data", "elsewhere/Target", "work", "out"}) {
      fs::create_directories(root() / io::path_from_utf8(folder));
    }
    write_file(root() / u8"utility/config/config.ini", "[order]\r\n");
    if (can_make_links()) {
      fs::create_directory_symlink(root() / u8"elsewhere" / u8"Target", root() / u8"utility/files/ModL");
      fs::create_directory_symlink(root() / u8"origin", root() / u8"save-link");
    }
  }

  fs::path root() const { return dir_.path(); }
  std::string at(const std::string& relative) const {
    return (root() / io::path_from_utf8(relative)).string();
  }

  std::vector<ProtectedFolder> protected_folders() const {
    return {
        {Kind::Origin, at("origin")},
        {Kind::Utility, at("utility")},
        {Kind::ModsFolder, at("utility/files")},
        {Kind::ModList, at("utility/config/config.ini")},
        {Kind::WorkingDirectory, at("work")},
        {Kind::Mod, at("utility/files/ModA")},
        {Kind::Mod, at("utility/files/ModL")},
    };
  }

  TempFolder dir_;
};

struct OverlapCase {
  const char* save;  // below the fixture root; "" is the root itself
  std::optional<Kind> refused_for;
  bool needs_links = false;  // the case is about ModL or save-link
};

TEST_F(FolderOverlapTest, RefusesEveryFolderThatOverlapsWhatItWouldOverwriteOrEmpty) {
  const OverlapCase cases[] = {
      {"out", std::nullopt},
      {"out/new/deeper", std::nullopt},
      {"origin", Kind::Origin},
      {"origin/", Kind::Origin},
      {"origin/sub", Kind::Origin},
      {"origin/not-yet/there", Kind::Origin},
      {"", Kind::Origin},  // contains everything
      {"save-link", Kind::Origin, true},
      {"save-link/new", Kind::Origin, true},
      {"out/../origin", Kind::Origin},
      {"not-yet/../origin/sub", Kind::Origin},
      {"utility", Kind::Utility},
      {"utility/files", Kind::ModsFolder},
      {"utility/config", Kind::ModList},  // emptying it would delete the list
      {"utility/config/new", std::nullopt},
      {"utility/files/NewMod", std::nullopt},  // installing the result as a new mod
      {"utility/files/NewMod/data", std::nullopt},
      {"utility/files/ModA", Kind::Mod},
      {"utility/files/ModA/data", Kind::Mod},
      {"utility/files/ModL", Kind::Mod, true},
      {"elsewhere", Kind::Mod, true},  // holds the linked mod's target
      {"elsewhere/Target/new", Kind::Mod, true},
      {"work", Kind::WorkingDirectory},
      {"work/out", std::nullopt},
  };
  for (const OverlapCase& c : cases) {
    if (c.needs_links && !can_make_links()) continue;
    SCOPED_TRACE(std::string("save folder: ") + c.save);
    const std::string save = at(c.save);
    std::optional<FolderOverlap> overlap = find_folder_overlap(save, protected_folders());
    if (!c.refused_for) {
      EXPECT_FALSE(overlap.has_value()) << overlap->message();
      continue;
    }
    ASSERT_TRUE(overlap.has_value());
    EXPECT_EQ(overlap->kind, *c.refused_for);
    EXPECT_EQ(overlap->save_folder, save);
  }
}

// As in every path lookup, folders compare as the file system tells names
// apart: "Origin" is another folder where case counts, the original data
// folder itself on Windows.
TEST_F(FolderOverlapTest, LetterCaseCountsWhereTheFileSystemCountsIt) {
  for (const char* save : {"Origin", "ORIGIN/sub", "Utility/Files/moda"}) {
    SCOPED_TRACE(save);
    std::optional<FolderOverlap> overlap = find_folder_overlap(at(save), protected_folders());
    EXPECT_EQ(overlap.has_value(), io::names_ignore_case());
  }
}

TEST_F(FolderOverlapTest, ARelativeSaveFolderIsTakenFromTheWorkingDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(root() / u8"utility");
  std::optional<FolderOverlap> inside_mod = find_folder_overlap("files/ModA/x", protected_folders());
  std::optional<FolderOverlap> new_mod = find_folder_overlap("files/NewMod", protected_folders());
  fs::current_path(before);
  ASSERT_TRUE(inside_mod.has_value());
  EXPECT_EQ(inside_mod->kind, Kind::Mod);
  EXPECT_FALSE(new_mod.has_value());
}

TEST_F(FolderOverlapTest, AnEmptyProtectedFolderIsNotCompared) {
  // Without an original folder the empty path would otherwise stand for the
  // working directory and refuse every save folder below it.
  const std::vector<ProtectedFolder> folders = {{Kind::Origin, ""}, {Kind::Utility, ""}};
  EXPECT_FALSE(find_folder_overlap(at("out"), folders).has_value());
  EXPECT_FALSE(find_folder_overlap("out", folders).has_value());
}

TEST_F(FolderOverlapTest, TheMessageNamesBothFoldersAsGiven) {
  std::optional<FolderOverlap> overlap = find_folder_overlap(at("origin/sub"), protected_folders());
  ASSERT_TRUE(overlap.has_value());
  EXPECT_EQ(overlap->message(),
            "병합 저장 폴더가 원본 Data 폴더와 겹쳐 병합할 수 없습니다. 다른 저장 폴더를 지정해 주세요. "
            "(병합 저장 폴더: " +
                at("origin/sub") + ", 원본 Data 폴더: " + at("origin") + ")");
  EXPECT_EQ(overlap->message().find('\n'), std::string::npos);
}

TEST_F(FolderOverlapTest, ResolvedFolderFollowsLinksAndKeepsANewTail) {
  if (!can_make_links()) GTEST_SKIP() << NO_LINKS_HERE;
  EXPECT_EQ(resolved_folder(at("save-link/new/../x/")), fs::canonical(root()).string() + "/origin/x");
  EXPECT_EQ(resolved_folder(at("utility/files/ModL")), fs::canonical(root()).string() + "/elsewhere/Target");
}

}  // namespace
}  // namespace zavrin::test
