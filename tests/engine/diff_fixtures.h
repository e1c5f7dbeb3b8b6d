// Small helpers for the diff-merge tests: documents from JSON text and the
// parts of a change log the tests look at. Header-only, because every
// non-test source in this folder is linked into every engine test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/diff_merge.h"
#include "engine/json_reader.h"
#include "engine/json_writer.h"
#include "engine/value.h"

namespace zavrin::test {

// A document from lenient JSON text; a fixture that does not parse fails
// the test.
inline Value json(std::string_view text) {
  ReadResult read = parse_json(text, ReadMode::Lenient);
  EXPECT_TRUE(read.ok()) << read.error.text() << "\n" << text;
  return std::move(read.value);
}

struct DiffRun {
  DiffResult result;
  std::vector<ChangeLogEntry> logs;
};

// Diffs `mod` into `base` with a log and the given options (their `logs`
// is replaced by the run's own).
inline DiffRun diff(Value& base, const Value& mod, DiffOptions options = {}) {
  DiffRun run;
  options.logs = &run.logs;
  run.result = deep_diff_merge(base, mod, options);
  return run;
}

inline std::vector<std::string> messages(const std::vector<ChangeLogEntry>& logs) {
  std::vector<std::string> out;
  for (const ChangeLogEntry& entry : logs) out.push_back(entry.msg());
  return out;
}

inline std::vector<std::string> change_keys(const std::vector<ChangeLogEntry>& logs) {
  std::vector<std::string> out;
  for (const ChangeLogEntry& entry : logs) out.push_back(entry.change_key());
  return out;
}

// The document as the merge would write it (LF line ends), for readable
// failure output and exact comparisons.
inline std::string text_of(const Value& value) { return pretty_text(value); }

// True when `actual` is structurally the document `expected_json`.
inline ::testing::AssertionResult is_document(const Value& actual, std::string_view expected_json) {
  Value expected = json(expected_json);
  if (actual.identical(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got\n" << text_of(actual) << "\nexpected\n" << text_of(expected);
}

}  // namespace zavrin::test
