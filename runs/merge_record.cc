/*
 * Turns a merge record into JSON text and back, loads input files while noting their size and
 * hash, and formats UTC times. Writing goes through record_value and reading through read_fields,
 * so a member added, renamed or given another kind in one must change in the other too. Reading
 * collects what it can and reports only the first problem.
 */
#include "runs/merge_record.h"

#include <chrono>
#include <exception>
#include <utility>

#include "engine/engine.h"
#include "engine/sha256.h"
#include "io/file_read.h"
#include "io/path_join.h"
#include "io/path_text.h"

namespace zavrin {
namespace {

Value text_value(std::string_view text) { return Value::string(text); }

Value record_value(const MergeRecord& record) {
  Value top = Value::object();
  // This reference points into top, so top has to stay in place until the last member is set.
  // Nested values are filled first and then moved in.
  Object& members = top.as_object();
  members.set("version", text_value(record.version));
  members.set("time", text_value(record.time));
  Value folders = Value::object();
  folders.as_object().set("origin", text_value(record.origin));
  folders.as_object().set("utility", text_value(record.utility));
  folders.as_object().set("save", text_value(record.save));
  members.set("folders", std::move(folders));
  members.set("keep_deleted", Value::boolean(record.keep_deleted));
  Value mods = Value::array();
  for (const std::string& mod : record.mods) mods.as_array().push_back(text_value(mod));
  members.set("mods", std::move(mods));
  Value written = Value::array();
  for (const MergeRecord::Written& file : record.written) {
    Value item = Value::object();
    item.as_object().set("path", text_value(file.rel));
    item.as_object().set("sha256", text_value(file.sha256));
    written.as_array().push_back(std::move(item));
  }
  members.set("written", std::move(written));
  Value inputs = Value::array();
  for (const MergeRecord::Input& input : record.inputs) {
    Value item = Value::object();
    item.as_object().set("path", text_value(input.path));
    item.as_object().set("size", Value::integer(static_cast<std::int64_t>(input.size)));
    item.as_object().set("sha256", text_value(input.sha256));
    inputs.as_array().push_back(std::move(item));
  }
  members.set("inputs", std::move(inputs));
  return top;
}

// The reading side: a member of the expected kind, or a note of what is
// wrong (the first problem is kept).
class RecordReader {
 public:
  std::string problem;

  // A parent that is no object, a missing key and a wrong kind all give null and are noted under
  // the key. The pointer leads into the parsed value and must not outlive it.
  const Value* member(const Value& object, std::string_view key, Kind kind) {
    const Value* found = object.is_object() ? object.as_object().find(key) : nullptr;
    if (found == nullptr || found->kind() != kind) {
      if (problem.empty()) problem = std::string(key);
      return nullptr;
    }
    return found;
  }

  // An empty result can also be a member that is really empty; only problem tells the two apart.
  std::string text(const Value& object, std::string_view key) {
    const Value* found = member(object, key, Kind::String);
    return found != nullptr ? std::string(found->as_string()) : std::string();
  }
};

// Goes on after a problem, so record may be partly filled when this returns false. A missing
// "folders" is reported as such, since its three members are then not looked up.
bool read_fields(const Value& top, MergeRecord& record, std::string& problem) {
  RecordReader reader;
  record.version = reader.text(top, "version");
  record.time = reader.text(top, "time");
  if (const Value* folders = reader.member(top, "folders", Kind::Object)) {
    record.origin = reader.text(*folders, "origin");
    record.utility = reader.text(*folders, "utility");
    record.save = reader.text(*folders, "save");
  }
  if (const Value* keep = reader.member(top, "keep_deleted", Kind::Bool))
    record.keep_deleted = keep->as_bool();
  if (const Value* mods = reader.member(top, "mods", Kind::Array)) {
    for (const Value& mod : mods->as_array()) {
      // An item has no key of its own, so one that is not text is left out and reported under the
      // array's name.
      if (mod.is_string()) {
        record.mods.emplace_back(mod.as_string());
      } else if (reader.problem.empty()) {
        reader.problem = "mods";
      }
    }
  }
  if (const Value* written = reader.member(top, "written", Kind::Array)) {
    for (const Value& item : written->as_array()) {
      record.written.push_back({reader.text(item, "path"), reader.text(item, "sha256")});
    }
  }
  if (const Value* inputs = reader.member(top, "inputs", Kind::Array)) {
    for (const Value& item : inputs->as_array()) {
      MergeRecord::Input input;
      input.path = reader.text(item, "path");
      input.sha256 = reader.text(item, "sha256");
      const Value* size = reader.member(item, "size", Kind::Integer);
      // The sign is checked before the cast, which would turn -1 into a huge unsigned size. When
      // member has already noted a problem, the branch below leaves that note alone.
      if (size != nullptr && size->is_small_integer() && size->as_int64() >= 0) {
        input.size = static_cast<std::uint64_t>(size->as_int64());
      } else if (reader.problem.empty()) {
        reader.problem = "size";
      }
      record.inputs.push_back(std::move(input));
    }
  }
  problem = std::move(reader.problem);
  return problem.empty();
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Moves day 0 to 0000-03-01, so that a leap day ends its year. 1970-01-01 becomes 719468: era 4,
  // day 135080 of it, year 369, day 306 of that year.
  days += 719468;
  // Division truncates toward zero, so negative days are lowered first to round down: -1 gives era
  // -1 and day_of_era 146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on the era's final day,
  // 146096, which would otherwise give year 400 instead of 399.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0, and five of them in a row from there span 153 days. Day 306
  // gives month 10 and day 1, which is January 1.
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February belong to the following civil year: 369 + 4 * 400 + 1 is 1970.
  year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string merge_record_text(const MergeRecord& record) {
  return ZavrinAnalyzerEngine::file_text(record_value(record));
}

MergeRecordRead read_merge_record(const std::string& save_folder) {
  MergeRecordRead read;
  const std::string path = io::join_path(save_folder, kMergeRecordName);
  io::FileBytes file = io::read_file(io::path_from_utf8(path));
  // A folder without a record is no error: present stays false and error empty. Any other read
  // failure counts as a record that is there but unusable.
  if (file.error.kind == io::FileErrorKind::NotFound) return read;
  read.present = true;
  if (!file.ok()) {
    read.error = file.error.text();
    return read;
  }
  // Written by the program itself: strict JSON after the CR LF line ends.
  std::string text;
  text.reserve(file.bytes.size());
  for (char c : file.bytes) {
    if (c != '\r') text += c;
  }
  ReadResult parsed = ZavrinAnalyzerEngine::read_strict_bytes(text);
  if (!parsed.ok()) {
    read.error = "cannot read " + path + ": " + parsed.error.text();
    return read;
  }
  std::string problem;
  // The fields read before or after the problem stay in read.record, so error has to be looked at
  // before they are used.
  if (!read_fields(parsed.value, read.record, problem)) {
    read.error = "cannot read " + path + ": no merge record (\"" + problem + "\" missing or wrong)";
  }
  return read;
}

std::string utc_time_text(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // The remainder takes the sign of seconds, so times before 1970 borrow a day: -1 becomes day -1
  // with 86399 seconds left, 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civil_from_days(days, year, month, day);
  // Built digit by digit: the same text on every system's C library.
  std::string text;
  // The width is a minimum; a longer number is written whole.
  auto append = [&text](std::int64_t number, std::size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) text.append(width - digits.size(), '0');
    text += digits;
  };
  append(year, 4);
  text += '-';
  append(month, 2);
  text += '-';
  append(day, 2);
  text += 'T';
  append(rest / 3600, 2);
  text += ':';
  // Minutes since midnight, less the full hours: 3661 seconds are 61 minutes, which leaves 1.
  append(rest / 60 % 60, 2);
  text += ':';
  append(rest % 60, 2);
  text += 'Z';
  return text;
}

std::string utc_time_now() {
  const auto now = std::chrono::system_clock::now();
  return utc_time_text(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

// Hash and parse use the same bytes from one read, so the recorded hash fits the content merged
// even if the file changes meanwhile. The input is set before parsing and therefore stays recorded
// when the content cannot be parsed; when the file cannot be read it is left as passed in.
LoadResult load_input_for_record(const std::string& path, std::optional<MergeRecord::Input>& input) {
  io::FileBytes file = io::read_file(io::path_from_utf8(path));
  // The reader's own wording of the failure; the merge only asks whether
  // the copy could be read.
  if (!file.ok()) return ZavrinAnalyzerEngine::safe_load_json(path);
  input = MergeRecord::Input{path, file.bytes.size(), sha256_hex(file.bytes)};
  return ZavrinAnalyzerEngine::load_lenient_bytes(file.bytes);
}

}  // namespace zavrin
