// Which mod last added or changed the value at each route of one file.
//
// The analysis writes a route for every addition and change of every mod,
// so the map is built for speed of writing: the routes sit back to back in
// one text, an open-addressing table finds them, and each route names its
// mod by a number into a short list of names, shared with the change
// records that quote them. Writing a route costs no allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavrin {

// A mod name shared between the history map and the records that quote it.
using SharedName = std::shared_ptr<const std::string>;

class HistoryMap {
 public:
  static constexpr std::uint32_t kNoMod = std::numeric_limits<std::uint32_t>::max();

  HistoryMap() = default;
  HistoryMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void clear() { *this = HistoryMap(); }

  // The mod recorded under `route`, or nullptr.
  const SharedName* find(std::string_view route) const;

  // Records `mod` under `route`, replacing what was there.
  void set(std::string_view route, std::string_view mod);

  // The number under which `mod` is written; the same for the same name.
  std::uint32_t mod_number(std::string_view mod);
  const SharedName& mod_name(std::uint32_t number) const { return names_[number]; }
  // Records mod `number` (from mod_number) under `route`.
  void assign(std::string_view route, std::uint32_t number);

  // Route -> mod name, sorted by route: for comparing and printing.
  std::map<std::string, std::string> entries() const;

  friend bool operator==(const HistoryMap& a, const HistoryMap& b) { return a.entries() == b.entries(); }
  friend bool operator!=(const HistoryMap& a, const HistoryMap& b) { return !(a == b); }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t offset;  // of the route in text_
    std::uint32_t length;
    std::uint32_t mod = kNoMod;  // kNoMod: the slot is free
  };

  std::string_view route_of(const Slot& slot) const {
    return std::string_view(text_).substr(slot.offset, slot.length);
  }
  // The slot holding `route`, or the free slot where it belongs.
  std::size_t slot_of(std::string_view route, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::string text_;
  std::vector<SharedName> names_;
  // Name -> number, viewing the shared names (a copy shares them too): a
  // path that thousands of mods change asks once per mod.
  std::unordered_map<std::string_view, std::uint32_t> numbers_;
  std::size_t count_ = 0;
};

}  // namespace zavrin
