// What the fuzz targets share: a check that stops the run on a broken
// property, the comparison of documents that round trips need, and the
// round trip of one document through the writer and both readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/read_error.h"
#include "engine/value.h"

namespace zavrin::fuzz {

// Stops the process (libFuzzer saves the input as a crash) when `holds` is
// false, after printing `what` on standard error.
void check(bool holds, std::string_view what);

// Like check(), and prints the written text of `document` too, so the
// report shows what the property failed on.
void check_about(bool holds, std::string_view what, const Value& document);

// Structural identity, with every NaN equal to every other: a NaN's sign
// and payload do not survive writing (it becomes the word NaN), while the
// sign of zero and every other bit of a real must.
bool same_document(const Value& a, const Value& b);

// Writes `document` as a merged file is written and reads the text back in
// both modes: each reading must succeed and give the same document, and
// writing it again must give the same bytes. The display text must be the
// file text with LF for CR LF.
void check_round_trip(const Value& document);

// The kinds an error of reading bytes in memory can have: the file kinds
// (not found, unreadable) belong to reading a path, and no fuzzed input
// should exhaust the memory.
bool is_text_error(ReadErrorKind kind);

// The bytes of a fuzz input as a view.
inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace zavrin::fuzz
