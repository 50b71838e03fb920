// Date pictures (@D) and time pictures (@T): writing day numbers and time values, and reading a
// typed date or time back.
#include <array>
#include <cctype>
#include <vector>

#include "runtime/core/cp1252.h"
#include "runtime/core/date.h"
#include "runtime/core/locale.h"
#include "runtime/core/picture_parts.h"

namespace merix::core::picture_detail {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Domingo", "Lunes",   "Martes", "Miércoles",
                                                       "Jueves",  "Viernes", "Sábado"};

// Pads with zeros but never cuts: 5 in width 2 gives "05", and a longer number is returned whole.
std::string Digits(long n, int width) {
  std::string s = std::to_string(n);
  return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// The order of the parts of each date picture: D day, M month, Y year. A two-digit year is
// written "yy" (numbers 1, 5, 7, 9, 11, 13, 15).
struct DateLayout {
  std::string_view parts;
  bool short_year;
};
// Reading relies on this order for every date picture. Writing uses it only for those DateText
// does not spell out itself, so for the others, such as 3 or 11, the two must be kept in step.
DateLayout LayoutOf(int number) {
  switch (number) {
    case 1:
      return {"MDY", true};
    case 2:
    case 3:
    case 4:
      return {"MDY", false};
    case 5:
    case 7:
      return {"DMY", true};
    case 9:
    case 11:
      return {"YMD", true};
    case 10:
    case 12:
      return {"YMD", false};
    case 13:
      return {"MY", true};
    case 14:
      return {"MY", false};
    case 15:
      return {"YM", true};
    case 16:
      return {"YM", false};
    default:
      return {"DMY", false};  // 6, 8, 17 (the short date, dd/mm/yyyy) and 18
  }
}

std::string DateText(const CivilDate& c, const ParsedPicture& p) {
  const std::string day = Digits(c.day, 2);
  const std::string month = Digits(c.month, 2);
  const std::string year2 = Digits(c.year % 100, 2);
  const std::string year4 = Digits(c.year, 4);
  const std::string_view shortname = ShortMonthName(c.month);
  // The pictures handled in this switch have fixed punctuation and ignore the separator of the
  // picture.
  switch (p.number) {
    case 3:
      return std::string(shortname) + " " + day + "," + year4;
    case 4:
      return std::string(MonthName(c.month)) + " " + day + "," + year4;
    case 7:
      return day + " " + std::string(shortname) + " " + year2;
    case 8:
      return day + " " + std::string(shortname) + " " + year4;
    case 11:
      return year2 + month + day;
    case 12:
      return year4 + month + day;
    case 18: {
      // The weekday is worked out from the day number, so the date is converted back. The result
      // indexes kWeekdays, which starts on Sunday.
      const long n = Date(c.month, c.day, c.year);
      return std::string(kWeekdays[Weekday(n)]) + ", " + std::to_string(c.day) + " de " +
             std::string(MonthName(c.month)) + " de " + year4;
    }
    default:
      break;
  }
  const DateLayout layout = LayoutOf(p.number);
  const std::string sep = p.separator == 1 ? "" : std::string(1, p.separator);
  std::string out;
  // For 5 March 2025, picture 10 with "-" follows "YMD" and gives "2025-03-05"; picture 5 follows
  // "DMY" with a short year and gives "05/03/25".
  for (char part : layout.parts) {
    if (!out.empty()) out += sep;
    out += part == 'D' ? day : part == 'M' ? month : layout.short_year ? year2 : year4;
  }
  return out;
}

// Month names as users write them, case-free: "marzo", "Mar", "SETIEMBRE", "set".
int MonthOfName(std::string_view word) {
  const std::string lower = Lower(word);
  for (int m = 1; m <= 12; ++m)
    if (lower == Lower(MonthName(m)) || lower == Lower(ShortMonthName(m))) return m;
  if (lower == "setiembre" || lower == "set") return 9;
  return 0;
}

bool IsWeekdayName(std::string_view word) {
  const std::string lower = Lower(word);
  for (std::string_view w : kWeekdays)
    if (lower == Lower(w)) return true;
  // The table holds the accented spellings, so the two names often typed without accents are
  // accepted here.
  return lower == "miercoles" || lower == "sabado";
}

// Bytes from 0x80 up belong to accented characters in UTF-8. Counting them as letters keeps
// "miércoles" in one piece.
bool IsLetter(unsigned char c) {
  return std::isalpha(c) || c >= 0x80;
}

// Runs of digits and runs of letters; everything else separates them.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  int kind = 0;  // 1 digits, 2 letters
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const int k = std::isdigit(c) ? 1 : IsLetter(c) ? 2 : 0;
    // A character extends the last token only when the one before it was of the same kind, so
    // "05mar2025" splits into "05", "mar" and "2025" with no separators, and "05 03" stays two
    // tokens.
    if (k != 0 && k == kind)
      tokens.back() += ch;
    else if (k != 0)
      tokens.emplace_back(1, ch);
    kind = k;
  }
  return tokens;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// The wording "una ... válida" needs a feminine noun, such as "fecha" or "hora".
Deformatted Invalid(std::string_view what, std::string_view text) {
  return Fail("«" + std::string(Trim(text)) + "» no es una " + std::string(what) + " válida");
}

// Digits typed without separators ("05032025" for dd/mm/yyyy) cut by the layout's widths.
std::vector<std::string> SplitCompact(const std::string& digits, const DateLayout& layout) {
  // The layout's own year width is tried first, then the other. For "DMY" with a long year
  // "05032025" fits 8 digits and "050325" fits 6 on the second try. Any other length gives an
  // empty list, which ReadDate refuses by its count of parts.
  for (int year_width : {layout.short_year ? 2 : 4, layout.short_year ? 4 : 2}) {
    std::size_t total = 0;
    for (char part : layout.parts) total += part == 'Y' ? year_width : 2;
    if (digits.size() != total) continue;
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (char part : layout.parts) {
      const std::size_t w = part == 'Y' ? year_width : 2;
      parts.push_back(digits.substr(at, w));
      at += w;
    }
    return parts;
  }
  return {};
}

}  // namespace

std::string FormatDate(std::int64_t day_number, const ParsedPicture& p) {
  if (day_number == 0) {
    if (p.number == 4 || p.number == 18) return "";
    // An empty date takes as many blanks as a written one, so columns stay aligned; the two
    // pictures of variable width give an empty text instead.
    return Repeat(' ', static_cast<int>(CharCount(DateText({2021, 1, 1}, p))));
  }
  // The range is tested on the 64-bit value before the cast, because long may have only 32 bits
  // and a huge number could wrap into a valid day. An empty CivilDate, with year 0, leads to the
  // "#" below.
  const CivilDate c = day_number < kFirstDay || day_number > kLastDay
                          ? CivilDate{}
                          : ToCivil(static_cast<long>(day_number));
  if (c.year == 0) return Repeat('#', static_cast<int>(CharCount(DateText({2021, 1, 1}, p))));
  return DateText(c, p);
}

Deformatted ReadDate(std::string_view text, const ParsedPicture& p) {
  if (Trim(text).empty()) return Deformatted{PictureValue(0), {}};
  const DateLayout layout = LayoutOf(p.number);
  std::vector<std::string> tokens;
  // Connecting words and weekday names are dropped, so "miércoles, 5 de marzo de 2025" leaves "5",
  // "marzo" and "2025". The weekday is not checked against the date.
  for (std::string& t : Tokens(text)) {
    const bool word = !AllDigits(t);
    const std::string lower = Lower(t);
    if (word && (lower == "de" || lower == "del" || IsWeekdayName(t))) continue;  // long dates
    tokens.push_back(std::move(t));
  }
  if (tokens.size() == 1 && AllDigits(tokens[0])) tokens = SplitCompact(tokens[0], layout);
  if (tokens.size() != layout.parts.size()) return Invalid("fecha", text);
  // The day starts at 1 for layouts without one: "03/2025" under picture 14 reads as 1 March 2025.
  long day = 1, month = 0, year = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    const char part = layout.parts[i];
    if (!AllDigits(t)) {
      // A name is accepted only in the month's place. MonthOfName returns 0 for an unknown word,
      // which ends the reading.
      if (part != 'M' || (month = MonthOfName(t)) == 0) return Invalid("fecha", text);
      continue;
    }
    // Four digits at most keep stol from overflowing.
    if (t.size() > 4) return Invalid("fecha", text);
    const long n = std::stol(t);
    if (part == 'D') day = n;
    if (part == 'M') month = n;
    if (part == 'Y') {
      if (t.size() == 3) return Invalid("fecha", text);
      // A year of one or two digits gets its century by passing through Date and back through
      // Year.
      year = t.size() <= 2 ? Year(Date(1, 1, n)) : n;
    }
  }
  // The month is checked before DaysInMonth is called with it, and all of it before Date, so
  // 29/02/2023 is refused and not rolled over to March.
  if (year < 1801 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(static_cast<int>(year), static_cast<int>(month)))
    return Invalid("fecha", text);
  return Deformatted{PictureValue(Date(month, day, year)), {}};
}

std::string FormatTime(std::int64_t time_value, const ParsedPicture& p) {
  // The blanks are as wide as a written time. The sample is not zero, so the function calls itself
  // only once.
  if (time_value == 0) return Repeat(' ', static_cast<int>(CharCount(FormatTime(4320001, p))));
  const bool negative = time_value < 0;
  const TimeOfDay t = ToTimeOfDay(static_cast<long>(negative ? -time_value : time_value));
  const std::string sep(1, p.separator);
  const bool twelve = p.number == 3 || p.number == 6;
  // On the twelve-hour clock 0 and 12 both show as 12, and 15 shows as 3.
  const int hours = twelve ? (t.hours % 12 == 0 ? 12 : t.hours % 12) : t.hours;
  std::string h = std::to_string(hours);
  // The hour always takes two places: 9:05 is " 9:05" in picture 1 and "09:05" in picture 7.
  if (h.size() < 2) h.insert(0, 1, p.leading_zero || p.number >= 7 ? '0' : ' ');
  const std::string m = Digits(t.minutes, 2), s = Digits(t.seconds, 2);
  const std::string marker = twelve ? (t.hours % 24 < 12 ? "AM" : "PM") : "";
  std::string out;
  switch (p.number) {
    case 1:
    case 3:
    case 7:
      out = h + sep + m + marker;
      break;
    case 2:
      out = h + m;
      break;
    case 5:
      out = h + m + s;
      break;
    default:
      out = h + sep + m + sep + s + marker;
      break;  // 4, 6, 8
  }
  if (negative) {
    // Trimming first puts the sign next to the hour, so " 9:05" becomes "-9:05" and not "- 9:05".
    std::string with_sign(1, '-');
    with_sign += Trim(out);
    out = with_sign;
  }
  return out;
}

// The picture plays no part: the text is read by its own shape, so "15:30", "1530" and "3:30 pm"
// give the same value under every time picture.
Deformatted ReadTime(std::string_view text, const ParsedPicture&) {
  std::string t = Lower(Trim(text));
  if (t.empty()) return Deformatted{PictureValue(0), {}};
  int half = 0;  // 1 am, 2 pm
  for (std::string_view suffix : {"a.m.", "p.m.", "am", "pm", "a. m.", "p. m."}) {
    if (t.size() >= suffix.size() &&
        t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
      half = suffix.front() == 'a' ? 1 : 2;
      t.erase(t.size() - suffix.size());
      break;
    }
  }
  // A blank left before the removed marker, as in "3:30 pm", goes here. `s` views `t`, which must
  // not change from this point on.
  std::string_view s = Trim(t);
  // Only a leading "-" is a sign; further on it separates the parts.
  const bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  std::vector<std::string> parts;
  bool open = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (!open) parts.emplace_back();
      parts.back() += c;
      open = true;
    } else if (c == ':' || c == '.' || c == ',' || c == '-' || c == ' ') {
      open = false;
    } else {
      return Invalid("hora", text);
    }
  }
  if (parts.size() == 1) {  // "1230", "123015": hours, minutes and seconds by position
    // The copy is needed because `parts` is replaced while its digits are still being cut.
    const std::string d = parts[0];
    if (d.size() > 6) return Invalid("hora", text);
    // An odd count means a one-digit hour: "930" gives 9 and 30, "91530" gives 9, 15 and 30, and
    // "1230" gives 12 and 30. One or two digits are the hour alone.
    const std::size_t hw = d.size() <= 2 ? d.size() : 2 - d.size() % 2;
    parts = {d.substr(0, hw)};
    for (std::size_t at = hw; at < d.size(); at += 2) parts.push_back(d.substr(at, 2));
  }
  if (parts.empty() || parts.size() > 4) return Invalid("hora", text);
  // Parts that were not typed stay at 0.
  long v[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].size() > 2) return Invalid("hora", text);
    v[i] = std::stol(parts[i]);
  }
  if (half != 0) {
    if (v[0] < 1 || v[0] > 12) return Invalid("hora", text);
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 am is 0, 12 pm is 12
    // and 3 pm is 15.
    v[0] = v[0] % 12 + (half == 2 ? 12 : 0);
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return Invalid("hora", text);
  const long value = TimeValue(static_cast<int>(v[0]), static_cast<int>(v[1]),
                               static_cast<int>(v[2]), static_cast<int>(v[3]));
  return Deformatted{PictureValue(negative ? -value : value), {}};
}

}  // namespace merix::core::picture_detail
