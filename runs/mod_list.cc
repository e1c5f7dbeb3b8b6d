#include "runs/mod_list.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/utf8.h"
#include "io/file_read.h"
#include "io/korean_error.h"
#include "io/path_text.h"
#include "settings/ini.h"

namespace zavrin {
namespace {

constexpr std::string_view kOrderSection = "order";
constexpr std::string_view kFlagSection = "flag";
constexpr std::string_view kEnabledFlag = "1";

// Windows' code page 949 as the mod manager writes it. ICU's alias "cp949"
// names IBM's code page 949, a different table.
constexpr const char* kCp949Converter = "windows-949-2000";

ModListResult failure(std::string error) {
  ModListResult result;
  result.error = std::move(error);
  return result;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Magnitude digits without leading zeros ("" for zero) and the sign.
struct Position {
  bool negative = false;
  std::string_view digits;
};

Position split_position(std::string_view key) {
  Position position;
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
    position.negative = key.front() == '-';
    key.remove_prefix(1);
  }
  std::size_t zeros = 0;
  while (zeros < key.size() && key[zeros] == '0') ++zeros;
  position.digits = key.substr(zeros);
  if (position.digits.empty()) position.negative = false;  // -0 is 0
  return position;
}

int compare_magnitudes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The list from a parsed document: steps after the reading.
ModListResult active_mods_of(const ini::Document& document, const std::string& source) {
  const ini::Section* order = document.find(kOrderSection);
  if (order == nullptr) return failure("모드 목록에 [order] 구역이 없습니다: " + source);
  std::vector<std::string> listed;
  for (const ini::Entry& entry : order->entries) listed.emplace_back(utf8::trim(entry.value));
  const auto failed_with_names = [&](std::string error) {
    ModListResult result = failure(std::move(error));
    result.listed = std::move(listed);
    return result;
  };

  for (const ini::Entry& entry : order->entries) {
    if (!is_position(entry.key)) {
      return failed_with_names("모드 목록의 [order] 구역에 정수가 아닌 위치가 있습니다 (\"" + entry.key +
                               "\"): " + source);
    }
  }
  const ini::Section* flag = document.find(kFlagSection);
  if (!order->entries.empty() && flag == nullptr) {
    return failed_with_names("모드 목록에 [flag] 구역이 없습니다: " + source);
  }

  std::vector<const ini::Entry*> sorted;
  sorted.reserve(order->entries.size());
  for (const ini::Entry& entry : order->entries) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(), [](const ini::Entry* a, const ini::Entry* b) {
    return compare_positions(a->key, b->key) < 0;
  });

  // The flags by position, the first of a position written twice winning
  // as in Section::find: one look-up per listed mod, however long the list.
  std::unordered_map<std::string_view, const std::string*> flags;
  if (flag != nullptr) {
    flags.reserve(flag->entries.size());
    for (const ini::Entry& entry : flag->entries) flags.emplace(entry.key, &entry.value);
  }

  ModListResult result;
  result.listed = std::move(listed);
  std::unordered_set<std::string> seen;
  for (const ini::Entry* entry : sorted) {
    const auto enabled = flags.find(entry->key);
    if (enabled == flags.end() || *enabled->second != kEnabledFlag) continue;
    std::string name(utf8::trim(entry->value));
    // A mod enabled at two positions would get two rows with one identifier;
    // it loads once, at its first position.
    if (!seen.insert(name).second) continue;
    result.mods.push_back(std::move(name));
  }
  return result;
}

}  // namespace

bool is_position(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int compare_positions(std::string_view a, std::string_view b) {
  Position pa = split_position(a);
  Position pb = split_position(b);
  if (pa.negative != pb.negative) return pa.negative ? -1 : 1;
  int magnitude = compare_magnitudes(pa.digits, pb.digits);
  return pa.negative ? -magnitude : magnitude;
}

bool is_plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\|") != std::string_view::npos) return false;
  // The system's file calls end a path at a NUL byte: "A\0x" would name A.
  if (name.find('\0') != std::string_view::npos) return false;
  const std::filesystem::path as_path = io::path_from_utf8(name);
  return !as_path.is_absolute() && !as_path.has_root_name() && !as_path.has_root_directory();
}

bool cp949_to_utf8(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  if (bytes.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(kCp949Converter, &status));
  if (U_FAILURE(status)) return false;
  // The default callback substitutes unmappable bytes; stopping instead makes
  // text of another encoding fail the reading rather than come out garbled.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return false;

  // Every code page 949 character is one or two bytes and one UTF-16 unit.
  std::u16string units(bytes.size() + 1, u'\0');
  int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return false;

  int32_t utf8_length = 0;
  UErrorCode measure = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &utf8_length, units.data(), length, &measure);
  if (measure != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(measure)) return false;
  utf8.assign(static_cast<std::size_t>(utf8_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), utf8_length, &utf8_length, units.data(), length, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    utf8.clear();
    return false;
  }
  return true;
}

ModListResult parse_active_mod_list(std::string_view bytes, const std::string& source) {
  // Many Windows tools start a UTF-8 file with a byte-order mark; without
  // dropping it the first line would be of no known form.
  ini::ParseResult first = ini::parse(ini::drop_bom(bytes));
  if (first.ok()) {
    ModListResult result = active_mods_of(first.document, source);
    result.encoding = ModListEncoding::Utf8;
    return result;
  }

  std::string converted;
  if (!cp949_to_utf8(bytes, converted)) {
    return failure("모드 목록을 읽을 수 없습니다 (UTF-8: " + first.korean_error_text() +
                   "; CP949: 변환할 수 없는 바이트가 있습니다): " + source);
  }
  ini::ParseResult second = ini::parse(converted);
  if (!second.ok()) {
    return failure("모드 목록을 읽을 수 없습니다 (UTF-8: " + first.korean_error_text() +
                   "; CP949: " + second.korean_error_text() + "): " + source);
  }
  ModListResult result = active_mods_of(second.document, source);
  result.encoding = ModListEncoding::Cp949;
  return result;
}

ModListResult read_active_mod_list(const std::string& ini_path) {
  io::FileBytes file = io::read_file(io::path_from_utf8(ini_path));
  if (!file.ok()) {
    // Nothing to read means no [order] section: the list cannot be had.
    return failure("모드 목록 파일을 열 수 없습니다: " + io::korean_file_error(file.error));
  }
  try {
    return parse_active_mod_list(file.bytes, ini_path);
  } catch (const std::bad_alloc&) {
    return failure("모드 목록을 읽을 수 없습니다 (메모리가 부족합니다): " + ini_path);
  }
}

}  // namespace zavrin
