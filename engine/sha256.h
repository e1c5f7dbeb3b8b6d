// SHA-256 (FIPS 180-4), for the merge record's fingerprints of the files a
// merge read and wrote: fed in pieces or at once, the digest given as 64
// lower-case hexadecimal digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavrin {

// Which code computes the blocks: the processor's SHA instructions where
// there are any (x86 with the SHA extensions), else plain C++; Portable
// always the latter, so that both can be checked against each other.
enum class Sha256Code { Fastest, Portable };

class Sha256 {
 public:
  explicit Sha256(Sha256Code code = Sha256Code::Fastest);

  void update(std::string_view bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  std::string hex_digest();

 private:
  friend void sha256_hex_pair(std::string_view first, std::string_view second, std::string& first_hex,
                              std::string& second_hex);
  using Compress = void (*)(std::uint32_t* state, const unsigned char* blocks, std::size_t count);

  Compress compress_;

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t total_bytes_ = 0;
};

// The digest of `bytes` in one call.
std::string sha256_hex(std::string_view bytes, Sha256Code code = Sha256Code::Fastest);

// The digests of two texts in one call. With the processor's SHA
// instructions their rounds run interleaved, which takes little more time
// than one text alone.
void sha256_hex_pair(std::string_view first, std::string_view second, std::string& first_hex,
                     std::string& second_hex);

}  // namespace zavrin
