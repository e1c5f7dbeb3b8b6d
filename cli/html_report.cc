#include "cli/html_report.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/html_page.h"
#include "cli/html_text.h"
#include "engine/sha256.h"
#include "engine/text_form.h"
#include "engine/utf8.h"
#include "runs/merge_run.h"

namespace zavrin::cli {
namespace {

constexpr std::string_view kUnreadReason = "읽을 수 없어 저장하지 않음";
constexpr std::string_view kBlockedReason =
    "병합 저장 폴더 안의 링크나 마운트 지점을 지나야 해서 저장하지 않음";
constexpr std::string_view kUnreadCopyReason = "분석한 뒤 읽을 수 없게 되어 병합에 넣지 못한 모드 파일";

int kind_index(std::string_view type) {
  if (type == kChangeAdd) return 0;
  if (type == kChangeDelete) return 2;
  return 1;
}

struct KindCounts {
  std::array<std::size_t, 3> counts{};
};

// How many UTF-16 code units of `route` it shares with `previous` from the
// start, counted as the page's script slices strings: a route is sent as
// that count and the rest, which halves the data of a large report (the
// routes of one file mostly share their first members).
std::size_t shared_units(std::string_view previous, std::string_view route) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < route.size() && pos < previous.size();) {
    char32_t escape = 0;
    const std::size_t length = utf8::step_for_output(route, pos, escape);
    if (route.compare(pos, length, previous, pos, length) != 0) break;
    units += escape == 0 && length == 4 ? 2 : 1;
    pos += length;
  }
  return units;
}

// The byte length of the first `units` UTF-16 units of `route`.
std::size_t bytes_of_units(std::string_view route, std::size_t units) {
  std::size_t pos = 0;
  while (units > 0 && pos < route.size()) {
    char32_t escape = 0;
    const std::size_t length = utf8::step_for_output(route, pos, escape);
    units -= escape == 0 && length == 4 ? 2 : 1;
    pos += length;
  }
  return pos;
}

template <typename Each>
void append_json_list(std::string& out, const std::vector<ChangeRecord>& changes, Each each) {
  out.push_back('[');
  for (std::size_t c = 0; c < changes.size(); ++c) {
    if (c > 0) out.push_back(',');
    each(changes[c]);
  }
  out.push_back(']');
}

// The merge's files as [rel, text] pairs, one per line; Second gives a
// file's text (its digest, or why it was left unwritten).
template <typename Files, typename Second>
void append_path_pairs(std::string& out, const Files& files, Second second) {
  out.push_back('[');
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0) out += ",\n";
    out.push_back('[');
    append_script_json_string(out, files[i].rel);
    out.push_back(',');
    append_script_json_string(out, second(files[i]));
    out.push_back(']');
  }
  out.push_back(']');
}

// One file: rel, status, tag, state, read error, the kinds as one digit
// each (0 ADD, 1 CHANGE, 2 DELETE), the selections as one digit each, the
// routes as shared lengths and ends, the old and the new values in quoted
// form. An addition has no old value and a deletion no new one (both held
// as null): they go out empty, unlike a real null.
void append_file(std::string& out, const FileEntry& entry) {
  out.push_back('[');
  for (const std::string* text :
       {&entry.rel, &entry.status, &entry.tag, &entry.checked_state, &entry.read_error}) {
    append_script_json_string(out, *text);
    out.push_back(',');
  }
  out.push_back('"');
  for (const ChangeRecord& change : entry.changes)
    out.push_back(static_cast<char>('0' + kind_index(change.type())));
  out += "\",\"";
  for (const ChangeRecord& change : entry.changes) out.push_back(change.selected ? '1' : '0');
  out += "\",";
  std::string_view previous;
  std::vector<std::size_t> shared;
  shared.reserve(entry.changes.size());
  for (const ChangeRecord& change : entry.changes) {
    shared.push_back(shared_units(previous, change.route()));
    previous = change.route();
  }
  out.push_back('[');
  for (std::size_t c = 0; c < shared.size(); ++c) {
    if (c > 0) out.push_back(',');
    out += std::to_string(shared[c]);
  }
  out += "],";
  std::size_t c = 0;
  append_json_list(out, entry.changes, [&](const ChangeRecord& change) {
    const std::string_view route = change.route();
    append_script_json_string(out, route.substr(bytes_of_units(route, shared[c++])));
  });
  out.push_back(',');
  append_json_list(out, entry.changes, [&](const ChangeRecord& change) {
    append_script_json_string(out,
                              kind_index(change.type()) == 0 ? std::string() : quoted_text(change.old_val));
  });
  out.push_back(',');
  append_json_list(out, entry.changes, [&](const ChangeRecord& change) {
    append_script_json_string(out,
                              kind_index(change.type()) == 2 ? std::string() : quoted_text(change.new_val));
  });
  out.push_back(']');
}

// The page's main data block: the mods with their file counts and the
// merge. Each mod's files and the conflicts are in blocks of their own,
// parsed only when the page needs them.
void append_data(std::string& out, const HtmlReportInput& input,
                 const std::vector<std::size_t>& file_counts) {
  const Registry& registry = *input.registry;
  out += "{\"mods\":[";
  for (std::size_t m = 0; m < registry.tree_data.size(); ++m) {
    if (m > 0) out.push_back(',');
    out.push_back('[');
    append_script_json_string(out, registry.tree_data[m].mod_name);
    out += "," + std::to_string(file_counts[m]) + "]";
  }
  out += "]";
  if (input.merge) {
    out += ",\n\"written\":";
    append_path_pairs(out, input.merge->written,
                      [](const auto& file) -> const std::string& { return file.sha256; });
    out += ",\n\"unwritten\":";
    append_path_pairs(out, input.merge->unwritten,
                      [](const auto& file) -> const std::string& { return file.reason; });
  }
  out += "}";
}

// The files of mod `m`, in the mod's order; returns how many there are.
std::size_t append_mod_data(std::string& out, const Registry& registry, std::size_t m) {
  out += "<script type=\"application/json\" id=\"mod-data-" + std::to_string(m) + "\">[";
  std::size_t count = 0;
  for (const std::string& f_id : registry.tree_data[m].files) {
    const FileEntry* entry = registry.file_registry.find(f_id);
    if (entry == nullptr) continue;
    if (count++ > 0) out += ",\n";
    append_file(out, *entry);
  }
  out += "]</script>\n";
  return count;
}

void append_folder_row(std::string& out, std::string_view label, const std::string& folder) {
  out += "<tr><th>";
  out += label;
  if (folder.empty()) {
    out += "</th><td class=\"folder-unset\">미지정</td></tr>\n";
  } else {
    out += "</th><td class=\"folder-set\">";
    append_html_text(out, folder);
    out += "</td></tr>\n";
  }
}

void append_mods_table(std::string& out, const Registry& registry) {
  out +=
      "<details class=\"section\" id=\"mods-section\" open><summary><h2>모드 (로드 순서)</h2>"
      "<span class=\"count\">";
  out += std::to_string(registry.tree_data.size());
  out +=
      "개</span></summary>\n<table id=\"mods-table\">\n"
      "<tr><th>순서</th><th>모드</th><th>파일</th><th>ADD</th><th>CHANGE</th><th>DELETE</th></tr>\n";
  for (std::size_t m = 0; m < registry.tree_data.size(); ++m) {
    const ModGroup& group = registry.tree_data[m];
    KindCounts kinds;
    std::size_t files = 0;
    for (const std::string& f_id : group.files) {
      const FileEntry* entry = registry.file_registry.find(f_id);
      if (entry == nullptr) continue;
      ++files;
      for (const ChangeRecord& change : entry->changes) ++kinds.counts[kind_index(change.type())];
    }
    out += "<tr><td class=\"num\">" + std::to_string(m + 1) + "</td><td class=\"mod-name\">";
    append_html_text(out, group.mod_name);
    out += "</td><td class=\"num\">" + std::to_string(files) + "</td>";
    for (std::size_t count : kinds.counts) out += "<td class=\"num\">" + std::to_string(count) + "</td>";
    out += "</tr>\n";
  }
  out += "</table>\n</details>\n";
}

void append_folded_list(std::string& out, std::string_view name, std::string_view heading,
                        std::size_t count) {
  out += "<details class=\"section\" id=\"";
  out += name;
  out += "-section\"><summary><h2>";
  out += heading;
  out += "</h2><span class=\"count\" id=\"";
  out += name;
  out += "-count\">" + std::to_string(count) + "개</span></summary>\n<div class=\"rows\" id=\"";
  out += name;
  out += "-list\"></div>\n</details>\n";
}

// The 32 bytes of a digest given in hexadecimal, in base64.
std::string base64_of_hex(std::string_view hex) {
  std::array<std::uint8_t, 32> bytes{};
  const auto nibble = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10); };
  for (std::size_t i = 0; i < bytes.size() && 2 * i + 1 < hex.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kAlphabet[(triple >> shift) & 63]);
  }
  // 32 bytes: two left over.
  const unsigned pair = (bytes[i] << 16) | (bytes[i + 1] << 8);
  text.push_back(kAlphabet[(pair >> 18) & 63]);
  text.push_back(kAlphabet[(pair >> 12) & 63]);
  text.push_back(kAlphabet[(pair >> 6) & 63]);
  text.push_back('=');
  return text;
}

// Only the page's own script may run, named by its digest, and nothing may
// be fetched: a text that escaped its escaping still could not run or call
// out.
std::string content_policy() {
  return "default-src 'none'; style-src 'unsafe-inline'; img-src 'none'; script-src 'sha256-" +
         base64_of_hex(sha256_hex(kReportScript)) + "'";
}

std::string with_crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

ReportMerge report_merge(const MergeOutcome& outcome, bool deletions_applied) {
  ReportMerge merge;
  merge.deletions_applied = deletions_applied;
  for (std::size_t i = 0; i < outcome.written_paths.size(); ++i) {
    merge.written.push_back({outcome.written_paths[i],
                             i < outcome.written_sha256.size() ? outcome.written_sha256[i] : std::string()});
  }
  for (const std::string& rel : outcome.unread_paths)
    merge.unwritten.push_back({rel, std::string(kUnreadReason)});
  for (const MergeOutcome::BlockedPath& blocked : outcome.blocked_paths) {
    merge.unwritten.push_back(
        {blocked.rel, std::string(kBlockedReason) + " (" + blocked.blocker + ": " +
                          std::string(blocked.mount_point ? kMountPointWord : kLinkWord) + ")"});
  }
  for (const MergeOutcome::UnreadCopy& copy : outcome.unread_copies) {
    merge.unwritten.push_back({copy.rel, std::string(kUnreadCopyReason) + " (" + copy.mod + ")"});
  }
  return merge;
}

std::string html_report_text(const HtmlReportInput& input) {
  const Registry& registry = *input.registry;
  std::string page;
  page +=
      "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  page += content_policy();
  page += "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  const std::string_view kind = input.merge ? "병합 보고서" : "누적 분석 보고서";
  page += "Zavrin JSON Analyzer ";
  page += kind;
  page += "</title>\n<style>";
  page += kReportStyle;
  page += "</style>\n</head>\n<body>\n<h1>Zavrin JSON Analyzer ";
  page += kind;
  page += "</h1>\n<table id=\"folders\">\n<tr><th>작성 시각</th><td>";
  append_html_text(page, input.made_at);
  page += "</td></tr>\n";
  append_folder_row(page, "1. 원본 Data 폴더", input.folders.origin);
  append_folder_row(page, "2. 모드 유틸리티 폴더", input.folders.utility);
  if (input.merge) {
    append_folder_row(page, "3. 병합 저장 폴더", input.folders.save);
    page += "<tr><th>모드에서 삭제된 항목</th><td>";
    page += input.merge->deletions_applied ? "실제 삭제 적용" : "원본으로 복구 유지";
    page += "</td></tr>\n";
  }
  page += "</table>\n";
  append_mods_table(page, registry);
  page +=
      "<div class=\"search\"><label>🔍 검색 <input id=\"search\" type=\"search\" autocomplete=\"off\" "
      "placeholder=\"모드 이름, 파일 경로, 변경 경로\"></label></div>\n";
  page +=
      "<details class=\"section\" id=\"files-section\" open><summary><h2>모드별 파일</h2>"
      "<span class=\"count\" id=\"shown-count\">";
  page += std::to_string(registry.file_registry.size());
  page += "개</span></summary>\n<div id=\"mod-list\"></div>\n</details>\n";
  if (input.conflicts) append_folded_list(page, "conflicts", "충돌", input.conflicts->size());
  if (input.merge) {
    append_folded_list(page, "written", "저장한 파일", input.merge->written.size());
    append_folded_list(page, "unwritten", "저장하지 않은 파일", input.merge->unwritten.size());
  }
  // The large blocks come after the script, so that the page shows its mod
  // list while the browser is still reading them.
  std::string blocks;
  std::vector<std::size_t> file_counts;
  for (std::size_t m = 0; m < registry.tree_data.size(); ++m)
    file_counts.push_back(append_mod_data(blocks, registry, m));
  if (input.conflicts) {
    std::vector<std::string> mod_names;
    for (const ModGroup& group : registry.tree_data) mod_names.push_back(group.mod_name);
    blocks += "<script type=\"application/json\" id=\"conflict-data\">";
    append_conflicts_data(blocks, *input.conflicts, mod_names);
    blocks += "</script>\n";
  }
  page += "<script type=\"application/json\" id=\"report-data\">";
  append_data(page, input, file_counts);
  page += "</script>\n<script>";
  page += kReportScript;
  page += "</script>\n";
  page += blocks;
  page += "</body>\n</html>\n";
  return with_crlf(page);
}

std::string report_time_text(long long seconds_since_epoch) {
  using namespace std::chrono;
  const sys_seconds at{seconds{seconds_since_epoch}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{at - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld UTC", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

}  // namespace zavrin::cli
