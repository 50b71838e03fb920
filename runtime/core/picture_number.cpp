// Number pictures (@N) and scientific pictures (@E): writing a value and reading a typed number.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "runtime/core/cp1252.h"
#include "runtime/core/picture_parts.h"

namespace merix::core::picture_detail {
namespace {

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Group(const std::string& digits, char grouping) {
  if (grouping == 0) return digits;
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += grouping;
    out += digits[i];
  }
  return out;
}

// The whole part of a typed number without its grouping marks, when they stand where groups of
// three digits end ("1,234,567"); nullopt when they do not ("12,34").
std::optional<std::string> Ungroup(std::string_view whole, char grouping) {
  if (grouping == 0 || whole.find(grouping) == std::string_view::npos)
    return AllDigits(whole) ? std::optional(std::string(whole)) : std::nullopt;
  std::string digits;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = whole.find(grouping, start);
    const std::string_view group = whole.substr(start, end - start);
    if (!AllDigits(group) || group.empty() || group.size() > 3 || (!first && group.size() != 3))
      return std::nullopt;
    digits += group;
    if (end == std::string_view::npos) return digits;
    start = end + 1;
  }
}

// "int.frac" of a typed number (signs and currency already removed) read with a grouping
// character and a decimal separator (0: none written, the last `implied` digits are decimals).
std::optional<std::string> PlainDigits(std::string_view t, char grouping, char decimal,
                                       int implied) {
  if (grouping == decimal) grouping = 0;
  std::string_view whole = t, fraction;
  std::string padded;
  if (decimal == 0 && implied > 0) {  // the last digits are the decimals, with no mark
    const std::size_t digits = std::min(t.size(), static_cast<std::size_t>(implied));
    whole = t.substr(0, t.size() - digits);
    fraction = t.substr(t.size() - digits);
    if (!AllDigits(fraction) || fraction.empty()) return std::nullopt;
    if (whole.empty()) whole = "0";
    // Fewer digits than decimals count from the right: "5" with two decimals is 0.05.
    padded = std::string(static_cast<std::size_t>(implied) - digits, '0') + std::string(fraction);
    fraction = padded;
  } else if (decimal != 0) {
    const std::size_t at = t.find(decimal);
    if (at != std::string_view::npos) {
      whole = t.substr(0, at);
      fraction = t.substr(at + 1);
      if (!AllDigits(fraction)) return std::nullopt;
    }
  }
  std::optional<std::string> digits = Ungroup(whole, grouping);
  if (!digits || (digits->empty() && fraction.empty())) return std::nullopt;
  return *digits + "." + std::string(fraction);
}

// Takes `what` (not empty) off the front or the back of `s`, with the blanks next to it.
bool TakeFront(std::string_view& s, std::string_view what) {
  if (what.empty() || !s.starts_with(what)) return false;
  s = Trim(s.substr(what.size()));
  return true;
}
bool TakeBack(std::string_view& s, std::string_view what) {
  if (what.empty() || !s.ends_with(what)) return false;
  s = Trim(s.substr(0, s.size() - what.size()));
  return true;
}

// The typed text as a refusal quotes it: without its blanks, and at most its first 60 characters
// (a UTF-8 character is never cut), followed by "…" when there was more. A pasted page of text
// makes a message of one line, not one as long as the text.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kMostCharacters = 60;
  const std::string_view t = Trim(text);
  std::size_t characters = 0;
  for (std::size_t at = 0; at < t.size(); ++at) {
    if ((static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) continue;  // a continuation byte
    if (characters++ == kMostCharacters) return "«" + std::string(t.substr(0, at)) + "…»";
  }
  return "«" + std::string(t) + "»";
}

Deformatted NotANumber(std::string_view text) {
  return Fail(Quoted(text) + " no es un número válido");
}

Deformatted TooManyDecimals(std::string_view text, int places) {
  const std::string quoted = Quoted(text);
  if (places == 0) return Fail(quoted + " no admite decimales");
  return Fail(quoted + " tiene más de " + std::to_string(places) +
              (places == 1 ? " decimal" : " decimales"));
}

}  // namespace

std::string FormatNumber(const Decimal& value, const ParsedPicture& p) {
  const Decimal r = value.Rounded(p.places);
  if (r.IsZero() && p.blank_zero) return Repeat(' ', p.size);
  // Too many digits to show all the picture's places: it does not fit.
  if (r.Places() != p.places) return Repeat('#', std::max(p.size, 1));
  const bool negative = r.Sign() < 0;
  const std::string plain = (negative ? -r : r).ToString();
  const std::size_t point = plain.find('.');
  std::string body = Group(plain.substr(0, point), p.grouping);
  if (point != std::string::npos) {
    if (p.decimal != 0) body += p.decimal;
    body += plain.substr(point + 1);
  }
  // The sign stands outside the currency: "-$1,234.56", "($1,234.56)"; a positive value keeps
  // the place of a closing sign blank so that columns line up.
  char lead = 0, trail = 0;
  if (p.sign_before == '(') {
    lead = negative ? '(' : 0;
    trail = negative ? ')' : ' ';
  } else if (p.sign_after == '-' && p.sign_before != '-') {
    trail = negative ? '-' : ' ';
  } else {
    lead = negative ? '-' : 0;
  }
  std::string front(lead != 0 ? 1 : 0, lead);
  front += p.currency_before;
  std::string back = p.currency_after;
  if (trail != 0) back += trail;
  if ((p.fill == '0' || p.fill == '*') && p.size > 0) {
    const int used = static_cast<int>(CharCount(front) + CharCount(body) + CharCount(back));
    front += Repeat(p.fill, p.size - used);
  }
  return FitRight(front + body + back, p.size);
}

// The text is read where the picture writes each part: [sign][currency][fill]digits[currency]
// [sign], the sign also as "(...)" around the rest. The sign and the currency may be typed in
// either order, and "$" stands for any currency; nothing of them is looked for elsewhere.
Deformatted ReadNumber(std::string_view text, const ParsedPicture& p) {
  std::string_view s = Trim(text);
  if (s.empty()) return Deformatted{PictureValue(Decimal()), {}};
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = Trim(s.substr(1, s.size() - 2));
  }
  // The currency is looked for first, so that a currency text such as "-" is not read as a sign.
  const std::string_view before = Trim(p.currency_before), after = Trim(p.currency_after);
  bool sign = false, currency_before = false, currency_after = false;
  for (int part = 0; part < 2; ++part) {
    if (!currency_before && (TakeFront(s, before) || TakeFront(s, "$"))) {
      currency_before = true;
    } else if (!sign && !s.empty() && (s.front() == '-' || s.front() == '+')) {
      negative = negative != (s.front() == '-');
      s = Trim(s.substr(1));
      sign = true;
    }
  }
  for (int part = 0; part < 2; ++part) {
    if (!currency_after && (TakeBack(s, after) || TakeBack(s, "$"))) {
      currency_after = true;
    } else if (!sign && !s.empty() && s.back() == '-') {
      negative = !negative;
      s = Trim(s.substr(0, s.size() - 1));
      sign = true;
    }
  }
  // The fill runs from the front up to the first digit, never over the whole width: zeros are
  // taken off only where a digit follows, so that "0,5" and "0.001" keep their leading zero.
  if (p.fill == '*' || p.fill == '0') {
    std::size_t run = 0;
    while (run < s.size() && s[run] == p.fill &&
           (p.fill == '*' || (run + 1 < s.size() && s[run + 1] >= '0' && s[run + 1] <= '9')))
      ++run;
    if (run > 0 && p.fill == '*' && run >= static_cast<std::size_t>(p.size))
      return NotANumber(text);
    s = Trim(s.substr(run));
  }
  // As the picture writes it; else with the two marks swapped ("1.234,56" where the picture
  // writes "1,234.56"), which is how the program's users write numbers.
  std::optional<std::string> plain = PlainDigits(s, p.grouping, p.decimal, p.places);
  if (!plain && p.decimal != 0) {
    const char other = p.decimal == '.' ? ',' : '.';
    plain = PlainDigits(s, p.decimal, other, p.places);
  }
  std::optional<Decimal> d = plain ? Decimal::Parse(*plain) : std::nullopt;
  if (!d) return NotANumber(text);
  // More decimals than the picture holds are not rounded away: "1.234" typed in a two-decimal
  // amount is as likely 1234 with a thousands point as 1.234, and neither is 1.23.
  if (const std::size_t typed = plain->size() - plain->find('.') - 1;
      typed > static_cast<std::size_t>(p.places))
    return TooManyDecimals(text, p.places);
  return Deformatted{PictureValue(negative ? -*d : *d), {}};
}

std::string FormatScientific(double value, const ParsedPicture& p) {
  if (value == 0 && p.blank_zero) return Repeat(' ', p.size);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", std::min(p.places, 30), value);
  std::string text = buffer;
  // Three exponent digits: "1.23e+03" becomes "1.23e+003".
  const std::size_t e = text.find('e');
  if (e != std::string::npos && text.size() - e - 2 < 3)
    text.insert(e + 2, 3 - (text.size() - e - 2), '0');
  if (p.decimal != '.') std::replace(text.begin(), text.end(), '.', p.decimal);
  return FitRight(text, p.size);
}

Deformatted ReadScientific(std::string_view text, const ParsedPicture& p) {
  std::string t(Trim(text));
  if (t.empty()) return Deformatted{PictureValue(0.0), {}};
  // A scientific number has no grouping marks: the picture's decimal mark or a point, nothing else.
  if (p.decimal == ',') std::replace(t.begin(), t.end(), ',', '.');
  if (!t.empty() && t.front() == '+') t.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size()) return NotANumber(text);
  return Deformatted{PictureValue(value), {}};
}

}  // namespace merix::core::picture_detail
