// Fast byte search for the reading passes. Data files are mostly runs of
// ordinary bytes between the few that matter (quotes, backslashes, commas,
// slashes, the end of an indentation); testing 16 bytes per step (SSE2, part
// of every x86-64 processor) or else 8 (plain 64-bit words) keeps those runs
// cheap. (Define ZAVRIN_NO_SIMD to build and test the word-at-a-time path.)
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(ZAVRIN_NO_SIMD)
#include <emmintrin.h>
#endif

namespace zavrin::byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte of `word` that equals c, exactly (no borrow
// crosses from one byte into the next).
constexpr std::uint64_t equal(std::uint64_t word, unsigned char c) {
  std::uint64_t differ = word ^ (kOnes * c);
  return ~(((differ & ~kHighBits) + ~kHighBits) | differ) & kHighBits;
}

// The high bit of each byte of `word` below 0x20, exactly.
constexpr std::uint64_t control(std::uint64_t word) {
  // For a byte b < 0x80, (b + 0x60) has its high bit set exactly when
  // b >= 0x20; bytes from 0x80 up are not controls either.
  return ~(((word & ~kHighBits) + kOnes * 0x60) | word) & kHighBits;
}

// The first byte in [from, end) that is A, B or C, or (when Controls) below
// 0x20; end if there is none. Repeat a byte to look for fewer.
template <char A, char B, char C, bool Controls>
inline const char* find_first(const char* from, const char* end) {
  const char* p = from;
  const auto is_stop = [](unsigned char c) { return c == A || c == B || c == C || (Controls && c < 0x20); };
#if defined(__SSE2__) && !defined(ZAVRIN_NO_SIMD)
  const __m128i a = _mm_set1_epi8(A);
  const __m128i b = _mm_set1_epi8(B);
  const __m128i c = _mm_set1_epi8(C);
  const __m128i below_space = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b)),
                                _mm_cmpeq_epi8(chunk, c));
    if constexpr (Controls) {
      // x <= 0x1F (unsigned) exactly when max(x, 0x1F) == 0x1F.
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_max_epu8(chunk, below_space), below_space));
    }
    int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word = load(p);
      std::uint64_t hits = equal(word, A) | equal(word, B) | equal(word, C);
      if constexpr (Controls) hits |= control(word);
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
#endif
  while (p < end && !is_stop(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Past the run of `c` bytes that starts at `from` (at most up to end).
inline const char* skip_byte(const char* from, const char* end, char c) {
  const char* p = from;
#if defined(__SSE2__) && !defined(ZAVRIN_NO_SIMD)
  const __m128i wanted = _mm_set1_epi8(c);
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int others = ~_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)) & 0xFFFF;
    if (others != 0) return p + std::countr_zero(static_cast<unsigned>(others));
    p += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t others = ~equal(load(p), static_cast<unsigned char>(c)) & kHighBits;
      if (others != 0) return p + std::countr_zero(others) / 8;
      p += 8;
    }
  }
#endif
  while (p < end && *p == c) ++p;
  return p;
}

}  // namespace zavrin::byte_scan
