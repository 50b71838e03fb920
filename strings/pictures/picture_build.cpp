// Building a picture text back from PictureSpec fields, and describing a picture in words. A
// built picture reads back into the same fields, so that a picture can be parsed, changed field
// by field and built again.
#include <cctype>

#include "runtime/threads/context.h"
#include "strings/pictures/picture_fields.h"
#include "strings/pictures/picture_text.h"

namespace merix::strings {

using namespace picture_detail;

namespace {

constexpr long kStandardForm = 1;

// "$" stays "$"; any other currency is written as a "~" group.
std::string Currency(const std::string& field) {
  if (!Filled(field)) return {};
  if (field == "$") return "$";
  // The tildes that TakeBetween strips on reading are put back here: the field "EUR" becomes
  // "~EUR~".
  return "~" + std::string(RTrim(field)) + "~";
}

// Time layouts; ":" stands for the picture's separator.
std::string_view TimeLayout(long number) {
  // An unlisted number, 7 and 8 among them, gives an empty layout, and DescribeTime then falls
  // back to "Time " and the picture itself.
  switch (number) {
    case 1:
      return "hh:mm";
    case 2:
      return "hhmm";
    case 3:
      return "hh:mm am";
    case 4:
      return "hh:mm:ss";
    case 5:
      return "hhmmss";
    case 6:
      return "hh:mm:ss am";
    case 91:
      return "hh:mm:ss:cc";
    case 92:
      return "hh:mm:ss:cc am";
    case 93:
      return "hh:mm:ss.mmm";
    case 94:
      return "hh:mm:ss.mmm am";
    default:
      return {};
  }
}

// The result is built in a new text, so `to` may be empty or several characters long and inserted
// text is not searched again.
std::string ReplaceAll(std::string_view text, char from, std::string_view to) {
  std::string out;
  for (char c : text) {
    if (c == from)
      out += to;
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string PictureSpec::BuildPicture(std::string_view kind, bool own, long flags) {
  // Only the first character of `kind` counts, and in upper case only: "d" ends in the default
  // branch. A blank PICTYPE becomes a space for the same reason, so PIC comes back unchanged and
  // no empty text is indexed.
  const char letter = own || kind.empty() ? (PICTYPE.empty() ? ' ' : PICTYPE[0]) : kind[0];
  switch (letter) {
    case 'N':
      return BuildNumberPicture(flags);
    case 'D':
      return BuildDatePicture(flags);
    case 'T':
      return BuildTimePicture(flags);
    case 'H':
      return BuildHoursPicture(flags);
    case 'E':
      return BuildScientificPicture(flags);
    case 'S':
      return BuildStringPicture(flags);
    case 'P':
      return BuildPatternPicture(flags);
    case 'K':
      return BuildKeyInPicture(flags);
    case 'U':
      return BuildDateTimePicture(flags);
    case 'X':
      return BuildBytesPicture(flags);
    default:
      return PIC;
  }
}

std::string PictureSpec::BuildDatePicture(long flags) {
  return PIC = DatePictureText(*this, (flags & kStandardForm) != 0);
}

std::string PictureSpec::BuildTimePicture(long flags) {
  const bool standard = (flags & kStandardForm) != 0;
  std::string p = "@T";
  if (Filled(FILL)) p += "0";
  const long number = FieldNumber(N);
  // The standard form knows numbers 1 to 8 only; anything else, a blank N included, becomes 1, so
  // "@T91" is built as "@T1". A number in range keeps its digits as they stand in N.
  p += standard && (number < 1 || number > 8) ? std::string("1") : std::string(RTrim(N));
  p += S;
  if (Filled(B)) p += "B";
  if (!standard) {
    if (Filled(U)) p += "U";
    if (Filled(MILLI)) p += "M";
    if (Filled(Z)) p += "Z";
    // At most one clock letter is written: with both fields filled, LOCAL wins.
    if (Filled(LOCAL))
      p += "L";
    else if (Filled(UTC))
      p += "T";
    // Parsing fills NUMBERPART even when the picture names none, so "@T4" comes back as "@T4@N10"
    // unless the standard form is asked for.
    p += RTrim(NUMBERPART);
  }
  return PIC = p;
}

// "@H" has the same elements in the same order as "@N", so the number builder does the work and
// only the kind letter is exchanged. PIC briefly holds the "@N" text and is then overwritten.
std::string PictureSpec::BuildHoursPicture(long) {
  std::string p = BuildNumberPicture(0);
  p[1] = 'H';
  return PIC = p;
}

std::string PictureSpec::BuildStringPicture(long flags) {
  const long length = FieldNumber(LENGTH);
  // The standard form keeps the length within 1 to 255: a blank LENGTH and the "-1" of a bare "@S"
  // both give "@S1", and 300 gives "@S255".
  if ((flags & kStandardForm) != 0) {
    if (length <= 1) return PIC = "@S1";
    if (length > 255) return PIC = "@S255";
    return PIC = "@S" + std::to_string(length);
  }
  // "@S" alone has no limit: only a negative length is written so.
  if (length < 0) return PIC = "@S";
  return PIC = "@S" + std::to_string(length);
}

std::string PictureSpec::BuildScientificPicture(long) {
  // The indicator is worked out from SEPARATOR and GROUPING, the reverse of the table in
  // ParseScientificPicture; S is not read, so changing S alone has no effect here. Example:
  // SEPARATOR "." with GROUPING " " gives "_.", as in "@E12_.3".
  std::string p = "@E" + std::string(RTrim(SIZE));
  if (SEPARATOR == ".")
    p += GROUPING == "," ? "." : GROUPING == "." ? ".." : "_.";
  else if (SEPARATOR == ",")
    p += "`";
  else
    p += ".";
  p += RTrim(N);
  if (Filled(B)) p += "B";
  return PIC = p;
}

std::string PictureSpec::BuildNumberPicture(long) {
  // The elements must be written in the order in which ReadNumberElements takes them, since an
  // element out of place is not recognised on reading.
  std::string p =
      "@N" + Currency(CURRENCYBEFORE) + SIGNBEFORE + FILL + std::string(RTrim(SIZE)) + GROUPING;
  // PLACES needs a separator in front of it; without one its digits would run into SIZE, 10 and 2
  // reading back as 102.
  if (Filled(SEPARATOR)) p += SEPARATOR + std::string(RTrim(PLACES));
  p += SIGNAFTER + Currency(CURRENCYAFTER);
  if (Filled(B)) p += "B";
  return PIC = p;
}

namespace {

// "@P...P", or "@p...p" when the pattern holds a "P" itself (the same for K).
std::string PatternPicture(const std::string& pattern, const std::string& blank, char kind) {
  // The parser ends a pattern at the next letter of the same case as the opening one, so the
  // delimiter must not occur inside. The case is chosen from the pattern and not from UPPER:
  // "@p##p" is built as "@P##P".
  const char letter = pattern.find(kind) == std::string::npos
                          ? kind
                          : static_cast<char>(std::tolower(static_cast<unsigned char>(kind)));
  std::string p = std::string("@") + letter + pattern + letter;
  if (!IsBlank(blank)) p += "B";
  return p;
}

}  // namespace

std::string PictureSpec::BuildPatternPicture(long) {
  return PIC = PatternPicture(PATTERN, B, 'P');
}

std::string PictureSpec::BuildKeyInPicture(long) {
  return PIC = PatternPicture(PATTERN, B, 'K');
}

std::string PictureSpec::BuildDateTimePicture(long) {
  // The M, D and T letters have to stand between the separator and the sub-pictures, where the
  // parser looks for them. Parsing has already filled in the defaults, so a bare "@U" is built as
  // "@U1T@d010@t04".
  std::string p = "@U" + std::string(RTrim(N)) + SEPARATOR;
  if (Filled(MILLI)) p += "M";
  if (Filled(RUNTIMEDATE)) p += "D";
  if (Filled(RUNTIMETIME)) p += "T";
  return PIC = p + DATEPART + TIMEPART;
}

std::string PictureSpec::BuildBytesPicture(long) {
  // The letter's case and a base other than 16 are part of the picture too; the base can only
  // be written after a separator.
  std::string p = UPPER == "x" ? "@x" : "@X";
  // S is written and not SEPARATOR: for "_" the latter is empty, and the indicator would be lost.
  // "@X16_B8" comes back unchanged this way.
  p += std::string(RTrim(N)) + S;
  if (BASE != 16 && !S.empty()) p += "B" + std::to_string(BASE);
  return PIC = p;
}

std::string PictureSpec::DescribePicture(std::string_view picture, bool own) {
  // The view may point into PIC itself, so a copy is made before PIC is assigned.
  PIC = std::string(RTrim(own || picture.empty() ? std::string_view(PIC) : picture));
  if (PIC.empty() || PIC[0] != '@') return PIC;
  // Describing parses into this very object and so changes its fields. PICTYPE is sure to hold a
  // letter only after a parse that returned 0, which the index below relies on.
  if (ParsePicture(PIC, true) != 0) return PIC;
  switch (PICTYPE[0]) {
    case 'N':
      return DescribeNumber();
    case 'E':
      return DescribeScientific();
    case 'H':
      return DescribeHours();
    case 'S':
      return DescribeString();
    case 'P':
      return DescribePattern();
    case 'K':
      return DescribeKeyIn();
    case 'D':
      return DescribeDate();
    case 'T':
      return DescribeTime();
    case 'U':
      return DescribeDateTime();
    case 'X':
      return DescribeBytes();
    default:
      return PIC;
  }
}

std::string PictureSpec::DescribeDate() {
  const std::string_view layout = DateLayout(FieldNumber(N));
  if (layout.empty()) return "Date " + PIC;
  // "@D6-" gives "dd-mm-yyyy". A layout without a slash, such as number 3, comes out the same
  // whatever the separator.
  return ReplaceAll(layout, '/', S == "!" ? std::string() : SEPARATOR);
}

std::string PictureSpec::DescribeTime() {
  const std::string_view layout = TimeLayout(FieldNumber(N));
  if (layout.empty()) return "Time " + PIC;
  // Only the colons give way to the separator; the "." before "mmm" in layouts 93 and 94 stays.
  return ReplaceAll(layout, ':', SEPARATOR);
}

std::string PictureSpec::DescribeHours() {
  return "Decimal hours";
}

std::string PictureSpec::DescribeString() {
  return "String from 0 to " + std::string(Trim(LENGTH)) + " characters";
}

std::string PictureSpec::DescribeScientific() {
  return "Scientific Number";
}

std::string PictureSpec::DescribeNumber() {
  return "Number";
}

std::string PictureSpec::DescribePattern() {
  return PIC;
}

std::string PictureSpec::DescribeKeyIn() {
  return PIC;
}

std::string PictureSpec::DescribeDateTime() {
  // Each sub-picture gets a fresh object, because parsing does not blank old fields and would
  // overwrite the ones of this "@U" picture. A bare "@U" has style 1 and gives "yyyy/mm/dd T
  // hh:mm:ss".
  PictureSpec date, time;
  const long style = FieldNumber(N);
  const std::string joiner = style == 1 ? " T " : style == 2 ? "T" : "";
  return date.DescribePicture(DATEPART, false) + joiner + time.DescribePicture(TIMEPART, false);
}

std::string PictureSpec::DescribeBytes() {
  return "Number representation of a string. Base " + std::to_string(BASE) + ", " +
         std::string(RTrim(N)) + " chars per line, separated by " + SEPARATOR;
}

void PictureSpec::TraceText(std::string_view text) {
  TraceLine(text);
}

namespace picture_detail {

std::string DatePictureText(const PictureSpec& spec, bool standard) {
  std::string p = "@D";
  if (Filled(spec.FILL)) p += "0";
  p += RTrim(spec.N);
  if (standard || spec.S != "!") p += spec.S;
  p += spec.DIRECTION;
  // The range counts only after a direction, as in "@D6>20"; with neither separator nor direction
  // its digits would be read as part of N.
  if (Filled(spec.DIRECTION)) p += RTrim(spec.RANGE);
  if (Filled(spec.B)) p += "B";
  // The parser tries these letters once each in the order U, M, L, T, so they must be written in
  // that order. Unlike the time builder, this one can write both L and T.
  if (!standard) {
    if (Filled(spec.U)) p += "U";
    if (Filled(spec.MILLI)) p += "M";
    if (Filled(spec.LOCAL)) p += "L";
    if (Filled(spec.UTC)) p += "T";
  }
  return p;
}

void TraceLine(std::string_view text) {
  std::string line = "[st] ";
  line += RTrim(text);
  rt::DebugOutput(line);
}

std::string_view DateLayout(long number) {
  // The slash is a placeholder for the picture's separator, while commas and spaces are fixed. An
  // unlisted number gives an empty layout, which DescribeDate shows as "Date " and the picture.
  switch (number) {
    case 1:
      return "mm/dd/yy";
    case 2:
      return "mm/dd/yyyy";
    case 3:
      return "mmm dd,yyyy";
    case 4:
      return "mmmmmmmm dd,yyyy";
    case 5:
      return "dd/mm/yy";
    case 6:
      return "dd/mm/yyyy";
    case 7:
      return "dd mmm yy";
    case 8:
      return "dd mmm yyyy";
    case 9:
      return "yy/mm/dd";
    case 10:
      return "yyyy/mm/dd";
    case 11:
      return "yymmdd";
    case 12:
      return "yyyymmdd";
    case 13:
      return "mm/yy";
    case 14:
      return "mm/yyyy";
    case 15:
      return "yy/mm";
    case 16:
      return "yyyy/mm";
    case 91:
      return "yyyy/Www";
    case 92:
      return "Www/yyyy";
    case 93:
      return "yyyy/Www/d";
    default:
      return {};
  }
}

}  // namespace picture_detail

}  // namespace merix::strings
