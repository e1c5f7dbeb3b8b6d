// How array items are recognised across versions of a table: by "Key",
// "id" / "ID" and "name" / "Name", in their plain text form.
#include "engine/identifier.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quick_trim.h"
#include "engine/text_form.h"
#include "engine/value_layout.h"

namespace zavrin {

namespace {

// The five members an identifier can come from. A narrow object is scanned
// once for all of them. A wide one (a row of a big table) is asked through
// its index, and only for the members the rules get to: every row of a
// table is looked at before the comparison proper, and scanning a wide row
// would read all of it.
//
// The five names are short, so a member has one of them exactly when its
// key's word is that name's word: one comparison each, never the text.
struct MemberName {
  explicit MemberName(std::string_view name)
      : word(ValueLayout::inline_key_word(name)), hash(ValueLayout::hash_text(name.data(), name.size())) {}
  std::uint64_t word;
  std::uint64_t hash;
};

const MemberName kKey("Key");
const MemberName kIdLower("id");
const MemberName kIdUpper("ID");
const MemberName kNameLower("name");
const MemberName kNameUpper("Name");

class ScannedMembers {
 public:
  explicit ScannedMembers(const Object& item) {
    for (const auto& [name, value] : item) {
      const std::uint64_t word = ValueLayout::key_word(name);
      if (word == kIdLower.word)
        id_lower_ = &value;
      else if (word == kIdUpper.word)
        id_upper_ = &value;
      else if (word == kKey.word)
        key_ = &value;
      else if (word == kNameLower.word)
        name_lower_ = &value;
      else if (word == kNameUpper.word)
        name_upper_ = &value;
    }
  }
  const Value* key() const { return key_; }
  const Value* id() const { return id_lower_ != nullptr ? id_lower_ : id_upper_; }
  const Value* name_lower() const { return name_lower_; }
  const Value* name_upper() const { return name_upper_; }

 private:
  const Value* key_ = nullptr;
  const Value* id_lower_ = nullptr;
  const Value* id_upper_ = nullptr;
  const Value* name_lower_ = nullptr;
  const Value* name_upper_ = nullptr;
};

class IndexedMembers {
 public:
  explicit IndexedMembers(const Object& item) : item_(item) {}
  const Value* key() const { return find(kKey); }
  const Value* id() const {
    const Value* lower = find(kIdLower);
    return lower != nullptr ? lower : find(kIdUpper);
  }
  const Value* name_lower() const { return find(kNameLower); }
  const Value* name_upper() const { return find(kNameUpper); }

 private:
  const Value* find(const MemberName& name) const {
    const std::ptrdiff_t at = ValueLayout::find_short_key(ValueLayout::bits(item_), name.word, name.hash);
    return at < 0 ? nullptr : &item_.members()[static_cast<std::size_t>(at)].second;
  }
  const Object& item_;
};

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

template <typename Members>
bool append_identifier_of(const Members& m, std::string& out) {
  const std::size_t start = out.size();

  // "Key" text, then "_ID", then the "id" / "ID" text; either part alone when
  // the other is empty. A null id is not skipped: it reads "None".
  const Value* key = m.key();
  bool has_key = key != nullptr && !key->is_null() && append_trimmed_plain_text(out, *key);
  if (const Value* id = m.id()) {
    const std::size_t before_id = out.size();
    if (has_key) out += "_ID";
    if (!append_trimmed_plain_text(out, *id)) out.resize(before_id);
  }
  if (out.size() != start) return true;

  // "Name" is a fallback for a missing or null "name" only; a blank "name"
  // still shadows it.
  const Value* name = m.name_lower();
  if (name != nullptr && name->is_null()) name = nullptr;
  if (name == nullptr) {
    name = m.name_upper();
    if (name != nullptr && name->is_null()) name = nullptr;
  }
  if (name != nullptr && append_trimmed_plain_text(out, *name)) return true;
  out.resize(start);
  return false;
}

}  // namespace

bool append_identifier(const Value& item, std::string& out) {
  if (!item.is_object()) return false;
  const Object& object = item.as_object();
  if (object.has_index()) return append_identifier_of(IndexedMembers(object), out);
  return append_identifier_of(ScannedMembers(object), out);
}

std::optional<std::string> get_identifier(const Value& item) {
  std::string identifier;
  if (!append_identifier(item, identifier)) return std::nullopt;
  return identifier;
}

}  // namespace zavrin
