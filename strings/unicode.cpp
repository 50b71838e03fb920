// Converting the value between single-byte text, UTF-8 and UTF-16 (ENCODING 0, 1, 2), Unicode
// normalisation, byte-order marks, "\x" and "\u" escapes, and the OEM code page.
//
// ToAnsi composes the text first (NFC), keeps every character the code page has, writes each
// other one as its compatibility form where the code page has that ("ﬁ" as "fi", a full-width
// "Ａ" as "A"), and "?" otherwise; so "é" written as "e" and a combining accent stays "é", and
// "µ", "½" and "º" stay themselves.
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

#include "runtime/core/cp1252.h"
#include "strings/bytes.h"
#include "strings/code_pages.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kLittleMark = "\xFF\xFE";
constexpr std::string_view kBigMark = "\xFE\xFF";
constexpr long kChunkUnit = 1'000'000;
constexpr long kOemCodePage = 850;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The number the `digits` hexadecimal digits at `at` give, or -1 when there are fewer or one is
// not a digit.
long HexAt(std::string_view text, std::size_t at, long digits) {
  if (at + static_cast<std::size_t>(digits) > text.size()) return -1;
  long value = 0;
  for (long i = 0; i < digits; ++i) {
    const int d = detail::HexDigitValue(text[at + static_cast<std::size_t>(i)]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// A byte table from one code page to another; a character the target lacks becomes "?".
std::array<unsigned char, 256> ByteTable(long from, long to) {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    std::u16string text;
    std::string out;
    const char byte = static_cast<char>(b);
    detail::DecodeCodePage(std::string_view(&byte, 1), from, text);
    detail::EncodeCodePage(text, to, detail::Missing::kQuestionMark, out);
    table[static_cast<std::size_t>(b)] = out.size() == 1 ? static_cast<unsigned char>(out[0]) : '?';
  }
  return table;
}

}  // namespace

namespace {

// Single-byte text to UTF-8 in one pass through the code page's table, in the value's own
// buffer: it grows to the length of the result, and the text is written from its end, where no
// byte overtakes one still to be read. False when there is no table or no memory (then the
// general conversion serves).
bool TableToUtf8(StringValue& s, long code_page) {
  const detail::SingleByte* table = detail::SingleByteTables(code_page);
  if (table == nullptr) return false;
  const long n = s.Length();
  long size = 0;
  {
    const auto* in = reinterpret_cast<const unsigned char*>(s.ValueAddress());
    for (long i = 0; i < n; ++i) size += table->utf8_length[in[i]];
  }
  if (size != n) {
    s.SetLength(size, false);
    if (s.Length() != size) return false;
  }
  auto* const p = reinterpret_cast<unsigned char*>(s.ValueAddress());
  long w = size;
  for (long i = n - 1; i >= 0; --i) {
    const unsigned char b = p[i];
    const std::uint8_t k = table->utf8_length[b];
    w -= k;
    const auto& bytes = table->utf8[b];
    p[w] = static_cast<unsigned char>(bytes[0]);
    if (k > 1) {
      p[w + 1] = static_cast<unsigned char>(bytes[1]);
      if (k > 2) p[w + 2] = static_cast<unsigned char>(bytes[2]);
    }
  }
  return true;
}

// UTF-8 text to a single-byte code page in one pass over the value's own buffer (each character
// gives one byte, never more than it took), when every character is one the table holds (so that
// composing the text would change nothing); false otherwise, value unchanged.
bool TableFromUtf8(StringValue& s, long code_page) {
  const detail::SingleByte* table = detail::SingleByteTables(code_page);
  const long n = s.Length();
  if (table == nullptr || n == 0) return false;
  auto* const p = reinterpret_cast<unsigned char*>(s.ValueAddress());
  long written = 0;
  long i = 0;
  while (i < n) {
    unsigned c = p[i];
    long k = 0;
    if (c < 0x80) {
      k = 1;
    } else if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
      k = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
               (p[i + 2] & 0xC0) == 0x80) {
      c = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3F);
      k = 3;
      if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) k = 0;
    }
    const std::int16_t b = k == 0 ? std::int16_t{-1} : table->byte_of[c];
    if (b < 0) break;
    p[written++] = static_cast<unsigned char>(b);
    i += k;
  }
  if (i < n) {
    // The bytes written so far stand for the first `i` bytes read, each the shortest UTF-8 of
    // its character: write them back from the end, where the text never overtakes itself.
    long to = i;
    for (long w = written - 1; w >= 0; --w) {
      const std::uint8_t k = table->utf8_length[p[w]];
      to -= k;
      std::memcpy(p + to, table->utf8[p[w]].data(), k);
    }
    return false;
  }
  s.SetLength(written, false);
  return true;
}

}  // namespace

long StringValue::ToUnicode(long target, long code_page) {
  if (length_ == 0) return 1;
  code_page = detail::ResolveCodePage(code_page);
  if (ENCODING == 0 && target == 1 && TableToUtf8(*this, code_page)) {
    ENCODING = 1;
    return 1;
  }
  const std::string_view value = GetValuePtr();
  std::string out;
  long produced = 0;
  switch (ENCODING) {
    case 0:
      if (target == 1) {
        std::u16string text;
        if (detail::DecodeCodePage(value, code_page, text)) {
          out = detail::U16ToUtf8(text);
        } else {
          (void)AnsiToUtf8(value, code_page, produced);  // reports the failure
        }
      } else if (target == 2) {
        out = AnsiToUtf16(value, code_page, produced);
      } else {
        Trace("ToUnicode: invalid encoding", false);
        return 0;
      }
      break;
    case 1:
      if (target != 2) return 1;
      out = Utf8ToUtf16(value, produced);
      break;
    case 2:
      if (target != 1) return 1;
      ToLittleEndian();
      out = Utf16To8(GetValuePtr(), 0, produced);
      break;
    default:
      return 1;
  }
  if (out.empty()) return 0;  // the primitive has said why; the value stays
  detail::ReplaceValue(*this, out);
  ENCODING = static_cast<std::uint8_t>(target);
  if (target == 2) ENDIAN = 0;
  return 1;
}

long StringValue::ToAnsi(long encoding, long code_page) {
  if (length_ == 0) return 1;
  code_page = detail::ResolveCodePage(code_page);
  if (encoding != 0) ENCODING = static_cast<std::uint8_t>(encoding);
  RemoveBOM(true);
  if (ENCODING == 1 && TableFromUtf8(*this, code_page)) {
    ENCODING = 0;
    return 1;
  }
  std::u16string text;
  if (ENCODING == 1) {
    text = detail::Utf8ToU16(GetValuePtr());
  } else if (ENCODING == 2) {
    ToLittleEndian();
    text = detail::UnitsFromBytes(GetValuePtr(), false);
  } else {
    return 0;
  }
  std::u16string composed;
  if (!detail::NormalizeText(text, 1, composed)) composed = std::move(text);
  std::string out;
  if (!detail::EncodeCodePage(composed, code_page, detail::Missing::kCompatible, out)) {
    SetWinErrorCode(EINVAL);
    ReportError("Utf16ToAnsi", "Conversion from Unicode to ANSI failed", false);
    return 0;
  }
  if (out.empty()) return 0;
  detail::ReplaceValue(*this, out);
  ENCODING = 0;
  return 1;
}

// Long UTF-8 text is converted a chunk at a time, each chunk ending on a character boundary.
long StringValue::ToAnsi(long encoding, long code_page, long chunk_millions) {
  if (encoding != 1) return ToAnsi(encoding, code_page);
  const long millions = chunk_millions <= 1 ? 10 : std::min(chunk_millions, 50L);
  const long size = millions * kChunkUnit;
  if (length_ <= size) return ToAnsi(encoding, code_page);
  const std::string_view value = GetValuePtr();
  std::string out;
  long result = 0;
  for (long at = 0; at < length_;) {
    long end = std::min(at + size, length_);
    while (end < length_ && IsContinuation(value[static_cast<std::size_t>(end)])) ++end;
    StringValue work;
    work.SetValue(value.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
    result = work.ToAnsi(1, code_page);
    if (result == 0 && work.ENCODING != 0) {  // the chunk could not be converted: keep the value
      ReportError("Utf16ToAnsi", work.LASTERROR(), false);
      return 0;
    }
    out += work.GetValuePtr();
    at = end;
  }
  detail::ReplaceValue(*this, out);
  ENCODING = 0;
  return result;
}

long StringValue::Normalize(long form, bool keep_ansi) {
  if (length_ == 0 || (keep_ansi && ENCODING == 0)) return 0;
  const std::uint8_t remembered = ENCODING;
  std::u16string text;
  switch (ENCODING) {
    case 0:
      if (!detail::DecodeCodePage(GetValuePtr(), CODEPAGE, text)) return 1;
      break;
    case 1:
      text = detail::Utf8ToU16(GetValuePtr());
      break;
    case 2:
      text = detail::UnitsFromBytes(GetValuePtr(), ENDIAN == 1);
      break;
    default:
      return 1;
  }
  if (text.empty()) return 0;
  std::u16string normalized;
  if (!detail::NormalizeText(text, form, normalized)) return 1;
  if (keep_ansi && remembered == 1) {
    detail::ReplaceValue(*this, detail::U16ToUtf8(normalized));
    return 0;
  }
  detail::ReplaceValue(*this, detail::BytesFromUnits(normalized));
  ENCODING = 2;
  ENDIAN = 0;
  return 0;
}

long StringValue::IsValidUtf8() const {
  return core::IsValidUtf8(GetValuePtr()) ? 1 : 0;
}

void StringValue::AddBOM(long encoding) {
  if (encoding == -1) encoding = ENCODING;
  const std::string_view value = GetValuePtr();
  if (encoding == 1) {
    if (!value.starts_with(kUtf8Mark)) Prepend(kUtf8Mark);
  } else if (encoding == 2) {
    const std::string_view mark = ENDIAN == 1 ? kBigMark : kLittleMark;
    if (!value.starts_with(mark)) Prepend(mark);
  }
}

std::uint8_t StringValue::RemoveBOM(bool remove) {
  const std::string_view value = GetValuePtr();
  long mark = 0;
  if (value.size() > 2 && value.starts_with(kUtf8Mark)) {
    ENCODING = 1;
    mark = 3;
  } else if (value.size() > 1 && value.starts_with(kBigMark)) {
    ENCODING = 2;
    ENDIAN = 1;
    mark = 2;
  } else if (value.size() > 1 && value.starts_with(kLittleMark)) {
    ENCODING = 2;
    ENDIAN = 0;
    mark = 2;
  }
  if (remove && mark > 0) RemoveFromStart(mark);
  return ENCODING;
}

namespace {

struct Escape {
  std::string_view prefix;
  long digits;  // 2: a byte; 4: a UTF-16 unit
};

// The character of a "\u" escape at `at` (past its prefix), a surrogate pair read as one
// character and a lone surrogate as U+FFFD; `next` is set past what was read.
char32_t UnitAt(std::string_view text, std::string_view prefix, std::size_t at, long unit,
                std::size_t& next) {
  next = at + 4;
  auto c = static_cast<char32_t>(unit);
  if (unit >= 0xD800 && unit <= 0xDBFF && text.compare(next, prefix.size(), prefix) == 0) {
    const long low = HexAt(text, next + prefix.size(), 4);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
      next += prefix.size() + 4;
    }
  }
  return c >= 0xD800 && c <= 0xDFFF ? char32_t{0xFFFD} : c;
}

// One pass over the value: an escape is decoded once, and what it gives is not read again. An
// escape with fewer digits left, or with a character that is not a hexadecimal digit, stays as
// text. A unit escape gives a character in UTF-8, or in the code page for single-byte text;
// other encodings keep their unit escapes.
void DecodeEscapes(StringValue& s, std::initializer_list<Escape> escapes, long code_page,
                   long encoding) {
  if (s.Length() == 0) return;
  if (encoding == -1) encoding = s.ENCODING;
  const std::string_view text = s.GetValuePtr();
  std::string out;
  out.reserve(text.size());
  bool changed = false;
  std::size_t i = 0;
  while (i < text.size()) {
    bool decoded = false;
    for (const Escape& e : escapes) {
      if (text.compare(i, e.prefix.size(), e.prefix) != 0) continue;
      const std::size_t at = i + e.prefix.size();
      const long unit = HexAt(text, at, e.digits);
      if (unit < 0) continue;
      if (e.digits == 2) {
        out += static_cast<char>(unit);
        i = at + 2;
        decoded = true;
        break;
      }
      if (encoding != 0 && encoding != 1) continue;
      std::size_t next = 0;
      std::string bytes;
      core::AppendUtf8(bytes, UnitAt(text, e.prefix, at, unit, next));
      if (encoding == 0) {
        std::string ansi;
        if (!detail::EncodeCodePage(detail::Utf8ToU16(bytes), code_page,
                                    detail::Missing::kQuestionMark, ansi))
          continue;
        bytes = std::move(ansi);
      }
      out += bytes;
      i = next;
      decoded = true;
      break;
    }
    if (decoded) {
      changed = true;
    } else {
      out += text[i++];
    }
  }
  if (changed) detail::ReplaceValue(s, out);
}

}  // namespace

void StringValue::DecodeHexEscapes(std::string_view prefix, long digits, long code_page,
                                   long encoding) {
  prefix = detail::ClipView(prefix);
  if (prefix.empty() || (digits != 2 && digits != 4)) return;
  DecodeEscapes(*this, {{prefix, digits}}, code_page, encoding);
}

// "\x" with two digits and "\u" with four, in one pass.
void StringValue::DecodeHexEscapes(long code_page, long encoding) {
  DecodeEscapes(*this, {{"\\x", 2}, {"\\u", 4}}, code_page, encoding);
}

void StringValue::AnsiToOem() {
  static const std::array<unsigned char, 256> table = ByteTable(1252, kOemCodePage);
  for (long i = 0; i < length_; ++i)
    buffer_[i] = static_cast<char>(table[static_cast<unsigned char>(buffer_[i])]);
}

void StringValue::OemToAnsi() {
  static const std::array<unsigned char, 256> table = ByteTable(kOemCodePage, 1252);
  for (long i = 0; i < length_; ++i)
    buffer_[i] = static_cast<char>(table[static_cast<unsigned char>(buffer_[i])]);
}

}  // namespace merix::strings
