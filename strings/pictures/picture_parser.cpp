// Reading numbers, times, patterns, bytes and date-times back by picture. Each reader makes one
// pass (or a fixed few) over the text, so the time grows with the text's length and no more.
#include "strings/pictures/picture_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "runtime/core/cp1252.h"
#include "strings/pictures/picture_text.h"
#include "strings/string_value.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

// 60 minutes of 60 seconds of 100 hundredths. The two limits below are 12 and 24 of these hours.
constexpr double kParserHundredthsPerHour = 360000;
constexpr double kHalfDay = 4320000;
constexpr double kDay = 8640000;

// The fields of a picture of one kind; blank for a picture of another kind.
const PictureSpec& SpecOfKind(const ParsedPicture& parsed, char kind) {
  // Static because a reference to it is returned. The other reference returned points into
  // `parsed`, so the caller has to hold the parsed picture for as long as it reads the fields.
  static const PictureSpec blank;
  return parsed.result == 0 && parsed.spec.PICTYPE[0] == kind ? parsed.spec : blank;
}

// Removes every occurrence of a two-letter word in either case; returns how many there were.
int RemoveWord(std::string& text, std::string_view word) {
  // The word must come in lower case, since the loop compares it with lowered text. The closing
  // '\0' is needed because find_first_of reads this array as a C string.
  const char second[] = {
      word[1], static_cast<char>(std::toupper(static_cast<unsigned char>(word[1]))), '\0'};
  if (text.find_first_of(second) == std::string::npos) return 0;  // the usual text: no word
  int count = 0;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // One pass without looking at word boundaries, and what the removal joins is not read again:
    // "aamm" counts one "am" and leaves "am".
    if (i + 1 < text.size() && std::tolower(static_cast<unsigned char>(text[i])) == word[0] &&
        std::tolower(static_cast<unsigned char>(text[i + 1])) == word[1]) {
      ++count;
      ++i;
      continue;
    }
    out += text[i];
  }
  text = std::move(out);
  return count;
}

// The first four pieces of the text cut at the separator (those past the fourth are not read);
// the pieces that are not there are empty.
std::array<std::string_view, 4> FirstFourParts(std::string_view text, char separator) {
  // The pieces are views into the caller's text, which must stay unchanged while they are in use.
  // "12:30:15" cut at ':' gives "12", "30", "15" and an empty fourth.
  std::array<std::string_view, 4> parts{};
  for (std::string_view& part : parts) {
    const std::size_t at = text.find(separator);
    part = text.substr(0, at);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

}  // namespace

std::string PictureParser::TranslateWord(std::string_view word) {
  return std::string(word);
}

std::string PictureParser::DeformatByPicture(std::string_view text, std::string_view picture,
                                             bool raw) {
  const std::string_view p = RTrim(picture);
  // Without a usable picture the text goes back as it came, trailing blanks included.
  if (raw || p.size() < 2 || p[0] != '@') return std::string(text);
  switch (std::toupper(static_cast<unsigned char>(p[1]))) {
    case 'D':
      return PlainNumber(DeformatDate(text, picture));
    case 'E':
      return DeformatScientific(text, picture);
    case 'H':
      return PlainNumber(DeformatHours(text, picture));
    case 'K':
    case 'P':
      return DeformatPattern(text, picture);
    case 'N':
      return DeformatNumber(text, picture);
    case 'T':
      return PlainNumber(DeformatTime(text, picture, false));
    case 'U':
      return PlainNumber(DeformatDateTime(text, picture));
    case 'X':
      return DeformatBytes(text, picture);
    case 'L':
      return DeformatColour(text, picture);
    default:  // S
      return std::string(text);
  }
}

// "@L1": the colour number of the text; "@L2": its "#rrggbb" form in 20 characters; any other
// "@L" picture: the text.
std::string PictureParser::DeformatColour(std::string_view text, std::string_view picture) {
  const std::string_view p = RTrim(picture);
  // Only a picture of exactly three characters has a kind, so "@L12" gives the text back.
  const char kind = p.size() == 3 ? p[2] : '\0';
  if (kind == '1') return std::to_string(StringValue::ColourFromText(text));
  if (kind != '2') return std::string(text);
  std::string html = StringValue::ColourToHtml(text, true);
  html.resize(20, ' ');
  return html;
}

std::string PictureParser::DeformatScientific(std::string_view text, std::string_view picture) {
  // The runtime's reader is handed UTF-8, while the texts here are Windows-1252. A failed read
  // gives an empty text.
  const core::Deformatted read =
      core::DeformatPicture(core::Cp1252ToUtf8(text), core::Cp1252ToUtf8(picture));
  return read ? read.value->AsText() : std::string();
}

std::string PictureParser::DeformatPattern(std::string_view text, std::string_view picture) {
  // Each '#', '<' or '>' in the picture is room for one digit; digits beyond that are dropped.
  // With "@P###-####P" the limit is 7, so "555-123456" gives "5551234". A picture without such
  // places gives an empty text.
  const long limit =
      IsBlank(picture)
          ? 99
          : static_cast<long>(std::count_if(picture.begin(), picture.end(), [](char c) {
              return c == '#' || c == '<' || c == '>';
            }));
  std::string digits;
  for (char c : text) {
    if (static_cast<long>(digits.size()) >= limit) break;
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

std::string PictureParser::DeformatBytes(std::string_view text, std::string_view picture) {
  const auto parsed = CachedPicture(picture);
  const PictureSpec& spec = SpecOfKind(*parsed, 'X');
  const long base = spec.BASE;
  const long width = BytesDigitWidth(base);
  // Without a fixed number of digits per byte the text cannot be cut into bytes.
  if (width == 0) return {};
  StringValue work;
  work.SetValue(RTrim(text));
  // Line breaks and separators must go before the cut, which counts characters: "01-FF" becomes
  // "01FF", then "01" and "FF", the bytes 1 and 255.
  work.RemoveChars("\r\n");
  work.RemoveChars(spec.SEPARATOR.empty() ? std::string_view(" ") : spec.SEPARATOR);
  work.SplitEvery(width);
  std::string bytes;
  bytes.reserve(work.Lines().size());
  // Only the low eight bits of each piece are kept.
  for (const StringValue::Line& piece : work.Lines())
    bytes += static_cast<char>(work.BaseToLong(piece.text, base) & 0xFF);
  return bytes;
}

std::string PictureParser::DeformatNumber(std::string_view text, std::string_view picture) {
  std::string t(RTrim(text));
  // Counts in `t` as it stands at the call, so each test below sees what the steps before it
  // removed.
  const auto count = [&](char c) { return std::count(t.begin(), t.end(), c); };
  // A mark that occurs more than once can only group digits. "1.234.567,89" loses its dots and its
  // single comma becomes the decimal point: "1234567.89".
  if (count(',') > 1) std::erase(t, ',');
  if (count('.') > 1) {
    std::erase(t, '.');
    if (count(',') == 1) std::replace(t.begin(), t.end(), ',', '.');
  }
  if (count(',') == 1 && count('.') == 1) {
    // With one of each, the later mark is the decimal one: "1,234.5" and "1.234,5" both give
    // "1234.5".
    if (t.find('.') > t.find(',')) {
      std::erase(t, ',');
    } else {
      std::erase(t, '.');
      std::replace(t.begin(), t.end(), ',', '.');
    }
  } else if (count(',') == 1 && count('.') == 0) {
    // A lone comma is ambiguous, so the picture's decimal places decide: "1,234" is 1234 with none
    // and 1.234 with two.
    const auto parsed = CachedPicture(picture);
    const std::string& places = parsed->spec.PLACES;
    if (IsBlank(places) || FieldNumber(places) == 0)
      std::erase(t, ',');
    else
      std::replace(t.begin(), t.end(), ',', '.');
  }
  // An opening parenthesis in front means a negative number: "(12.50)" becomes "-12.50)", and the
  // filter below drops the closing one.
  const std::size_t first = t.find_first_not_of(' ');
  if (first != std::string::npos && t[first] == '(') std::replace(t.begin(), t.end(), '(', '-');
  std::erase_if(t, [](char c) { return !IsDigit(c) && c != '.' && c != '-'; });
  return t;
}

double PictureParser::DeformatHours(std::string_view text, std::string_view picture) {
  // Hours may have decimals: "1.5" gives 540000. Unlike a time value, this has no 1 added.
  return ReadReal(DeformatNumber(text, picture)) * kParserHundredthsPerHour;
}

double PictureParser::DeformatTime(std::string_view text, std::string_view picture,
                                   bool no_picture) {
  static const PictureSpec none;
  const auto parsed = CachedPicture(no_picture ? std::string_view() : picture);
  const PictureSpec& spec = no_picture ? none : SpecOfKind(*parsed, 'T');

  std::string t(text);
  // Drops a date in front, as in "2021-01-01T12:30".
  if (const std::size_t at = t.find_first_of("Tt"); at != std::string::npos) t.erase(0, at + 1);
  // The words must go before the separator is looked for: in "12:30 pm" the third character from
  // the end would be the blank.
  const int am = RemoveWord(t, "am");
  const int pm = RemoveWord(t, "pm");
  t = std::string(Trim(t));
  const bool negative = !t.empty() && t.front() == '-';
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t = std::string(Trim(t.substr(1)));

  // A plain time value counts from 1, so midnight is 1 and 0 remains for no time. With Z, U or M
  // it counts from 0.
  const double offset = Filled(spec.Z) || Filled(spec.U) || Filled(spec.MILLI) ? 0 : 1;
  char separator = spec.SEPARATOR.empty() ? ' ' : spec.SEPARATOR[0];
  // A mark before the last two characters overrides the picture's separator, so "12.30" is also
  // read by a picture with ':'.
  if (t.size() > 2 && std::string_view(".- ,:").find(t[t.size() - 3]) != std::string_view::npos)
    separator = t[t.size() - 3];
  std::array<std::string_view, 4> parts = FirstFourParts(t, separator);
  // The hours may carry digit grouping, so they are read as a number by their own picture. `hours`
  // must outlive `parts`, which now points into it.
  const std::string hours = DeformatNumber(parts[0], spec.NUMBERPART);
  parts[0] = hours;

  double value = 0;
  if (!parts[1].empty() || !parts[2].empty() || !parts[3].empty()) {
    // "12:30" gives 12 * 360000 + 30 * 6000 + 1 = 4500001.
    value = ReadReal(parts[0]) * kParserHundredthsPerHour + ReadReal(parts[1]) * 6000 +
            ReadReal(parts[2]) * 100 + ReadReal(parts[3]) + offset;
  } else {
    // Digits alone, read by their count: h, hh, hmm, hhmm, hmmss, hhmmss, then hundredths.
    const std::string_view d = RTrim(parts[0]);
    const std::size_t n = d.size();
    if (n >= 1 && n <= 9) {
      // An odd count means a single hour digit: "930" is 9 and 30, "1230" is 12 and 30. Nine
      // digits end in milliseconds, the last being a tenth of a hundredth. No digits, or more than
      // nine, leave the value 0.
      const std::size_t h = n <= 2 ? n : n == 9 ? 2 : 2 - n % 2;  // the digits of the hours
      const auto piece = [&](std::size_t at, std::size_t length) {
        // The check keeps substr from throwing when it would start past the end; a part that is
        // not there counts as 0.
        return at < n ? ReadReal(d.substr(at, length)) : 0.0;
      };
      value = piece(0, h) * kParserHundredthsPerHour + piece(h, 2) * 6000 + piece(h + 2, 2) * 100 +
              piece(h + 4, 2) + (n == 9 ? piece(8, 1) / 10 : 0) + offset;
    }
  }
  // Negated with the offset inside, as FormatTimeSpec expects: "-1:00" is -360001.
  if (negative) value = -value;
  // Done while the value is still in hundredths, as the limits are. "1:15 pm" goes from 450001 to
  // 4770001 and "12:15 am" from 4410001 to 90001, while "12:30 pm" stays.
  if (value > 0 && value <= kDay) {
    if (pm > 0 && value < kHalfDay) {
      value += kHalfDay;
    } else if (am > 0 && value >= kHalfDay) {
      value -= kHalfDay;
    }
  }
  // M is tested before U, so a picture with both gives milliseconds; DeformatDateTime relies on
  // this.
  if (Filled(spec.MILLI)) {
    value = std::trunc(value * 10);
  } else if (Filled(spec.U)) {
    value = std::trunc(value / 100);
  }
  // The counterpart of FormatTimeSpec, which with B writes midnight as an empty text.
  if (value == 1 && !Filled(spec.Z) && Filled(spec.B)) value = 0;
  return value;
}

double PictureParser::DeformatDateTime(std::string_view text, std::string_view picture) {
  // Held for the call: reading the date and the time parses their own pictures.
  const auto parsed = CachedPicture(picture);
  const PictureSpec& spec = SpecOfKind(*parsed, 'U');
  const bool milli = Filled(spec.MILLI);
  StringValue work;
  work.SetValue(RTrim(text));
  const std::string_view joiner = spec.SEPARATOR.empty() ? std::string_view(" ") : spec.SEPARATOR;
  const double date = std::trunc(DeformatDate(work.Before(joiner, 1, 0, false), spec.DATEPART));
  // The Unix time of the date at midnight, in the unit that the time below is added in.
  const double base =
      UnixFromDateTime(static_cast<long>(Whole(date)), 0, milli ? kUnixMilliseconds : kUnixSeconds);
  // The time counts from 0, in seconds of the day (milliseconds with M).
  std::string time_picture = Filled(spec.TIMEPART) ? spec.TIMEPART : "@t1zu" + spec.MILLI;
  // Looks for the option in either case, so that one already in the picture is not added twice.
  const auto lacks = [&](char c) {
    return time_picture.find(c) == std::string::npos &&
           time_picture.find(static_cast<char>(std::toupper(c))) == std::string::npos;
  };
  // Z takes away the 1 that would make every result one unit too late, and U turns hundredths into
  // seconds: "12:30" adds 45000.
  if (lacks('z')) time_picture += 'z';
  if (lacks('u')) time_picture += 'u';
  if (milli && lacks('m')) time_picture += 'm';
  return base + DeformatTime(work.After(joiner, 1, 0, false), time_picture, false);
}

}  // namespace merix::strings
