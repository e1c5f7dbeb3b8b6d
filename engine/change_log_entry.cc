/*
 * Turns a change record's form, route, values and owner names into its kind, change key and Korean
 * message. The form alone picks both the kind and the message's opening words, so the two switches
 * over it must agree. Each text is built anew on every call, and the record stays as it was.
 */
#include "engine/change_log_entry.h"

#include "engine/text_form.h"

namespace zavrin {

namespace {

constexpr std::string_view kLabelPrevious = "이전";
constexpr std::string_view kLabelOriginal = "원본";

// The opening words of each form's message.
std::string_view opening(ChangeForm form) {
  switch (form) {
    case ChangeForm::kMemberAdded:
      return "[추가] ";
    case ChangeForm::kMemberChanged:
      return "[변경] ";
    case ChangeForm::kMemberDeleted:
      return "[삭제됨] ";
    case ChangeForm::kItemAdded:
      return "[항목추가] ";
    case ChangeForm::kItemDeleted:
      return "[항목삭제됨] ";
    case ChangeForm::kValueChanged:
      return "[배열값변경] ";
    case ChangeForm::kValueAdded:
      return "[배열추가] ";
    case ChangeForm::kValueDeleted:
      return "[배열삭제됨] ";
  }
  // Reached only by a value outside the enumeration; with no default above, a compiler's switch
  // warning can point out a form left without words.
  return {};
}

// A null name reads as empty text. The view points into the shared string, so it must not outlive
// it.
std::string_view name_of(const SharedName& name) {
  return name ? std::string_view(*name) : std::string_view();
}

}  // namespace

std::string_view ChangeLogEntry::type() const {
  switch (form_) {
    case ChangeForm::kMemberAdded:
    case ChangeForm::kItemAdded:
    case ChangeForm::kValueAdded:
      return kChangeAdd;
    case ChangeForm::kMemberChanged:
    case ChangeForm::kValueChanged:
      return kChangeChange;
    case ChangeForm::kMemberDeleted:
    case ChangeForm::kItemDeleted:
    case ChangeForm::kValueDeleted:
      return kChangeDelete;
  }
  return kChangeAdd;
}

// Must spell the key as the diff's filters do, or lookups in allowed_keys and protected_keys miss.
// Appends without clearing `out`.
void ChangeLogEntry::append_change_key(std::string& out) const {
  out += type();
  out += '|';
  out += route_;
}

std::string ChangeLogEntry::change_key() const {
  std::string key;
  // "CHANGE" on route "a/b" takes 6 + 1 + 3 = 10 bytes.
  key.reserve(type().size() + 1 + route_.size());
  append_change_key(key);
  return key;
}

std::string ChangeLogEntry::msg() const {
  const std::string_view words = opening(form_);
  std::string message;
  switch (form_) {
    case ChangeForm::kMemberAdded:
      message.reserve(words.size() + route_.size() + 16);
      message += words;
      message += route_;
      message += ": ";
      append_plain_text(message, new_val);
      return message;
    case ChangeForm::kMemberChanged:
    case ChangeForm::kValueChanged: {
      // Stands unless the owner is the original or a mod; a mod without a name leaves the
      // parentheses empty.
      std::string_view previous = kLabelPrevious;
      if (owners_.previous == PreviousOwner::kOriginal) previous = kLabelOriginal;
      if (owners_.previous == PreviousOwner::kMod) previous = name_of(owners_.previous_mod);
      const std::string_view current = name_of(owners_.current_mod);
      // Room for the usual short texts; longer ones grow it.
      message.reserve(words.size() + route_.size() + previous.size() + current.size() + 64);
      message += words;
      message += route_;
      message += ": (";
      message += previous;
      message += ") '";
      append_plain_text(message, old_val);
      message += "' -> (";
      message += current;
      message += ") '";
      append_plain_text(message, new_val);
      message += "'";
      return message;
    }
    // Deletions and array additions end at the route; their values are not quoted.
    default:
      message.reserve(words.size() + route_.size());
      message += words;
      message += route_;
      return message;
  }
}

// The values are duplicated, while the owner names stay shared with this entry.
ChangeLogEntry ChangeLogEntry::clone() const {
  return ChangeLogEntry(form_, route_, old_val.clone(), new_val.clone(), owners_);
}

}  // namespace zavrin
