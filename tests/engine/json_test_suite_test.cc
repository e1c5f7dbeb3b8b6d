// Both reading modes against the JSONTestSuite parsing cases: y_ files must
// parse, n_ files must fail unless an extension of the mode accepts them
// (listed below with the extension), and every i_ file has an expectation
// that follows from the value model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/json_reader.h"
#include "engine/json_writer.h"
#include "engine/load.h"
#include "io/path_text.h"
#include "tests/support/worker_thread.h"

namespace zavrin::test {
namespace {

// One case of the suite: the prefix of name (y_, n_ or i_) tells which test takes it, and bytes
// holds the content unconverted, since some of the cases are not valid UTF-8.
struct SuiteFile {
  std::string name;
  std::string bytes;
};

std::filesystem::path suite_folder() {
  return io::path_from_utf8(ZAVRIN_TESTDATA_DIR) / u8"JSONTestSuite" / u8"test_parsing";
}

// Reads the folder once, on the first call; the static then serves every test in the process, and
// the references it hands out stay valid inside worker threads. A folder that is missing at that
// first call leaves the list empty for the rest of the run.
const std::vector<SuiteFile>& suite_files() {
  static const std::vector<SuiteFile> files = [] {
    std::vector<SuiteFile> found;
    const std::filesystem::path folder = suite_folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() != u8".json") continue;
      // Binary mode keeps CR LF pairs and control characters as stored; text mode on Windows would
      // change them before the reader sees them.
      std::ifstream in(entry.path(), std::ios::binary);
      found.push_back({entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // Directory order is unspecified, so sorting keeps failures in the same order on every
    // machine.
    std::sort(found.begin(), found.end(),
              [](const SuiteFile& a, const SuiteFile& b) { return a.name < b.name; });
    return found;
  }();
  return files;
}

enum class Mode { Strict, Lenient };
constexpr Mode kModes[] = {Mode::Strict, Mode::Lenient};
const char* mode_name(Mode mode) { return mode == Mode::Strict ? "strict" : "lenient"; }

// A mode's whole pipeline on file bytes: the settings-file reader, or the
// data-file loader with its comment and trailing-comma passes.
struct Reading {
  bool ok = false;
  Value value;
  std::string error;
};

// Brings ReadResult and LoadResult to one shape, so the tests can loop over the modes. The bytes
// go in exactly as stored; what a mode does about a byte-order mark, comments or encoding is part
// of what is tested.
Reading read_in(Mode mode, const std::string& bytes) {
  Reading reading;
  if (mode == Mode::Strict) {
    ReadResult result = read_strict_bytes(bytes);
    reading.ok = result.ok();
    reading.value = std::move(result.value);
    reading.error = result.ok() ? "" : result.error.text();
  } else {
    LoadResult result = load_lenient_bytes(bytes);
    reading.ok = result.ok();
    reading.value = std::move(result.document);
    reading.error = result.error.text();
  }
  return reading;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The suite is shared data beside the checkout (../shared/testdata), not a
// copy in it: without it these tests say so and are skipped, rather than
// passing over an empty list.
class JsonTestSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // The error code turns a failed lookup into false instead of an exception, and a skip raised
    // in SetUp keeps the test body from running.
    if (!std::filesystem::is_directory(suite_folder(), ec)) {
      GTEST_SKIP() << "the shared conformance suite is not there: " << suite_folder().string()
                   << " (JSONTestSuite's test_parsing in ../shared/testdata beside the checkout)";
    }
  }
};

// The other tests loop over whatever files are found, so a half-copied suite would leave them with
// few cases; the floor of 300 catches that.
TEST_F(JsonTestSuiteTest, SuiteIsThere) { ASSERT_GE(suite_files().size(), 300u) << suite_folder().string(); }

TEST_F(JsonTestSuiteTest, EveryYFileParsesInBothModes) {
  on_worker_thread([] {
    for (const SuiteFile& file : suite_files()) {
      if (!starts_with(file.name, "y_")) continue;
      for (Mode mode : kModes) {
        Reading reading = read_in(mode, file.bytes);
        EXPECT_TRUE(reading.ok) << mode_name(mode) << ": " << file.name << ": " << reading.error;
      }
    }
  });
}

// The n_ files that a mode reads anyway, and the extension that reads them.
struct Accepted {
  const char* file;
  // True means the mode must read the file, not merely that it may: an extension that stops
  // working fails the test too.
  bool strict;
  bool lenient;
  const char* extension;
};

// Each row is true for lenient; only the three non-finite number words are true for strict as
// well. The order of the rows does not matter, as the test looks them up by name.
constexpr Accepted kAcceptedNFiles[] = {
    {"n_number_NaN.json", true, true, "NaN is a number in both modes"},
    {"n_number_infinity.json", true, true, "Infinity is a number in both modes"},
    {"n_number_minus_infinity.json", true, true, "-Infinity is a number in both modes"},
    {"n_string_unescaped_ctrl_char.json", false, true,
     "raw control characters (here NUL) in lenient strings"},
    {"n_string_unescaped_newline.json", false, true, "raw control characters (here LF) in lenient strings"},
    {"n_string_unescaped_tab.json", false, true, "raw control characters (here tab) in lenient strings"},
    {"n_array_extra_comma.json", false, true, "trailing-comma removal: [\"\",] reads [\"\"]"},
    {"n_array_just_comma.json", false, true, "trailing-comma removal: [,] reads []"},
    {"n_array_number_and_comma.json", false, true, "trailing-comma removal: [1,] reads [1]"},
    {"n_object_trailing_comma.json", false, true, "trailing-comma removal: {\"id\":0,} reads {\"id\":0}"},
    {"n_object_trailing_comment.json", false, true, "comment removal: /**/ after the document"},
    {"n_object_trailing_comment_slash_open.json", false, true, "comment removal: // after the document"},
    {"n_structure_object_with_comment.json", false, true, "comment removal: /*comment*/ between tokens"},
};

TEST_F(JsonTestSuiteTest, EveryNFileFailsUnlessAnExtensionReadsIt) {
  std::map<std::string, const Accepted*> accepted;
  for (const Accepted& a : kAcceptedNFiles) accepted[a.file] = &a;
  std::set<std::string> seen;
  // The lambda captures accepted and seen by reference, and seen is read after the call, so the
  // work has to be finished when on_worker_thread returns.
  on_worker_thread([&] {
    for (const SuiteFile& file : suite_files()) {
      if (!starts_with(file.name, "n_")) continue;
      seen.insert(file.name);
      auto found = accepted.find(file.name);
      for (Mode mode : kModes) {
        // A file that is not in the table must fail in both modes, so a new n_ file in the suite
        // needs a row only if an extension reads it.
        bool expected = false;
        if (found != accepted.end())
          expected = mode == Mode::Strict ? found->second->strict : found->second->lenient;
        Reading reading = read_in(mode, file.bytes);
        EXPECT_EQ(reading.ok, expected)
            << mode_name(mode) << ": " << file.name
            << (found != accepted.end() ? std::string(" (") + found->second->extension + ")" : std::string());
        if (!reading.ok) {
          EXPECT_FALSE(reading.error.empty()) << file.name;
        }
      }
    }
  });
  // The reverse check: a misspelt or dropped name would match no file above, and its row would
  // silently go untested.
  for (const Accepted& a : kAcceptedNFiles) EXPECT_TRUE(seen.count(a.file)) << "not in the suite: " << a.file;
}

// What the value model makes of each implementation-defined case.
struct Expectation {
  const char* file;
  bool strict;
  bool lenient;
};

// The modes differ in the last row only; the files of the other rows are read by both or refused
// by both.
constexpr Expectation kIFiles[] = {
    // Numbers: integers stay exact at any length, reals beyond the double
    // range become infinities or zero.
    {"i_number_double_huge_neg_exp.json", true, true},
    {"i_number_huge_exp.json", true, true},
    {"i_number_neg_int_huge_exp.json", true, true},
    {"i_number_pos_double_huge_exp.json", true, true},
    {"i_number_real_neg_overflow.json", true, true},
    {"i_number_real_pos_overflow.json", true, true},
    {"i_number_real_underflow.json", true, true},
    {"i_number_too_big_neg_int.json", true, true},
    {"i_number_too_big_pos_int.json", true, true},
    {"i_number_very_big_negative_int.json", true, true},
    // An unpaired surrogate escape is kept as that code point.
    {"i_object_key_lone_2nd_surrogate.json", true, true},
    {"i_string_1st_surrogate_but_2nd_missing.json", true, true},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", true, true},
    {"i_string_incomplete_surrogate_and_escape_valid.json", true, true},
    {"i_string_incomplete_surrogate_pair.json", true, true},
    {"i_string_incomplete_surrogates_escape_valid.json", true, true},
    {"i_string_invalid_lonely_surrogate.json", true, true},
    {"i_string_invalid_surrogate.json", true, true},
    {"i_string_inverted_surrogates_U+1D11E.json", true, true},
    {"i_string_lone_second_surrogate.json", true, true},
    // Files are UTF-8; bytes that are not (other encodings, surrogates or
    // overlong forms written as bytes) fail in both modes.
    {"i_string_UTF-16LE_with_BOM.json", false, false},
    {"i_string_UTF-8_invalid_sequence.json", false, false},
    {"i_string_UTF8_surrogate_U+D800.json", false, false},
    {"i_string_invalid_utf-8.json", false, false},
    {"i_string_iso_latin_1.json", false, false},
    {"i_string_lone_utf8_continuation_byte.json", false, false},
    {"i_string_not_in_unicode_range.json", false, false},
    {"i_string_overlong_sequence_2_bytes.json", false, false},
    {"i_string_overlong_sequence_6_bytes.json", false, false},
    {"i_string_overlong_sequence_6_bytes_null.json", false, false},
    {"i_string_truncated-utf-8.json", false, false},
    {"i_string_utf16BE_no_BOM.json", false, false},
    {"i_string_utf16LE_no_BOM.json", false, false},
    // 500 levels are within the nesting limit.
    {"i_structure_500_nested_arrays.json", true, true},
    // The lenient loader drops a byte-order mark; the settings file must not
    // have one.
    {"i_structure_UTF-8_BOM_empty_object.json", false, true},
};

TEST_F(JsonTestSuiteTest, EveryIFileHasTheValueModelsAnswer) {
  std::map<std::string, const Expectation*> expectations;
  for (const Expectation& e : kIFiles) expectations[e.file] = &e;
  std::set<std::string> seen;
  on_worker_thread([&] {
    for (const SuiteFile& file : suite_files()) {
      if (!starts_with(file.name, "i_")) continue;
      seen.insert(file.name);
      auto found = expectations.find(file.name);
      // Unlike an n_ file, an i_ file has no default answer, so an unlisted one is a failure. The
      // continue is needed because found is dereferenced below.
      if (found == expectations.end()) {
        ADD_FAILURE() << "no expectation for " << file.name;
        continue;
      }
      for (Mode mode : kModes) {
        Reading reading = read_in(mode, file.bytes);
        bool expected = mode == Mode::Strict ? found->second->strict : found->second->lenient;
        EXPECT_EQ(reading.ok, expected) << mode_name(mode) << ": " << file.name << ": " << reading.error;
      }
    }
  });
  for (const Expectation& e : kIFiles) EXPECT_TRUE(seen.count(e.file)) << "not in the suite: " << e.file;
}

// The value cases hold their datum as the first element of an array. The result refers into
// reading, so reading must outlive it; the non-const reference parameter keeps a temporary from
// being passed. If the read failed or gave no element, the shared static is returned, which avoids
// both an out-of-range access and a dangling reference.
const Value& first_element(const std::string& name, Reading& reading) {
  EXPECT_TRUE(reading.ok) << name << ": " << reading.error;
  static const Value none;
  if (!reading.ok || !reading.value.is_array() || reading.value.as_array().empty()) return none;
  return reading.value.as_array()[0];
}

// Reads in strict mode only, so the exact values in the tests below are pinned for that mode. An
// unknown name records a failure and returns a Reading whose ok is false.
Reading read_suite_file(const std::string& name) {
  for (const SuiteFile& file : suite_files()) {
    if (file.name == name) return read_in(Mode::Strict, file.bytes);
  }
  ADD_FAILURE() << "not in the suite: " << name;
  return {};
}

TEST_F(JsonTestSuiteTest, ImplementationDefinedNumbersReadAsTheValueModelSays) {
  struct RealCase {
    const char* file;
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase reals[] = {
      {"i_number_double_huge_neg_exp.json", 0.0},  // 123.456e-789
      {"i_number_huge_exp.json", inf},             // 0.4e00669999...
      {"i_number_neg_int_huge_exp.json", -inf},    // -1e+9999
      {"i_number_pos_double_huge_exp.json", inf},  // 1.5e+9999
      {"i_number_real_neg_overflow.json", -inf},   // -123123e100000
      {"i_number_real_pos_overflow.json", inf},    // 123123e100000
      {"i_number_real_underflow.json", 0.0},       // 123e-10000000
  };
  for (const RealCase& c : reals) {
    Reading reading = read_suite_file(c.file);
    const Value& number = first_element(c.file, reading);
    // An exponent alone makes a number real: -1e+9999 has no fraction and yet must not come back
    // as an integer. Infinities compare equal to themselves, so the next check works for them too.
    ASSERT_TRUE(number.is_real()) << c.file;
    EXPECT_EQ(number.as_real(), c.expected) << c.file;
    EXPECT_EQ(std::signbit(number.as_real()), std::signbit(c.expected)) << c.file;  // 0.0 is not -0.0
  }
  struct IntegerCase {
    const char* file;
    const char* digits;
  };
  // The digits are compared as text. 100000000000000000000 is 10 to the 20th, beyond both signed
  // and unsigned 64-bit integers, and a double could not keep the digits of the other two.
  const IntegerCase integers[] = {
      {"i_number_too_big_neg_int.json", "-123123123123123123123123123123"},
      {"i_number_too_big_pos_int.json", "100000000000000000000"},
      {"i_number_very_big_negative_int.json", "-237462374673276894279832749832423479823246327846"},
  };
  for (const IntegerCase& c : integers) {
    Reading reading = read_suite_file(c.file);
    const Value& number = first_element(c.file, reading);
    ASSERT_TRUE(number.is_integer()) << c.file;
    EXPECT_EQ(number.integer_digits(), c.digits) << c.file;
  }
}

// A high surrogate joins only with a low one right after it. D888 followed by 1234 stays two code
// points, and DD1E before D834 does not become U+1D11E, as the pair is in the wrong order.
TEST_F(JsonTestSuiteTest, LoneSurrogateEscapesStayAsSingleCodePoints) {
  struct StringCase {
    const char* file;
    const char* utf8;  // generalised UTF-8: a surrogate takes three bytes
  };
  // DADA is 1101 101011 011010 in binary, which gives ED AB 9A. Some literals are split in two
  // because a hex escape takes every hex digit that follows, so \x9E directly before an a would be
  // read as one longer escape.
  const StringCase cases[] = {
      {"i_string_1st_surrogate_but_2nd_missing.json", "\xED\xAB\x9A"},
      {"i_string_1st_valid_surrogate_2nd_invalid.json", "\xED\xA2\x88\xE1\x88\xB4"},
      {"i_string_incomplete_surrogate_and_escape_valid.json", "\xED\xA0\x80\n"},
      {"i_string_incomplete_surrogate_pair.json",
       "\xED\xB4\x9E"
       "a"},
      {"i_string_incomplete_surrogates_escape_valid.json", "\xED\xA0\x80\xED\xA0\x80\n"},
      {"i_string_invalid_lonely_surrogate.json", "\xED\xA0\x80"},
      {"i_string_invalid_surrogate.json",
       "\xED\xA0\x80"
       "abc"},
      {"i_string_inverted_surrogates_U+1D11E.json", "\xED\xB4\x9E\xED\xA0\xB4"},
      {"i_string_lone_second_surrogate.json", "\xED\xBE\xAA"},
  };
  for (const StringCase& c : cases) {
    Reading reading = read_suite_file(c.file);
    const Value& text = first_element(c.file, reading);
    ASSERT_TRUE(text.is_string()) << c.file;
    EXPECT_EQ(text.as_string(), c.utf8) << c.file;
  }
  // Checked apart from the table because here the surrogate is in a member name, which
  // first_element does not reach.
  Reading key = read_suite_file("i_object_key_lone_2nd_surrogate.json");
  ASSERT_TRUE(key.ok && key.value.is_object());
  EXPECT_EQ(key.value.as_object().members()[0].first, "\xED\xBE\xAA");
}

// Whatever either mode reads is written in the file layout and read back,
// by both modes, to the very same value.
TEST_F(JsonTestSuiteTest, EveryReadableFileIsWrittenAndReadBackToTheSameValue) {
  on_worker_thread([] {
    int round_trips = 0;
    for (const SuiteFile& file : suite_files()) {
      for (Mode mode : kModes) {
        Reading original = read_in(mode, file.bytes);
        if (!original.ok) continue;
        // A lone surrogate has to be written as an escape here, as its raw bytes are refused by
        // both modes.
        std::string written = file_text(original.value);
        for (Mode again : kModes) {
          Reading reread = read_in(again, written);
          ASSERT_TRUE(reread.ok) << file.name << " read " << mode_name(mode) << ", reread "
                                 << mode_name(again) << ": " << reread.error << "\n"
                                 << written;
          // n_number_NaN.json is read by both modes, so identical has to take NaN as the same as
          // NaN, which == on doubles does not.
          EXPECT_TRUE(reread.value.identical(original.value))
              << file.name << " read " << mode_name(mode) << ", reread " << mode_name(again) << "\n"
              << written;
        }
        ++round_trips;
      }
    }
    // Guards against an empty loop. A file counts once for each mode that reads it, so 101 files
    // read by both modes are enough.
    EXPECT_GT(round_trips, 200);
  });
}

}  // namespace
}  // namespace zavrin::test
