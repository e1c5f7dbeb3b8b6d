// How array items are recognised across versions of a table: by "Key",
// "id" / "ID" and "name" / "Name", in their plain text form.
#include "engine/identifier.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "engine/diff_merge.h"
#include "engine/quick_trim.h"
#include "engine/text_form.h"

namespace zavrin {

namespace {

// The five members an identifier can come from, found in one walk over the
// item (items are small, and every item of a table is looked at).
struct IdentifierMembers {
  const Value* key = nullptr;
  const Value* id_lower = nullptr;
  const Value* id_upper = nullptr;
  const Value* name_lower = nullptr;
  const Value* name_upper = nullptr;
};

IdentifierMembers find_identifier_members(const Object& item) {
  IdentifierMembers found;
  for (const auto& [name, value] : item) {
    switch (name.size()) {
      case 2:
        if (name == "id")
          found.id_lower = &value;
        else if (name == "ID")
          found.id_upper = &value;
        break;
      case 3:
        if (name == "Key") found.key = &value;
        break;
      case 4:
        if (name == "name")
          found.name_lower = &value;
        else if (name == "Name")
          found.name_upper = &value;
        break;
      default:
        break;
    }
  }
  return found;
}

// Appends the trimmed plain text form of `value`; returns whether it added
// anything.
bool append_trimmed_plain_text(std::string& out, const Value& value) {
  // The common kinds are written directly; their plain text form is the
  // string itself or the decimal digits.
  if (value.is_string()) {
    std::string_view text = quick_trim(value.as_string());
    out.append(text);
    return !text.empty();
  }
  if (value.is_small_integer()) {
    char digits[24];
    auto converted = std::to_chars(digits, digits + sizeof digits, value.as_int64());
    out.append(digits, converted.ptr);
    return true;
  }
  std::string text = plain_text(value);
  std::string_view trimmed = quick_trim(text);
  out.append(trimmed);
  return !trimmed.empty();
}

}  // namespace

bool append_identifier(const Value& item, std::string& out) {
  if (!item.is_object()) return false;
  const IdentifierMembers m = find_identifier_members(item.as_object());
  const std::size_t start = out.size();

  // "Key" text, then "_ID", then the "id" / "ID" text; either part alone when
  // the other is empty. A null id is not skipped: it reads "None".
  bool has_key = m.key != nullptr && !m.key->is_null() && append_trimmed_plain_text(out, *m.key);
  const Value* id = m.id_lower != nullptr ? m.id_lower : m.id_upper;
  if (id != nullptr) {
    const std::size_t before_id = out.size();
    if (has_key) out += "_ID";
    if (!append_trimmed_plain_text(out, *id)) out.resize(before_id);
  }
  if (out.size() != start) return true;

  // "Name" is a fallback for a missing or null "name" only; a blank "name"
  // still shadows it.
  const Value* name = m.name_lower != nullptr && !m.name_lower->is_null() ? m.name_lower : nullptr;
  if (name == nullptr && m.name_upper != nullptr && !m.name_upper->is_null()) name = m.name_upper;
  if (name != nullptr && append_trimmed_plain_text(out, *name)) return true;
  out.resize(start);
  return false;
}

std::optional<std::string> get_identifier(const Value& item) {
  std::string identifier;
  if (!append_identifier(item, identifier)) return std::nullopt;
  return identifier;
}

}  // namespace zavrin
