// deep_diff_merge on two documents from one input, then writing the result.
//
// The input is a base file and a mod file joined by one 0xFF byte, which
// UTF-8 never holds, so splitting at the first one loses no readable input.
// Without the byte the input is both base and mod. Both halves are loaded
// leniently; an input with a half that does not load is of no interest.
//
// Properties, with apply_delete true and no filters unless said otherwise:
//  1. Diffing a document against itself finds nothing and changes nothing.
//  2. The log tells the whole story: has_change exactly when it holds an ADD
//     or CHANGE, has_deletion exactly when it holds a DELETE; every change
//     key is its kind, "|" and a route; every message is its tag, the route
//     and (for member ADDs and all CHANGEs) the plain texts of its values,
//     with the label "이전" (the history map starts empty); the history map
//     ends up holding exactly the routes of the ADDs and CHANGEs.
//  3. Logging changes nothing: the merge without a log is the same.
//  4. Diffing the merged document against the mod again finds nothing.
//     Why this holds with no exception: excluded members are skipped on the
//     mod side and never deleted on the base side, in both diffs alike; an
//     object paired with an array is left alone in both diffs alike; every
//     other mod member or item ends up in the result either as a copy or as
//     a base value that compared equal to it (and compares equal again, NaN
//     included); every base member or item the mod lacks is gone. Array
//     items pair up again the same way: the merged array holds the matched
//     base items in base order, then the added ones in mod order, so the
//     n-th mod item with identifier X meets the n-th result item with X; and
//     a merged item keeps the identifier of its mod item, since a base value
//     kept in its place compared equal to it and equal values never differ
//     in the text an identifier is built from in a way that could still make
//     the whole identifier match (a number's text only grows by ".0", "e+",
//     never by "_ID"; equal strings differ only in blanks, no-break spaces
//     and line ends, none of which can line up with another component).
//     A failure here is a finding to look at, not noise.
//  5. Allowing exactly the change keys of the log merges the same document.
//  6. Protecting every logged deletion gives the merge without deletions,
//     which also records the same history (the walk decides ADDs and
//     CHANGEs before the deletions of each container, so deleting never
//     changes what else is found). Allowing nothing changes nothing.
//  7. The merged document is written and reads back to itself (see
//     check_round_trip).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diff_merge.h"
#include "engine/load.h"
#include "engine/text_form.h"
#include "fuzzing/fuzz_check.h"

namespace {

using namespace zavrin;

constexpr char kSeparator = '\xFF';
constexpr std::string_view kMod = "M";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_one_of(std::string_view msg, std::initializer_list<std::string_view> tags, std::string_view rest) {
  for (std::string_view tag : tags)
    if (msg.size() == tag.size() + rest.size() && starts_with(msg, tag) && msg.substr(tag.size()) == rest)
      return true;
  return false;
}

void check_entry(const ChangeLogEntry& entry) {
  const std::string key = entry.change_key();
  fuzz::check(entry.type() == "ADD" || entry.type() == "CHANGE" || entry.type() == "DELETE",
              "a known kind of change");
  fuzz::check(starts_with(key, std::string(entry.type()) + "|"), "the change key starts with its kind");
  const std::string route(key.substr(entry.type().size() + 1));
  if (entry.type() == "ADD") {
    fuzz::check(entry.old_val.is_null(), "an ADD has no old value");
    const bool member = entry.msg() == "[추가] " + route + ": " + plain_text(entry.new_val);
    fuzz::check(member || is_one_of(entry.msg(), {"[항목추가] ", "[배열추가] "}, route),
                "the message of an ADD");
  } else if (entry.type() == "CHANGE") {
    const std::string rest = route + ": (이전) '" + plain_text(entry.old_val) + "' -> (" + std::string(kMod) +
                             ") '" + plain_text(entry.new_val) + "'";
    fuzz::check(is_one_of(entry.msg(), {"[변경] ", "[배열값변경] "}, rest), "the message of a CHANGE");
  } else {
    fuzz::check(entry.new_val.is_null(), "a DELETE has no new value");
    fuzz::check(is_one_of(entry.msg(), {"[삭제됨] ", "[항목삭제됨] ", "[배열삭제됨] "}, route),
                "the message of a DELETE");
  }
}

DiffOptions deleting() {
  DiffOptions options;
  options.apply_delete = true;
  return options;
}

// Routes of a history map, or of the ADDs and CHANGEs of a log.
std::set<std::string> routes_of(const HistoryMap& history) {
  std::set<std::string> routes;
  for (const auto& [route, mod] : history.entries()) {
    fuzz::check(mod == kMod, "the history names the mod");
    routes.insert(route);
  }
  return routes;
}

void check_self_diff(const Value& document) {
  Value copy = document.clone();
  std::vector<ChangeLogEntry> logs;
  DiffOptions options = deleting();
  options.logs = &logs;
  const DiffResult result = deep_diff_merge(copy, document, options);
  fuzz::check(logs.empty() && !result.has_change && !result.has_deletion,
              "a document has no changes to itself");
  fuzz::check(fuzz::same_document(copy, document), "diffing a document with itself changes nothing");
}

void check_merge(const Value& base, const Value& mod) {
  // 2. The logged merge, as the analysis makes it.
  Value merged = base.clone();
  std::vector<ChangeLogEntry> logs;
  HistoryMap history;
  DiffOptions logged = deleting();
  logged.logs = &logs;
  logged.history_map = &history;
  logged.current_mod = std::string(kMod);
  const DiffResult result = deep_diff_merge(merged, mod, logged);

  bool adds_or_changes = false;
  bool deletes = false;
  ChangeKeySet all_keys;
  ChangeKeySet delete_keys;
  std::set<std::string> changed_routes;
  for (const ChangeLogEntry& entry : logs) {
    check_entry(entry);
    all_keys.insert(entry.change_key());
    if (entry.type() == "DELETE") {
      deletes = true;
      delete_keys.insert(entry.change_key());
    } else {
      adds_or_changes = true;
      changed_routes.insert(entry.route());
    }
  }
  fuzz::check(result.has_change == adds_or_changes, "has_change says whether something was added or changed");
  fuzz::check(result.has_deletion == deletes, "has_deletion says whether something was deleted");
  fuzz::check(routes_of(history) == changed_routes, "the history holds the routes of the ADDs and CHANGEs");

  // 3. Without a log.
  Value quiet = base.clone();
  const DiffResult quiet_result = deep_diff_merge(quiet, mod, deleting());
  fuzz::check_about(fuzz::same_document(quiet, merged), "the merge without a log is the same", quiet);
  fuzz::check(
      quiet_result.has_change == result.has_change && quiet_result.has_deletion == result.has_deletion,
      "the merge without a log has the same flags");

  // 4. The merged document against the mod again.
  Value again = merged.clone();
  std::vector<ChangeLogEntry> second_logs;
  DiffOptions second = deleting();
  second.logs = &second_logs;
  const DiffResult second_result = deep_diff_merge(again, mod, second);
  if (!second_logs.empty())
    std::fprintf(stderr, "first change found again: %s\n", second_logs.front().msg().c_str());
  fuzz::check_about(second_logs.empty(), "diffing the merged document against the mod again finds nothing",
                    merged);
  fuzz::check(!second_result.has_change && !second_result.has_deletion, "the second diff raises no flag");
  fuzz::check(fuzz::same_document(again, merged), "the second diff changes nothing");

  // 5. Allowing exactly what was found.
  Value allowed_merge = base.clone();
  DiffOptions allowed = deleting();
  allowed.allowed_keys = &all_keys;
  deep_diff_merge(allowed_merge, mod, allowed);
  fuzz::check_about(fuzz::same_document(allowed_merge, merged), "allowing every found change merges the same",
                    allowed_merge);

  // 6. Protecting every deletion, and the merge without deletions.
  Value protected_merge = base.clone();
  DiffOptions protecting = deleting();
  protecting.protected_keys = &delete_keys;
  const DiffResult protected_result = deep_diff_merge(protected_merge, mod, protecting);
  Value kept = base.clone();
  HistoryMap kept_history;
  DiffOptions keeping;
  keeping.history_map = &kept_history;
  keeping.current_mod = std::string(kMod);
  const DiffResult kept_result = deep_diff_merge(kept, mod, keeping);
  fuzz::check_about(fuzz::same_document(protected_merge, kept),
                    "protecting every deletion keeps every member", protected_merge);
  fuzz::check(!protected_result.has_deletion && !kept_result.has_deletion,
              "nothing protected or kept is deleted");
  fuzz::check(kept_result.has_change == result.has_change,
              "keeping deletions finds the same ADDs and CHANGEs");
  fuzz::check(routes_of(kept_history) == changed_routes, "keeping deletions records the same history");

  Value untouched = base.clone();
  const ChangeKeySet nothing;
  DiffOptions none = deleting();
  none.allowed_keys = &nothing;
  const DiffResult none_result = deep_diff_merge(untouched, mod, none);
  fuzz::check(!none_result.has_change && !none_result.has_deletion, "allowing nothing raises no flag");
  fuzz::check(fuzz::same_document(untouched, base), "allowing nothing changes nothing");

  // 7. Writing the result.
  fuzz::check_round_trip(merged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::bytes_of(data, size);
  const std::size_t split = input.find(kSeparator);
  const std::string_view base_bytes = input.substr(0, split);
  const std::string_view mod_bytes = split == std::string_view::npos ? input : input.substr(split + 1);

  const LoadResult base = load_lenient_bytes(base_bytes);
  if (!base.ok()) return 0;
  const LoadResult mod = load_lenient_bytes(mod_bytes);
  if (!mod.ok()) return 0;

  check_self_diff(base.document);
  if (split != std::string_view::npos) check_self_diff(mod.document);
  check_merge(base.document, mod.document);
  return 0;
}
