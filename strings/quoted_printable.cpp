// Quoted-printable of the value, in place, for mail bodies.
//
// The encoder copies blanks, tabs, printable ASCII and line ends (CR LF, or LF), writes "=" as
// "=3D" and every other byte, a CR of its own too, as "=" and two lower-case hexadecimal digits,
// and ends a line with the soft break
// "=" CR LF once it holds 72 characters (never between the CR and LF of a line end). A blank or
// tab that ends a line, or the text, is written "=20" or "=09": receivers strip whitespace at
// line ends. The decoder removes the soft breaks ("=", optional blanks, then CR LF or LF) and
// reads the escapes with the percent codec, "=" as the delimiter.
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr long kLineChars = 72;
constexpr char kLowerDigits[] = "0123456789abcdef";

bool EndsLine(std::string_view text, std::size_t next) {
  return next == text.size() || text[next] == '\n' ||
         (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n');
}

}  // namespace

void StringValue::QuotedPrintableEncode() {
  if (length_ == 0) return;
  const std::string_view text = GetValuePtr();
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  long count = 0;
  const auto escape = [&](unsigned char b) {
    out += '=';
    out += kLowerDigits[b >> 4];
    out += kLowerDigits[b & 15];
    count += 3;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto b = static_cast<unsigned char>(c);
    if (c == '=') {
      out += "=3D";
      count += 3;
    } else if ((c == ' ' || c == '\t') && EndsLine(text, i + 1)) {
      out += c == ' ' ? "=20" : "=09";
      count += 3;
    } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      escape(b);  // a CR of its own is no line end
    } else if (c == ' ' || c == '\t' || c == '\r' || (b >= '!' && b <= '~')) {
      out += c;
      ++count;
    } else if (c == '\n') {
      out += c;
      count = 1;
    } else {
      escape(b);
    }
    if (count >= kLineChars && out.back() != '\r') {
      out += "=\r\n";
      count = 0;
    }
  }
  SetValue(out);
}

void StringValue::QuotedPrintableDecode() {
  if (length_ == 0) return;
  long w = 0;
  for (long i = 0; i < length_; ++i) {
    if (buffer_[i] == '=') {
      long j = i + 1;
      while (j < length_ && (buffer_[j] == ' ' || buffer_[j] == '\t')) ++j;
      if (j < length_ && buffer_[j] == '\n') {
        i = j;
        continue;
      }
      if (j + 1 < length_ && buffer_[j] == '\r' && buffer_[j + 1] == '\n') {
        i = j + 1;
        continue;
      }
    }
    buffer_[w++] = buffer_[i];
  }
  SetLength(w, false);
  UrlDecode("=", "");
}

}  // namespace merix::strings
