// Reading a picture text into PictureSpec fields. Each kind has a table of elements read from the
// third character on, in order; an element whose character does not fit leaves its field blank
// and the reading position where it was, and anything after the last element is ignored. The
// readers below follow those tables one element per line.
#include <cctype>

#include "strings/pictures/picture_fields.h"
#include "strings/pictures/picture_text.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

constexpr std::string_view kDigits = "0123456789";

// The separator of a date or time picture for its indicator; `none` when there is no indicator.
std::string SeparatorOf(std::string_view indicator, std::string_view none) {
  // An indicator is not always the character it stands for: "_" is a space, "`" a comma and "!" no
  // separator at all. The time parser does not accept "!", so that case serves dates only.
  if (indicator == ".") return ".";
  if (indicator == "-") return "-";
  if (indicator == "_") return " ";
  if (indicator == "`") return ",";
  if (indicator == "!") return "";
  return std::string(none);
}

bool IsKind(std::string_view text, char letter) {
  // The size is tested first so that text[1] exists. `letter` must be upper case. The cast matters
  // because bytes above 127 can be negative as char, which toupper does not allow.
  return text.size() >= 2 && text[0] == '@' &&
         std::toupper(static_cast<unsigned char>(text[1])) == letter;
}

char At(std::string_view text, long position) {
  // Positions count from 1. One outside the text reads as '\0', so callers can look one character
  // ahead without checking the length.
  return position >= 1 && position <= static_cast<long>(text.size()) ? text[position - 1] : '\0';
}

}  // namespace

std::string_view PictureSpec::Working(std::string_view picture, bool own) const {
  // The result is a view, possibly into PIC, so the parsers copy it before they write fields.
  return own || picture.empty() ? std::string_view(PIC) : picture;
}

long PictureSpec::ParsePicture(std::string_view picture, bool own) {
  // PIC may be the argument itself: copy before assigning.
  PIC = std::string(RTrim(own ? std::string_view(PIC) : picture));
  // PIC has been replaced by now even though the call fails; the other fields keep their values.
  if (PIC.size() < 2 || PIC[0] != '@') return 1;
  switch (std::toupper(static_cast<unsigned char>(PIC[1]))) {
    case 'N':
      return ParseNumberPicture(PIC, false);
    case 'D':
      return ParseDatePicture(PIC, false);
    case 'S':
      return ParseStringPicture(PIC, false);
    case 'T':
      return ParseTimePicture(PIC, false);
    case 'H':
      return ParseHoursPicture(PIC, false);
    case 'E':
      return ParseScientificPicture(PIC, false);
    case 'P':
      return ParsePatternPicture(PIC, false);
    case 'K':
      return ParseKeyInPicture(PIC, false);
    case 'U':
      return ParseDateTimePicture(PIC, false);
    case 'X':
      return ParseBytesPicture(PIC, false);
    default:
      return 1;
  }
}

long PictureSpec::ParseDatePicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'D')) return 1;
  PICTYPE = "D";
  long at = 3;
  // One zero is taken before the number, so "@D010" gives FILL "0" and N "10". Reading the digits
  // first would leave the zero inside N.
  FILL = TakeChars(p, at, 1, "0");
  N = TakeChars(p, at, 0, kDigits);
  S = TakeChars(p, at, 1, ".`-_!");
  DIRECTION = TakeChars(p, at, 1, "<>");
  RANGE = TakeChars(p, at, 2, kDigits);
  B = TakeChars(p, at, 1, "Bb");
  U = TakeChars(p, at, 1, "Uu");
  MILLI = TakeChars(p, at, 1, "Mm");
  LOCAL = TakeChars(p, at, 1, "Ll");
  UTC = TakeChars(p, at, 1, "Tt");
  SEPARATOR = SeparatorOf(S, "/");
  // Milliseconds imply Unix time: "@D6M" also sets U and is built back as "@D6UM".
  if (!MILLI.empty()) U = "U";
  return 0;
}

long PictureSpec::ParseTimePicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'T')) return 1;
  PICTYPE = "T";
  long at = 3;
  FILL = TakeChars(p, at, 1, "0");
  N = TakeChars(p, at, 0, kDigits);
  S = TakeChars(p, at, 1, ".`-_");
  // The option letters are looked for in the next five characters, without reading past them.
  const std::string letters = p.substr(static_cast<std::size_t>(at - 1), 5);
  const auto has = [&](char c) {
    return letters.find(c) != std::string::npos ||
           letters.find(static_cast<char>(std::tolower(c))) != std::string::npos;
  };
  if (has('B')) B = "B";
  // U alone means seconds and clears MILLI; M, tested afterwards, sets both. With the two tests
  // exchanged, a picture with both letters would lose its milliseconds.
  if (has('U')) U = "U", MILLI.clear();
  if (has('M')) MILLI = "M", U = "U";
  if (has('Z')) Z = "Z";
  if (has('L')) LOCAL = "L";
  if (has('T')) UTC = "T";
  // A number picture for the hours must follow the separator directly and runs to the next "@" or
  // the end: "@T4@N3" gives "@N3". Otherwise the leading zero decides, "@T04" giving "@N02" and
  // "@T4" giving "@N10".
  if (At(p, at) == '@') {
    const std::size_t end = p.find('@', static_cast<std::size_t>(at));
    NUMBERPART = p.substr(static_cast<std::size_t>(at - 1),
                          end == std::string::npos ? std::string::npos : end - (at - 1));
  } else {
    NUMBERPART = FILL == "0" ? "@N02" : "@N10";
  }
  SEPARATOR = SeparatorOf(S, ":");
  return 0;
}

// The number elements of "@N" and "@H", from the third character.
void PictureSpec::ReadNumberElements(std::string_view p) {
  long at = 3;
  // A currency is a single "$" or a "~" group. With neither at the position the result is empty
  // and nothing is skipped.
  const auto currency = [&] {
    if (At(p, at) == '$') return TakeChars(p, at, 1, "$");
    return TakeBetween(p, at, "~");
  };
  CURRENCYBEFORE = currency();
  SIGNBEFORE = TakeChars(p, at, 1, "-(");
  if (At(p, at) == '$') return;  // the currency comes first or not at all: "@N-$10"
  FILL = TakeChars(p, at, 1, "0_*");
  SIZE = TakeChars(p, at, 0, kDigits);
  // Grouping and separator can both be ".", and grouping is tried first: "@N10.`2" gives GROUPING
  // "." and SEPARATOR "`".
  GROUPING = TakeChars(p, at, 1, "._");
  SEPARATOR = TakeChars(p, at, 1, ".`vV");
  PLACES = TakeChars(p, at, 0, kDigits);
  SIGNAFTER = TakeChars(p, at, 1, "-)");
  CURRENCYAFTER = currency();
  B = TakeChars(p, at, 1, "Bb");
  // A lone "." was taken as grouping above but means the decimal separator, so it is moved:
  // "@N10.2" ends with SEPARATOR ".", PLACES "2" and a blank GROUPING. In "@N10..2" both fields
  // are filled and stay.
  if (SEPARATOR.empty() && GROUPING == ".") {
    SEPARATOR = ".";
    GROUPING.clear();
  }
}

long PictureSpec::ParseNumberPicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'N')) return 1;
  PICTYPE = "N";
  ReadNumberElements(p);
  return 0;
}

long PictureSpec::ParseHoursPicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'H')) return 1;
  PICTYPE = "H";
  ReadNumberElements(p);
  return 0;
}

long PictureSpec::ParseScientificPicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'E')) return 1;
  PICTYPE = "E";
  long at = 3;
  SIZE = TakeChars(p, at, 0, kDigits);
  S = TakeChars(p, at, 2, ".`_");
  N = TakeChars(p, at, 0, kDigits);
  B = TakeChars(p, at, 1, "Bb");
  // The one or two indicator characters set the decimal separator and the grouping together. Any
  // other combination leaves both fields as they were, and BuildScientificPicture then writes "."
  // for a blank separator.
  if (S == ".") SEPARATOR = ".", GROUPING = ",";
  if (S == "..") SEPARATOR = ".", GROUPING = ".";
  if (S == "`") SEPARATOR = ",", GROUPING = ".";
  if (S == "_.") SEPARATOR = ".", GROUPING = " ";
  return 0;
}

long PictureSpec::ParseStringPicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'S')) return 1;
  PICTYPE = "S";
  long at = 3;
  // A bare "@S" has no maximum, marked by "-1". If something other than a digit follows the
  // letter, LENGTH is blank instead and reads as 0.
  LENGTH = p.size() == 2 ? "-1" : TakeChars(p, at, 0, kDigits);
  return 0;
}

namespace {

// "@P...P" and "@K...K": the pattern runs to the next kind letter of the same case.
long ReadPattern(PictureSpec& spec, std::string_view p, char kind) {
  if (!IsKind(p, kind)) return 1;
  spec.PICTYPE = std::string(1, kind);
  spec.UPPER = std::string(1, p[1]);
  // The kind letter is itself the opening delimiter, so reading starts at position 2, not 3.
  // "@p#P#pB" gives the pattern "#P#" and B. Without a closing letter the pattern is empty and the
  // result is still 0.
  long at = 2;
  spec.PATTERN = spec.TakeBetween(p, at, spec.UPPER);
  spec.B = spec.TakeChars(p, at, 1, "Bb");
  return 0;
}

}  // namespace

long PictureSpec::ParsePatternPicture(std::string_view picture, bool own) {
  // The temporary copy lives until ReadPattern returns, so the view passed to it stays valid while
  // fields are written.
  return ReadPattern(*this, std::string(RTrim(Working(picture, own))), 'P');
}

long PictureSpec::ParseKeyInPicture(std::string_view picture, bool own) {
  return ReadPattern(*this, std::string(RTrim(Working(picture, own))), 'K');
}

long PictureSpec::ParseDateTimePicture(std::string_view picture, bool own) {
  // The added "@" closes the last sub-picture, so the search for an end in sub_picture always
  // succeeds.
  const std::string p = std::string(RTrim(Working(picture, own))) + "@";
  if (!IsKind(p, 'U')) return 1;
  PICTYPE = "U";
  long at = 3;
  N = TakeChars(p, at, 0, kDigits);
  if (FieldNumber(N) == 0) N = "1";
  // Whatever follows the style digits is the separator, even a letter: the T of "@U1T" is the
  // joiner and not the run-time flag. After it m, d and t may come in any order. "@U2_MD@D6" gives
  // style 2, a space, MILLI, RUNTIMEDATE and the date "@D6".
  if (At(p, at) != '@') {
    S = std::string(1, At(p, at));
    SEPARATOR = S == "_" ? " " : S;
    ++at;
    for (char c = At(p, at); c != '\0'; c = At(p, ++at)) {
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == 'm') {
        MILLI = "m";
      } else if (lower == 'd') {
        RUNTIMEDATE = "d";
      } else if (lower == 't') {
        RUNTIMETIME = "t";
      } else {
        break;
      }
    }
  } else {
    // Here "@" follows the digits directly. It either opens the first sub-picture, with "T" as the
    // joiner, or a second "@" shows that the first was the separator: "@U1@D6" joins with "T",
    // "@U1@@D6" with "@".
    if (At(p, at + 1) == 'm' || At(p, at + 1) == 'M') {
      MILLI = "m";
      ++at;
    }
    if (At(p, at + 1) == '@') {
      S = SEPARATOR = "@";
      ++at;
    } else {
      S.clear();
      SEPARATOR = "T";
    }
  }
  // "@D..." and then "@T...", each up to the next "@".
  const auto sub_picture = [&](char kind) {
    if (At(p, at) != '@' || std::toupper(static_cast<unsigned char>(At(p, at + 1))) != kind)
      return std::string();
    const std::size_t end = p.find('@', static_cast<std::size_t>(at));
    std::string text = p.substr(static_cast<std::size_t>(at - 1), end - (at - 1));
    // `end` counts from 0 and `at` from 1, so `at` now rests on the closing "@", which may open
    // the next sub-picture.
    at = static_cast<long>(end) + 1;
    return text;
  };
  // The date must come before the time. In "@U1@T4@D6" no date is found at the position, so the
  // default is used, the time is "@T4" and the rest is ignored.
  DATEPART = sub_picture('D');
  if (DATEPART.empty()) DATEPART = "@d010";
  TIMEPART = sub_picture('T');
  if (TIMEPART.empty()) TIMEPART = "@t04";
  return 0;
}

long PictureSpec::ParseBytesPicture(std::string_view picture, bool own) {
  const std::string p(RTrim(Working(picture, own)));
  if (!IsKind(p, 'X')) return 1;
  PICTYPE = "X";
  UPPER = std::string(1, p[1]);
  long at = 3;
  N = TakeChars(p, at, 0, kDigits);
  // The first character after the digits is the separator, a "B" included, so "@X16B8" keeps base
  // 16 while "@X16_B8" has base 8.
  if (at <= static_cast<long>(p.size())) {
    S = std::string(1, At(p, at));
    SEPARATOR = S == "_" ? "" : S;
    ++at;
  } else {
    SEPARATOR.clear();
  }
  BASE = 16;
  if (At(p, at) == 'B' || At(p, at) == 'b') {
    long digits_at = at + 1;
    const std::string digits = TakeChars(p, digits_at, 0, kDigits);
    // A "B" without digits leaves the base at 16.
    if (!digits.empty()) BASE = std::max(DigitsNumber(digits), 0L);
  }
  return 0;
}

std::string PictureSpec::TakeChars(std::string_view buffer, long& position, long maximum,
                                   std::string_view set) {
  const long usable = static_cast<long>(RTrim(buffer).size());
  // Once everything has been read the position is one past the end, so the remaining elements come
  // out blank.
  if (position < 1 || position > usable || maximum < 0) return {};
  // `limit` is the last position that may be taken: from position 3 with a maximum of 2 it is 4,
  // or the end of the text if that comes sooner.
  const long limit = maximum == 0 ? usable : std::min(usable, position - 1 + maximum);
  const long start = position;
  while (position <= limit && set.find(buffer[position - 1]) != std::string_view::npos) ++position;
  return std::string(buffer.substr(start - 1, position - start));
}

std::string PictureSpec::TakeCharsText(std::string_view text, std::string_view set, long& position,
                                       long maximum) {
  // Same reading with the arguments in another order; an override of TakeChars takes effect here
  // too.
  return TakeChars(text, position, maximum, set);
}

std::string PictureSpec::TakeBetween(std::string_view buffer, long& position,
                                     std::string_view delimiter) {
  const long usable = static_cast<long>(RTrim(buffer).size());
  if (delimiter.empty() || position < 1 || position > usable ||
      buffer[position - 1] != delimiter[0])
    return {};
  const std::string_view text = buffer.substr(0, usable);
  // Only the first character of the delimiter counts. As an index from 0, `position` already names
  // the character after the opening one. In "@N~EUR~10" from position 3 the close is at index 6,
  // the text is "EUR" and the position becomes 8, the "1".
  const std::size_t close = text.find(delimiter[0], static_cast<std::size_t>(position));
  if (close == std::string_view::npos) {
    // An unclosed group uses up the rest of the text, so the elements after it stay blank.
    position = usable + 1;
    return {};
  }
  std::string between(text.substr(position, close - position));
  position = static_cast<long>(close) + 2;
  return between;
}

std::string PictureSpec::TakeBetweenText(std::string_view text, std::string_view delimiter,
                                         long& position) {
  return TakeBetween(text, position, delimiter);
}

}  // namespace merix::strings
