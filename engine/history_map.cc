/*
 * Maps each route to the last mod written for it, by linear probing from the route's hash. A write
 * turns the mod name into a number and stores that in the route's slot; a lookup goes from slot to
 * number to name. Slots hold offsets, so the route text may move as it grows.
 */
#include "engine/history_map.h"

#include <functional>

namespace zavrin {

namespace {

std::uint64_t route_hash(std::string_view route) { return std::hash<std::string_view>{}(route); }

}  // namespace

HistoryMap::HistoryMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  for (const auto& [route, mod] : entries) set(route, mod);
}

const SharedName* HistoryMap::find(std::string_view route) const {
  if (count_ == 0) return nullptr;
  const Slot& slot = slots_[slot_of(route, route_hash(route))];
  // The pointer leads into names_, so adding a new mod name may invalidate it.
  return slot.mod == kNoMod ? nullptr : &names_[slot.mod];
}

void HistoryMap::set(std::string_view route, std::string_view mod) { assign(route, mod_number(mod)); }

std::uint32_t HistoryMap::mod_number(std::string_view mod) {
  const auto known = numbers_.find(mod);
  if (known != numbers_.end()) return known->second;
  const auto number = static_cast<std::uint32_t>(names_.size());
  names_.push_back(std::make_shared<const std::string>(mod));
  // The key views the heap string, which stays put when names_ reallocates.
  numbers_.emplace(*names_.back(), number);
  return number;
}

void HistoryMap::assign(std::string_view route, std::uint32_t number) {
  // Growing must come before the probe, as it moves the slots. With 64 slots, the 33rd route (66 >
  // 64) doubles the table.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = route_hash(route);
  Slot& slot = slots_[slot_of(route, hash)];
  if (slot.mod == kNoMod) {
    slot.hash = hash;
    slot.offset = static_cast<std::uint32_t>(text_.size());
    slot.length = static_cast<std::uint32_t>(route.size());
    text_.append(route);
    ++count_;
  }
  slot.mod = number;
}

std::map<std::string, std::string> HistoryMap::entries() const {
  std::map<std::string, std::string> sorted;
  for (const Slot& slot : slots_)
    if (slot.mod != kNoMod) sorted.emplace(route_of(slot), *names_[slot.mod]);
  return sorted;
}

std::size_t HistoryMap::slot_of(std::string_view route, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  // Ends only because a free slot exists; callers rule out an empty table.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.mod == kNoMod || (slot.hash == hash && route_of(slot) == route)) return i;
  }
}

void HistoryMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.mod == kNoMod) continue;
    // Stored routes are distinct, so the first free slot will do, without comparing text.
    std::size_t i = slot.hash & mask;
    while (slots_[i].mod != kNoMod) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace zavrin
