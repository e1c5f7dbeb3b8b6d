// The largest inputs a player's folders hold: a table of a million members
// of which a mod deletes nearly all (the deletions must not cost the square
// of the table), and one data file of a hundred megabytes, written while the
// test runs and sized to the free disk. Both go through the real zavrin
// merge; the merged file is compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/faults/fault_support.h"

namespace zavrin::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string member_name(std::size_t i) {
  std::string digits = std::to_string(i);
  return "k" + std::string(7 - digits.size(), '0') + digits;
}

TEST(LargeInputs, AModDeletingNearlyAllOfAMillionMembers) {
  const std::size_t members = kReducedInputs ? 100000 : 1000000;
  constexpr std::size_t kKeptEvery = 100;
  WorkspaceFixture fixture;
  fixture.set_mod_list({"M"});
  write_paths_file(fixture);
  std::string original = "{";
  std::string mod = "{";
  std::string expected = "{";
  for (std::size_t i = 0; i < members; ++i) {
    const std::string member = "\"" + member_name(i) + "\": " + std::to_string(i);
    original += (i == 0 ? "" : ", ") + member;
    if (i % kKeptEvery == 0) {
      mod += (i == 0 ? "" : ", ") + member;
      expected += (i == 0 ? "\r\n    " : ",\r\n    ") + member;
    }
  }
  original += "}";
  mod += "}";
  expected += "\r\n}";
  fixture.add_original("table.json", original);
  fixture.add_mod_file("M", "table.json", mod);
  RecordProperty("members", std::to_string(members));

  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--apply-deletions", "--no-save-settings"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.err),
            Strings{"zavrin: merged 1 file into out (analysed 1 file of 1 mod); settings not saved"});
  EXPECT_TRUE(read_file(fixture.root() / u8"out" / u8"table.json") == expected)
      << "the merged table differs from the original without the deleted members";
}

// One record of the large table. The mod changes the value of every
// ten-thousandth record.
struct Record {
  std::size_t id;
  bool changed_by_mod;
  std::int64_t value() const {
    return changed_by_mod ? -static_cast<std::int64_t>(id) : static_cast<std::int64_t>(id) * 3;
  }
};

void append_source(std::string& text, const Record& record, bool first, bool mod) {
  const std::string id = std::to_string(record.id);
  const std::int64_t value = mod ? record.value() : static_cast<std::int64_t>(record.id) * 3;
  text += first ? "\n" : ",\n";
  text += "\"r" + id + "\": {\"Name\": \"item_" + id + "\", \"Value\": " + std::to_string(value) +
          ", \"Tags\": [\"a\", \"b\"]}";
}

void append_merged(std::string& text, const Record& record, bool first) {
  const std::string id = std::to_string(record.id);
  text += first ? "\r\n" : ",\r\n";
  text += "    \"r" + id + "\": {\r\n        \"Name\": \"item_" + id +
          "\",\r\n        \"Value\": " + std::to_string(record.value()) +
          ",\r\n        \"Tags\": [\r\n            \"a\",\r\n            \"b\"\r\n        ]\r\n    }";
}

// Reads the file piece by piece against text made on the fly, so that
// neither side is held whole.
class StreamComparison {
 public:
  explicit StreamComparison(const fs::path& file) : in_(file, std::ios::binary) {}

  // Compares `expected` with the next bytes of the file and clears it.
  void take(std::string& expected) {
    if (!equal_) return;
    std::string actual(expected.size(), '\0');
    in_.read(actual.data(), static_cast<std::streamsize>(actual.size()));
    actual.resize(static_cast<std::size_t>(in_.gcount()));
    if (actual != expected) equal_ = false;
    compared_ += actual.size();
    expected.clear();
  }
  // True when everything matched and the file has nothing more.
  bool equal() { return equal_ && in_.peek() == std::ifstream::traits_type::eof(); }
  std::size_t compared() const { return compared_; }

 private:
  std::ifstream in_;
  bool equal_ = true;
  std::size_t compared_ = 0;
};

TEST(LargeInputs, AHundredMegabyteTableSizedToTheFreeDisk) {
  WorkspaceFixture fixture;
  fixture.set_mod_list({"M"});
  write_paths_file(fixture);
  // The original and the mod's copy, the merged file (about twice the size,
  // in the written layout) and room to spare.
  const std::uintmax_t available = fs::space(fixture.root()).available;
  const std::size_t wanted = kReducedInputs ? (8u << 20) : (100u << 20);
  const std::size_t size = static_cast<std::size_t>(std::min<std::uintmax_t>(wanted, available / 8));
  if (size < (1u << 20)) GTEST_SKIP() << "only " << available << " bytes free";

  std::string original = "{";
  std::string mod = "{";
  std::size_t records = 0;
  while (original.size() < size) {
    const Record record{records, records % 10000 == 0};
    append_source(original, record, records == 0, false);
    append_source(mod, record, records == 0, true);
    ++records;
  }
  original += "\n}";
  mod += "\n}";
  fixture.add_original("big.json", original);
  fixture.add_mod_file("M", "big.json", mod);
  RecordProperty("original_bytes", std::to_string(original.size()));
  RecordProperty("records", std::to_string(records));
  original = std::string();
  mod = std::string();

  ProgramRun run = run_zavrin(fixture.root(), {"merge", "--no-save-settings"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(lines_of(run.err),
            Strings{"zavrin: merged 1 file into out (analysed 1 file of 1 mod); settings not saved"});

  StreamComparison comparison(fixture.root() / u8"out" / u8"big.json");
  std::string expected = "{";
  for (std::size_t id = 0; id < records; ++id) {
    append_merged(expected, Record{id, id % 10000 == 0}, id == 0);
    if (expected.size() >= (1u << 20)) comparison.take(expected);
  }
  expected += "\r\n}";
  comparison.take(expected);
  EXPECT_TRUE(comparison.equal()) << "the merged file differs from the original with the mod's changes, "
                                  << "first difference in the piece ending at byte " << comparison.compared();
}

}  // namespace
}  // namespace zavrin::test
