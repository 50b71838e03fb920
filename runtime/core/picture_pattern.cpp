// Pattern pictures (@P...P: digits laid into "#" and "<" positions among fixed characters, such
// as voucher numbers "@P####-########P" and tax identifiers "@P##-########-#P") and key-in
// pictures (@K...K: digits, letters and any characters by position).
#include <cctype>

#include "runtime/core/cp1252.h"
#include "runtime/core/picture_parts.h"

namespace merix::core::picture_detail {
namespace {

bool IsDigitSlot(char32_t c) {
  return c == U'#' || c == U'<';
}
bool IsSlot(char32_t c, bool key_in) {
  return IsDigitSlot(c) || (key_in && (c == U'@' || c == U'?'));
}
bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
// Code points from 0xC0 up count as letters without a table, so accented letters pass, and so do
// signs up there such as "×" (0xD7). isalpha is called only below 0x80, where its argument is in
// range.
bool IsLetter(char32_t c) {
  return (c < 0x80 && std::isalpha(static_cast<int>(c))) || c >= 0xC0;
}

// A blank fits every slot, so a value or a typed text may leave positions empty. "?" takes any
// character.
bool Fits(char32_t slot, char32_t c) {
  if (c == U' ') return true;
  if (IsDigitSlot(slot)) return IsDigit(c);
  if (slot == U'@') return IsLetter(c);
  return true;
}

// Counted in characters, not UTF-8 bytes, so a row of blanks or "#" is as wide as the laid-out
// value.
int Width(const std::u32string& pattern) {
  return static_cast<int>(pattern.size());
}

// Expects `digits` to hold nothing but 0 to 9. They are laid in from the right: 42 under "<<-<#"
// first becomes "0042" and comes out as "  -42", the fixed "-" staying even among blanked zeros.
std::string FormatDigits(std::string digits, const std::u32string& pattern,
                         const ParsedPicture& p) {
  int positions = 0;
  for (char32_t c : pattern) positions += IsDigitSlot(c) ? 1 : 0;
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "" : digits.substr(first);
  if (digits.empty() && p.blank_zero) return Repeat(' ', Width(pattern));
  // Leading zeros are already gone, so "00012" still fits two positions. This check also keeps the
  // subtraction below from wrapping around.
  if (static_cast<int>(digits.size()) > positions) return Repeat('#', Width(pattern));
  digits.insert(0, static_cast<std::size_t>(positions) - digits.size(), '0');
  std::u32string out;
  std::size_t next = 0;
  bool leading = true;  // only zeros so far
  for (char32_t c : pattern) {
    if (!IsDigitSlot(c)) {
      out += c;
      continue;
    }
    const char d = digits[next++];
    // Zero under "<#<" gives " 00": after the "#" even a "<" position writes its zero.
    leading = leading && d == '0' && c == U'<';  // a "#" position ends the leading zeros
    out += c == U'<' && leading ? U' ' : static_cast<char32_t>(d);
  }
  return ToUtf8(out);
}

std::string FormatKeyIn(const std::string& value, const std::u32string& pattern,
                        const ParsedPicture& p) {
  const std::u32string v = ToU32(value);
  // Trailing blanks do not count as content, so a blank-padded value is not taken as too long for
  // the pattern.
  std::size_t used = v.size();
  while (used > 0 && v[used - 1] == U' ') --used;
  if (used == 0 && p.blank_zero) return Repeat(' ', Width(pattern));
  std::u32string out;
  std::size_t next = 0;
  for (char32_t c : pattern) {
    if (!IsSlot(c, true)) {
      out += c;
      continue;
    }
    const char32_t ch = next < used ? v[next] : U' ';
    ++next;
    if (!Fits(c, ch)) return Repeat('#', Width(pattern));
    out += ch;
  }
  // Characters left over after the last slot mean the value does not fit; it is not cut short.
  if (next < used) return Repeat('#', Width(pattern));
  return ToUtf8(out);
}

Deformatted NotByPattern(std::string_view text, const ParsedPicture& p) {
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  return Fail("«" + trimmed + "» no tiene la forma " + p.pattern);
}

}  // namespace

std::string FormatPattern(const PictureValue& value, const ParsedPicture& p) {
  const std::u32string pattern = ToU32(p.pattern);
  if (p.kind == PictureKind::kKeyIn) return FormatKeyIn(value.AsText(), pattern, p);
  // Digits held as text keep every digit, however many; other values go through Decimal.
  std::string digits(Trim(value.IsText() ? std::get<std::string>(value.Get()) : ""));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    const std::optional<Decimal> d = value.AsDecimal();
    // The sign is tested before rounding, so -0.4 also gives "#" and not zero.
    if (!d || d->Sign() < 0) return Repeat('#', Width(pattern));
    digits = d->Rounded(0).ToString();
  }
  return FormatDigits(digits, pattern, p);
}

// Tries the text position by position first. A key-in picture accepts only that; a digit picture
// falls back to collecting the digits in order, and returns an integer without the fixed
// characters.
Deformatted ReadPattern(std::string_view text, const ParsedPicture& p) {
  const std::u32string pattern = ToU32(p.pattern);
  const bool key_in = p.kind == PictureKind::kKeyIn;
  std::u32string t = ToU32(text);
  while (!t.empty() && t.back() == U' ') t.pop_back();
  if (t.find_first_not_of(U' ') == std::u32string::npos)
    return key_in ? Deformatted{PictureValue(""), {}} : Deformatted{PictureValue(0), {}};

  // Laid out as the pattern writes it: each position read on its own ("0003-00001234").
  std::u32string slots;
  bool positional = t.size() <= pattern.size();
  for (std::size_t i = 0; positional && i < pattern.size(); ++i) {
    // Positions past the end of a short text read as blanks, and only there may a fixed character
    // be missing.
    const char32_t c = i < t.size() ? t[i] : U' ';
    if (!IsSlot(pattern[i], key_in))
      positional = c == pattern[i] || (c == U' ' && i >= t.size());
    else if (!Fits(pattern[i], c))
      positional = false;
    else
      slots += c;
  }
  if (key_in) {
    if (!positional) return NotByPattern(text, p);
    while (!slots.empty() && slots.back() == U' ') slots.pop_back();
    return Deformatted{PictureValue(ToUtf8(slots)), {}};
  }
  // Otherwise the digits in order, among blanks and the pattern's own characters ("1234567").
  std::string digits;
  if (positional) {
    // A blank position becomes a zero so that later digits keep their place: " 1-23" under "##-##"
    // reads as 123.
    for (char32_t c : slots) digits += c == U' ' ? '0' : static_cast<char>(c);
  } else {
    int positions = 0;
    for (char32_t c : pattern) positions += IsDigitSlot(c) ? 1 : 0;
    for (char32_t c : t) {
      // A typed "#" or "<" is refused although the pattern contains it, since there it marks a
      // position and is not a fixed character.
      if (IsDigit(c))
        digits += static_cast<char>(c);
      else if (c != U' ' && (IsSlot(c, false) || pattern.find(c) == std::u32string::npos))
        return NotByPattern(text, p);
    }
    if (static_cast<int>(digits.size()) > positions) return NotByPattern(text, p);
  }
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  // Eighteen digits always fit a 64-bit integer, so stoll cannot overflow; leading zeros are not
  // counted.
  if (digits.size() > 18) return NotByPattern(text, p);
  return Deformatted{PictureValue(std::stoll(digits)), {}};
}

}  // namespace merix::core::picture_detail
