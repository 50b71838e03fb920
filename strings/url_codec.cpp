// The percent codec: UrlEncode writes every byte outside the kept set as a delimiter and two
// upper-case hexadecimal digits, UrlDecode reads them back in one pass in place. With "=" as the
// delimiter it is also the codec of quoted-printable and of Q-form MIME words.
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Which flag keeps a byte that is neither a letter, a digit nor a blank (0: only the keep list).
long FlagKeeping(int c) {
  switch (c) {
    case '-':
    case '_':
    case '~':
      return 64;
    case '.':
      return 32 | 64;
    case '/':
    case '\\':
    case '$':
      return 32;
    case ':':
      return 8;
    case '&':
    case '=':
    case '?':
      return 128;
    default:
      return 0;
  }
}

// The encoder's table: for every byte the one to three bytes it is written as, in the low three
// bytes of a word, and their count in the high byte. The table is built once per call; the loop
// then stores a whole word per byte and moves on by the count.
class Encoder {
  static_assert(std::endian::native == std::endian::little);

 public:
  Encoder(std::string_view delimiter, std::string_view space, std::string_view keep, long flags)
      : keep_first_question_((flags & 128) != 0) {
    const char escape = delimiter.empty() ? '%' : delimiter[0];
    const char blank_as = space.empty() ? '+' : space[0];
    keep = detail::ClipView(keep);
    const auto kept = [&](char c) { return keep.find(c) != std::string_view::npos; };
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<char>(b);
      if (c == escape || c == blank_as)
        codes_[b] = Escaped(escape, b);
      else if (detail::IsAsciiAlnum(c) || kept(c))
        codes_[b] = Copied(c);
      else if (c == ' ')
        codes_[b] = (flags & 3) ? Copied(c) : (flags & 16) ? Escaped(escape, b) : Copied(blank_as);
      else
        codes_[b] = (c != '?' && (flags & FlagKeeping(b))) ? Copied(c) : Escaped(escape, b);
    }
    // Flag 128 keeps the first "?" only (or every one, when the keep list holds it).
    keep_first_question_ = keep_first_question_ && !kept('?');
  }

  // The room the encoding of `text` takes, and three bytes more for the last word stored.
  long Bound(std::string_view text) const {
    std::array<long, 256> counts{};
    for (const char ch : text) ++counts[static_cast<unsigned char>(ch)];
    long bound = 3;
    for (int b = 0; b < 256; ++b) bound += counts[b] * static_cast<long>(codes_[b] >> 24);
    return bound;
  }

  // Writes the encoding of `text` at `out`, which has room for Bound(text) bytes; returns the
  // bytes written.
  long Run(std::string_view text, char* out) const {
    char* w = out;
    if (keep_first_question_) {
      if (const std::size_t q = text.find('?'); q != std::string_view::npos) {
        w = Write(text.substr(0, q), w);
        *w++ = '?';
        text.remove_prefix(q + 1);
      }
    }
    return static_cast<long>(Write(text, w) - out);
  }

 private:
  static std::uint32_t Copied(char c) { return static_cast<unsigned char>(c) | 1u << 24; }
  static std::uint32_t Escaped(char escape, int b) {
    return static_cast<unsigned char>(escape) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(kUpperDigits[b >> 4])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(kUpperDigits[b & 15])) << 16 |
           3u << 24;
  }
  char* Write(std::string_view text, char* w) const {
    for (const char ch : text) {
      const std::uint32_t code = codes_[static_cast<unsigned char>(ch)];
      std::memcpy(w, &code, 4);  // the count byte lands past the written bytes
      w += code >> 24;
    }
    return w;
  }

  std::array<std::uint32_t, 256> codes_{};
  bool keep_first_question_;
};

}  // namespace

std::string StringValue::UrlEncode(std::string_view text, std::string_view delimiter,
                                   std::string_view space, std::string_view keep, long flags) {
  const Encoder encoder(delimiter, space, keep, flags);
  std::string out(static_cast<std::size_t>(encoder.Bound(text)), '\0');
  out.resize(static_cast<std::size_t>(encoder.Run(text, out.data())));
  return out;
}

// The written text takes the value's place with the flags of a new string. A blank the flags
// kept at the very end stays: it is part of the text that was asked for.
void StringValue::UrlEncode(long flags, std::string_view delimiter, std::string_view space,
                            std::string_view keep) {
  if (length_ == 0) return;
  const Encoder encoder(delimiter, space, keep, flags);
  // A byte gives three at most: the result is written straight into a buffer of that size, cut
  // down after, so that the value is read once. Only when there is no memory for it is the
  // result's size counted first.
  StringValue work;
  long bound = 3 * length_ + 3;
  if (!detail::NewOutput(*this, work, bound)) {
    bound = encoder.Bound(GetValuePtr());
    if (!detail::NewOutput(*this, work, bound)) {
      ReportError("_Malloc", detail::AllocationMessage(bound), true);
      return;
    }
  }
  const long written = encoder.Run(GetValuePtr(), work.ValueAddress());
  detail::TakeOutput(*this, work, written);
  GZIPPED = BASE64 = ENCODING = ENDIAN = 0;
  CODEPAGE = 0;
}

// One pass in place: the space character reads as a blank where it stands (so "%2B" decoded
// stays "+"), and a delimiter followed by two hexadecimal digits becomes the byte they give.
void StringValue::UrlDecode(std::string_view delimiter, std::string_view space) {
  if (length_ == 0) return;
  const char escape = delimiter.empty() ? '%' : delimiter[0];
  const char blank_as = space.empty() ? ' ' : space[0];
  const auto read = [&](char c) { return c == blank_as ? ' ' : c; };
  char* const p = buffer_;
  const long n = length_;
  long w = 0;
  for (long i = 0; i < n; ++i) {
    const char c = read(p[i]);
    if (c == escape && i + 2 < n) {
      const int high = detail::HexDigitValue(read(p[i + 1]));
      const int low = detail::HexDigitValue(read(p[i + 2]));
      if (high >= 0 && low >= 0) {
        p[w++] = static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    p[w++] = c;
  }
  ShrinkTo(w);
}

}  // namespace merix::strings
