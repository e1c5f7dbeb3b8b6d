// Realistic game data tables for benchmarks and bigger generated fixtures.
//
// A table is what the game ships as one JSON file: a top-level object with a
// few scalars, a "Config" object of constants and one array per kind of row
// ("Items", "Skills", "Monsters", "Quests", "Strings"), each holding
// thousands of objects. Rows are identified the ways real tables do it
// ("Key", "id", "ID", "Key" with "id", "name", "Name"), carry nested objects,
// arrays of numbers, arrays of strings and arrays of unidentified objects,
// localisation members, Korean text and numbers of every kind (small and big
// integers, beyond 64 bits too, negatives, reals such as 0.5, 1e-05 and
// 1.5e+20, NaN and the infinities now and then).
//
// Everything follows from the seed: the same shape gives the same document on
// every run. Each row is drawn from its own stream, (table seed, kind,
// index), so a mod generator can make new rows that look like the others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/value.h"

namespace zavrin::gen {

enum class RowKind { Item, Skill, Monster, Quest, LocalString };

inline constexpr std::array<RowKind, 5> kRowKinds = {RowKind::Item, RowKind::Skill, RowKind::Monster,
                                                     RowKind::Quest, RowKind::LocalString};

// The member of the top-level object that holds the rows of `kind`.
std::string_view array_name(RowKind kind);
std::optional<RowKind> row_kind_named(std::string_view name);

struct TableShape {
  std::uint64_t seed = 1;
  // Approximate size of the table's text in bytes (in the layout of
  // TextStyle::plain(); decorations add a few percent).
  std::size_t target_bytes = 1 << 20;
  // When non-zero: exactly this many rows in all, and target_bytes is ignored.
  std::size_t row_count = 0;
};

Value generate_table(const TableShape& shape);

// Row `index` of the array of `kind` in the table with `table_seed`. Its
// identifier follows from `index`, so distinct indices give distinct rows
// (except for the occasional duplicate quest name real tables have too).
Value make_row(RowKind kind, std::uint64_t table_seed, std::size_t index);

// Number of rows in all the row arrays of `table`.
std::size_t count_rows(const Value& table);

}  // namespace zavrin::gen
