/*
 * Helpers that turn what a run did into plain values a test can compare: strings cut from the
 * recorded event lines, and maps or lists describing a folder tree. The folder helpers only read
 * the disk, so a test takes one snapshot before a run and one after, and compares them for
 * equality.
 */
#include "tests/faults/fault_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace zavrin::test {
namespace fs = std::filesystem;

void write_paths_file(const WorkspaceFixture& fixture, std::string_view save) {
  write_file(
      fixture.root() / "paths_config.ini",
      "[LAST_PATHS]\r\norigin = origin\r\nutility = utility\r\nsave = " + std::string(save) + "\r\n\r\n");
}

std::vector<std::string> temp_files_below(const fs::path& root) {
  std::vector<std::string> found;
  // The root must exist, as the iterator throws on a missing folder; snapshot() returns an empty
  // map instead.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == '.' && name.find(".tmp-") != std::string::npos) {
      found.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  return found;
}

void expect_ended_in_order(const RecordingEvents& events, const Registry& registry,
                           std::string_view last_line) {
  EXPECT_EQ(events.finishes, 1u);
  // Guards the back() below; on an empty list it leaves this function only, so the lock checks are
  // skipped and the calling test goes on.
  ASSERT_FALSE(events.lines.empty());
  EXPECT_EQ(events.lines.back(), last_line);
  EXPECT_EQ(events.lock_held_calls, 0u) << "a hand-over was made while the registry lock was held";
  const bool free = registry.lock.try_lock();
  EXPECT_TRUE(free) << "the registry lock is still held";
  if (free) registry.lock.unlock();
}

std::vector<std::string> file_rows(const RecordingEvents& events) {
  constexpr std::string_view kPrefix = "insert_file_row ";
  std::vector<std::string> rows;
  for (const std::string& line : events.lines) {
    if (line.rfind(kPrefix, 0) != 0) continue;
    // "<m_node> <f_id> [<text>] [<status>] [<tag>]": keep f_id, status, tag.
    const std::size_t f_id_start = line.find(' ', kPrefix.size()) + 1;
    // "insert_file_row n1 FILE|M|t.json [t] [s] [CHANGED]" becomes "FILE|M|t.json [s] [CHANGED]":
    // the "+ 2" steps over "] " to the status's own bracket. A text containing "] [" would be cut
    // too early.
    const std::size_t text_start = line.find(" [", f_id_start);
    const std::size_t status_start = line.find("] [", text_start) + 2;
    rows.push_back(line.substr(f_id_start, text_start - f_id_start) + " " + line.substr(status_start));
  }
  return rows;
}

Snapshot snapshot(const fs::path& root) {
  Snapshot entries;
  if (!fs::exists(fs::symlink_status(root))) return entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[rel] = "link -> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[rel] = "folder";
    } else if (fs::is_regular_file(status)) {
      std::uint64_t hash = 14695981039346656037ull;
      // Unsigned, because a negative char would widen to 64 bits with its upper bits set and
      // change the hash.
      for (unsigned char byte : read_file(entry.path())) {
        hash ^= byte;
        hash *= 1099511628211ull;
      }
      // Sixteen hex digits and the terminating null.
      char text[17];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
      entries[rel] = std::string("file ") + text;
    } else {
      entries[rel] = "other";
    }
  }
  return entries;
}

Snapshot protected_snapshot(const WorkspaceFixture& fixture) {
  Snapshot both;
  // The prefixes keep a "t.json" present in both folders as two entries.
  for (const auto& [rel, what] : snapshot(fixture.origin())) both["origin/" + rel] = what;
  for (const auto& [rel, what] : snapshot(fixture.utility())) both["utility/" + rel] = what;
  return both;
}

}  // namespace zavrin::test
