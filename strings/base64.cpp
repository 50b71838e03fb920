// Base64 of the value, in place or into a caller's buffer.
//
// Encoding takes three bytes at a time, most significant bits first, and writes four characters
// of the standard or URL-safe alphabet; the last group is padded with "=". Unless BASE64NOWRAP
// is set, CR LF follows every 76 characters when more text follows. The result is written into
// a buffer sized for it beforehand, which then becomes the value.
//
// Decoding reads both alphabets at once and skips every other byte. Characters are counted in
// groups of four; a group gives three bytes less one per "=" in it, or nothing when it holds
// three or four of them, so that padding in the middle ("QQ==QQ==") costs no bytes beyond its own
// group. A group cut short by the end of the text is completed with "=". Output never overtakes
// input, so the whole value is decoded in its own buffer.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr char kBase64Standard[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr long kBase64LineChars = 76;
constexpr long kLineGroups = kBase64LineChars / 4;

constexpr std::uint8_t kPad = 64;
constexpr std::uint8_t kSkip = 255;

constexpr std::array<std::uint8_t, 256> DecodeMap() {
  std::array<std::uint8_t, 256> map{};
  for (auto& v : map) v = kSkip;
  for (int i = 0; i < 64; ++i) {
    map[static_cast<unsigned char>(kBase64Standard[i])] = static_cast<std::uint8_t>(i);
    map[static_cast<unsigned char>(kUrlSafe[i])] = static_cast<std::uint8_t>(i);
  }
  map['='] = kPad;
  return map;
}
constexpr std::array<std::uint8_t, 256> kDecode = DecodeMap();

// The value of a character at each place of a group, already shifted into its place of the
// group's 24 bits; kNotAlphabet for "=" and every byte outside both alphabets, so that one test of
// the four values or-ed together tells whether the group is four alphabet characters.
constexpr std::uint32_t kNotAlphabet = 0x01000000;
using PlaceMap = std::array<std::uint32_t, 256>;
constexpr std::array<PlaceMap, 4> PlaceMaps() {
  std::array<PlaceMap, 4> maps{};
  for (int place = 0; place < 4; ++place) {
    for (int c = 0; c < 256; ++c) {
      const std::uint8_t v = kDecode[static_cast<std::size_t>(c)];
      maps[static_cast<std::size_t>(place)][static_cast<std::size_t>(c)] =
          v < 64 ? std::uint32_t{v} << (18 - 6 * place) : kNotAlphabet;
    }
  }
  return maps;
}
constexpr std::array<PlaceMap, 4> kPlaces = PlaceMaps();

// Decodes up to `groups` groups of four alphabet characters from `in` into `out`, stopping at the
// first group that holds another byte; returns the groups decoded. `out` may be `in` or behind it:
// each group is read whole before its three bytes are written.
long DecodeWholeGroups(const unsigned char* in, long groups, char* out) {
  long g = 0;
  for (; g < groups; ++g, in += 4, out += 3) {
    const std::uint32_t v =
        kPlaces[0][in[0]] | kPlaces[1][in[1]] | kPlaces[2][in[2]] | kPlaces[3][in[3]];
    if (v >= kNotAlphabet) break;
    out[0] = static_cast<char>(v >> 16);
    out[1] = static_cast<char>(v >> 8);
    out[2] = static_cast<char>(v);
  }
  return g;
}

// Characters the encoding of `n` bytes takes, line breaks included.
long EncodedLength(long n, bool wrap) {
  const long e = (n + 2) / 3 * 4;
  if (!wrap) return e;
  return e + e / kBase64LineChars * 2 - (e % kBase64LineChars == 0 ? 2 : 0);
}

// Four characters for three bytes.
inline void EncodeGroup(const unsigned char* in, char* out, const char* alphabet) {
  const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  out[0] = alphabet[v >> 18];
  out[1] = alphabet[(v >> 12) & 63];
  out[2] = alphabet[(v >> 6) & 63];
  out[3] = alphabet[v & 63];
}

// Writes the encoding of in[0..n) into out, which holds `size` bytes; returns the characters
// written. Writing stops when `out` is full.
long Encode(const unsigned char* in, long n, char* out, long size, const char* alphabet,
            bool wrap) {
  const long expected = EncodedLength(n, wrap);
  if (size < expected) {  // the rare case: encode it all aside, keep what fits
    std::string whole(static_cast<std::size_t>(expected), '\0');
    Encode(in, n, whole.data(), expected, alphabet, wrap);
    std::memcpy(out, whole.data(), static_cast<std::size_t>(size));
    return size;
  }
  const long full = n / 3;
  const long per_line = wrap ? kLineGroups : full;
  long w = 0;
  for (long g = 0; g < full;) {
    const long stop = std::min(full, g + std::max(per_line, 1L));
    for (; g < stop; ++g, in += 3, w += 4) EncodeGroup(in, out + w, alphabet);
    if (wrap && (g < full || n % 3 != 0) && g % kLineGroups == 0) {
      out[w++] = '\r';
      out[w++] = '\n';
    }
  }
  const long rest = n % 3;
  if (rest > 0) {
    const unsigned char last[3] = {in[0], rest == 2 ? in[1] : std::uint8_t{0}, 0};
    EncodeGroup(last, out + w, alphabet);
    if (rest == 1) out[w + 2] = '=';
    out[w + 3] = '=';
    w += 4;
  }
  return w;
}

}  // namespace

long StringValue::Base64Encode(std::span<char> out, long& count) {
  if (length_ == 0) {
    count = 0;
    return 0;
  }
  if (out.data() == nullptr || out.empty()) {
    count = 0;
    return 1;
  }
  const long n = count <= 0 || count > length_ ? length_ : count;
  const bool wrap = BASE64NOWRAP == 0;
  const auto size = static_cast<long>(out.size());
  const long expected = EncodedLength(n, wrap);
  count = Encode(reinterpret_cast<const unsigned char*>(buffer_), n, out.data(), size,
                 BASE64URLSAFE ? kUrlSafe : kBase64Standard, wrap);
  if (size >= expected) return 0;
  ReportError("Base64Encode",
              "The passed string of length " + std::to_string(size) +
                  " was not large enough to hold Base64 encoded data of length " +
                  std::to_string(expected) + ". The data has been truncated to " +
                  std::to_string(count) + ".",
              true);
  return 1;
}

long StringValue::Base64Encode(long options) {
  if (length_ == 0) return 0;
  if (BASE64) {
    Trace("Base64Encode: String is Already base 64 encoded : base64 property is true", false);
    return 0;
  }
  const std::uint8_t saved_nowrap = BASE64NOWRAP;
  if (options & 5) BASE64NOWRAP = 1;
  BASE64URLSAFE = (options & 4) ? 1 : 0;
  long size = (length_ + 2) / 3 * 4;
  if (!BASE64NOWRAP) size += size / kBase64LineChars * 2 + 2;
  StringValue out;
  if (!detail::NewOutput(*this, out, size)) {
    ReportError("Base64Encode",
                "Memory allocation failed trying to get " + std::to_string(size) + " bytes.", true);
    BASE64NOWRAP = saved_nowrap;
    return 0;
  }
  long written = 0;
  const long result = Base64Encode(std::span<char>(out.ValueAddress(), size), written);
  if (options & 2) {
    const char* end = out.ValueAddress() + written;
    if (written >= 2 && end[-1] == '=' && end[-2] == '=') {
      written -= 2;
    } else if (written >= 1 && end[-1] == '=') {
      written -= 1;
    }
  }
  detail::TakeOutput(*this, out, written);
  BASE64 = 1;
  BASE64NOWRAP = saved_nowrap;
  return result;
}

long StringValue::Base64Decode(std::span<char> out, long& count) {
  const long n = count <= 0 || count > length_ ? length_ : count;
  const long size = out.data() == nullptr ? 0 : static_cast<long>(out.size());
  char* const target = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(buffer_);
  long produced = 0;
  const auto put = [&](std::uint32_t group, int bytes) {
    for (int j = 0; j < bytes; ++j, ++produced) {
      if (produced < size) target[produced] = static_cast<char>(group >> (16 - 8 * j));
    }
  };
  std::uint32_t group = 0;
  int k = 0;     // characters of the group so far
  int pads = 0;  // "=" among them
  long i = 0;
  while (i < n) {
    // At a group's start, whole groups of alphabet characters: the common case, decoded without
    // a test per character.
    if (k == 0 && produced < size) {
      const long whole = DecodeWholeGroups(in + i, std::min((n - i) / 4, (size - produced) / 3),
                                           target + produced);
      i += 4 * whole;
      produced += 3 * whole;
      if (i == n) break;
    }
    const std::uint8_t v = kDecode[in[i++]];
    if (v == kSkip) continue;
    if (v == kPad) ++pads;
    group = (group << 6) | (v == kPad ? 0 : v);
    if (++k == 4) {
      put(group, pads <= 2 ? 3 - pads : 0);
      group = 0;
      k = pads = 0;
    }
  }
  if (k > 0) {
    pads += 4 - k;
    group <<= 6 * (4 - k);
    put(group, pads <= 2 ? 3 - pads : 0);
  }
  if (produced <= size) {
    count = produced;
    return 0;
  }
  count = size;
  ReportError("Base64Decode",
              "The passed string of length " + std::to_string(size) +
                  " was not large enough to hold the Base64 decoded data of length " +
                  std::to_string(produced) + ". The data has been truncated.",
              true);
  return 1;
}

long StringValue::Base64Decode() {
  long count = 0;
  const long result =
      Base64Decode(std::span<char>(buffer_, static_cast<std::size_t>(length_)), count);
  SetLength(count, false);
  BASE64 = 0;
  return result;
}

}  // namespace merix::strings
