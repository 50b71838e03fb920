// Quoted-printable of the value, in place, for mail bodies.
//
// The encoder copies blanks, tabs, printable ASCII and line ends (CR LF, or LF), writes "=" as
// "=3D" and every other byte, a CR of its own too, as "=" and two lower-case hexadecimal digits,
// and ends a line with the soft break
// "=" CR LF once it holds 72 characters (never between the CR and LF of a line end). A blank or
// tab that ends a line, or the text, is written "=20" or "=09": receivers strip whitespace at
// line ends. The decoder removes the soft breaks ("=", optional blanks, then CR LF or LF) and
// reads the escapes as the percent codec does with "=" as the delimiter, in the same pass.
#include <cstring>
#include <string>

#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr long kLineChars = 72;

constexpr char kLowerDigits[] = "0123456789abcdef";

bool EndsLine(std::string_view text, std::size_t next) {
  return next == text.size() || text[next] == '\n' ||
         (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n');
}

// More than the encoding of `text` can take: three bytes for every byte that may need an escape,
// one escaped blank per line end, and a soft break for every 70 characters.
long EncodedBound(std::string_view text) {
  long escapes = 0;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    escapes += (b < ' ' || b > '~' || b == '=') ? 1 : 0;
  }
  const long base = static_cast<long>(text.size()) + 2 * escapes + 2 * (escapes + 1);
  return base + 3 * (base / 70 + 1);
}

}  // namespace

void StringValue::QuotedPrintableEncode() {
  if (length_ == 0) return;
  const std::string_view text = GetValuePtr();
  StringValue work;
  const long bound = EncodedBound(text);
  if (!detail::NewOutput(*this, work, bound)) {
    ReportError("QuotedPrintableEncode",
                "Memory allocation failed trying to get " + std::to_string(bound) + " bytes.",
                true);
    return;
  }
  char* const out = work.ValueAddress();
  long w = 0;
  long count = 0;
  const auto escape = [&](unsigned char b) {
    out[w] = '=';
    out[w + 1] = kLowerDigits[b >> 4];
    out[w + 2] = kLowerDigits[b & 15];
    w += 3;
    count += 3;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto b = static_cast<unsigned char>(c);
    if (b > ' ' && b <= '~' && c != '=') {
      out[w++] = c;
      ++count;
    } else if (c == '=') {
      out[w] = '=';
      out[w + 1] = '3';
      out[w + 2] = 'D';
      w += 3;
      count += 3;
    } else if (c == '\n') {
      out[w++] = c;
      count = 1;
    } else if ((c == ' ' || c == '\t') && !EndsLine(text, i + 1)) {
      out[w++] = c;
      ++count;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out[w++] = c;
      ++count;
    } else {
      escape(b);  // control bytes, bytes above 126, a blank that ends a line, a lone CR
    }
    if (count >= kLineChars && out[w - 1] != '\r') {
      out[w] = '=';
      out[w + 1] = '\r';
      out[w + 2] = '\n';
      w += 3;
      count = 0;
    }
  }
  const detail::ValueFlags flags(*this);
  detail::TakeOutput(*this, work, w);
  flags.RestoreTo(*this);
  BASE64 = 0;
}

// One pass in place, as if the soft breaks were removed first and the escapes read after: an
// "=" left alone may still take the two digits that follow a soft break ("==\r\n41" is "A").
void StringValue::QuotedPrintableDecode() {
  if (length_ == 0) return;
  char* const p = buffer_;
  const long n = length_;
  long r = 0;  // next byte to read
  long w = 0;  // next byte to write; never past r
  // The next byte with the soft breaks taken out.
  const auto next_plain = [&](char& c) {
    while (r < n) {
      if (p[r] == '=') {
        long j = r + 1;
        while (j < n && (p[j] == ' ' || p[j] == '\t')) ++j;
        if (j < n && p[j] == '\n') {
          r = j + 1;
          continue;
        }
        if (j + 1 < n && p[j] == '\r' && p[j + 1] == '\n') {
          r = j + 2;
          continue;
        }
      }
      c = p[r++];
      return true;
    }
    return false;
  };
  char held[2];  // bytes read ahead after an "=" that was no escape
  int held_count = 0;
  const auto next = [&](char& c) {
    if (held_count == 0) return next_plain(c);
    c = held[0];
    held[0] = held[1];
    --held_count;
    return true;
  };
  for (char c;;) {
    if (held_count == 0 && r < n && p[r] != '=') {  // a run of plain bytes, moved at once
      const auto* eq =
          static_cast<const char*>(std::memchr(p + r, '=', static_cast<std::size_t>(n - r)));
      const long stop = eq == nullptr ? n : eq - p;
      std::memmove(p + w, p + r, static_cast<std::size_t>(stop - r));
      w += stop - r;
      r = stop;
      continue;
    }
    if (!next(c)) break;
    if (c != '=') {
      p[w++] = c;
      continue;
    }
    char a = 0, b = 0;
    const int got = next(a) ? (next(b) ? 2 : 1) : 0;
    const int high = got == 2 ? detail::HexDigitValue(a) : -1;
    const int low = got == 2 ? detail::HexDigitValue(b) : -1;
    if (high >= 0 && low >= 0) {
      p[w++] = static_cast<char>(high * 16 + low);
      continue;
    }
    p[w++] = '=';
    held[0] = a;
    held[1] = b;
    held_count = got;
  }
  SetLength(w, false);
}

}  // namespace merix::strings
