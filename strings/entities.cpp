// Character entities and markup clean-up, each one pass over the value:
//   - EncodeCharsAsEntities measures the growth with a table of reference lengths, lengthens the
//     value once and rewrites it from its end down;
//   - NamedToNumericEntities and DecEntityToChar read each "&" once and write the result as they
//     go (named references never overlap, so one pass gives what replacing the names one after
//     another gives);
//   - RemoveXmlPrefixes and RemoveAttributes move the kept bytes down and shorten the value once.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/markup_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace detail {
namespace {

constexpr NamedEntity kNamedEntities[] = {
    {"nbsp", 160},   {"lt", 60},      {"gt", 62},      {"amp", 38},      {"quot", 34},
    {"apos", 39},    {"iexcl", 161},  {"iquest", 191}, {"brvbar", 166},  {"sect", 167},
    {"uml", 168},    {"laquo", 171},  {"raquo", 187},  {"ldquo", 8220},  {"rdquo", 8221},
    {"acute", 180},  {"para", 182},   {"middot", 183}, {"cedil", 184},   {"bull", 8226},
    {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},     {"euro", 8364},
    {"copy", 169},   {"reg", 174},    {"trade", 8482}, {"forall", 8704}, {"part", 8706},
    {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},   {"notin", 8713},
    {"ni", 8715},    {"prod", 8719},  {"sum", 8721},   {"not", 172},     {"deg", 176},
    {"plusmn", 177}, {"sup1", 185},   {"sup2", 178},   {"sup3", 179},    {"micro", 181},
    {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"divide", 247},  {"Alpha", 913},
    {"Beta", 914},   {"Gamma", 915},  {"Delta", 916},  {"Epsilon", 917}, {"Zeta", 918},
    {"alpha", 945},  {"beta", 946},   {"gamma", 947},  {"delta", 948},   {"epsilon", 949},
    {"zeta", 950},   {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},   {"Atilde", 195},
    {"Auml", 196},   {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199},  {"Egrave", 200},
    {"Eacute", 201}, {"Ecirc", 202},  {"Euml", 203},   {"Igrave", 204},  {"Iacute", 205},
    {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},    {"Ntilde", 209},  {"Ograve", 210},
    {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},    {"times", 215},
    {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},   {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224},  {"aacute", 225},
    {"acirc", 226},  {"atilde", 227}, {"auml", 228},   {"aring", 229},   {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},   {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"iuml", 239},    {"eth", 240},
    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},   {"otilde", 245},
    {"ouml", 246},   {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},  {"ucirc", 251},
    {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},    {"fnof", 402},
};

}  // namespace

std::span<const NamedEntity> NamedEntities() {
  return kNamedEntities;
}

}  // namespace detail

namespace {

// The code of a named entity, 0 when the name is not in the table. Looked up by a table sorted
// once by name.
unsigned NamedCode(std::string_view name) {
  static const auto sorted = [] {
    std::array<detail::NamedEntity, std::size(detail::kNamedEntities)> table{};
    std::copy(std::begin(detail::kNamedEntities), std::end(detail::kNamedEntities), table.begin());
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return table;
  }();
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), name,
                                      [](const auto& e, std::string_view n) { return e.name < n; });
  return found != sorted.end() && found->name == name ? found->code : 0;
}

constexpr std::size_t kLongestName = 8;

// The length of the named reference ("&name;") at `at` that the table knows, with its code.
std::size_t NamedReferenceAt(std::string_view text, std::size_t at, unsigned& code) {
  std::size_t end = at + 1;
  while (end < text.size() && end - at <= kLongestName && detail::IsAsciiAlnum(text[end])) ++end;
  if (end >= text.size() || text[end] != ';' || end == at + 1) return 0;
  code = NamedCode(text.substr(at + 1, end - at - 1));
  return code == 0 ? 0 : end - at + 1;
}

template <class Sink>
void WriteNumericEntities(std::string_view text, Sink& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    const std::size_t run_end = amp == std::string_view::npos ? text.size() : amp;
    out.Put(text.substr(i, run_end - i));
    if (run_end == text.size()) return;
    unsigned code = 0;
    const std::size_t used = NamedReferenceAt(text, amp, code);
    if (used == 0) {
      out.Put('&');
      i = amp + 1;
    } else {
      detail::PutDecimalReference(out, code);
      i = amp + used;
    }
  }
}

// A numeric reference ("&#" digits ";" or "&#x" hexadecimal digits ";") at `at`, whose ";" lies
// at most nine bytes after the "&": its length and code, 0 when there is none.
std::size_t NumericReferenceAt(std::string_view text, std::size_t at, unsigned long& code) {
  const std::size_t limit = std::min(text.size(), at + 10);
  std::size_t semicolon = at + 2;
  while (semicolon < limit && text[semicolon] != ';') ++semicolon;
  if (semicolon >= limit || semicolon == at + 2) return 0;
  const bool hex = text[at + 2] == 'x' || text[at + 2] == 'X';
  const std::size_t first = hex ? at + 3 : at + 2;
  if (first == semicolon) return 0;
  code = 0;
  for (std::size_t k = first; k < semicolon; ++k) {
    const int digit = hex ? detail::HexDigitValue(text[k])
                          : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
    if (digit < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
  }
  return semicolon - at + 1;
}

void PutUtf16Unit(char*& out, unsigned long unit) {
  *out++ = static_cast<char>(unit & 0xFF);
  *out++ = static_cast<char>((unit >> 8) & 0xFF);
}

// Writes the character of `code` at `out` in the encoding (0 single byte, 1 UTF-8, 2 UTF-16);
// false when it has no such form (a code beyond the Unicode range or a surrogate).
bool PutCharacter(char*& out, unsigned long code, std::uint8_t encoding) {
  if (encoding == 0) {
    *out++ = static_cast<char>(code);
    return true;
  }
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (encoding == 2) {
    if (code < 0x10000) {
      PutUtf16Unit(out, code);
    } else {
      PutUtf16Unit(out, 0xD800 + ((code - 0x10000) >> 10));
      PutUtf16Unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    return true;
  }
  out = detail::PutUtf8(out, code);
  return true;
}

}  // namespace

void StringValue::EncodeCharsAsEntities(long from, long to) {
  if (from < 0) from = 128;
  if (to > 255) to = 255;
  if (from > to || length_ == 0) return;
  std::array<std::uint8_t, 256> growth{};
  for (long c = from; c <= to; ++c)
    growth[static_cast<std::size_t>(c)] = c < 10 ? 3 : c < 100 ? 4 : 5;
  long total = 0;
  for (long i = 0; i < length_; ++i) total += growth[static_cast<unsigned char>(buffer_[i])];
  if (total == 0) return;
  const long old_length = length_;
  SetLength(length_ + total, false);
  if (length_ != old_length + total) return;  // no memory: reported by the allocation
  char* read = buffer_ + old_length;
  char* write = buffer_ + length_;
  while (read != write) {
    const auto b = static_cast<unsigned char>(*--read);
    if (growth[b] == 0) {
      *--write = static_cast<char>(b);
      continue;
    }
    *--write = ';';
    unsigned n = b;
    do {
      *--write = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    *--write = '#';
    *--write = '&';
  }
}

void StringValue::NamedToNumericEntities() {
  if (length_ == 0 || FindChar('&') == 0) return;
  const std::string_view text = GetValuePtr();
  detail::RewriteValue(
      *this, [&](auto& sink) { WriteNumericEntities(text, sink); }, length_ + length_ / 8);
}

long StringValue::DecEntityToChar() {
  static constexpr std::string_view kMethod = "StringValue.DecEntityToChar";
  long found = FindExact("&#");
  if (found == 0) return 0;
  const std::string_view text(buffer_, static_cast<std::size_t>(length_));
  const bool known_encoding = ENCODING <= 2;
  long count = 0;
  char* write = buffer_ + (found - 1);
  std::size_t read = static_cast<std::size_t>(found - 1);
  while (read < text.size()) {
    const std::size_t next = detail::FindBytes(text.substr(read), "&#");
    const std::size_t at = next == std::string_view::npos ? text.size() : read + next;
    std::memmove(write, buffer_ + read, at - read);
    write += at - read;
    read = at;
    if (at == text.size()) break;
    unsigned long code = 0;
    const std::size_t used = NumericReferenceAt(text, at, code);
    const std::string_view reference = text.substr(at, used);
    bool replaced = false;
    if (used > 0 && !known_encoding) {
      ReportError(kMethod,
                  "String is has entity " + std::string(reference) +
                      " but unexpected encoding so no changes made.",
                  false);
      std::memmove(write, buffer_ + read, text.size() - read);
      write += text.size() - read;
      break;
    }
    if (used > 0 && ENCODING == 0 && code >= 256) {
      ReportError(kMethod,
                  "String is in ANSI mode, but contains Unicode entity " + std::string(reference),
                  false);
    } else if (used > 0) {
      // The character is never longer than its reference, so it fits where the reference was.
      replaced = PutCharacter(write, code, ENCODING);
    }
    if (replaced) {
      ++count;
      read += used;
    } else {
      *write++ = '&';
      ++read;
    }
  }
  ShrinkTo(static_cast<long>(write - buffer_));
  return count;
}

void StringValue::RemoveXmlPrefixes() {
  if (length_ == 0) return;
  long mark = -1;  // where the last "<" (or the "/" after it) was written
  long w = 0;
  for (long r = 0; r < length_; ++r) {
    const char c = buffer_[r];
    if (c == ':' && mark >= 0) {
      w = mark + 1;  // the prefix and its ":" go
      continue;
    }
    buffer_[w] = c;
    if (c == '<' || (c == '/' && mark == w - 1 && w > 0 && buffer_[w - 1] == '<')) {
      mark = w;
    } else if (c == ' ' || c == '>') {
      mark = -1;
    }
    ++w;
  }
  ShrinkTo(w);
}

void StringValue::RemoveAttributes(std::string_view tag, long count) {
  if (length_ == 0) return;
  const std::string search = "<" + std::string(detail::ClipView(tag)) + " ";
  const std::string_view text(buffer_, static_cast<std::size_t>(length_));
  std::size_t read = 0, write = 0;
  long removed = 0;
  for (;;) {
    if (count > 0 && removed >= count) break;
    const std::size_t found = detail::FindBytes(text.substr(read), search);
    if (found == std::string_view::npos) break;
    const std::size_t space = read + found + search.size() - 1;
    const std::size_t close = text.find('>', space + 1);
    if (close == std::string_view::npos) break;
    std::memmove(buffer_ + write, buffer_ + read, space - read);
    write += space - read;
    read = close;
    ++removed;
  }
  if (removed == 0) return;
  std::memmove(buffer_ + write, buffer_ + read, text.size() - read);
  ShrinkTo(static_cast<long>(write + text.size() - read));
}

}  // namespace merix::strings
