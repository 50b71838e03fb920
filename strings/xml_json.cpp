// XML and JSON escaping of the value.
//
// The encoders write their result in one pass to a new buffer, copying runs of bytes that need
// nothing in one go, from the first byte that needs something (a value without one stays as it
// is). XmlEncode's option 8 writes characters, not bytes, as references: a UTF-8 value by its
// characters (a byte that starts no valid sequence as its Windows-1252 character), a single-byte
// value by its code page. XmlDecode rewrites the value in place in one pass; JsonDecode writes its
// result to a new buffer in one pass, so that a bad escape leaves the value exactly as it was.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "runtime/core/cp1252.h"
#include "strings/bytes.h"
#include "strings/code_pages.h"
#include "strings/codec_detail.h"
#include "strings/markup_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

using detail::PutDecimalReference;

bool IsJsonDigit(char c) {
  return c >= '0' && c <= '9';
}

// ---- XmlEncode ---------------------------------------------------------------------------------

struct XmlOptions {
  bool keep_entities;  // 1: the five named entities and numeric references stay
  bool keep_numeric;   // 2: numeric references stay
  bool percent;        // 4
  bool high;           // 8
  std::uint8_t encoding;
  const std::array<char32_t, 256>* code_points;  // a single-byte value's characters
};

// The length of the reference that the "&" at `at` begins and that the options keep, up to and
// including its ";"; 0 when it is not kept.
std::size_t KeptReference(std::string_view text, std::size_t at, const XmlOptions& options) {
  // Only letters, digits and "#" can stand before the ";" of a kept reference, so the scan stops
  // at the first other byte (and never reads a long text again for every "&" in it).
  std::size_t end = at + 1;
  while (end < text.size() && (detail::IsAsciiAlnum(text[end]) || text[end] == '#')) ++end;
  if (end >= text.size() || text[end] != ';') return 0;
  const std::string_view body = text.substr(at + 1, end - at - 1);
  if (options.keep_entities &&
      (body == "lt" || body == "gt" || body == "amp" || body == "quot" || body == "apos"))
    return body.size() + 2;
  if (body.size() < 2 || body[0] != '#') return 0;
  const bool hex = body[1] == 'x';
  if (hex && body.size() < 3) return 0;
  for (std::size_t i = hex ? 2 : 1; i < body.size(); ++i)
    if (hex ? detail::HexDigitValue(body[i]) < 0 : !IsJsonDigit(body[i])) return 0;
  return body.size() + 2;
}

// Which bytes the encoder stops at; the others are copied in runs.
std::array<bool, 256> XmlSpecials(const XmlOptions& options) {
  std::array<bool, 256> special{};
  for (unsigned char c : std::string_view("&<>\"'\0", 6)) special[c] = true;
  special['%'] = options.percent;
  if (options.high)
    for (int b = 128; b < 256; ++b) special[static_cast<std::size_t>(b)] = true;
  return special;
}

template <class Sink>
void EncodeXml(std::string_view text, const XmlOptions& options,
               const std::array<bool, 256>& special, Sink& out) {
  const bool keeping = options.keep_entities || options.keep_numeric;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && !special[static_cast<unsigned char>(text[run])]) ++run;
    if (run > i) out.Put(text.substr(i, run - i));
    if (run == text.size()) return;
    i = run;
    const auto b = static_cast<unsigned char>(text[i]);
    switch (b) {
      case '&': {
        const std::size_t kept = keeping ? KeptReference(text, i, options) : 0;
        if (kept > 0) {
          out.Put(text.substr(i, kept));
          i += kept;
        } else {
          out.Put("&amp;");
          ++i;
        }
        continue;
      }
      case '<':
        out.Put("&lt;");
        break;
      case '>':
        out.Put("&gt;");
        break;
      case '"':
        out.Put("&quot;");
        break;
      case '\'':
        out.Put("&apos;");
        break;
      case '%':
        out.Put("&#37;");
        break;
      case 0:
        out.Put("&#0;");
        break;
      default:
        if (options.encoding == 1) {
          std::size_t next = i;
          const char32_t c = core::DecodeUtf8(text, next);
          if (c == 0xFFFD && !text.substr(i).starts_with("\xEF\xBF\xBD")) {
            PutDecimalReference(out, core::Cp1252ToChar(b));
            ++i;
          } else {
            PutDecimalReference(out, c);
            i = next;
          }
          continue;
        }
        PutDecimalReference(out, options.code_points ? (*options.code_points)[b] : b);
    }
    ++i;
  }
}

// The characters of a single-byte code page's bytes; null when the code page is not one.
const std::array<char32_t, 256>* CodePoints(long code_page) {
  thread_local std::array<char32_t, 256> points;
  thread_local long cached = -2;
  code_page = detail::ResolveCodePage(code_page);
  if (cached == code_page) return &points;
  const detail::SingleByte* tables = detail::SingleByteTables(code_page);
  if (tables == nullptr) return nullptr;
  for (std::size_t b = 0; b < 256; ++b) {
    std::size_t at = 0;
    const std::string_view utf8(tables->utf8[b].data(), tables->utf8_length[b]);
    points[b] = utf8.empty() ? static_cast<char32_t>(b) : core::DecodeUtf8(utf8, at);
  }
  cached = code_page;
  return &points;
}

// ---- JSON --------------------------------------------------------------------------------------

constexpr char kLowerHex[] = "0123456789abcdef";

template <class Sink>
void EncodeJson(std::string_view text, bool escape_less_than, Sink& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size()) {
      const auto b = static_cast<unsigned char>(text[run]);
      if (b < 32 || b == '\\' || b == '"' || b == '<') break;
      ++run;
    }
    if (run > i) out.Put(text.substr(i, run - i));
    if (run == text.size()) return;
    i = run;
    const auto b = static_cast<unsigned char>(text[i]);
    switch (b) {
      case '\\':
        out.Put("\\\\");
        break;
      case '"':
        out.Put("\\\"");
        break;
      case '<':
        out.Put(escape_less_than ? "\\u003C" : "<");
        if (i + 1 < text.size() && text[i + 1] == '/') {
          out.Put("\\/");
          ++i;
        }
        break;
      case 8:
        out.Put("\\b");
        break;
      case 9:
        out.Put("\\t");
        break;
      case 10:
        out.Put("\\n");
        break;
      case 12:
        out.Put("\\f");
        break;
      case 13:
        out.Put("\\r");
        break;
      default:
        out.Put("\\u00");
        out.Put(kLowerHex[b >> 4]);
        out.Put(kLowerHex[b & 15]);
    }
    ++i;
  }
}

// The values of the hexadecimal digits by byte, -1 for the other bytes.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  for (int b = 0; b < 256; ++b)
    values[static_cast<std::size_t>(b)] =
        static_cast<std::int8_t>(detail::HexDigitValue(static_cast<char>(b)));
  return values;
}();

// The code unit of the "\u" escape at `at` (the backslash), or -1 when it is not one.
long UnitAt(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int digit = kHexValues[static_cast<unsigned char>(text[k])];
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The byte of a one-letter escape, 0 for a byte that makes no escape.
char SimpleEscape(char c) {
  switch (c) {
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case '"':
    case '/':
    case '\\':
      return c;
    default:
      return 0;
  }
}

// 0-based offset of the backslash of the first bad escape, or -1 when every escape is good.
// Escapes stand close together in escaped text, so the bytes are read one by one: a library
// search per escape costs more than it saves.
long FirstBadEscape(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] != '\\') continue;
    if (i + 1 == n) return -1;  // a backslash at the end stays as it is
    if (text[i + 1] == 'u') {
      if (UnitAt(text, i) < 0) return static_cast<long>(i);
      i += 5;
    } else if (SimpleEscape(text[i + 1]) == 0) {
      return static_cast<long>(i);
    } else {
      ++i;
    }
  }
  return -1;
}

bool IsHighSurrogate(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes the character of a "\\u" escape (with the low half of a surrogate pair, or -1) by the
// value's encoding: UTF-8 by its bytes, a lone surrogate as U+FFFD; a single-byte value by its
// code page, through the tables where they know the character, else through the conversion
// (its first byte), a surrogate as "?".
class JsonUnitWriter {
 public:
  explicit JsonUnitWriter(StringValue& value)
      : value_(value),
        utf8_(value.ENCODING == 1),
        tables_(utf8_ ? nullptr : detail::SingleByteTables(value.CODEPAGE)) {}

  char* Put(char* w, long unit, long low) const {
    const bool surrogate = IsHighSurrogate(unit) || IsLowSurrogate(unit);
    if (utf8_) {
      const unsigned long c = low >= 0    ? 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)
                              : surrogate ? 0xFFFD
                                          : static_cast<unsigned long>(unit);
      return detail::PutUtf8(w, c);
    }
    if (surrogate) {
      *w++ = '?';
    } else if (unit < 256) {
      *w++ = static_cast<char>(unit);
    } else if (tables_ != nullptr && tables_->byte_of[static_cast<std::size_t>(unit)] >= 0) {
      *w++ = static_cast<char>(tables_->byte_of[static_cast<std::size_t>(unit)]);
    } else {
      const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      long produced = 0;
      const std::string ansi =
          value_.Utf16ToAnsi(std::string_view(bytes, 2), value_.CODEPAGE, 1, produced);
      *w++ = ansi.empty() ? '?' : ansi[0];
    }
    return w;
  }

 private:
  StringValue& value_;
  bool utf8_;
  const detail::SingleByte* tables_;
};

// Writes the bytes of `text` from `from` on at `w` with every escape replaced by what it stands
// for, moving `w` past them; returns the 0-based offset of the first bad escape's backslash (the
// bytes written up to it are of no use then), or -1. The output may be `text` itself, since it
// never runs ahead of the input.
long DecodeJsonEscapes(std::string_view text, std::size_t from, char*& w,
                       const JsonUnitWriter& unit_writer) {
  const char* const read = text.data();
  const std::size_t n = text.size();
  char* out = w;  // a local copy, that the bytes written need not be taken as changing it
  for (std::size_t r = from; r < n;) {
    const char c = read[r];
    if (c != '\\' || r + 1 == n) {  // a backslash at the end stays as it is
      *out++ = c;
      ++r;
    } else if (read[r + 1] == 'u') {
      const long unit = UnitAt(text, r);
      if (unit < 0) return static_cast<long>(r);
      r += 6;
      long low = IsHighSurrogate(unit) ? UnitAt(text, r) : -1;
      if (IsLowSurrogate(low))
        r += 6;
      else
        low = -1;
      out = unit_writer.Put(out, unit, low);
    } else {
      const char e = SimpleEscape(read[r + 1]);
      if (e == 0) return static_cast<long>(r);
      *out++ = e;
      r += 2;
    }
  }
  w = out;
  return -1;
}

}  // namespace

void StringValue::XmlEncode(long options) {
  if (length_ == 0) return;
  XmlOptions o{(options & 1) != 0, (options & 3) == 2, (options & 4) != 0,
               (options & 8) != 0, ENCODING,           nullptr};
  if (o.high && ENCODING == 0) o.code_points = CodePoints(CODEPAGE);
  const std::array<bool, 256> special = XmlSpecials(o);
  const std::string_view text = GetValuePtr();
  // The bytes before the first one to escape are copied as they are, without a look of their
  // own: a value with nothing to escape is read once.
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(text.begin(), text.end(),
                   [&](char c) { return special[static_cast<unsigned char>(c)]; }) -
      text.begin());
  if (first == text.size()) return;
  detail::RewriteValue(
      *this,
      [&](auto& sink) {
        sink.Put(text.substr(0, first));
        EncodeXml(text.substr(first), o, special, sink);
      },
      length_ + length_ / 4);
}

void StringValue::XmlDecode() {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  const void* first =
      length_ > 0 ? std::memchr(buffer_, '&', static_cast<std::size_t>(length_)) : nullptr;
  if (first == nullptr) return;
  const std::string_view text(buffer_, static_cast<std::size_t>(length_));
  auto w = static_cast<std::size_t>(static_cast<const char*>(first) - buffer_);
  std::size_t r = w;
  while (r < text.size()) {
    if (text[r] != '&') {
      const void* hit = std::memchr(buffer_ + r, '&', text.size() - r);
      const std::size_t next =
          hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_) : text.size();
      std::memmove(buffer_ + w, buffer_ + r, next - r);
      w += next - r;
      r = next;
      continue;
    }
    // Each entity is read once: what one gives is never read again as part of another.
    std::size_t used = 0;
    for (const auto& [name, c] : kNamed) {
      if (text.substr(r).starts_with(name)) {
        buffer_[w++] = c;
        used = name.size();
        break;
      }
    }
    if (used == 0) {
      buffer_[w++] = '&';
      used = 1;
    }
    r += used;
  }
  ShrinkTo(static_cast<long>(w));
}

void StringValue::JsonEncode(long options) {
  if (length_ == 0) return;
  const bool less_than = (options & 4) != 0;
  const std::string_view text = GetValuePtr();
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(text.begin(), text.end(),
                   [](char c) {
                     return static_cast<unsigned char>(c) < 32 || c == '\\' || c == '"' || c == '<';
                   }) -
      text.begin());
  if (first == text.size()) return;
  detail::RewriteValue(
      *this,
      [&](auto& sink) {
        sink.Put(text.substr(0, first));
        EncodeJson(text.substr(first), less_than, sink);
      },
      length_ + length_ / 8);
}

long StringValue::JsonDecode() {
  if (length_ == 0) return 0;
  if (CODEPAGE == 0 || CODEPAGE == -1) CODEPAGE = detail::CurrentCodePage();
  const std::string_view text(buffer_, static_cast<std::size_t>(length_));
  const void* first = std::memchr(buffer_, '\\', text.size());
  if (first == nullptr) return 0;
  const auto from = static_cast<std::size_t>(static_cast<const char*>(first) - buffer_);
  const JsonUnitWriter unit_writer(*this);
  // The characters are never longer than their escapes. They are written in one pass to a new
  // buffer, which a bad escape drops with the value untouched; when there is no memory for one,
  // every escape is checked first and the value is rewritten in place.
  StringValue work;
  if (detail::NewOutput(*this, work, length_)) {
    char* const out = work.ValueAddress();
    std::memcpy(out, buffer_, from);
    char* w = out + from;
    const long bad = DecodeJsonEscapes(text, from, w, unit_writer);
    if (bad >= 0) return bad + 1;
    detail::TakeOutput(*this, work, w - out);
    return 0;
  }
  if (const long bad = FirstBadEscape(text); bad >= 0) return bad + 1;
  char* w = buffer_ + from;
  DecodeJsonEscapes(text, from, w, unit_writer);
  ShrinkTo(w - buffer_);
  return 0;
}

}  // namespace merix::strings
