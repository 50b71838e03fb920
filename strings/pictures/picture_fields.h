// PictureSpec: one display picture of the string library split into its elements. It reads a
// picture text into fields, builds a picture text back from the fields, and describes a picture
// in words. The formatter and the parser (picture_formatter.h, picture_parser.h) parse every
// picture they are given into a fresh object and read its fields; formatting itself is theirs.
//
//   PictureSpec p;
//   p.ParsePicture("@N10.2", false);   // 0: SIZE "10", SEPARATOR ".", PLACES "2", GROUPING ""
//   p.BuildPicture("", true, 0);       // "@N10.2"
//   p.DescribePicture("@D6", false);   // "dd/mm/yyyy"
//
// A picture is "@", a kind letter in either case (D T N E H S P K U X), then the kind's elements
// in a fixed order, each optional. Texts are Windows-1252 bytes. A blank field is an empty text;
// fields are kept whole, never cut to a width. Numbers held in fields read as 0 when blank and
// when they do not fit a LONG.
#pragma once

#include <string>
#include <string_view>

namespace merix::strings {

class PictureSpec {
 public:
  PictureSpec() = default;
  virtual ~PictureSpec() = default;
  PictureSpec(const PictureSpec&) = default;
  PictureSpec& operator=(const PictureSpec&) = default;

  // ---- Fields (the kinds that use each are named after it) ----------------------------------
  std::string PICTYPE;         // kind letter in upper case
  std::string PIC;             // the picture text without trailing spaces
  std::string CURRENCYBEFORE;  // N H: "$" or the text of a "~" group
  std::string SIGNBEFORE;      // N H: "-" or "("
  std::string FILL;            // N H: "0" "_" "*"; D T: "0" leading zeros
  std::string SIZE;            // N H E: width digits
  std::string GROUPING;        // N H: "." "_"; E: "," "." " "
  std::string SEPARATOR;       // decimal (N H E), date or time (D T), joiner (U), bytes (X)
  std::string PLACES;          // N H: decimal-place digits
  std::string SIGNAFTER;       // N H: "-" or ")"
  std::string CURRENCYAFTER;   // N H
  std::string B;               // blank when zero
  std::string N;            // picture number (D T), places (E), join style (U), bytes per line (X)
  std::string S;            // separator indicator as written (D T E U X)
  std::string DIRECTION;    // D: "<" or ">"
  std::string RANGE;        // D: up to two digits after the direction
  std::string U;            // D T: the value is Unix time
  std::string MILLI;        // D T U: milliseconds
  std::string LOCAL;        // D T: a zero value means the local clock now
  std::string UTC;          // D T: a zero value means the UTC clock now
  std::string Z;            // T: the time counts from 0
  std::string NUMBERPART;   // T: number picture of the hours
  std::string LENGTH;       // S: maximum length, "-1" for none
  std::string PATTERN;      // P K: the text between the delimiting letters
  std::string UPPER;        // X P K: the kind letter as written
  std::string DATEPART;     // U: date sub-picture
  std::string TIMEPART;     // U: time sub-picture
  std::string RUNTIMEDATE;  // U: "d", the value is a day number
  std::string RUNTIMETIME;  // U: "t", the value is a time value
  long BASE = 0;            // X: number base, 16 unless the picture names one

  // ---- Building: the picture text from the fields, stored in PIC and returned ----------------
  // Flag bit 1 asks for the standard form (kinds D, T, S). `own` (or an empty kind) builds the
  // kind of PICTYPE; any other letter than the ten kinds returns PIC unchanged.
  virtual std::string BuildPicture(std::string_view kind, bool own, long flags);
  virtual std::string BuildDatePicture(long flags);
  virtual std::string BuildTimePicture(long flags);
  virtual std::string BuildHoursPicture(long flags);
  virtual std::string BuildStringPicture(long flags);
  virtual std::string BuildScientificPicture(long flags);
  virtual std::string BuildNumberPicture(long flags);
  virtual std::string BuildPatternPicture(long flags);
  virtual std::string BuildKeyInPicture(long flags);
  virtual std::string BuildDateTimePicture(long flags);
  virtual std::string BuildBytesPicture(long flags);

  // ---- Parsing: 0 parsed, 1 not a picture of a known kind (of this kind) ---------------------
  // ParsePicture stores the text without trailing spaces in PIC, even when it returns 1. The
  // per-kind parsers leave every field alone for another kind and do not store PIC; they read
  // PIC when `own` is set or the text is empty. Parsing never blanks fields first: parse into a
  // fresh object.
  virtual long ParsePicture(std::string_view picture, bool own);
  virtual long ParseDatePicture(std::string_view picture, bool own);
  virtual long ParseTimePicture(std::string_view picture, bool own);
  virtual long ParseHoursPicture(std::string_view picture, bool own);
  virtual long ParseStringPicture(std::string_view picture, bool own);
  virtual long ParseScientificPicture(std::string_view picture, bool own);
  virtual long ParseNumberPicture(std::string_view picture, bool own);
  virtual long ParsePatternPicture(std::string_view picture, bool own);
  virtual long ParseKeyInPicture(std::string_view picture, bool own);
  virtual long ParseDateTimePicture(std::string_view picture, bool own);
  virtual long ParseBytesPicture(std::string_view picture, bool own);

  // ---- Describing -----------------------------------------------------------------------------
  // "Number", 'dd/mm/yyyy', "String from 0 to 30 characters"; a text that is no picture, or of
  // an unknown kind, describes as itself.
  virtual std::string DescribePicture(std::string_view picture, bool own);
  virtual std::string DescribeDate();
  virtual std::string DescribeTime();
  virtual std::string DescribeHours();
  virtual std::string DescribeString();
  virtual std::string DescribeScientific();
  virtual std::string DescribeNumber();
  virtual std::string DescribePattern();
  virtual std::string DescribeKeyIn();
  virtual std::string DescribeDateTime();
  virtual std::string DescribeBytes();

  // "[st] " and the text without trailing spaces, to the debug output.
  virtual void TraceText(std::string_view text);

  // ---- Reading elements -----------------------------------------------------------------------
  // The run of characters of `set` from the 1-based position on (at most `maximum` of them, 0 for
  // no maximum), within the buffer without its trailing spaces; the position moves past them.
  // Empty, the position unchanged, when the position lies outside or the maximum is negative.
  virtual std::string TakeChars(std::string_view buffer, long& position, long maximum,
                                std::string_view set);
  virtual std::string TakeCharsText(std::string_view text, std::string_view set, long& position,
                                    long maximum);
  // The text between the delimiter at the position and the next one; the position moves past
  // the closing delimiter, or past the end when there is none (the result is then empty).
  // Empty, the position unchanged, when the character at the position is not the delimiter.
  virtual std::string TakeBetween(std::string_view buffer, long& position,
                                  std::string_view delimiter);
  virtual std::string TakeBetweenText(std::string_view text, std::string_view delimiter,
                                      long& position);

 private:
  // The text a per-kind parser reads: PIC for `own` or an empty argument.
  std::string_view Working(std::string_view picture, bool own) const;
  void ReadNumberElements(std::string_view text);
};

}  // namespace merix::strings
