/*
 * Checks SHA-256 digests in hexadecimal against known answers, then checks the ways of computing
 * them against each other: whole or in pieces, portable or fastest code, alone or in pairs. The
 * known answers anchor the portable code, which then serves as the reference for lengths that have
 * no published digest here.
 */
#include "engine/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace zavrin {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// The standard test vectors, and the lengths where the padding spills into
// a second block (55, 56 and 64 bytes).
TEST(Sha256, StandardVectors) {
  // Padding adds one byte and an eight-byte length, so 55 bytes fill a block of 64 exactly while
  // 56 need a second one. The million bytes make 15625 full blocks, which leaves the padding a
  // block of its own.
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
       "rstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(sha256_hex(v.message), v.digest) << v.message.size() << " bytes";
    EXPECT_EQ(sha256_hex(v.message, Sha256Code::Portable), v.digest)
        << v.message.size() << " bytes, portable";
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string message(1000, 'x');
  const std::string whole = sha256_hex(message);
  for (Sha256Code code : {Sha256Code::Fastest, Sha256Code::Portable}) {
    // Sizes around 64 make updates end just before, on and just after a block boundary, so
    // leftover bytes must carry over to the next call. With 999 the last piece is a single byte,
    // as substr stops at the end of the message.
    for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 999u}) {
      Sha256 hash(code);
      for (std::size_t at = 0; at < message.size(); at += piece) hash.update(message.substr(at, piece));
      EXPECT_EQ(hash.hex_digest(), whole) << "pieces of " << piece;
    }
  }
}

// The processor's instructions, where this machine has them, against the
// plain code on every length up to several blocks.
TEST(Sha256, BothCodesAgreeOnEveryLength) {
  std::string message;
  // A fixed start gives the same bytes on each run, and unsigned arithmetic wraps without harm.
  unsigned next = 12345;
  for (std::size_t length = 0; length <= 300; ++length) {
    const std::string portable = sha256_hex(message, Sha256Code::Portable);
    EXPECT_EQ(sha256_hex(message), portable) << length << " bytes";
    // Paired with a text of another length, and with one of the same.
    const std::string other(150, 'q');
    const std::string reversed(message.rbegin(), message.rend());
    std::string first;
    std::string second;
    // The other text takes three blocks with its padding, while the message grows from one block
    // to five, so each side of the pair is at times the longer.
    sha256_hex_pair(message, other, first, second);
    EXPECT_EQ(first, portable) << length << " bytes, paired";
    EXPECT_EQ(second, sha256_hex(other, Sha256Code::Portable)) << length << " bytes, paired";
    // The message now sits in second place, and both outputs still hold the digests of the last
    // call, which must be replaced.
    sha256_hex_pair(reversed, message, first, second);
    EXPECT_EQ(first, sha256_hex(reversed, Sha256Code::Portable)) << length << " bytes, reversed";
    EXPECT_EQ(second, portable) << length << " bytes, beside its reverse";
    next = next * 1103515245u + 12345u;
    // The higher bits are used because the lowest bits of such a generator repeat after a few
    // steps. Growing the message last keeps its size equal to length at the top of the loop,
    // starting with the empty message.
    message.push_back(static_cast<char>(next >> 16));
  }
}

}  // namespace
}  // namespace zavrin
