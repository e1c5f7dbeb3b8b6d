// zavrin killed (SIGKILL, no chance to clean up) while it writes merged
// files or the settings file. Every file it was replacing must afterwards
// hold either its old content or its complete new content, never a part;
// what the killed run leaves behind must never look like a data file; and
// the next run must go through.
//
// The kill times are random: half of them aimed at the writing (after the
// first sign of it, within the time the writing took in a run to the end),
// half anywhere in the run. The seed is printed with any failure.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/path_text.h"
#include "runs/merge_record.h"
#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Strings = std::vector<std::string>;

constexpr int kRounds = 8;

// A started zavrin, watched without blocking.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() { kill_now(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // A child that could not be started counts as ended (and failed).
  bool ended() {
    if (pid_ <= 0) ended_ = true;
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  void wait() {
    if (pid_ <= 0) ended_ = true;
    while (!ended_ && waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
  }
  void kill_now() {
    if (ended()) return;
    ::kill(pid_, SIGKILL);
    wait();
  }
  bool exited_cleanly() const {
    return pid_ > 0 && ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }

 private:
  pid_t pid_;
  bool ended_ = false;
  int status_ = 0;
};

// Polls until `seen()` holds or the child ends; false when it ended first.
bool wait_for_sign(Child& child, const std::function<bool()>& seen) {
  while (!child.ended()) {
    if (seen()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// How long a run to the end took, and its writing: from the first sign
// of it to the last.
struct Timing {
  bool ok = false;
  std::chrono::microseconds run{0};
  std::chrono::microseconds writing{0};
};

Timing time_reference_run(const fs::path& dir, const Strings& args, const std::function<bool()>& started,
                          const std::function<bool()>& ended) {
  Timing timing;
  const Clock::time_point start = Clock::now();
  Child child(start_zavrin(dir, args));
  wait_for_sign(child, started);
  const Clock::time_point first = Clock::now();
  wait_for_sign(child, ended);
  const Clock::time_point last = Clock::now();
  child.wait();
  timing.ok = child.exited_cleanly();
  timing.run = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  timing.writing = std::chrono::duration_cast<std::chrono::microseconds>(last - first);
  return timing;
}

std::size_t file_size_or_zero(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Files the merge writes, each an object of `members` members of which
// the mod changes every twentieth and adds one.
struct KillWorkspace {
  explicit KillWorkspace(int files, int members) {
    fixture.set_mod_list({"M"});
    write_paths_file(fixture);
    for (int f = 0; f < files; ++f) {
      char rel[32];
      std::snprintf(rel, sizeof rel, "tables/t%03d.json", f);
      std::string original = "{";
      std::string mod = "{";
      for (int m = 0; m < members; ++m) {
        char member[96];
        std::snprintf(member, sizeof member, "%s\"k%04d\": {\"v\": %d, \"s\": \"text of %d\"}", m ? ", " : "",
                      m, m, m);
        original += member;
        std::snprintf(member, sizeof member, "%s\"k%04d\": {\"v\": %d, \"s\": \"text of %d\"}", m ? ", " : "",
                      m, m % 20 == 0 ? -m : m, m);
        mod += member;
      }
      fixture.add_original(rel, original + "}");
      fixture.add_mod_file("M", rel, mod + ", \"added\": true}");
      targets.push_back(rel);
      old_saved[rel] = std::string("old ") + rel;
    }
  }

  fs::path out() const { return fixture.root() / u8"out"; }

  void reset_save_folder() const {
    fs::remove_all(out());
    for (const auto& [rel, bytes] : old_saved) write_file(out() / io::path_from_utf8(rel), bytes);
    write_file(out() / u8"keep.json", "the user's own file");
  }

  WorkspaceFixture fixture;
  Strings targets;  // in the order the merge writes them
  FolderContents old_saved;
};

// What a killed run may leave besides the targets: its hidden temporary
// files, whose names never end in ".json" or ".ini".
void expect_only_hidden_leftovers(const fs::path& folder, const FolderContents& known) {
  for (const auto& [rel, bytes] : folder_contents(folder)) {
    if (known.count(rel) != 0) continue;
    const std::string name = io::path_from_utf8(rel).filename().string();
    EXPECT_EQ(name[0], '.') << rel;
    EXPECT_NE(name.find(".tmp-"), std::string::npos) << rel;
    EXPECT_FALSE(name.ends_with(".json") || name.ends_with(".ini")) << rel;
  }
}

std::mt19937 seeded_generator(unsigned& seed) {
  seed = std::random_device{}();
  return std::mt19937(seed);
}

TEST(KillDuringWrite, MergedFilesAreOldOrCompleteAfterAKillAtAnyMoment) {
  KillWorkspace ws(kReducedInputs ? 30 : 100, kReducedInputs ? 300 : 1000);
  const Strings args{"merge", "--no-save-settings"};
  const fs::path first_target = ws.out() / io::path_from_utf8(ws.targets.front());
  const std::size_t old_first_size = ws.old_saved.at(ws.targets.front()).size();
  const auto writing_started = [&] { return file_size_or_zero(first_target) != old_first_size; };
  const fs::path last_target = ws.out() / io::path_from_utf8(ws.targets.back());
  const std::size_t old_last_size = ws.old_saved.at(ws.targets.back()).size();
  const auto writing_ended = [&] { return file_size_or_zero(last_target) != old_last_size; };

  // A run to the end: the new contents, and how long the run and its
  // writing take.
  ws.reset_save_folder();
  const Timing timing = time_reference_run(ws.fixture.root(), args, writing_started, writing_ended);
  ASSERT_TRUE(timing.ok);
  FolderContents expected = ws.old_saved;
  for (const std::string& rel : ws.targets) expected[rel] = read_file(ws.out() / io::path_from_utf8(rel));
  ASSERT_NE(expected.at(ws.targets.back()), ws.old_saved.at(ws.targets.back()));
  expected["keep.json"] = "the user's own file";

  unsigned seed = 0;
  std::mt19937 random = seeded_generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::string summary;
  for (int round = 0; round < kRounds; ++round) {
    const bool aimed = round % 2 == 0;
    ws.reset_save_folder();
    Child child(start_zavrin(ws.fixture.root(), args));
    if (aimed) wait_for_sign(child, writing_started);
    const auto span = aimed ? timing.writing : timing.run;
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, std::max<long long>(span.count(), 1))(random));
    std::this_thread::sleep_for(delay);
    child.kill_now();

    int replaced = 0;
    for (const std::string& rel : ws.targets) {
      const std::string now = read_file(ws.out() / io::path_from_utf8(rel));
      if (now == expected.at(rel)) {
        ++replaced;
      } else {
        EXPECT_EQ(now, ws.old_saved.at(rel)) << rel << " is neither its old nor its new content (round "
                                             << round << ", " << delay.count() << " µs)";
      }
    }
    EXPECT_EQ(read_file(ws.out() / u8"keep.json"), "the user's own file");
    // The merge record comes last and whole: once it is there, every merged
    // file has its new content.
    FolderContents known = expected;
    if (fs::exists(ws.out() / io::path_from_utf8(kMergeRecordName))) {
      const MergeRecordRead record = read_merge_record(io::utf8_of(ws.out()));
      EXPECT_TRUE(record.ok()) << record.error;
      EXPECT_EQ(replaced, static_cast<int>(ws.targets.size())) << "a record before the last merged file";
      known[std::string(kMergeRecordName)] = "";
    }
    expect_only_hidden_leftovers(ws.out(), known);
    summary += std::to_string(delay.count()) + "us:" + std::to_string(replaced) + " ";
  }
  RecordProperty("kills", summary);

  // The next run is not disturbed by what the killed ones left.
  Child again(start_zavrin(ws.fixture.root(), args));
  again.wait();
  EXPECT_TRUE(again.exited_cleanly());
  for (const std::string& rel : ws.targets)
    EXPECT_EQ(read_file(ws.out() / io::path_from_utf8(rel)), expected.at(rel)) << rel;
}

TEST(KillDuringWrite, TheSettingsFileIsOldOrCompleteAfterAKillAtAnyMoment) {
  KillWorkspace ws(kReducedInputs ? 30 : 100, kReducedInputs ? 300 : 1000);
  const Strings args{"analyze"};
  const fs::path settings = ws.fixture.settings_file();
  // Valid, with a choice the analysis restores and a mod it does not know.
  const std::string old_settings =
      R"({"M": {"tables/t000.json": {"file_check": "PARTIAL", "changes": {"CHANGE|k0020/v": false}}},)"
      R"( "Gone": {"x.json": {"file_check": "NONE", "changes": {}}}})";
  // The temporary file appears beside the settings file.
  const auto writing_started = [&] {
    for (const fs::directory_entry& entry : fs::directory_iterator(ws.fixture.root())) {
      if (entry.path().filename().string().rfind(".merge_settings.json.tmp-", 0) == 0) return true;
    }
    return false;
  };

  const auto writing_ended = [&] { return file_size_or_zero(settings) != old_settings.size(); };
  write_file(settings, old_settings);
  const Timing timing = time_reference_run(ws.fixture.root(), args, writing_started, writing_ended);
  ASSERT_TRUE(timing.ok);
  const std::string new_settings = read_file(settings);
  ASSERT_NE(new_settings, old_settings);
  ASSERT_NE(new_settings.find("\"CHANGE|k0020/v\": false"), std::string::npos);
  const FolderContents known = folder_contents(ws.fixture.root());

  unsigned seed = 0;
  std::mt19937 random = seeded_generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::string summary;
  for (int round = 0; round < kRounds; ++round) {
    const bool aimed = round % 2 == 0;
    write_file(settings, old_settings);
    Child child(start_zavrin(ws.fixture.root(), args));
    if (aimed) wait_for_sign(child, writing_started);
    const auto span = aimed ? timing.writing : timing.run;
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long long>(0, std::max<long long>(span.count(), 1))(random));
    std::this_thread::sleep_for(delay);
    child.kill_now();

    const std::string now = read_file(settings);
    EXPECT_TRUE(now == old_settings || now == new_settings)
        << "the settings file holds " << now.size() << " bytes of neither version (round " << round << ", "
        << delay.count() << " µs)";
    EXPECT_FALSE(fs::exists(ws.fixture.root() / u8"merge_settings.json.unreadable"));
    expect_only_hidden_leftovers(ws.fixture.root(), known);
    summary += std::to_string(delay.count()) + "us:" + (now == new_settings ? "new " : "old ");
  }
  RecordProperty("kills", summary);

  Child again(start_zavrin(ws.fixture.root(), args));
  again.wait();
  EXPECT_TRUE(again.exited_cleanly());
  EXPECT_EQ(read_file(settings), new_settings);
}

}  // namespace
}  // namespace zavrin::test
