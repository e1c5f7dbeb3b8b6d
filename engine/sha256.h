// SHA-256 of a byte string, for naming exactly what a merge wrote: a player
// who shares a report can compare a file's digest with the one on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavrin {

class Sha256 {
 public:
  Sha256();

  // Adds bytes; may be called any number of times before `digest`.
  void update(std::string_view bytes);

  // The 32 bytes of the digest. Ends the computation: call once.
  std::array<std::uint8_t, 32> digest();
  // The digest as 64 lower-case hexadecimal digits; ends it the same way.
  std::string hex_digest();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// The digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace zavrin
