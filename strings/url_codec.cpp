// The percent codec: UrlEncode writes every byte outside the kept set as a delimiter and two
// upper-case hexadecimal digits, UrlDecode reads them back in one pass in place. With "=" as the
// delimiter it is also the codec of quoted-printable and of Q-form MIME words.
#include <string>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Which flag keeps a byte that is neither a letter, a digit nor a blank (0: only the keep list).
long FlagKeeping(char c) {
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

}  // namespace

std::string StringValue::UrlEncode(std::string_view text, std::string_view delimiter,
                                   std::string_view space, std::string_view keep, long flags) {
  const char escape = delimiter.empty() ? '%' : delimiter[0];
  const char blank_as = space.empty() ? '+' : space[0];
  keep = detail::ClipView(keep);
  const auto kept = [&](char c) { return keep.find(c) != std::string_view::npos; };
  std::string out;
  out.reserve(text.size() * 3);
  bool question_kept = false;
  const auto encode = [&](char c) {
    const auto b = static_cast<unsigned char>(c);
    out += escape;
    out += kUpperDigits[b >> 4];
    out += kUpperDigits[b & 15];
  };
  for (char c : text) {
    if (c == escape || c == blank_as) {
      encode(c);
    } else if (detail::IsAsciiAlnum(c)) {
      out += c;
    } else if (c == ' ') {
      if ((flags & 3) || kept(' ')) {
        out += ' ';
      } else if (flags & 16) {
        out += escape;
        out += "20";
      } else {
        out += blank_as;
      }
    } else if (c == '?') {
      if (kept(c) || ((flags & 128) && !question_kept)) {
        out += c;
        question_kept = true;
      } else {
        encode(c);
      }
    } else if (kept(c) || (flags & FlagKeeping(c))) {
      out += c;
    } else {
      encode(c);
    }
  }
  return out;
}

void StringValue::UrlEncode(long flags, std::string_view delimiter, std::string_view space,
                            std::string_view keep) {
  if (length_ == 0) return;
  SetValue(UrlEncode(GetValuePtr(), delimiter, space, keep, flags));
  GZIPPED = BASE64 = ENCODING = ENDIAN = 0;
  CODEPAGE = 0;
}

void StringValue::UrlDecode(std::string_view delimiter, std::string_view space) {
  if (length_ == 0) return;
  const char escape = delimiter.empty() ? '%' : delimiter[0];
  const char blank_as = space.empty() ? ' ' : space[0];
  if (blank_as != ' ') ReplaceChar(blank_as, ' ');
  long w = 0;
  for (long i = 0; i < length_; ++i) {
    if (buffer_[i] == escape && i + 2 < length_) {
      const int high = detail::HexDigitValue(buffer_[i + 1]);
      const int low = detail::HexDigitValue(buffer_[i + 2]);
      if (high >= 0 && low >= 0) {
        buffer_[w++] = static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    buffer_[w++] = buffer_[i];
  }
  SetLength(w, false);
}

}  // namespace merix::strings
