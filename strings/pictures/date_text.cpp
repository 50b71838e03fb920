// Free date text read into a day number. The text is cut into at most three parts; relative
// words are tried first ('today+3', 'next friday'); otherwise the parts that can only be a year
// (1800 to 2100, 32 to 99), a month (a name), an ISO week ("W05") or a day (13 to 31) are found,
// and the picture's field order decides the rest. Today, this month and this year come from the
// program's clock.
#include <cctype>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/locale.h"
#include "strings/pictures/picture_parser.h"
#include "strings/pictures/picture_text.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

// Month names, lower-case Windows-1252, tried month by month in this order; English names go
// through TranslateWord first.
struct MonthName {
  int month;
  std::string_view name;
  // True when the name is compared through TranslateWord, false when it is compared as it stands
  // here.
  bool english;
};
// A word must equal a whole name, so each abbreviation needs a row of its own. New names must be
// in lower case, because FindMonthPart lowers the word and not the untranslated names.
constexpr MonthName kMonthNames[] = {
    {1, "jan", true},         {1, "janeiro", false},    {1, "enero", false},
    {1, "ene", false},        {1, "januar", false},     {1, "januari", false},
    {1, "januarie", false},   {1, "january", true},     {2, "feb", true},
    {2, "fevereiro", false},  {2, "febrero", false},    {2, "februar", false},
    {2, "februari", false},   {2, "februarie", false},  {2, "february", true},
    {3, "mar", true},         {3, "mar\xE7o", false},   {3, "marzo", false},
    {3, "mars", false},       {3, "m\xE4rz", false},    {3, "marts", false},
    {3, "maart", false},      {3, "march", true},       {4, "apr", true},
    {4, "abril", false},      {4, "abr", false},        {4, "april", true},
    {5, "may", true},         {5, "mayo", false},       {5, "maio", false},
    {5, "maj", false},        {5, "kann", false},       {5, "mei", false},
    {6, "jun", true},         {6, "junio", false},      {6, "junho", false},
    {6, "junie", false},      {6, "juni", false},       {6, "june", true},
    {7, "jul", true},         {7, "julio", false},      {7, "julho", false},
    {7, "juli", false},       {7, "julie", false},      {7, "july", true},
    {8, "aug", true},         {8, "agosto", false},     {8, "ago", false},
    {8, "augustus", false},   {8, "august", true},      {9, "sep", true},
    {9, "sept", true},        {9, "setembro", false},   {9, "septiembre", false},
    {9, "september", true},   {10, "oct", true},        {10, "okt", false},
    {10, "octubre", false},   {10, "outubro", false},   {10, "oktober", false},
    {10, "october", true},    {11, "nov", true},        {11, "novembro", false},
    {11, "noviembre", false}, {11, "november", true},   {12, "dec", true},
    {12, "dezembro", false},  {12, "diciembre", false}, {12, "dic", false},
    {12, "desember", false},  {12, "dezember", false},  {12, "december", true},
};

// Weekday words: day number mod 7, 0 Sunday.
struct WeekdayName {
  int weekday;
  std::string_view name;
  bool english;
};
// Only the full English names are translated; the short ones match as written.
constexpr WeekdayName kWeekdayNames[] = {
    {1, "mon", false},     {1, "monday", true},    {2, "tue", false},   {2, "tuesday", true},
    {3, "wed", false},     {3, "wednesday", true}, {4, "thu", false},   {4, "thur", false},
    {4, "thursday", true}, {5, "fri", false},      {5, "friday", true}, {6, "sat", false},
    {6, "saturday", true}, {0, "sun", false},      {0, "sunday", true},
};

// Lowers byte by byte in Windows-1252, so accented letters match the tables as well.
std::string Lower(std::string_view text) {
  std::string out(RTrim(text));
  for (char& c : out) c = static_cast<char>(core::Cp1252LowerByte(static_cast<unsigned char>(c)));
  return out;
}

// A part read as a number: digits only; letters, nothing, or more than a LONG read as 0.
long PartNumber(std::string_view part) {
  // The lower bound of 0 lets callers treat "no number" and "out of range" alike with a single
  // test.
  return std::max(DigitsNumber(Trim(part)), 0L);
}

// A character that is neither a letter, a digit nor one of these is passed over by SplitDateParts
// without opening a part.
bool IsSeparator(char c) {
  return std::string_view(" +,-./\\_").find(c) != std::string_view::npos;
}

// The widths of the digit parts of a date picture's layout, for "!" pictures whose digits run
// together: "dd/mm/yyyy" gives 2, 2, 4; a month name or week letter gives 0 (no digits).
long SlotWidth(long picture_number, long slot) {
  const std::string_view layout = DateLayout(picture_number);
  long index = 0;
  for (std::size_t i = 0; i < layout.size();) {
    const char c = layout[i];
    std::size_t run = 1;
    while (i + run < layout.size() && layout[i + run] == c) ++run;
    // Only runs of letters count as slots, so the punctuation of the layout does not move the
    // index.
    if (std::isalpha(static_cast<unsigned char>(c)) && ++index == slot)
      return c == 'W' || (c == 'm' && run >= 3) ? 0 : static_cast<long>(run);
    i += run;
  }
  // A slot the layout does not have is taken as two digits wide.
  return 2;
}

// A value out of range becomes 1, not the nearest bound: Guarded(40, 31) gives 1.
long Guarded(long value, long high) {
  return value < 1 || value > high ? 1 : value;
}

// Today's date, read from the clock the first time it is asked for (most texts never need it).
class Today {
 public:
  long Day() {
    Load();
    return day_;
  }
  long Month() {
    Load();
    return civil_.month;
  }
  long Year() {
    Load();
    return civil_.year;
  }

 private:
  void Load() {
    // A day of 0 marks the date as not yet read. Day, month and year then come from one reading of
    // the clock, so they agree with each other.
    if (day_ != 0) return;
    day_ = core::Today();
    civil_ = core::ToCivil(day_);
  }
  long day_ = 0;
  core::CivilDate civil_;
};

}  // namespace

// Tries the relative words first, then marks the parts that are clear by themselves, and lets
// their number and the picture's field order settle the rest. The result is a day number, or a
// Unix time when the picture has MILLI or U filled; the early returns give a plain 0 for either
// kind.
double PictureParser::DeformatDate(std::string_view text, std::string_view picture) {
  if (RTrim(text).empty()) return 0;
  const auto parsed = CachedPicture(picture);
  // `spec` refers into what `parsed` points to, so `parsed` has to stay in scope as long as `spec`
  // is used.
  const PictureSpec& spec = parsed->spec;
  const long number = FieldNumber(spec.N);

  // An ISO date-time keeps its date: "2021-01-04T10:30:00", "2021-01-04 T 10:30". Only such a
  // text is copied, to blank its time: a date is read from the start of a text however long it is.
  std::string_view t = text;
  // Declared outside the condition because `t` may view it until the end of the method.
  std::string date_only;
  const auto is_t = [&](std::size_t i) { return t[i] == 'T' || t[i] == 't'; };
  // The length tests come first and guard the indexes: in the first form the "T" is at 10 and the
  // colon at 13, in the second they are at 11 and 15.
  if ((t.size() > 13 && t[13] == ':' && is_t(10)) ||
      (t.size() > 15 && t[15] == ':' && t[10] == ' ' && t[12] == ' ' && is_t(11))) {
    date_only = std::string(t.substr(0, 10)) + std::string(t.size() - 10, ' ');
    t = date_only;
  }

  DateTextParts parts;
  SplitDateParts(t, spec, parts);
  // These are references, not copies: when FindMonthPart replaces a name by its number, p1 to p3
  // show the number.
  const std::string& p1 = parts.part[0];
  const std::string& p2 = parts.part[1];
  const std::string& p3 = parts.part[2];
  double r = RelativeDate(p1, p2, p3, parts.separator, parts.count);
  if (r == 0) {
    if (PartNumber(p1) == 0 && PartNumber(p2) == 0 && PartNumber(p3) == 0) return 0;
    FindYearPart(parts);
    FindMonthPart(parts);
    FindWeekPart(parts);
  }
  Today today;
  // Read only after the Find methods have run, so that a month name already counts as its number.
  const long n1 = PartNumber(p1), n2 = PartNumber(p2), n3 = PartNumber(p3);
  // An index outside 1 to 3 gives an empty part, which reads as the number 0.
  const auto part = [&](long index) {
    return index >= 1 && index <= 3 ? parts.part[index - 1] : "";
  };
  const auto number_of = [&](long index) { return PartNumber(part(index)); };

  // A relative date is complete; it skips the cases below and goes straight to the Unix conversion
  // at the end.
  if (r != 0) {
  } else if (parts.count == 1) {
    const double whole = ReadReal(t);
    if (parts.week_part != 0) {
      r = IsoWeekToDate(p1, today.Year(), 1);
    } else if (parts.month_part != 0) {
      r = core::Date(parts.month, 1, today.Year());
    } else if (parts.year_part != 0) {
      r = core::Date(1, 1, parts.year);
    } else if (n1 < 32) {
      // A small number alone is a day of the current month.
      r = core::Date(today.Month(), n1, today.Year());
    } else if (whole == 366) {
      // Kept apart from the general day of the year, which in a year of 365 days would run over
      // into 1 January of the next.
      r = core::Date(12, 31, today.Year());
    } else if (n1 < 367) {
      // A day of the year. FindYearPart has already claimed 32 to 99, so this sees 100 to 365: 100
      // gives 1 January plus 99 days.
      r = core::Date(1, 1, today.Year()) + whole - 1;
    } else if (n1 < 99999) {
      // Taken as a day number already; 1800 to 2100 never get here, as they were read as years.
      r = n1;
    } else if (number == 11 || number == 12) {
      // Digits run together: yymmdd or yyyymmdd.
      const std::size_t y = number == 11 ? 2 : 4;
      // The test on `at` keeps substr from throwing on a short text. With picture 12, "20210104"
      // gives year 2021 from 0, month 01 from 4 and day 04 from 6.
      const auto digits = [&](std::size_t at, std::size_t length) {
        return at < p1.size() ? PartNumber(p1.substr(at, length)) : 0L;
      };
      r = core::Date(digits(y, 2), digits(y + 2, 2), (number == 11 ? 2000 : 0) + digits(0, y));
    } else {
      r = n1;
    }
  } else if (parts.count == 2) {
    if (parts.week_part != 0) {
      if (parts.year_part != 0)
        r = IsoWeekToDate(part(parts.week_part), parts.year, 1);
      else if (parts.week_part == 1)
        r = IsoWeekToDate(p1, today.Year(), n2);
      else
        r = IsoWeekToDate(p2, n1, 1);
    } else if (parts.year_part != 0 && parts.month_part == 0) {
      // With two parts, 3 minus the index of one is the index of the other. The number beside a
      // year is the month: "2021 5" gives 1 May 2021.
      r = core::Date(number_of(3 - parts.year_part), 1, parts.year);
    } else if (parts.year_part != 0) {
      r = core::Date(parts.month, 1, parts.year);
    } else if (parts.month_part != 0) {
      r = core::Date(parts.month, number_of(3 - parts.month_part), today.Year());
    } else {
      // A number above 12 can only be the day, so "25/3" and "3/25" both give 25 March whatever
      // the picture says.
      FindDayPart(parts);
      if (parts.day_part != 0) {
        r = core::Date(number_of(3 - parts.day_part), parts.day, today.Year());
      } else if (number <= 4) {
        // Only here does the picture decide: "3/4" is 4 March up to picture 4, 3 April for 5 to 8,
        // and month 4 of year 3 above that.
        r = core::Date(Guarded(n1, 12), Guarded(n2, 31), today.Year());
      } else if (number <= 8) {
        r = core::Date(Guarded(n2, 12), Guarded(n1, 31), today.Year());
      } else {
        r = core::Date(Guarded(n2, 12), 1, n1 < 1 ? today.Year() : n1);
      }
    }
  } else {
    // Of the three parts, the one that is neither of two others: lowest or highest first.
    const auto other = [](long a, long b, bool highest) {
      // For "4 jan 2021" the year is part 3 and the month part 2, which leaves part 1 for the day.
      for (long i = highest ? 3 : 1; i >= 1 && i <= 3; i += highest ? -1 : 1)
        if (i != a && i != b) return i;
      return 0L;
    };
    if (parts.week_part != 0) {
      if (parts.year_part != 0) {
        // "2021-W05-3" has the year in part 1 and the week in part 2, so part 3 is the weekday:
        // Wednesday, 3 February 2021.
        r = IsoWeekToDate(part(parts.week_part), parts.year,
                          number_of(other(parts.week_part, parts.year_part, true)));
      } else if (parts.week_part == 1) {
        r = IsoWeekToDate(p1, n2, n3);
      } else {
        r = IsoWeekToDate(p2, n1, n3);
      }
    } else if (parts.year_part != 0 && parts.month_part != 0) {
      r = core::Date(parts.month,
                     Guarded(number_of(other(parts.year_part, parts.month_part, false)), 31),
                     parts.year);
    } else if (parts.year_part != 0) {
      FindDayPart(parts);
      long month = 0, day = 0;
      if (parts.day_part != 0) {
        month = number_of(other(parts.year_part, parts.day_part, false));
        day = parts.day;
      } else if (parts.year_part == 1) {
        // A year in front is followed by month and day under every picture: "2021-3-4" is 4 March.
        month = n2, day = n3;
      } else if (number >= 5 && number <= 8) {
        day = n1, month = n2;
      } else {
        month = n1, day = n2;
      }
      r = core::Date(Guarded(month, 12), Guarded(day, 31), parts.year);
    } else {
      long month = n1, day = n2, year = n3;
      if (number >= 5 && number <= 8) {
        day = n1, month = n2;
      } else if (number > 8) {
        year = n1, month = n2, day = n3;
      }
      // Corrects the picture's order when it cannot hold: "25/3/21" read month first gives month
      // 25 and day 3, which are exchanged.
      if (month > 12 && day <= 12) std::swap(month, day);
      r = core::Date(Guarded(month, 12), Guarded(day, 31), year < 1 ? today.Year() : year);
    }
  }
  // MILLI is tested before U, so milliseconds win when a picture has both.
  if (Filled(spec.MILLI))
    return UnixFromDateTime(static_cast<long>(Whole(r)), 0, kUnixMilliseconds);
  if (Filled(spec.U)) return UnixFromDateTime(static_cast<long>(Whole(r)), 0, kUnixSeconds);
  return r;
}

// Returns 0 when the words are not relative, which tells DeformatDate to go on with the separate
// parts.
double PictureParser::RelativeDate(std::string_view p1, std::string_view p2, std::string_view,
                                   std::string_view separator, long n) {
  // Every word begins with a letter: digits are never relative words.
  if (p1.empty() || !core::Cp1252IsLetter(static_cast<unsigned char>(p1[0]))) return 0;
  const std::string first = Lower(p1), unit = Lower(p2);
  // The English word matches through its translation; the short forms match as written, so they
  // must be lower case.
  const auto is = [&](const std::string& word, std::string_view english,
                      std::initializer_list<std::string_view> short_forms) {
    if (!english.empty() && word == Lower(TranslateWord(english))) return true;
    for (std::string_view s : short_forms)
      if (word == s) return true;
    return false;
  };
  Today today;
  const long n2 = PartNumber(p2);

  if (is(first, "week", {"w", "u"})) {
    const long jan1 = core::Date(1, 1, today.Year());
    // ISO week 1 holds the year's first Thursday, and its Monday is three days earlier. If 1
    // January is a Friday (5), (4 - 5 + 7) % 7 = 6 leads to Thursday 7 January and Monday 4
    // January. "W05" typed alone also arrives here, cut into "W" and "05".
    const long first_thursday = jan1 + (4 - jan1 % 7 + 7) % 7;
    // Worked out in double, so that a very large week number cannot overflow a long.
    return static_cast<double>(first_thursday - 3) + 7.0 * (static_cast<double>(n2) - 1);
  }
  if (is(first, "tomorrow", {"tm"})) return today.Day() + 1;
  if (is(first, "yesterday", {"yd", "y"})) return today.Day() - 1;
  if (is(first, "today", {"t"})) {
    if (n == 1) return today.Day();
    if (n == 2 && separator == "+") return static_cast<double>(today.Day()) + n2;
    if (n == 2 && separator == "-") return static_cast<double>(today.Day()) - n2;
    return 0;
  }
  int direction = 0;
  if (is(first, "next", {"nx"})) direction = 1;
  if (is(first, "last", {"ls", "pv"}) || is(first, "previous", {})) direction = -1;
  if (direction == 0) return 0;

  const bool forward = direction > 0;
  if (is(unit, "day", {"d"})) return today.Day() + direction;
  if (is(unit, "week", {"w"})) return today.Day() + 7 * direction;
  // Passes month 13 in December and month 0 in January, so this relies on core::Date carrying into
  // the neighbouring year.
  if (is(unit, "month", {"m"})) return core::Date(today.Month() + direction, 1, today.Year());
  if (is(unit, "quarter", {"q"})) {
    // The number of months before the current quarter: 0, 3, 6 or 9. In May it is 3, so the next
    // quarter starts in month 7 and the last one in month 1.
    const long quarter_start = 3 * ((today.Month() - 1) / 3);
    return core::Date(quarter_start + (forward ? 4 : -2), 1, today.Year());
  }
  if (is(unit, "year", {"y"})) return core::Date(1, 1, today.Year() + direction);
  for (const WeekdayName& w : kWeekdayNames) {
    if (!(w.english ? is(unit, w.name, {}) : unit == w.name)) continue;
    const long today_weekday = today.Day() % 7;
    // On a Wednesday (3), "next friday" is (5 - 3 + 7) % 7 = 2 days ahead and "last friday" is (3
    // - 5 + 7) % 7 = 5 days back.
    long days = forward ? (w.weekday - today_weekday + 7) % 7 : (today_weekday - w.weekday + 7) % 7;
    // The same weekday as today means a full week away, never today itself.
    if (days == 0) days = 7;
    return today.Day() + direction * days;
  }
  return 0;
}

long PictureParser::IsoWeekToDate(std::string_view week, long year, long weekday) {
  if (RTrim(week).empty()) return 0;
  // Years and weekdays beyond what a LONG of the runtime holds: no day.
  constexpr long kFar = 4'000'000'000;
  if (year < -kFar || year > kFar || weekday < -kFar || weekday > kFar) return 0;
  // The index is valid because a blank text has already returned. After the letter at most two
  // characters are read.
  const std::string_view digits = week[0] == 'W' || week[0] == 'w' ? week.substr(1, 2) : week;
  const long number = std::min(PartNumber(digits), 53L);
  // The Monday of ISO week 1 falls between 29 December and 4 January, so it is the first Monday
  // from 29 December on.
  const std::int64_t dec29 = DayNumberOf(static_cast<std::int64_t>(year) - 1, 12, 29);
  // The inner remainder can be negative in C++, hence the added 7. For 2021, 29 December is a
  // Tuesday (2): -1 + 7 = 6 days lead to 4 January.
  const std::int64_t monday = dec29 + ((1 - dec29 % 7) % 7 + 7) % 7;
  // Weekday 1 is Monday; values above 7 run on into the following weeks.
  return static_cast<long>((number - 1) * 7 + monday + (static_cast<std::int64_t>(weekday) - 1));
}

// Before the first separator, a change between digits and letters also opens a part: "4jan2021"
// gives "4", "jan", "2021". After one, letters and digits stay together, which keeps "W05" whole
// in "2021-W05-3".
void PictureParser::SplitDateParts(std::string_view text, const PictureSpec& picture,
                                   DateTextParts& parts) {
  enum class State { kStart, kDigits, kLetters, kSeparator };
  const bool by_count = picture.S == "!";
  const long number = FieldNumber(picture.N);
  State state = State::kStart;
  bool separator_seen = false;
  long index = 0;  // the open part, 1-based; 0 before the first
  long run = 0;    // digits in the open part, for the "!" cut
  // False means a fourth part would begin. The caller must then leave the loop, because `index` no
  // longer fits the three parts.
  const auto open_next = [&] {
    ++index;
    run = 0;
    return index <= 3;
  };
  for (char c : RTrim(text)) {
    const auto b = static_cast<unsigned char>(c);
    const bool digit = IsDigit(c);
    if (digit || core::Cp1252IsLetter(b)) {
      const State kind = digit ? State::kDigits : State::kLetters;
      if (state == State::kStart ||
          (!separator_seen && state != kind && state != State::kSeparator))
        if (!open_next()) break;
      // Cuts digits that run together by the layout's widths: with 2, 2, 4, "04012021" gives "04",
      // "01", "2021". A slot of width 0 is not cut by count.
      if (digit && by_count && run > 0 && run >= SlotWidth(number, index) &&
          SlotWidth(number, index) > 0)
        if (!open_next()) break;
      parts.part[index - 1] += c;
      run = digit ? run + 1 : run;
      state = kind;
    } else if (IsSeparator(c)) {
      // A separator opens a part only when the open one has text, so a run such as ", " counts
      // once.
      if (index == 0) {
        if (!open_next()) break;
      } else if (!parts.part[index - 1].empty()) {
        if (!open_next()) break;
      }
      // The last separator of a run is kept: "today +3" leaves "+", which RelativeDate needs for
      // the sign.
      parts.separator = std::string(1, c);
      separator_seen = true;
      state = State::kSeparator;
    }
  }
  parts.count = 1;
  // Counts up to the last part with text, so the empty part opened by a closing separator is left
  // out: "4/1/" has two.
  for (long i = 3; i >= 1; --i)
    if (!parts.part[i - 1].empty()) {
      parts.count = i;
      break;
    }
}

// The first part that fits wins, and the year is stored as written: 99 stays 99.
void PictureParser::FindYearPart(DateTextParts& parts) {
  for (long i = 1; i <= 3; ++i) {
    const long n = PartNumber(parts.part[i - 1]);
    if ((n >= 1800 && n <= 2100) || (n > 31 && n < 100)) {
      parts.year_part = i;
      parts.year = n;
      return;
    }
  }
}

void PictureParser::FindMonthPart(DateTextParts& parts) {
  for (long i = 1; i <= 3; ++i) {
    const std::string& part = parts.part[i - 1];
    if (part.empty() || !core::Cp1252IsLetter(static_cast<unsigned char>(part[0]))) continue;
    const std::string word = Lower(part);
    int month = 0;
    for (const MonthName& m : kMonthNames) {
      if (m.english ? word == Lower(TranslateWord(m.name)) : word == m.name) {
        month = m.month;
        break;
      }
    }
    if (month == 0) {
      // Reached when no table name matched: the first letter alone decides, so "febr" gives 2.
      // Letters such as "j", "m" and "a" begin several months and settle nothing.
      switch (word[0]) {
        case 'f':
          month = 2;
          break;
        case 's':
          month = 9;
          break;
        case 'o':
          month = 10;
          break;
        case 'n':
          month = 11;
          break;
        default:
          break;
      }
    }
    if (month != 0) {
      parts.month_part = i;
      parts.month = month;
      // Writes the number over the name, so that later calls of PartNumber on this part give the
      // month.
      parts.part[i - 1] = std::to_string(month);
      return;
    }
  }
}

void PictureParser::FindWeekPart(DateTextParts& parts) {
  for (long i = 1; i <= 2; ++i) {
    const std::string& p = parts.part[i - 1];
    if (p.empty() || (p[0] != 'W' && p[0] != 'w')) continue;
    // A "W" with nothing after it gives an empty text and so 0, which the range test rejects.
    const long week = PartNumber(std::string_view(p).substr(1, 2));
    if (week >= 1 && week <= 53) {
      parts.week_part = i;
      return;
    }
  }
}

// Called only where no month name was found. If two parts qualify, the first becomes the day.
void PictureParser::FindDayPart(DateTextParts& parts) {
  for (long i = 1; i <= 3; ++i) {
    const long n = PartNumber(parts.part[i - 1]);
    if (n >= 13 && n <= 31) {
      parts.day_part = i;
      parts.day = n;
      return;
    }
  }
}

}  // namespace merix::strings
