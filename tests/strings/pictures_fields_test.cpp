// Picture texts read into fields, built back and described; the element readers; the Unix-time
// conversions and the UTC clock of the picture classes.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/threads/context.h"
#include "strings/pictures/picture_base.h"
#include "strings/pictures/picture_fields.h"

namespace merix::strings {
namespace {

// The fields that are not blank, in declaration order: "SIZE=10 SEPARATOR=. PLACES=2".
std::string Fields(const PictureSpec& p) {
  // The expected strings in the tables depend on this order, so a field added or moved here
  // changes the rows that show it.
  const std::pair<const char*, const std::string*> fields[] = {
      {"PICTYPE", &p.PICTYPE},
      {"CURRENCYBEFORE", &p.CURRENCYBEFORE},
      {"SIGNBEFORE", &p.SIGNBEFORE},
      {"FILL", &p.FILL},
      {"SIZE", &p.SIZE},
      {"GROUPING", &p.GROUPING},
      {"SEPARATOR", &p.SEPARATOR},
      {"PLACES", &p.PLACES},
      {"SIGNAFTER", &p.SIGNAFTER},
      {"CURRENCYAFTER", &p.CURRENCYAFTER},
      {"B", &p.B},
      {"N", &p.N},
      {"S", &p.S},
      {"DIRECTION", &p.DIRECTION},
      {"RANGE", &p.RANGE},
      {"U", &p.U},
      {"MILLI", &p.MILLI},
      {"LOCAL", &p.LOCAL},
      {"UTC", &p.UTC},
      {"Z", &p.Z},
      {"NUMBERPART", &p.NUMBERPART},
      {"LENGTH", &p.LENGTH},
      {"PATTERN", &p.PATTERN},
      {"UPPER", &p.UPPER},
      {"DATEPART", &p.DATEPART},
      {"TIMEPART", &p.TIMEPART},
      {"RUNTIMEDATE", &p.RUNTIMEDATE},
      {"RUNTIMETIME", &p.RUNTIMETIME},
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (value->empty()) continue;
    if (!out.empty()) out += ' ';
    // A field with a space and one with an underscore print alike, so the tables cannot tell them
    // apart. In @D5_ both SEPARATOR and S show as "_".
    out += std::string(name) + "=" + (*value == " " ? "_" : *value);
  }
  // BASE is a number, not a text, so zero takes the place of blank and it is printed last, outside
  // the table above.
  if (p.BASE != 0) out += " BASE=" + std::to_string(p.BASE);
  return out;
}

struct ParseCase {
  const char* picture;
  const char* fields;  // PICTYPE first; a field holding a space shows as "_"
};

// A row gives the whole result, so a field it leaves out must be blank. In @N-14.`2 the "-" is the
// leading sign, 14 the size, "." the grouping, "`" the decimal separator and 2 the places. In
// @X16-B2 the 16 goes to N, "-" to the separator and 2 to BASE.
const ParseCase kParseCases[] = {
    // Numbers: the currency must come first, and a "$" after the sign stops the reading.
    {"@N10.2", "PICTYPE=N SIZE=10 SEPARATOR=. PLACES=2"},
    {"@N-14.`2", "PICTYPE=N SIGNBEFORE=- SIZE=14 GROUPING=. SEPARATOR=` PLACES=2"},
    {"@N~EUR~12.2", "PICTYPE=N CURRENCYBEFORE=EUR SIZE=12 SEPARATOR=. PLACES=2"},
    {"@N-$10", "PICTYPE=N SIGNBEFORE=-"},
    {"@N$(*12_v3)~ARS~b",
     "PICTYPE=N CURRENCYBEFORE=$ SIGNBEFORE=( FILL=* SIZE=12 GROUPING=_ SEPARATOR=v PLACES=3 "
     "SIGNAFTER=) CURRENCYAFTER=ARS B=b"},
    {"@N~EUR12", "PICTYPE=N"},  // a "~" group without its end
    {"@h5.2", "PICTYPE=H SIZE=5 SEPARATOR=. PLACES=2"},
    // Scientific: the indicator sets the decimal separator and the grouping.
    {"@E9.2", "PICTYPE=E SIZE=9 GROUPING=, SEPARATOR=. N=2 S=."},
    {"@E12..3", "PICTYPE=E SIZE=12 GROUPING=. SEPARATOR=. N=3 S=.."},
    {"@E12`4B", "PICTYPE=E SIZE=12 GROUPING=. SEPARATOR=, B=B N=4 S=`"},
    {"@E12_.4", "PICTYPE=E SIZE=12 GROUPING=_ SEPARATOR=. N=4 S=_."},
    {"@E12", "PICTYPE=E SIZE=12"},
    // Dates: the letters in the order of their table only.
    {"@D6", "PICTYPE=D SEPARATOR=/ N=6"},
    {"@D6.", "PICTYPE=D SEPARATOR=. N=6 S=."},
    {"@D6!", "PICTYPE=D N=6 S=!"},
    {"@D5_", "PICTYPE=D SEPARATOR=_ N=5 S=_"},
    {"@D010`", "PICTYPE=D FILL=0 SEPARATOR=, N=10 S=`"},
    {"@D6-<20bUmLt",
     "PICTYPE=D SEPARATOR=- B=b N=6 S=- DIRECTION=< RANGE=20 U=U MILLI=m LOCAL=L UTC=t"},
    {"@D6TL", "PICTYPE=D SEPARATOR=/ N=6 UTC=T"},
    {"@D6LT", "PICTYPE=D SEPARATOR=/ N=6 LOCAL=L UTC=T"},
    {"@D2M", "PICTYPE=D SEPARATOR=/ N=2 U=U MILLI=M"},
    {"@D91-", "PICTYPE=D SEPARATOR=- N=91 S=-"},
    // Times: letters looked for in the five characters after the separator.
    {"@T4", "PICTYPE=T SEPARATOR=: N=4 NUMBERPART=@N10"},
    {"@T04", "PICTYPE=T FILL=0 SEPARATOR=: N=4 NUMBERPART=@N02"},
    {"@T01@N2", "PICTYPE=T FILL=0 SEPARATOR=: N=1 NUMBERPART=@N2"},
    {"@T1U@N2", "PICTYPE=T SEPARATOR=: N=1 U=U NUMBERPART=@N10"},
    {"@T4.zb", "PICTYPE=T SEPARATOR=. B=B N=4 S=. Z=Z NUMBERPART=@N10"},
    {"@T93mu", "PICTYPE=T SEPARATOR=: N=93 U=U MILLI=M NUMBERPART=@N10"},
    {"@T1LT", "PICTYPE=T SEPARATOR=: N=1 LOCAL=L UTC=T NUMBERPART=@N10"},
    {"@T1_", "PICTYPE=T SEPARATOR=_ N=1 S=_ NUMBERPART=@N10"},
    // Strings, patterns, key-in pictures.
    {"@S", "PICTYPE=S LENGTH=-1"},
    {"@S30", "PICTYPE=S LENGTH=30"},
    {"@Sx", "PICTYPE=S"},
    {"@P(###)###-####P", "PICTYPE=P PATTERN=(###)###-#### UPPER=P"},
    {"@P###-##PB", "PICTYPE=P B=B PATTERN=###-## UPPER=P"},
    {"@Pab", "PICTYPE=P UPPER=P"},
    {"@pP##p", "PICTYPE=P PATTERN=P## UPPER=p"},
    {"@K@@-##Kb", "PICTYPE=K B=b PATTERN=@@-## UPPER=K"},
    // Date-times.
    {"@U", "PICTYPE=U SEPARATOR=T N=1 DATEPART=@d010 TIMEPART=@t04"},
    {"@U2Tm", "PICTYPE=U SEPARATOR=T N=2 S=T MILLI=m DATEPART=@d010 TIMEPART=@t04"},
    {"@U1_@D6@T3", "PICTYPE=U SEPARATOR=_ N=1 S=_ DATEPART=@D6 TIMEPART=@T3"},
    {"@U2@@D6", "PICTYPE=U SEPARATOR=@ N=2 S=@ DATEPART=@D6 TIMEPART=@t04"},
    {"@U2@M@D6", "PICTYPE=U SEPARATOR=@ N=2 S=@ MILLI=m DATEPART=@D6 TIMEPART=@t04"},
    {"@U0,dT@T1",
     "PICTYPE=U SEPARATOR=, N=1 S=, DATEPART=@d010 TIMEPART=@T1 RUNTIMEDATE=d "
     "RUNTIMETIME=t"},
    // Bytes.
    {"@X16-B2", "PICTYPE=X SEPARATOR=- N=16 S=- UPPER=X BASE=2"},
    {"@X16_B2", "PICTYPE=X N=16 S=_ UPPER=X BASE=2"},
    {"@XB2", "PICTYPE=X SEPARATOR=B S=B UPPER=X BASE=16"},
    {"@x4", "PICTYPE=X N=4 UPPER=x BASE=16"},
    {"@X2-B", "PICTYPE=X SEPARATOR=- N=2 S=- UPPER=X BASE=16"},
    // Field texts are kept whole: no width cuts a long currency or pattern.
    {"@N~pesos argentinos de curso legal~12.2",
     "PICTYPE=N CURRENCYBEFORE=pesos argentinos de curso legal SIZE=12 SEPARATOR=. PLACES=2"},
    // A number too long for its field reads as "does not fit".
    {"@X2-B99999999999999999999", "PICTYPE=X SEPARATOR=- N=2 S=- UPPER=X"},
};

TEST(PictureSpecParse, FieldsOfEveryKind) {
  for (const ParseCase& c : kParseCases) {
    // A new object for each row, so that no field left from the previous picture can hide a
    // missing one.
    PictureSpec p;
    // 0 means that the kind was recognised, not that the whole text was used: @N-$10 returns 0
    // with just its sign read, and @Sx returns 0 without a length.
    EXPECT_EQ(p.ParsePicture(c.picture, false), 0) << c.picture;
    EXPECT_EQ(p.PIC, c.picture);
    EXPECT_EQ(Fields(p), c.fields) << c.picture;
  }
}

TEST(PictureSpecParse, NotAPicture) {
  for (const char* text : {"D6", "@Q1", "@", "", "   "}) {
    PictureSpec p;
    // 1 is the answer for a text without "@" and a known kind letter, and the fields then stay
    // blank.
    EXPECT_EQ(p.ParsePicture(text, false), 1) << text;
    EXPECT_EQ(Fields(p), "") << text;
  }
  PictureSpec p;
  // Even when the text is refused, PIC takes it, without its trailing blanks.
  p.ParsePicture("D6  ", false);
  EXPECT_EQ(p.PIC, "D6");
}

TEST(PictureSpecParse, KindParsersLeaveOtherKindsAlone) {
  PictureSpec p;
  // A parser for one kind answers 1 to a picture of another kind and writes no field, as the blank
  // Fields below confirms for both calls.
  EXPECT_EQ(p.ParseDatePicture("@T4", false), 1);
  EXPECT_EQ(p.ParseNumberPicture("@D6", false), 1);
  EXPECT_EQ(Fields(p), "");
  // The own flag, or an empty text, reads PIC; ParsePicture with own reads PIC as well.
  p.PIC = "@D6.";
  EXPECT_EQ(p.ParseDatePicture("", false), 0);
  EXPECT_EQ(p.SEPARATOR, ".");
  PictureSpec q;
  q.PIC = "@S30   ";
  // With the own flag set the argument @D6 is ignored: PIC is trimmed to @S30 and read, which
  // gives the length 30.
  EXPECT_EQ(q.ParsePicture("@D6", true), 0);
  EXPECT_EQ(q.PIC, "@S30");
  EXPECT_EQ(q.LENGTH, "30");
}

struct BuildCase {
  const char* picture;
  // The form built with a last argument of 0, which writes out defaults: @T4 becomes @T4@N10 and
  // @U becomes @U1T@d010@t04.
  const char* full;
  const char* standard;  // nullptr: the same as the full form
};

// The standard form, built with a last argument of 1, leaves out the letters U, M, L and T and the
// number part of times: @D6-<20bUmLt gives @D6-<20BUMLT in full but @D6-<20B as standard. It also
// turns @T93 into @T1 and keeps string lengths between 1 and 255, so @S0 gives @S1 and @S300 gives
// @S255.
const BuildCase kBuildCases[] = {
    {"@N10.2", "@N10.2", nullptr},
    {"@N-14.`2", "@N-14.`2", nullptr},
    {"@N~EUR~12.2", "@N~EUR~12.2", nullptr},
    {"@N$(*12_v3)~ARS~b", "@N$(*12_v3)~ARS~B", nullptr},
    {"@N12.2~$~", "@N12.2$", nullptr},
    {"@H5.2", "@H5.2", nullptr},
    {"@E9.2", "@E9.2", nullptr},
    {"@E12..3B", "@E12..3B", nullptr},
    {"@E12`4", "@E12`4", nullptr},
    {"@E12_.4", "@E12_.4", nullptr},
    {"@E12", "@E12.", nullptr},
    {"@D6", "@D6", nullptr},
    {"@D6!", "@D6", "@D6!"},
    {"@D010-", "@D010-", nullptr},
    // The range stays with its direction; the millisecond letter is kept.
    {"@D6-<20bUmLt", "@D6-<20BUMLT", "@D6-<20B"},
    {"@D2M", "@D2UM", "@D2"},
    {"@T4", "@T4@N10", "@T4"},
    {"@T01@N2", "@T01@N2", "@T01"},
    {"@T4.zb", "@T4.BZ@N10", "@T4.B"},
    {"@T93M", "@T93UM@N10", "@T1"},
    {"@T1LT", "@T1L@N10", "@T1"},
    {"@S30", "@S30", nullptr},
    {"@S", "@S", "@S1"},
    {"@S1", "@S1", nullptr},
    {"@S0", "@S0", "@S1"},
    {"@S300", "@S300", "@S255"},
    {"@P###-##PB", "@P###-##PB", nullptr},
    {"@pP##p", "@pP##p", nullptr},
    {"@K@@-##K", "@K@@-##K", nullptr},
    {"@U", "@U1T@d010@t04", nullptr},
    {"@U2Tm", "@U2TM@d010@t04", nullptr},
    {"@U2@@D6", "@U2@@D6@t04", nullptr},
    {"@U2@M@D6", "@U2@M@D6@t04", nullptr},
    {"@U1,dt@D6", "@U1,DT@D6@t04", nullptr},
    // The letter's case and the base are kept.
    {"@X16-B2", "@X16-B2", nullptr},
    {"@x4_", "@x4_", nullptr},
    {"@X2-", "@X2-", nullptr},
};

TEST(PictureSpecBuild, BuildsWhatWasParsed) {
  for (const BuildCase& c : kBuildCases) {
    PictureSpec p;
    ASSERT_EQ(p.ParsePicture(c.picture, false), 0) << c.picture;
    const std::string fields = Fields(p);
    // The kind is left empty here, so the one found by the parse is used. The standard form below
    // is asked for with the kind given.
    EXPECT_EQ(p.BuildPicture("", true, 0), c.full) << c.picture;
    // The built text is stored in PIC as well as returned.
    EXPECT_EQ(p.PIC, c.full);
    EXPECT_EQ(p.BuildPicture(p.PICTYPE, false, 1), c.standard ? c.standard : c.full) << c.picture;
    // The built picture reads back into the same fields.
    PictureSpec back;
    // The round trip starts from the full form, not from the row's picture, because the two can
    // differ in their fields: @D6! has S=! and no separator, while its full form @D6 has the
    // separator "/".
    ASSERT_EQ(back.ParsePicture(c.full, false), 0) << c.full;
    PictureSpec again;
    again.ParsePicture(back.BuildPicture("", true, 0), false);
    // Building and parsing again must change nothing more: from the full form on, both the fields
    // and the text stay as they are.
    EXPECT_EQ(Fields(again), Fields(back)) << c.picture;
    EXPECT_EQ(again.PIC, c.full) << c.picture;
  }
}

TEST(PictureSpecBuild, KindLetters) {
  PictureSpec p;
  p.ParsePicture("@N10.2", false);
  // The first letter of the kind decides, so "Hours" counts as H. It overrides the parsed N, while
  // size and places are still taken from the fields.
  EXPECT_EQ(p.BuildPicture("Hours", false, 0), "@H10.2");
  // A marker in PIC shows that a kind letter which is not accepted builds nothing and returns PIC
  // as it stands.
  p.PIC = "unchanged";
  EXPECT_EQ(p.BuildPicture("n", false, 0), "unchanged");  // upper-case letters only
  EXPECT_EQ(p.BuildPicture("Q", false, 0), "unchanged");
}

struct DescribeCase {
  const char* picture;
  const char* description;
};

// Patterns and key-in pictures are described by their own text, and so is a text that is no
// picture, less its trailing blanks. Dates and times without a layout of their own fall back to
// "Date" or "Time" and the picture. For @U the number sets the joint between the parts: " T " for
// the default 1, "T" for 2, nothing for 3.
const DescribeCase kDescribeCases[] = {
    {"@N-14.`2", "Number"},
    {"@E9.2", "Scientific Number"},
    {"@H5.2", "Decimal hours"},
    {"@S", "String from 0 to -1 characters"},
    {"@S30", "String from 0 to 30 characters"},
    {"@P###-##PB", "@P###-##PB"},
    {"@K@@-##K", "@K@@-##K"},
    {"@D2", "mm/dd/yyyy"},
    {"@D6", "dd/mm/yyyy"},
    {"@D6!", "ddmmyyyy"},
    {"@D6.", "dd.mm.yyyy"},
    {"@D3", "mmm dd,yyyy"},
    {"@D4", "mmmmmmmm dd,yyyy"},
    {"@D8-", "dd mmm yyyy"},
    {"@D12", "yyyymmdd"},
    {"@D15", "yy/mm"},
    {"@D93-", "yyyy-Www-d"},
    {"@D92_", "Www yyyy"},
    {"@D18", "Date @D18"},
    {"@T4", "hh:mm:ss"},
    {"@T3.", "hh.mm am"},
    {"@T5", "hhmmss"},
    {"@T94", "hh:mm:ss.mmm am"},
    {"@T7", "Time @T7"},
    {"@U", "yyyy/mm/dd T hh:mm:ss"},
    {"@U2@D6@T1", "dd/mm/yyyyThh:mm"},
    {"@U3", "yyyy/mm/ddhh:mm:ss"},
    {"@X16-B2", "Number representation of a string. Base 2, 16 chars per line, separated by -"},
    {"D6", "D6"},
    {"@Q1  ", "@Q1"},
};

TEST(PictureSpecDescribe, EveryKind) {
  for (const DescribeCase& c : kDescribeCases) {
    PictureSpec p;
    // Called on a new object with no parse before it: DescribePicture reads the picture itself.
    EXPECT_EQ(p.DescribePicture(c.picture, false), c.description) << c.picture;
  }
  PictureSpec p;
  p.PIC = "@D6";
  EXPECT_EQ(p.DescribePicture("", false), "dd/mm/yyyy");
  // PIC wins over the argument when the own flag is set, so @T4 is ignored and the date in PIC is
  // described, just as for the empty text above.
  EXPECT_EQ(p.DescribePicture("@T4", true), "dd/mm/yyyy");
}

TEST(PictureSpecElements, TakeChars) {
  PictureSpec p;
  struct Case {
    const char* text;
    // Positions count from 1. A maximum of 0 sets no limit, and a negative one takes nothing.
    long position, maximum;
    const char* set;
    const char* taken;
    long after;
  };
  // In the first row reading starts at "1", the third character, and stops at "." because the set
  // lacks it, which leaves the position at 7. With a maximum of 2 it stops after "12", at 5. When
  // nothing is taken the position does not move, even if it is 0 or past the end.
  const Case cases[] = {
      {"@N1234.5", 3, 0, "0123456789", "1234", 7},
      {"@N1234.5", 3, 2, "0123456789", "12", 5},
      {"@N1234.5", 3, 1, ".", "", 3},
      {"@N12   ", 3, 0, "0123456789 ", "12", 5},  // trailing blanks are not read
      {"@N12", 5, 0, "0123456789", "", 5},
      {"@N12", 0, 0, "@", "", 0},
      {"@N12", 3, -1, "0123456789", "", 3},
      {"@N12", 4, 99, "0123456789", "2", 5},
  };
  for (const Case& c : cases) {
    long at = c.position;
    EXPECT_EQ(p.TakeChars(c.text, at, c.maximum, c.set), c.taken) << c.text << " " << c.position;
    EXPECT_EQ(at, c.after) << c.text << " " << c.position;
    // The first call advanced the position, so it is set back before the second reader gets the
    // same input. That one takes the same arguments in another order.
    at = c.position;
    EXPECT_EQ(p.TakeCharsText(c.text, c.set, at, c.maximum), c.taken);
  }
}

TEST(PictureSpecElements, TakeBetween) {
  PictureSpec p;
  struct Case {
    const char* text;
    long position;
    const char* taken;
    long after;
  };
  // In the first row the delimiters stand at 3 and 7, so EUR is taken and reading goes on at 8,
  // behind the closing one. In the third row the text without its blanks has 8 characters, so the
  // position ends at 9. If the position is not on a delimiter, nothing is taken and it stays.
  const Case cases[] = {
      {"@N~EUR~12", 3, "EUR", 8}, {"@N~~12", 3, "", 5},  // adjacent delimiters: empty, past both
      {"@N~EUR12  ", 3, "", 9},                          // no closing delimiter: past the end
      {"@N12~a~", 3, "", 3},                             // not at the delimiter
      {"@N~a~", 9, "", 9},
  };
  for (const Case& c : cases) {
    long at = c.position;
    EXPECT_EQ(p.TakeBetween(c.text, at, "~"), c.taken) << c.text;
    EXPECT_EQ(at, c.after) << c.text;
    at = c.position;
    EXPECT_EQ(p.TakeBetweenText(c.text, "~", at), c.taken);
  }
}

TEST(PictureSpecElements, TraceText) {
  // The capture has to exist before TraceText runs in order to receive its line.
  rt::DebugCapture capture;
  PictureSpec p;
  p.TraceText("picture @D6   ");
  // ASSERT rather than EXPECT: without a line the test must stop here, since the next check reads
  // the first element.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], "[st] picture @D6");
}

// ---- Unix time and the UTC clock ----------------------------------------------------------------

class Base : public PictureBase {};

constexpr double kJan2021 = 1609459200;  // 1 January 2021 00:00 UTC in seconds

TEST(PictureBaseUnix, DateAndTimeFromUnix) {
  Base b;
  const long jan2021 = core::Date(1, 1, 2021);
  struct Case {
    long unit;
    double value;
    long date, time;
  };
  // Day 61730 is 1 January 1970, and a time is hundredths since midnight plus 1. Noon is 43200
  // seconds, hence 4320001, and 1.5 seconds give 151. For 86399999 ms the part below a hundredth
  // is dropped: 8639999 + 1 = 8640000. A small negative value gives the first day with time 0,
  // which is not midnight (1).
  const Case cases[] = {
      {PictureBase::kUnixAutomatic, 0, 61730, 1},
      {PictureBase::kUnixAutomatic, 86400, 61731, 1},
      {PictureBase::kUnixAutomatic, kJan2021, jan2021, 1},
      {PictureBase::kUnixAutomatic, kJan2021 * 1000, jan2021, 1},
      {PictureBase::kUnixAutomatic, kJan2021 + 43200, jan2021, 4320001},
      {PictureBase::kUnixAutomatic, (kJan2021 + 43200) * 1000 + 5, jan2021, 4320001},
      {PictureBase::kUnixSeconds, kJan2021 + 1.5, jan2021, 151},
      {PictureBase::kUnixMilliseconds, 86399999, 61730, 8640000},
      {PictureBase::kUnixSeconds, -5, 61730, 0},
      {PictureBase::kUnixMilliseconds, -5, 61730, 0},
      {PictureBase::kUnixSeconds, 50000, 61730, 5000001},  // the first day reads as 1970
      // Automatic: seconds after 19 January 2038 stay seconds, up to the year 5138.
      {PictureBase::kUnixAutomatic, 2208988800, core::Date(1, 1, 2040), 1},
      {PictureBase::kUnixAutomatic, 99999999999, core::Date(11, 16, 5138), 3519901},
      // From 10^11 on they are milliseconds: 3 March 1973 09:46:40.
      {PictureBase::kUnixAutomatic, 1e11, core::Date(3, 3, 1973), 3520001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.DateFromUnix(c.unit, c.value), c.date) << c.unit << " " << c.value;
    EXPECT_EQ(b.TimeFromUnix(c.unit, c.value), c.time) << c.unit << " " << c.value;
  }
  // A value that no day number can hold is no date.
  EXPECT_EQ(b.DateFromUnix(PictureBase::kUnixSeconds, 1e300), 0);
  // Far below zero the answer is day 0 too, unlike the -5 rows above, which still give 1 January
  // 1970.
  EXPECT_EQ(b.DateFromUnix(PictureBase::kUnixMilliseconds, -1e300), 0);
}

TEST(PictureBaseUnix, UnixFromDateTime) {
  Base b;
  const long jan2021 = core::Date(1, 1, 2021);
  const long noon = core::TimeValue(12, 0);
  // Time 1 is midnight. In seconds its extra hundredth is rounded away, so the result is exactly
  // the start of the day.
  EXPECT_EQ(b.UnixFromDateTime(jan2021, 1, PictureBase::kUnixSeconds), kJan2021);
  EXPECT_EQ(b.UnixFromDateTime(61730, noon, PictureBase::kUnixSeconds), 43200);
  // A day before 1970 counts as 1 January 1970, so just the time of day is left: 43200 seconds for
  // noon.
  EXPECT_EQ(b.UnixFromDateTime(61000, noon, PictureBase::kUnixSeconds), 43200);
  // The time value's +1 counts: 10 milliseconds.
  EXPECT_EQ(b.UnixFromDateTime(jan2021, 1, PictureBase::kUnixMilliseconds), kJan2021 * 1000 + 10);
  // A unit that is none of the named ones, here 7, gives seconds.
  EXPECT_EQ(b.UnixFromDateTime(jan2021, noon, 7), kJan2021 + 43200);
  // 253402214400 seconds is 31 December 9999, 00:00 UTC. Time 0 adds no 10 milliseconds, unlike
  // time 1.
  EXPECT_EQ(b.UnixFromDateTime(core::kLastDay, 0, PictureBase::kUnixMilliseconds),
            253402214400000.0);
  // Day numbers beyond any calendar give a large time, not an overflow.
  EXPECT_GT(b.UnixFromDateTime(LONG_MAX, LONG_MAX, PictureBase::kUnixMilliseconds), 1e26);
}

TEST(PictureBaseClock, ReadsTheProgramClock) {
  // The local time is 21:30:15.42 at three hours behind UTC, so in UTC it is 00:30:15.42 on the
  // next day. That makes the date change as well as the hour.
  core::ManualTimeSource clock(core::Date(1, 6, 2021), core::TimeValue(21, 30, 15, 42),
                               -std::chrono::hours(3));
  core::ScopedTimeSource use(clock);
  Base b;
  EXPECT_EQ(b.TodayUtc(), core::Date(1, 7, 2021));
  EXPECT_EQ(b.ClockUtc(), core::TimeValue(0, 30, 15));  // whole seconds
  // 1 January plus six days is 7 January, then 30 minutes and 15 seconds. The 42 hundredths that
  // ClockUtc drops are kept here as 420 ms, and the time value's +1 is not added.
  EXPECT_EQ(b.NowUnixMs(), (kJan2021 + 6 * 86400 + 30 * 60 + 15) * 1000 + 420);
}

}  // namespace
}  // namespace merix::strings
