// One change the deep diff-merge found: its kind, where it is, and the old
// and new value.
//
// The message and the change key are texts made from these parts, and most
// records of a large analysis are never shown nor saved one by one; so a
// record keeps the parts and makes the texts when they are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/history_map.h"
#include "engine/value.h"

namespace zavrin {

// The three kinds of change, as change keys, logs and the settings file spell them.
inline constexpr std::string_view kChangeAdd = "ADD";
inline constexpr std::string_view kChangeChange = "CHANGE";
inline constexpr std::string_view kChangeDelete = "DELETE";

// The eight message forms; each belongs to one kind.
enum class ChangeForm : std::uint8_t {
  kMemberAdded,    // ADD of an object member
  kMemberChanged,  // CHANGE of an object member
  kMemberDeleted,  // DELETE of an object member
  kItemAdded,      // ADD of an array item with an identifier
  kItemDeleted,    // DELETE of an array item with an identifier
  kValueChanged,   // CHANGE of an array item without identifier
  kValueAdded,     // ADD of an array item without identifier
  kValueDeleted,   // DELETE of an array item without identifier
};

// Whom a change names as the owner of the value it replaces.
enum class PreviousOwner : std::uint8_t {
  kPrevious,  // "이전": nothing is known about the file's history
  kOriginal,  // "원본": no mod touched the route before
  kMod,       // the mod that last added or changed it
};

// The names in a CHANGE message; empty for the other kinds.
struct ChangeOwners {
  PreviousOwner previous = PreviousOwner::kPrevious;
  SharedName previous_mod;  // set for PreviousOwner::kMod
  SharedName current_mod;   // the mod making the change
};

class ChangeLogEntry {
 public:
  ChangeLogEntry(ChangeForm form, std::string route, Value old_value, Value new_value,
                 ChangeOwners owners = {})
      : old_val(std::move(old_value)),
        new_val(std::move(new_value)),
        route_(std::move(route)),
        owners_(std::move(owners)),
        form_(form) {}

  ChangeForm form() const { return form_; }
  // "ADD", "CHANGE" or "DELETE".
  std::string_view type() const;
  const std::string& route() const { return route_; }
  // type + "|" + route.
  std::string change_key() const;
  void append_change_key(std::string& out) const;
  // The Korean line describing the change.
  std::string msg() const;

  // Values are move-only; a copy is made on purpose.
  ChangeLogEntry clone() const;

  Value old_val;  // null for ADD
  Value new_val;  // null for DELETE

 private:
  std::string route_;
  ChangeOwners owners_;
  ChangeForm form_;
};

}  // namespace zavrin
