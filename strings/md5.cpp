// MD5 in steps, laid out as RFC 1321's reference: Update fills the context's 64-byte buffer and
// hands every complete block to Transform; Final pads, counts and writes the state out in
// little-endian order. Transform runs OpenSSL's block function, the same one the single-call
// digest (digest.cpp) runs: its low-level MD5 interface is deprecated in favour of EVP, which has
// no way to apply one block to a given state, so this file alone asks for it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "strings/md5.h"

#include <openssl/md5.h>

#include <algorithm>
#include <cstring>

namespace merix::strings {
namespace {

void PutLittleEndian(unsigned char* out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (8 * i));
}

// How many bytes of the current block the buffer holds.
std::size_t Buffered(const Md5Context& context) {
  return (context.count[0] >> 3) & 63;
}

void CountBytes(Md5Context& context, std::size_t length) {
  const std::uint64_t bits = (std::uint64_t{context.count[1]} << 32 | context.count[0]) +
                             (static_cast<std::uint64_t>(length) << 3);
  context.count[0] = static_cast<std::uint32_t>(bits);
  context.count[1] = static_cast<std::uint32_t>(bits >> 32);
}

}  // namespace

void MD5Init(Md5Context& context) {
  context = Md5Context{{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
}

void MD5Update(Md5Context& context, const void* bytes, std::size_t length) {
  if (length == 0) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  std::size_t held = Buffered(context);
  CountBytes(context, length);
  if (held > 0) {  // complete the waiting block first
    const std::size_t take = std::min(length, 64 - held);
    std::memcpy(context.buffer + held, in, take);
    in += take;
    length -= take;
    held += take;
    if (held < 64) return;
    MD5Transform(context.state, context.buffer);
  }
  for (; length >= 64; in += 64, length -= 64)
    MD5Transform(context.state, std::span<const unsigned char, 64>(in, 64));
  std::memcpy(context.buffer, in, length);
}

void MD5Final(std::span<unsigned char, 16> digest, Md5Context& context) {
  unsigned char length[8];
  PutLittleEndian(length, context.count[0]);
  PutLittleEndian(length + 4, context.count[1]);
  static const unsigned char kPadding[64] = {0x80};
  const std::size_t held = Buffered(context);
  MD5Update(context, kPadding, held < 56 ? 56 - held : 120 - held);
  MD5Update(context, length, sizeof length);
  for (int i = 0; i < 4; ++i) PutLittleEndian(digest.data() + 4 * i, context.state[i]);
  std::memset(&context, 0, sizeof context);
}

void MD5Transform(std::span<std::uint32_t, 4> state, std::span<const unsigned char, 64> block) {
  MD5_CTX c{};
  c.A = state[0];
  c.B = state[1];
  c.C = state[2];
  c.D = state[3];
  MD5_Transform(&c, block.data());
  state[0] = c.A;
  state[1] = c.B;
  state[2] = c.C;
  state[3] = c.D;
}

}  // namespace merix::strings
