/*
 * Turns bytes into SHA-256 digests in hexadecimal. The constructor picks one block function,
 * update hands it whole 64-byte blocks and keeps the remainder, and hex_digest sends the padding
 * through that same update before printing the state. Every block function takes and leaves the
 * eight state words in plain A to H order, so they are interchangeable and one message may pass
 * through more than one of them. sha256_hex_pair relies on this: it runs the blocks both texts
 * have in common through the two-text function, then finishes each text alone.
 */
#include "engine/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zavrin {
namespace {

// One constant per round, in round order: the portable code reads entry i, the vector code loads
// four at once from entry 4 * group.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie in 1 to 31; with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t rotate_right(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress_portable(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    const unsigned char* block = blocks;
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      // Words are big-endian in the message, so they are built byte by byte, whatever the host's
      // byte order. The casts come before the shifts because a byte of 0x80 or more, promoted to
      // int, would not fit after a shift by 24.
      w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
             static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    // Each new word depends on words 2, 7, 15 and 16 places back, so the schedule has to be filled
    // in ascending order.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
      const std::uint32_t choice = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
      const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = s0 + majority;
      // The shift runs from h down to a, so each variable is read before it is overwritten; e and
      // a come out as the only newly computed values.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The block's result is added to the state it started from, modulo 2^32, and the sum is the
    // starting state of the next block.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define ZAVRIN_SHA256_X86 1

// The merge hashes every file it reads and writes; with the processor's
// SHA instructions that costs a tenth of the merge instead of as much as the
// merge itself. The state is held as the instructions want it: (A, B, E, F)
// and (C, D, G, H), with the message words of the current block: slot g % 4
// holds W[4g .. 4g+3] when group g of four rounds runs.
struct Lane {
  __m128i abef;
  __m128i cdgh;
  __m128i words[4];
};

__attribute__((target("sha,sse4.1"), always_inline)) inline void load_lane(Lane& lane,
                                                                           const std::uint32_t* state) {
  // Names here list words from the highest lane to the lowest. Loading A B C D puts A lowest; 0xB1
  // swaps neighbours to give CDAB, and 0x1B reverses E F G H to give EFGH. The align then joins AB
  // with EF, and the blend joins CD with GH.
  const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  lane.abef = _mm_alignr_epi8(cdab, efgh, 8);
  lane.cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

__attribute__((target("sha,sse4.1"), always_inline)) inline void store_lane(const Lane& lane,
                                                                            std::uint32_t* state) {
  // Undoes load_lane: the blend yields A B C D from the lowest lane up, the align E F G H.
  const __m128i feba = _mm_shuffle_epi32(lane.abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(lane.cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

__attribute__((target("sha,sse4.1"), always_inline)) inline void load_words(Lane& lane,
                                                                            const unsigned char* block) {
  // Reverses the four bytes inside each 32-bit lane, since the message is big-endian and x86 loads
  // are little-endian.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  for (int i = 0; i < 4; ++i) {
    lane.words[i] =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byte_swap);
  }
}

__attribute__((target("sha,sse4.1"), always_inline)) inline void four_rounds(Lane& lane, int group,
                                                                             __m128i constants) {
  const __m128i current = lane.words[group & 3];
  __m128i with_constants = _mm_add_epi32(current, constants);
  // Each instruction does two rounds with the two low words of its last operand and returns the
  // new ABEF, while the old ABEF becomes the new CDGH. So the two fields trade roles after the
  // first call and are back in place after the second; the 0x0E shuffle brings the upper two words
  // down for it.
  lane.cdgh = _mm_sha256rnds2_epu32(lane.cdgh, lane.abef, with_constants);
  with_constants = _mm_shuffle_epi32(with_constants, 0x0E);
  lane.abef = _mm_sha256rnds2_epu32(lane.abef, lane.cdgh, with_constants);
  // Group 11 produces W[60 .. 63], the last words needed. Each group overwrites its own slot,
  // whose words it has just used: group 0 replaces W[0 .. 3] with W[16 .. 19], which group 4
  // reads.
  if (group < 12) {
    // W[4g+16 ..]: from W[4g ..], W[4g+4 ..], W[4g+9 ..] and W[4g+14 ..].
    __m128i next = _mm_sha256msg1_epu32(current, lane.words[(group + 1) & 3]);
    next = _mm_add_epi32(next, _mm_alignr_epi8(lane.words[(group + 3) & 3], lane.words[(group + 2) & 3], 4));
    lane.words[group & 3] = _mm_sha256msg2_epu32(next, lane.words[(group + 3) & 3]);
  }
}

__attribute__((target("sha,sse4.1"))) void compress_x86_sha(std::uint32_t* state, const unsigned char* blocks,
                                                            std::size_t count) {
  Lane lane;
  load_lane(lane, state);
  for (; count > 0; --count, blocks += 64) {
    // Kept for the addition after the rounds. That addition works lane by lane, so the state can
    // stay in the instructions' order until the last block.
    const __m128i abef_before = lane.abef;
    const __m128i cdgh_before = lane.cdgh;
    load_words(lane, blocks);
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      four_rounds(lane, group,
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group)));
    }
    lane.abef = _mm_add_epi32(lane.abef, abef_before);
    lane.cdgh = _mm_add_epi32(lane.cdgh, cdgh_before);
  }
  store_lane(lane, state);
}

// Two texts at once: the rounds of one text wait on each other, so those of
// a second one fill the gaps, and the pair takes little more than one.
__attribute__((target("sha,sse4.1"))) void compress_x86_sha_two(std::uint32_t* first_state,
                                                                const unsigned char* first,
                                                                std::uint32_t* second_state,
                                                                const unsigned char* second,
                                                                std::size_t count) {
  Lane one;
  Lane two;
  load_lane(one, first_state);
  load_lane(two, second_state);
  // One count serves both texts, so each must hold at least count * 64 bytes.
  for (; count > 0; --count, first += 64, second += 64) {
    const __m128i one_abef = one.abef, one_cdgh = one.cdgh;
    const __m128i two_abef = two.abef, two_cdgh = two.cdgh;
    load_words(one, first);
    load_words(two, second);
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      const __m128i constants =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
      four_rounds(one, group, constants);
      four_rounds(two, group, constants);
    }
    one.abef = _mm_add_epi32(one.abef, one_abef);
    one.cdgh = _mm_add_epi32(one.cdgh, one_cdgh);
    two.abef = _mm_add_epi32(two.abef, two_abef);
    two.cdgh = _mm_add_epi32(two.cdgh, two_cdgh);
  }
  store_lane(one, first_state);
  store_lane(two, second_state);
}

bool has_sha_instructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  // Read before the next query overwrites ebx. SSSE3 is checked as well because the byte shuffle
  // and the align belong to it.
  const bool sha = (ebx >> 29 & 1) != 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sse41 = (ecx >> 19 & 1) != 0;
  const bool ssse3 = (ecx >> 9 & 1) != 0;
  return sha && sse41 && ssse3;
}
#endif

}  // namespace

Sha256::Sha256(Sha256Code code)
    : compress_(compress_portable), state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
#ifdef ZAVRIN_SHA256_X86
  // Static, so the processor is queried once and later objects reuse the answer.
  static const bool kHasSha = has_sha_instructions();
  if (code == Sha256Code::Fastest && kHasSha) compress_ = compress_x86_sha;
#else
  (void)code;
#endif
}

void Sha256::update(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  total_bytes_ += size;
  // A partial block must be completed first to keep the bytes in order. With 10 bytes pending and
  // 200 arriving, 54 fill the block, two blocks are hashed straight from the input and 18 bytes
  // are kept.
  if (pending_size_ > 0) {
    const std::size_t take = std::min(size, pending_.size() - pending_size_);
    std::memcpy(pending_.data() + pending_size_, data, take);
    pending_size_ += take;
    data += take;
    size -= take;
    if (pending_size_ < pending_.size()) return;
    compress_(state_.data(), pending_.data(), 1);
    pending_size_ = 0;
  }
  const std::size_t whole = size / 64;
  if (whole > 0) compress_(state_.data(), data, whole);
  data += whole * 64;
  size -= whole * 64;
  if (size > 0) std::memcpy(pending_.data(), data, size);
  // Always below 64 here, so hex_digest has room for at least the 0x80 byte in the current block.
  pending_size_ = size;
}

std::string Sha256::hex_digest() {
  // Taken before the padding goes through update, which adds to total_bytes_.
  const std::uint64_t bit_length = total_bytes_ * 8;
  // A one bit, zeros up to 56 bytes of the last block, the length in bits.
  unsigned char padding[72] = {0x80};
  // Counts the 0x80 byte too. With 3 bytes pending it is 53, and 3 + 53 + 8 fills one block; with
  // 56 pending the length no longer fits, so it is 64, and 56 + 64 + 8 fills two. That is also the
  // longest padding, 72 bytes.
  const std::size_t zeros = (pending_size_ < 56 ? 56 : 120) - pending_size_;
  for (int i = 0; i < 8; ++i) padding[zeros + i] = static_cast<unsigned char>(bit_length >> (56 - 8 * i));
  update(std::string_view(reinterpret_cast<const char*>(padding), zeros + 8));

  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (std::uint32_t word : state_) {
    for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 0xF];
  }
  return hex;
}

void sha256_hex_pair(std::string_view first, std::string_view second, std::string& first_hex,
                     std::string& second_hex) {
  Sha256 one;
  Sha256 two;
#ifdef ZAVRIN_SHA256_X86
  const std::size_t together = std::min(first.size(), second.size()) / 64;
  // The constructor's choice doubles as the processor check, so the SHA instructions are not
  // reached without support.
  if (one.compress_ == compress_x86_sha && together > 0) {
    compress_x86_sha_two(one.state_.data(), reinterpret_cast<const unsigned char*>(first.data()),
                         two.state_.data(), reinterpret_cast<const unsigned char*>(second.data()), together);
    // These blocks bypassed update, so their bytes are counted here; otherwise the length in the
    // padding would be too small. For 200 and 130 bytes, two blocks run together, leaving 72 and 2
    // bytes for update.
    one.total_bytes_ = two.total_bytes_ = together * 64;
    first.remove_prefix(together * 64);
    second.remove_prefix(together * 64);
  }
#endif
  one.update(first);
  two.update(second);
  first_hex = one.hex_digest();
  second_hex = two.hex_digest();
}

std::string sha256_hex(std::string_view bytes, Sha256Code code) {
  Sha256 hash(code);
  hash.update(bytes);
  return hash.hex_digest();
}

}  // namespace zavrin
