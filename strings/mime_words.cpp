// MIME encoded words for header texts: "=?" charset "?" B or Q "?" encoded text "?=".
//
// MimeWordEncode writes the value as words of at most 75 characters, Base64 (form B) or the
// percent codec with "=" and "_" (form Q), separated by CR LF and a blank when the text needs
// more than one; a UTF-8 character is never split between two words.
//
// MimeWordDecode finds each word, decodes it and converts it to the result's encoding. When the
// value holds words with a charset, the result is UTF-8: the text outside the words stays when
// it is UTF-8 already and is read in the value's code page otherwise. Whitespace between two
// adjacent words is dropped. Text that is no word as RFC 2047 writes them (a stray "=?", a word
// left open) stays as it is, and the words after it still decode:
//
//   "precio =? 10 =?utf-8?q?d=C3=B3lares?="  decodes to  "precio =? 10 dólares"
#include <string>
#include <vector>

#include "runtime/core/cp1252.h"
#include "strings/bytes.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::size_t kMaxWord = 75;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Bytes of the character that starts at `at` (a UTF-8 lead byte tells; any other byte is one).
std::size_t CharBytes(std::string_view text, std::size_t at, bool utf8) {
  if (!utf8) return 1;
  const auto b = static_cast<unsigned char>(text[at]);
  const std::size_t n = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - at);
}

std::size_t QLength(std::string_view bytes) {
  std::size_t n = 0;
  for (char c : bytes)
    n += c == ' ' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? 1 : 3;
  return n;
}

// The pieces of `text` that each fit into one word with `room` characters of encoded text.
std::vector<std::string_view> Pieces(std::string_view text, bool base64, std::size_t room,
                                     bool utf8) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    std::size_t used = 0;
    while (end < text.size()) {
      const std::size_t n = CharBytes(text, end, utf8);
      const std::size_t cost =
          base64 ? (end + n - start + 2) / 3 * 4 : used + QLength(text.substr(end, n));
      if (end > start && cost > room) break;  // a word holds at least one character
      used = cost;
      end += n;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

struct Word {
  std::size_t begin;  // of "=?"
  std::size_t end;    // past "?="
  std::string_view charset, form, text, inner;
};

// RFC 2047 tokens: printable ASCII without the blank and the especials.
bool IsTokenChar(char c) {
  return c > ' ' && c < 0x7F &&
         std::string_view("()<>@,;:\\\"/[]?.=").find(c) == std::string_view::npos;
}

// Encoded text: printable ASCII without "?" and the blank.
bool IsEncodedChar(char c) {
  return c > ' ' && c < 0x7F && c != '?';
}

// The length of the run of characters from `at` for which `is` holds.
template <typename Is>
std::size_t Run(std::string_view v, std::size_t at, Is is) {
  std::size_t end = at;
  while (end < v.size() && is(v[end])) ++end;
  return end - at;
}

// The word that starts at `a` ("=?" there): a charset token, "?", a form token, "?", at least one
// character of encoded text and "?=", as RFC 2047 section 2 writes them. False when the text from
// `a` is no word.
bool WordAt(std::string_view v, std::size_t a, Word& word) {
  const std::size_t b = a + 2 + Run(v, a + 2, IsTokenChar);  // the "?" after the charset
  if (b == a + 2 || b >= v.size() || v[b] != '?') return false;
  const std::size_t c = b + 1 + Run(v, b + 1, IsTokenChar);  // the "?" after the form
  if (c == b + 1 || c >= v.size() || v[c] != '?') return false;
  const std::size_t d = c + 1 + Run(v, c + 1, IsEncodedChar);  // the "?=" that closes it
  if (d == c + 1 || d + 1 >= v.size() || v[d] != '?' || v[d + 1] != '=') return false;
  word = {a,
          d + 2,
          v.substr(a + 2, b - a - 2),
          v.substr(b + 1, c - b - 1),
          v.substr(c + 1, d - c - 1),
          v.substr(a + 2, d - a - 2)};
  return true;
}

// The next word at or after `from`. An "=?" that opens no word is plain text, and the search goes
// on after it.
bool NextWord(std::string_view v, std::size_t from, Word& word) {
  for (std::size_t a = v.find("=?", from); a != std::string_view::npos; a = v.find("=?", a + 1))
    if (WordAt(v, a, word)) return true;
  return false;
}

bool IsWhitespace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool HasUtf8Marker(std::string_view v) {
  return Lower(v).find("=?utf-8?") != std::string::npos;
}

}  // namespace

void StringValue::MimeWordEncode(bool default_charset, long form, std::string_view charset) {
  if (length_ == 0) return;
  const std::string_view current = GetValuePtr();
  if (current.starts_with("=?") && current.ends_with("?=")) MimeWordDecode();
  if (length_ == 0) return;
  const std::string_view name = detail::ClipView(charset);
  const std::string cs = default_charset || name.empty() ? "iso-8859-1" : std::string(name);
  const bool base64 = form == 1;
  const std::string prefix = "=?" + cs + (base64 ? "?B?" : "?Q?");
  const std::size_t overhead = prefix.size() + 2;
  const std::size_t room = overhead < kMaxWord ? kMaxWord - overhead : 0;
  const bool utf8 = CodePageFromName(cs) == 65001;
  std::string out;
  for (std::string_view piece : Pieces(GetValuePtr(), base64, room, utf8)) {
    if (!out.empty()) out += "\r\n ";
    out += prefix;
    if (base64) {
      StringValue work;
      work.SetValue(piece);
      work.Base64Encode(1);
      out += work.GetValuePtr();
    } else {
      out += UrlEncode(piece, "=", "_", "", 0);
    }
    out += "?=";
  }
  SetValue(out);
  if (base64) {
    BASE64 = 1;
    BASE64URLSAFE = 0;
  } else {
    GZIPPED = ENCODING = ENDIAN = 0;
    CODEPAGE = 0;
  }
}

void StringValue::MimeWordDecode() {
  if (length_ == 0) return;
  Word word{};
  bool with_charset = false;
  for (std::size_t at = 0; NextWord(GetValuePtr(), at, word); at = word.end) {
    if (!word.charset.empty()) with_charset = true;
  }
  if (HasUtf8Marker(GetValuePtr()) || (ENCODING != 1 && with_charset)) {
    if (ENCODING == 0 && core::IsValidUtf8(GetValuePtr())) {
      ENCODING = 1;
    } else {
      ToUnicode(1, CODEPAGE);
    }
  }
  const std::string_view v = GetValuePtr();
  const std::uint8_t target = ENCODING;
  std::string out;
  std::size_t at = 0;
  bool after_word = false;
  while (NextWord(v, at, word)) {
    const std::string_view gap = v.substr(at, word.begin - at);
    if (!(after_word && IsWhitespace(gap))) out += gap;
    after_word = true;
    at = word.end;

    std::string charset = Lower(word.charset);
    charset = charset.substr(0, charset.find('*'));  // an RFC 2231 language tag
    StringValue part;
    part.ENCODING = charset == "utf-8" ? 1 : charset == "utf-16" ? 2 : 0;
    part.CODEPAGE = part.ENCODING == 0 ? CodePageFromName(charset) : 0;
    if (word.form == "Q" || word.form == "q") {
      part.SetValue(word.text);
      part.UrlDecode("=", "_");
    } else if (word.form == "B" || word.form == "b") {
      part.SetValue(word.text);
      part.Base64Decode();
    } else {
      part.SetValue(word.inner);
    }
    if (part.ENCODING != target && (target == 1 || target == 2))
      part.ToUnicode(target, part.CODEPAGE);
    out += part.GetValuePtr();
  }
  if (!after_word) return;
  out += v.substr(at);
  detail::ReplaceValue(*this, out);
}

}  // namespace merix::strings
