// Formatting and reading the value through pictures in one call.
#include <gtest/gtest.h>

#include <string>

#include "strings/pictures/picture_formatter.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

TEST(StringPictureBridges, FormatAndDeformat) {
  struct Case {
    std::string value, picture, formatted, read;
  };
  // In the third row the picture groups by "." and writes "," as the decimal sign with two places,
  // so -1234.5 reads back as -1234.50, not as the text it began with.
  const Case cases[] = {
      {"80358", "@D6", "01/01/2021", "80358"},
      {"4500001", "@T3", "12:30 pm", "4500001"},
      {"-1234.5", "@N-14.`2", "-1.234,50", "-1234.50"},
      {"abc", "@S5", "abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.FormatPicture(c.picture), c.formatted);
    EXPECT_EQ(s.FormatPicture("0", c.picture),
              PictureFormatter().FormatByPicture("0", c.picture, false, 0));
    EXPECT_EQ(s.GetValue(), c.value);  // the value untouched
    EXPECT_EQ(s.DeformatPicture(c.formatted, c.picture), c.read);
    // FormatInPlace replaces the value, so the check that the value is untouched has to come
    // before it.
    s.FormatInPlace(c.picture);
    EXPECT_EQ(s.GetValue(), c.formatted);
    s.SetDeformatPicture(c.picture);
    EXPECT_EQ(s.DeformatPicture(c.picture), s.DeformatPicture(s.GetValue(), c.picture));
    // The two-argument setters take their text from the argument, so what the earlier steps left
    // in the value has no effect on these results.
    s.SetFormatPicture(c.value, c.picture);
    EXPECT_EQ(s.GetValue(), c.formatted);
    s.SetDeformatPicture(c.formatted, c.picture);
    EXPECT_EQ(s.GetValue(), c.read);
  }
}

TEST(StringPictureBridges, Times) {
  StringValue s;
  // Time values are hundredths of a second since midnight plus 1: 10:30 is 37800 seconds, hence
  // 3780001, and 2:15 pm is 51300 seconds, hence 5130001.
  EXPECT_EQ(s.FormatTimeValue("3780001", "@T1"), "10:30");
  EXPECT_EQ(s.DeformatTimeText("10:30"), "3780001");
  EXPECT_EQ(s.DeformatTimeText("2:15 pm"), "5130001");
  s.SetValue("10:30");
  s.SetDeformatTime();
  EXPECT_EQ(s.GetValue(), "3780001");
}

// An empty value: the in-place forms leave it empty; setting from it formats the empty text.
TEST(StringPictureBridges, EmptyValue) {
  StringValue s;
  s.FormatInPlace("@N5");
  EXPECT_EQ(s.Length(), 0);
  s.SetDeformatTime();
  EXPECT_EQ(s.Length(), 0);
  s.SetFormatPicture("@N5");
  EXPECT_EQ(s.GetValue(), PictureFormatter().FormatByPicture("", "@N5", false, 0));
}

}  // namespace
}  // namespace merix::strings
