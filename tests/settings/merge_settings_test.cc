/*
 * Checks how merge settings are loaded, saved and looked up again, mostly with real files in a
 * temporary folder. Loading fills a tree of mods, paths and changes; saving merges the analysed
 * files into that tree and into what the disk holds at that moment, then writes the result. A file
 * that cannot be read is remembered by the load and copied aside by the next save before it is
 * replaced. The tests compare whole texts, since key order, indentation and line ends are part of
 * the format. The last group checks which saved values are restored and which fall back to a
 * default.
 */
#include "settings/merge_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "io/file_lock.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// Written as bytes here but as plain characters in the expected texts below, so the two agree only
// when the compiler stores string literals as UTF-8.
const std::string kMod = "\xEB\xAA\xA8\xEB\x93\x9C";  // "모드"

// Expected file texts are written with LF here for legibility; the file
// itself must have CR LF and no final line break.
std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Expects text with LF only: "a\nb" becomes "a\r\nb", but text that already has CR LF would
    // get a second CR.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The saved tree as the file would hold it, LF line ends.
std::string tree_text(const MergeSettings& settings) {
  // Reads the tree in memory, so a test can check the merge separately from the bytes on disk.
  return ZavrinAnalyzerEngine::pretty_text(settings.saved_settings);
}

// Fills the tree without a settings file, so nothing is marked as unreadable and no file has to
// exist. It uses EXPECT because a fatal assertion is not allowed in a function that returns a
// value.
MergeSettings loaded_from(const std::string& json) {
  MergeSettings settings;
  ReadResult read = ZavrinAnalyzerEngine::read_strict_bytes(json);
  EXPECT_TRUE(read.ok()) << read.error.text();
  settings.saved_settings = std::move(read.value);
  return settings;
}

// Leaving out the changes describes a file without change records, which is saved with an empty
// "changes" object.
FileChoice file(std::string_view mod, std::string_view rel, std::string_view state,
                std::vector<ChangeChoice> changes = {}) {
  return FileChoice{mod, rel, state, std::move(changes)};
}

// --- loading ---------------------------------------------------------------

TEST(LoadCustomSettings, MissingFileGivesEmptySettings) {
  TempFolder folder;
  MergeSettings settings;
  SettingsLoadResult result = load_custom_settings(settings, folder / "merge_settings.json");
  // A missing file is not an error: found tells it apart from a file that was read, while ok()
  // holds in both cases.
  EXPECT_FALSE(result.found);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.stdout_line.empty());
  // The tree must be an object even with nothing loaded, because saving and lookup start from its
  // members.
  ASSERT_TRUE(settings.saved_settings.is_object());
  EXPECT_TRUE(settings.saved_settings.as_object().empty());
  EXPECT_FALSE(settings.unreadable_file.has_value());
}

TEST(LoadCustomSettings, KeepsTheFileOrderAndEveryValue) {
  TempFolder folder;
  // The keys are deliberately out of alphabetical order, z before a and DELETE before ADD, so a
  // tree that sorted its keys would fail. NaN is outside standard JSON but must survive a load and
  // a save.
  std::string text = crlf(R"({
    "z": {
        "b.json": {
            "file_check": "PARTIAL",
            "changes": {
                "DELETE|/x": false,
                "ADD|/a": true
            }
        }
    },
    "a": {
        "n": NaN
    }
})");
  write_file(folder / "merge_settings.json", text);
  MergeSettings settings;
  SettingsLoadResult result = load_custom_settings(settings, folder / "merge_settings.json");
  EXPECT_TRUE(result.found);
  ASSERT_TRUE(result.ok()) << result.error;
  // Writing the tree out again must give the input byte for byte, CR LF included.
  EXPECT_EQ(ZavrinAnalyzerEngine::file_text(settings.saved_settings), text);
  EXPECT_FALSE(settings.unreadable_file.has_value());
}

struct UnreadableCase {
  const char* name;
  std::string bytes;
};

class LoadCustomSettingsFailure : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(LoadCustomSettingsFailure, PrintsOneLineAndStartsEmpty) {
  TempFolder folder;
  fs::path path = folder / "merge_settings.json";
  write_file(path, GetParam().bytes);
  // Starts with an old entry, so the empty tree below proves that a failed load discards earlier
  // choices instead of keeping them.
  MergeSettings settings = loaded_from(R"({"old": {}})");
  SettingsLoadResult result = load_custom_settings(settings, path);
  EXPECT_TRUE(result.found);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(result.stdout_line,
            "\xEC\x84\xA4\xEC\xA0\x95 \xED\x8C\x8C\xEC\x9D\xBC \xEB\xA1\x9C\xEB\x93\x9C "
            "\xEC\x8B\xA4\xED\x8C\xA8: " +
                result.error);  // "설정 파일 로드 실패: "
  // The output is one line per failure, so the error text must not bring a line break of its own.
  EXPECT_EQ(result.stdout_line.find('\n'), std::string::npos);
  ASSERT_TRUE(settings.saved_settings.is_object());
  EXPECT_TRUE(settings.saved_settings.as_object().empty());
  ASSERT_TRUE(settings.unreadable_file.has_value());
  // This path tells the next save to copy the file first; without it the user's only copy would be
  // overwritten.
  EXPECT_EQ(*settings.unreadable_file, path);
  // Loading must leave the bad file exactly as it was.
  EXPECT_EQ(read_file(path), GetParam().bytes);
}

// The last three are valid JSON whose top level is not an object, and they fail like broken text.
// An empty file fails as well, unlike a missing one.
INSTANTIATE_TEST_SUITE_P(Files, LoadCustomSettingsFailure,
                         ::testing::Values(UnreadableCase{"NotUtf8", "{\"a\": \"\xFF\"}"},
                                           UnreadableCase{"ByteOrderMark", "\xEF\xBB\xBF{}"},
                                           UnreadableCase{"NotJson", "{\"a\": "},
                                           UnreadableCase{"TrailingComma", "{\"a\": {},}"},
                                           UnreadableCase{"Comment", "{} // remark"},
                                           UnreadableCase{"ControlCharacterInString", "{\"a\t\": {}}"},
                                           UnreadableCase{"Empty", ""}, UnreadableCase{"TopLevelArray", "[]"},
                                           UnreadableCase{"TopLevelString", "\"settings\""},
                                           UnreadableCase{"TopLevelNull", "null"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) {
                           return std::string(info.param.name);
                         });

// --- saving ----------------------------------------------------------------

TEST(SaveCustomSettings, WritesTheExactLayout) {
  TempFolder folder;
  fs::path path = folder / "merge_settings.json";
  MergeSettings settings;
  // The keys are given as CHANGE before ADD and must be written in that order.
  SettingsSaveResult result = save_custom_settings(
      settings,
      {file("A", "x/a.json", "PARTIAL", {{"CHANGE|/k", false}, {"ADD|/n[ID:\xEA\xB0\x80]", true}}),
       file(kMod, "data/b.json", "ALL")},
      false, path);
  ASSERT_TRUE(result.ok()) << result.error;
  // The text has four spaces per level, an empty object as {} on one line and no line break after
  // the last brace. The character in the [ID:] part is written as itself, not as an escape.
  EXPECT_EQ(read_file(path), crlf(R"({
    "A": {
        "x/a.json": {
            "file_check": "PARTIAL",
            "changes": {
                "CHANGE|/k": false,
                "ADD|/n[ID:가]": true
            }
        }
    },
    "모드": {
        "data/b.json": {
            "file_check": "ALL",
            "changes": {}
        }
    }
})"));
  // Nothing else may stay in the folder after a save, such as a temporary or lock file.
  EXPECT_EQ(entry_names(folder.path()), (Names{"merge_settings.json"}));
}

TEST(SaveCustomSettings, RepeatedChangeKeyKeepsFirstPositionAndLastSelection) {
  TempFolder folder;
  MergeSettings settings;
  // K1 comes first as true and last as false: it keeps its place before K2 but takes the value
  // false.
  ASSERT_TRUE(save_custom_settings(settings,
                                   {file("m", "p", "PARTIAL", {{"K1", true}, {"K2", true}, {"K1", false}})},
                                   false, folder / "s.json")
                  .ok());
  EXPECT_EQ(tree_text(settings), R"({
    "m": {
        "p": {
            "file_check": "PARTIAL",
            "changes": {
                "K1": false,
                "K2": true
            }
        }
    }
})");
}

TEST(SaveCustomSettings, MergesIntoWhatWasSavedKeepingOrder) {
  TempFolder folder;
  // s.json does not exist yet, so this tree is the only earlier state. Three rules meet in A: p1
  // is not in the request and stays, p2 is replaced in its place, and p3 is appended after p2
  // although the request names it first.
  MergeSettings settings = loaded_from(R"({
    "A": {"p1": {"file_check": "NONE", "changes": {"k": false}},
          "p2": {"file_check": "PARTIAL", "changes": {"gone": false, "kept": false}}},
    "Z": {"q": {"file_check": "ALL", "changes": {}}}
  })");
  ASSERT_TRUE(save_custom_settings(settings,
                                   {file("B", "r", "ALL", {{"new", true}}), file("A", "p3", "ALL"),
                                    file("A", "p2", "ALL", {{"kept", true}, {"added", true}})},
                                   false, folder / "s.json")
                  .ok());
  // Z is not analysed now and keeps its choices; A/p2 is re-analysed and its
  // old "gone" key goes; new mods and paths come after the existing ones.
  EXPECT_EQ(tree_text(settings), R"({
    "A": {
        "p1": {
            "file_check": "NONE",
            "changes": {
                "k": false
            }
        },
        "p2": {
            "file_check": "ALL",
            "changes": {
                "kept": true,
                "added": true
            }
        },
        "p3": {
            "file_check": "ALL",
            "changes": {}
        }
    },
    "Z": {
        "q": {
            "file_check": "ALL",
            "changes": {}
        }
    },
    "B": {
        "r": {
            "file_check": "ALL",
            "changes": {
                "new": true
            }
        }
    }
})");
  // The file and the tree in memory must match after a save, or the next save would merge from a
  // different state.
  EXPECT_EQ(read_file(folder / "s.json"), crlf(tree_text(settings)));
}

TEST(SaveCustomSettings, WrongInnerShapesAreReplacedInPlace) {
  TempFolder folder;
  // Each entry is wrong at another level: a mod that is a list, a path that is text, and a file
  // entry whose members have the wrong types. Each is replaced without losing its position. The
  // number under "other" is just as odd but was not analysed, so it stays.
  MergeSettings settings = loaded_from(R"({
    "list": [1, 2],
    "odd": {"p": "text", "other": 5},
    "bad": {"p": {"file_check": 1, "changes": [true]}}
  })");
  ASSERT_TRUE(save_custom_settings(settings,
                                   {file("list", "p", "ALL"), file("odd", "p", "NONE"),
                                    file("bad", "p", "PARTIAL", {{"k", false}})},
                                   false, folder / "s.json")
                  .ok());
  EXPECT_EQ(tree_text(settings), R"({
    "list": {
        "p": {
            "file_check": "ALL",
            "changes": {}
        }
    },
    "odd": {
        "p": {
            "file_check": "NONE",
            "changes": {}
        },
        "other": 5
    },
    "bad": {
        "p": {
            "file_check": "PARTIAL",
            "changes": {
                "k": false
            }
        }
    }
})");
}

TEST(SaveCustomSettings, NothingAnalysedLeavesTheFileUntouched) {
  TempFolder folder;
  fs::path path = folder / "merge_settings.json";
  // This text is not in the layout the writer uses, so even saving the same content again would
  // change the bytes and fail the check below.
  write_file(path, "{\"kept\": {}}");
  MergeSettings settings;
  SettingsSaveResult result = save_custom_settings(settings, {}, true, path);
  EXPECT_EQ(result.outcome, SaveOutcome::NoAnalysisData);
  // An empty request is not a success, although nothing went wrong, so callers must look at the
  // outcome to tell it from a failure.
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(read_file(path), "{\"kept\": {}}");
  SaveMessage message = result.message();
  EXPECT_EQ(message.kind, SaveMessage::Kind::Warning);
  EXPECT_EQ(message.title, "\xEC\xA3\xBC\xEC\x9D\x98");  // "주의"
  EXPECT_EQ(message.text, "저장할 분석 데이터가 없습니다. 분석을 먼저 실행하세요.");
}

TEST(SaveCustomSettings, ManualSaveConfirms) {
  TempFolder folder;
  MergeSettings settings;
  // The third argument marks a save the user asked for. The result carries it along as manual, and
  // message() is built from the result alone.
  SettingsSaveResult result =
      save_custom_settings(settings, {file("m", "p", "ALL")}, true, folder / "s.json");
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.manual);
  SaveMessage message = result.message();
  EXPECT_EQ(message.kind, SaveMessage::Kind::Information);
  EXPECT_EQ(message.title, "Zavrin JSON Analyzer v1.0");
  EXPECT_EQ(message.text,
            "세부 변경사항 및 선택 상태가 안전하게 저장되었습니다!\n"
            "다른 PC로 이동할 때 폴더의 'merge_settings.json' 파일을 함께 복사하세요.");
}

TEST(SaveCustomSettings, WriteFailureKeepsTheMergeInMemory) {
  TempFolder folder;
  // A regular file stands where the target path needs a folder, so the write fails whatever the
  // user's permissions are.
  write_file(folder / "plain", "x");
  MergeSettings settings;
  SettingsSaveResult result =
      save_custom_settings(settings, {file("m", "p", "ALL")}, false, folder / "plain" / "s.json");
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  EXPECT_FALSE(result.manual);
  EXPECT_FALSE(result.error.empty());
  SaveMessage message = result.message();
  EXPECT_EQ(message.kind, SaveMessage::Kind::Error);
  EXPECT_EQ(message.title, "\xEC\x98\xA4\xEB\xA5\x98");  // "오류"
  EXPECT_EQ(message.text, "설정 저장 중 오류 발생:\n" + result.error);
  // The choices are merged before the write, so a failed write does not lose them and a later save
  // can still store them.
  EXPECT_TRUE(find_saved_file(settings.saved_settings, "m", "p").exists());
}

// A \u escape in a data file can leave a lone surrogate in a route; the
// file writes it as an escape, so the key still matches after a restart.
TEST(SaveCustomSettings, ChangeKeyWithUnpairedSurrogateSurvivesARestart) {
  TempFolder folder;
  fs::path path = folder / "s.json";
  // These three bytes are the surrogate U+D800 encoded on its own, which is not valid UTF-8.
  // Written as they are, they would make the whole file unreadable at the next load.
  const std::string key = "CHANGE|/\xED\xA0\x80";
  MergeSettings settings;
  ASSERT_TRUE(save_custom_settings(settings, {file("m", "p", "NONE", {{key, false}})}, false, path).ok());
  // In the raw string the backslash is an ordinary character, so this looks for the six characters
  // of the escape in the file.
  EXPECT_NE(read_file(path).find(R"("CHANGE|/\ud800": false)"), std::string::npos);
  MergeSettings restarted;
  ASSERT_TRUE(load_custom_settings(restarted, path).ok());
  // The lookup uses the original bytes, so the escape must have been turned back into the same
  // key.
  EXPECT_EQ(find_saved_file(restarted.saved_settings, "m", "p").selection(key), std::optional<bool>(false));
}

// --- another window or command saving the same file -------------------------

// The other instance saved between this one's load and its save.
TEST(SaveCustomSettings, MergesIntoWhatIsOnDiskNow) {
  TempFolder folder;
  const fs::path path = folder / "merge_settings.json";
  // The two sides overlap only in Both/p, which is NONE here, PARTIAL on disk and ALL in the
  // request. The request wins, so the result is ALL.
  MergeSettings settings = loaded_from(R"({
    "Ours": {"old": {"file_check": "NONE", "changes": {}}},
    "Both": {"p": {"file_check": "NONE", "changes": {}}, "mine": {"file_check": "NONE", "changes": {}}}
  })");
  write_file(path, R"({
    "Theirs": {"t": {"file_check": "ALL", "changes": {"k": false}}},
    "Both": {"p": {"file_check": "PARTIAL", "changes": {}}, "q": {"file_check": "ALL", "changes": {}}}
  })");
  ASSERT_TRUE(
      save_custom_settings(settings, {file("Both", "p", "ALL"), file("New", "n", "ALL")}, false, path).ok());
  // Their paths stay; ours that they lack are added; the analysed paths
  // take the registry's choice.
  EXPECT_EQ(tree_text(settings), R"({
    "Theirs": {
        "t": {
            "file_check": "ALL",
            "changes": {
                "k": false
            }
        }
    },
    "Both": {
        "p": {
            "file_check": "ALL",
            "changes": {}
        },
        "q": {
            "file_check": "ALL",
            "changes": {}
        },
        "mine": {
            "file_check": "NONE",
            "changes": {}
        }
    },
    "Ours": {
        "old": {
            "file_check": "NONE",
            "changes": {}
        }
    },
    "New": {
        "n": {
            "file_check": "ALL",
            "changes": {}
        }
    }
})");
  EXPECT_EQ(read_file(path), crlf(tree_text(settings)));
}

TEST(SaveCustomSettings, AFileMadeUnreadableSinceTheLoadIsKeptFirst) {
  TempFolder folder;
  const fs::path path = folder / "merge_settings.json";
  write_file(path, "{}");
  MergeSettings settings;
  // The load succeeds, so no unreadable path is recorded. The save itself has to notice that the
  // file no longer parses.
  ASSERT_TRUE(load_custom_settings(settings, path).ok());
  write_file(path, "{ half");
  SettingsSaveResult result = save_custom_settings(settings, {file("m", "p", "ALL")}, false, path);
  ASSERT_TRUE(result.ok()) << result.error;
  // The broken text is copied under a new name before the save replaces the file.
  EXPECT_EQ(read_file(folder / "merge_settings.json.unreadable"), "{ half");
  EXPECT_TRUE(find_saved_file(settings.saved_settings, "m", "p").exists());
}

TEST(SaveCustomSettings, GivesUpWhenAnotherHolderKeepsTheLock) {
  TempFolder folder;
  const fs::path path = folder / "merge_settings.json";
  write_file(path, "{}");
  // The lock is on the folder, not on the settings file. The result is kept in a variable that
  // lives until the end of the test, so the save below runs while the lock is held.
  io::LockResult other = io::lock_folder(folder.path(), std::chrono::milliseconds(0));
  ASSERT_TRUE(other.ok());
  MergeSettings settings;
  SettingsSaveResult result = save_custom_settings(settings, {file("m", "p", "ALL")}, true, path);
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  // The error names the file as well, so the user can tell which settings were busy.
  EXPECT_EQ(result.error, std::string(kSettingsBusyText) + " (" + path.string() + ")");
  // Without the lock the save must not write at all, since it could undo what the other holder is
  // saving.
  EXPECT_EQ(read_file(path), "{}");
  EXPECT_EQ(entry_names(folder.path()), Names{"merge_settings.json"});
}

// --- an unreadable file is kept before the first save replaces it -----------

class UnreadableSettings : public ::testing::Test {
 protected:
  fs::path path() const { return folder_ / "merge_settings.json"; }
  // The suffix is added to the whole file name, extension included, as in
  // "merge_settings.json.unreadable".
  fs::path copy(const std::string& suffix) const { return folder_ / ("merge_settings.json" + suffix); }

  // Puts `bytes` in place, loads them (which fails) and saves once.
  SettingsSaveResult load_and_save(const std::string& bytes) {
    write_file(path(), bytes);
    // New settings for each call, so calling this twice acts like two runs of the program that
    // each meet a bad file.
    MergeSettings settings;
    EXPECT_FALSE(load_custom_settings(settings, path()).ok());
    return save_custom_settings(settings, {file("m", "p", "ALL")}, false, path());
  }

  // GoogleTest creates a new fixture for each test, so copies left by one test cannot affect the
  // numbering in another.
  TempFolder folder_;
};

TEST_F(UnreadableSettings, FirstSaveCopiesItBesideItself) {
  // The JSON after the mark is fine, so the mark alone makes the file unreadable, and the copy has
  // to keep it.
  SettingsSaveResult result = load_and_save("\xEF\xBB\xBF{\"choices\": {}}");
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.unreadable_copy, copy(".unreadable"));
  EXPECT_EQ(read_file(copy(".unreadable")), "\xEF\xBB\xBF{\"choices\": {}}");
  // One brace, CR, LF and four spaces make seven characters: the start of a newly written file,
  // where the old one began with the mark.
  EXPECT_EQ(read_file(path()).substr(0, 7), "{\r\n    ");
  EXPECT_EQ(entry_names(folder_.path()), (Names{"merge_settings.json", "merge_settings.json.unreadable"}));
}

TEST_F(UnreadableSettings, EarlierCopiesAreNeverOverwritten) {
  // Taking .1 in advance leaves a gap. The first copy gets the plain name, the second finds that
  // and .1 taken and becomes .2, and the third also skips the link at .3 and becomes .4.
  write_file(copy(".unreadable.1"), "user's own");
  ASSERT_TRUE(load_and_save("first").ok());
  ASSERT_TRUE(load_and_save("second").ok());
  // A dangling link is a taken name too; it is neither followed nor replaced.
  fs::create_symlink(folder_ / "nowhere", copy(".unreadable.3"));
  ASSERT_TRUE(load_and_save("third").ok());

  EXPECT_EQ(read_file(copy(".unreadable")), "first");
  EXPECT_EQ(read_file(copy(".unreadable.1")), "user's own");
  EXPECT_EQ(read_file(copy(".unreadable.2")), "second");
  EXPECT_TRUE(fs::is_symlink(copy(".unreadable.3")));
  // If the copy had been written through the link, this target would now exist.
  EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
  EXPECT_EQ(read_file(copy(".unreadable.4")), "third");
}

TEST_F(UnreadableSettings, OnlyTheFirstSaveCopies) {
  write_file(path(), "not json");
  MergeSettings settings;
  ASSERT_FALSE(load_custom_settings(settings, path()).ok());
  ASSERT_TRUE(save_custom_settings(settings, {file("m", "p", "ALL")}, false, path()).ok());
  // A successful save clears the path, so the second save does not copy a file that this program
  // has just written itself.
  EXPECT_FALSE(settings.unreadable_file.has_value());
  SettingsSaveResult second = save_custom_settings(settings, {file("m", "p", "NONE")}, false, path());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second.unreadable_copy.empty());
  EXPECT_EQ(entry_names(folder_.path()), (Names{"merge_settings.json", "merge_settings.json.unreadable"}));
}

TEST_F(UnreadableSettings, FileGoneBeforeTheSaveNeedsNoCopy) {
  write_file(path(), "not json");
  MergeSettings settings;
  ASSERT_FALSE(load_custom_settings(settings, path()).ok());
  // The path is still recorded as unreadable, but there is nothing left to lose, so the missing
  // file must not make the save fail.
  fs::remove(path());
  SettingsSaveResult result = save_custom_settings(settings, {file("m", "p", "ALL")}, false, path());
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.unreadable_copy.empty());
  EXPECT_EQ(entry_names(folder_.path()), (Names{"merge_settings.json"}));
}

TEST_F(UnreadableSettings, SaveIsSkippedWhenTheCopyCannotBeMade) {
  // The settings path is a link with a name so long that adding
  // ".unreadable" exceeds the file system's name limit, while the file it
  // points to could be replaced: only the copy fails.
  fs::create_directory(folder_ / "real");
  // Valid JSON, but a list at the top level, so the load fails and the save owes a copy.
  write_file(folder_ / "real" / "s.json", "[1, 2]");
  // The 250 characters fit the usual limit of 255 for a name, but the 11 of ".unreadable" make
  // 261.
  fs::path link = folder_ / std::string(250, 'n');
  // A relative target is resolved from the folder of the link, so this reaches the file in "real".
  fs::create_symlink("real/s.json", link);

  MergeSettings settings;
  ASSERT_FALSE(load_custom_settings(settings, link).ok());
  SettingsSaveResult result = save_custom_settings(settings, {file("m", "p", "ALL")}, true, link);
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  // The message has to tell the user that the old file is still there, not just that saving
  // failed.
  EXPECT_NE(result.error.find("not replaced"), std::string::npos) << result.error;
  EXPECT_EQ(result.message().kind, SaveMessage::Kind::Error);
  // Keeping the old content matters more than saving, so without a copy the file stays as it was.
  EXPECT_EQ(read_file(folder_ / "real" / "s.json"), "[1, 2]");
  EXPECT_EQ(entry_names(folder_ / "real"), (Names{"s.json"}));
  // Still owed: a later save tries to keep the file again.
  EXPECT_TRUE(settings.unreadable_file.has_value());
  EXPECT_TRUE(find_saved_file(settings.saved_settings, "m", "p").exists());
}

// --- restoring -------------------------------------------------------------

struct RestoreCase {
  const char* name;
  std::string json;
  bool exists;
  // The value expected from restored_selection(), which gives true unless false was saved, so true
  // does not prove that anything was found.
  bool selection_of_k;
  std::string file_state;
};

class RestoreSaved : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreSaved, ReadsOnlyWellShapedLevels) {
  const RestoreCase& c = GetParam();
  MergeSettings settings = loaded_from(c.json);
  SavedFile saved = find_saved_file(settings.saved_settings, "m", "p");
  EXPECT_EQ(saved.exists(), c.exists);
  // Checked even when nothing was saved, because the lookup result must be usable without asking
  // exists() first.
  EXPECT_EQ(saved.restored_selection("k"), c.selection_of_k);
  EXPECT_TRUE(saved.restored_selection("absent"));
  EXPECT_EQ(saved.restored_file_state(), c.file_state);
}

// Levels are judged separately: the mod and the path must be objects for the file to exist, but a
// bad "changes" list still leaves its PARTIAL state usable. Only a JSON false deselects; 0, null
// and the text "false" leave the change selected. A "file_check" that is not text gives ALL, while
// other text such as SOME is passed on unchecked.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestoreSaved,
    ::testing::Values(
        RestoreCase{"WellShaped", R"({"m": {"p": {"file_check": "NONE", "changes": {"k": false}}}})", true,
                    false, "NONE"},
        RestoreCase{"NothingSaved", R"({})", false, true, "ALL"},
        RestoreCase{"OtherPath", R"({"m": {"q": {"file_check": "NONE", "changes": {"k": false}}}})", false,
                    true, "ALL"},
        RestoreCase{"ModIsAList", R"({"m": [{"p": {}}]})", false, true, "ALL"},
        RestoreCase{"PathIsAString", R"({"m": {"p": "NONE"}})", false, true, "ALL"},
        RestoreCase{"ChangesIsAList", R"({"m": {"p": {"file_check": "PARTIAL", "changes": ["k"]}}})", true,
                    true, "PARTIAL"},
        RestoreCase{"SelectionIsZero", R"({"m": {"p": {"changes": {"k": 0}}}})", true, true, "ALL"},
        RestoreCase{"SelectionIsText", R"({"m": {"p": {"changes": {"k": "false"}}}})", true, true, "ALL"},
        RestoreCase{"SelectionIsNull", R"({"m": {"p": {"changes": {"k": null}}}})", true, true, "ALL"},
        RestoreCase{"FileCheckIsNumber", R"({"m": {"p": {"file_check": 0, "changes": {}}}})", true, true,
                    "ALL"},
        RestoreCase{"FileCheckOtherText", R"({"m": {"p": {"file_check": "SOME", "changes": {}}}})", true,
                    true, "SOME"}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// GoogleTest registers the cases above as Shapes/RestoreSaved, so this plain test can share the
// name without a clash.
TEST(RestoreSaved, SelectionsSurviveARestart) {
  TempFolder folder;
  fs::path path = folder / "merge_settings.json";
  {
    // The inner block destroys these settings before the load, so the choices can only come from
    // the file.
    MergeSettings settings;
    ASSERT_TRUE(
        save_custom_settings(settings,
                             {file(kMod, "a.json", "PARTIAL", {{"CHANGE|/x", false}, {"ADD|/y", true}}),
                              file(kMod, "b.json", "NONE")},
                             false, path)
            .ok());
  }
  MergeSettings restarted;
  ASSERT_TRUE(load_custom_settings(restarted, path).ok());
  SavedFile a = find_saved_file(restarted.saved_settings, kMod, "a.json");
  EXPECT_EQ(a.selection("CHANGE|/x"), std::optional<bool>(false));
  EXPECT_EQ(a.selection("ADD|/y"), std::optional<bool>(true));
  // selection() tells "never saved" apart from a saved value, where restored_selection() would
  // answer true.
  EXPECT_EQ(a.selection("DELETE|/z"), std::nullopt);
  EXPECT_EQ(find_saved_file(restarted.saved_settings, kMod, "b.json").restored_file_state(), "NONE");

  // Saving the same choices again reproduces the file byte for byte.
  std::string before = read_file(path);
  // Only b.json is in the request, so a.json has to be carried over from the earlier save, with
  // its place and the order of its changes, for the bytes to match.
  ASSERT_TRUE(save_custom_settings(restarted, {file(kMod, "b.json", "NONE")}, false, path).ok());
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace zavrin::test
