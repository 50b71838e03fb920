// MD5 digests in steps (RFC 1321): a context that takes the message in pieces of any size, for a
// digest of data that is not in one value at once. StringValue::MD5 gives the digest of one value
// or text in a single call; use these only when the bytes come in pieces.
//
//   Md5Context c;
//   MD5Init(c);
//   MD5Update(c, "ab", 2);
//   MD5Update(c, "c", 1);
//   unsigned char digest[16];
//   MD5Final(digest, c);  // 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72, as MD5(0, "abc")
//
// The context is plain data (88 bytes, laid out as RFC 1321's): it may be copied to take the
// digest of a prefix and go on, and needs no freeing. The four rounds of each 64-byte block are
// OpenSSL's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace merix::strings {

struct Md5Context {
  std::uint32_t state[4];    // A, B, C, D
  std::uint32_t count[2];    // the message's length in bits, modulo 2^64, low word first
  unsigned char buffer[64];  // the bytes of a block not yet complete
};

// The state set to RFC 1321's initial values; nothing counted.
void MD5Init(Md5Context& context);
// Adds `length` bytes at `bytes` (null only with a length of 0); every block completed goes
// through MD5Transform, the rest waits in the buffer.
void MD5Update(Md5Context& context, const void* bytes, std::size_t length);
// Pads the message (0x80, zeros, the bit count as 8 little-endian bytes), writes the digest and
// overwrites the whole context with zeros: it must be initialised again before further use.
void MD5Final(std::span<unsigned char, 16> digest, Md5Context& context);
// The four rounds of RFC 1321 over one 64-byte block, applied to `state`.
void MD5Transform(std::span<std::uint32_t, 4> state, std::span<const unsigned char, 64> block);

}  // namespace merix::strings
