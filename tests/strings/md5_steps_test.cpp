// MD5 in steps: RFC 1321's suite fed whole and in pieces that cut the 64-byte blocks everywhere,
// the bit count past 32 bits, the context wiped by Final, and one block through Transform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "strings/md5.h"
#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::ToHexText;

std::string Hex(const unsigned char (&digest)[16]) {
  return ToHexText(std::string(reinterpret_cast<const char*>(digest), 16));
}

// The digest of `message` given to MD5Update in pieces of `piece` bytes (0: all at once).
std::string InPieces(const std::string& message, std::size_t piece) {
  Md5Context c;
  MD5Init(c);
  if (piece == 0) {
    MD5Update(c, message.data(), message.size());
  } else {
    for (std::size_t at = 0; at < message.size(); at += piece)
      MD5Update(c, message.data() + at, std::min(piece, message.size() - at));
  }
  unsigned char digest[16];
  MD5Final(digest, c);
  return Hex(digest);
}

TEST(MD5Steps, TheRfc1321SuiteInPiecesOfEverySize) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, digest] : suite) {
    for (std::size_t piece : {0, 1, 3, 55, 56, 63, 64, 65}) {
      SCOPED_TRACE(std::string(message) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(InPieces(message, piece), digest);
    }
  }
}

// Messages around the padding's edges (55, 56, 63, 64 bytes and so on) and of random bytes agree
// with the single-call digest, however they are cut.
TEST(MD5Steps, AgreeWithTheSingleCallDigest) {
  std::vector<std::string> messages = RandomInputs(40, 300, 7);
  for (std::size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 128}) messages.emplace_back(n, 'q');
  StringValue s;
  for (const std::string& m : messages) {
    s.SetValue(m);
    const std::string single = s.MD5(1);
    for (std::size_t piece : {0, 1, 7, 64, 100}) EXPECT_EQ(InPieces(m, piece), single) << m.size();
  }
}

// The count of bits carries into its high word past 2^32 bits; Final writes both words and wipes
// the whole context.
TEST(MD5Steps, TheBitCountCarriesAndFinalWipesTheContext) {
  Md5Context c;
  MD5Init(c);
  c.count[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits, in whole blocks
  MD5Update(c, "x", 1);
  EXPECT_EQ(c.count[0], 0u);
  EXPECT_EQ(c.count[1], 1u);
  unsigned char digest[16];
  MD5Final(digest, c);
  Md5Context zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0);
  EXPECT_EQ(sizeof(Md5Context), 88u);
}

// One block through Transform: "abc" padded by hand, from the initial state, gives its digest.
TEST(MD5Steps, TransformAppliesTheRoundsToOneBlock) {
  unsigned char block[64] = {'a', 'b', 'c', 0x80};
  block[56] = 24;  // three bytes, in bits
  Md5Context c;
  MD5Init(c);
  MD5Transform(c.state, block);
  unsigned char digest[16];
  for (int i = 0; i < 16; ++i)
    digest[i] = static_cast<unsigned char>(c.state[i / 4] >> (8 * (i % 4)));
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace merix::strings
