// Equality of a value with a text, a block of memory and another value: trailing blanks, case
// (Windows-1252 pairs for single-byte text, Unicode folding for UTF-8 and UTF-16) and encodings.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

struct Side {
  std::string bytes;
  std::uint8_t encoding = 0;
  std::uint8_t endian = 0;
};

void Set(StringValue& s, const Side& side) {
  s.SetValue(side.bytes);
  s.ENCODING = side.encoding;
  s.ENDIAN = side.endian;
}

const std::string kUtf16E = std::string("\xE9\0", 2);      // "é", little-endian
const std::string kUtf16EBig = std::string("\0\xE9", 2);   // "é", big-endian
const std::string kUtf16Upper = std::string("\xC9\0", 2);  // "É"

TEST(StringEquals, WithText) {
  struct Case {
    Side value;
    std::string text;
    long options;
    bool equal;
  };
  const Case cases[] = {
      {{"abc"}, "abc  ", 1, true},
      {{"abc"}, "abc  ", 0, false},
      {{"XYZ"}, "xyz", 8, true},
      {{"\xC9L"}, "\xE9l", 8, true},  // Windows-1252 pairs
      {{""}, "", 0, true},
      {{"abc"}, "abc", 4, true},
      {{"\xC3\x9F", 1}, "\xC3\xBF", 8, false},  // "ß" and "ÿ" are not one letter in two cases
      {{"\xC3\xA9", 1}, "\xC3\x89", 8, true},   // "é" and "É"
      {{"\xC3\xA9", 1}, "\xE9", 4, true},       // the text read in 1252
  };
  for (const Case& c : cases) {
    StringValue s;
    Set(s, c.value);
    EXPECT_EQ(s.Equals(c.text, c.options), c.equal) << c.value.bytes << " / " << c.text;
  }
  StringValue s;
  s.SetValue("\xE9");
  EXPECT_TRUE(s.Equals(1, "\xE9", 0));
  EXPECT_TRUE(s.Equals(3, "\xE9  ", 1));
  EXPECT_FALSE(s.Equals(0, nullptr, 0));
}

TEST(StringEquals, WithOtherValue) {
  struct Case {
    Side a, b;
    long options;
    bool equal;
  };
  const Case cases[] = {
      {{"abc"}, {"abc", 1}, 4, true},
      {{"abc"}, {"abc", 1}, 0, true},        // bytes alike, encodings not asked about
      {{"\xE9"}, {"\xC3\xA9", 1}, 4, true},  // single-byte text in its code page
      {{"\xE9"}, {"\xC3\xA9", 1}, 0, false},
      {{"\xC3\xA9", 1}, {kUtf16E, 2}, 4, true},
      {{"\xC3\xA9", 1}, {kUtf16EBig, 2, 1}, 4, true},
      {{kUtf16E, 2}, {kUtf16EBig, 2, 1}, 4, true},
      {{kUtf16E, 2}, {kUtf16Upper, 2}, 8, true},  // two UTF-16 values are compared
      {{"\xC3\xA9", 1}, {"\xC3\x89", 1}, 8, true},
      {{"STRASSE", 1},
       {"stra\xC3\x9F"
        "e",
        1},
       8,
       true},  // full case folding
      {{"XyZ"}, {"xYz"}, 8, true},
      {{"abc"}, {"abd"}, 8, false},
      {{""}, {""}, 0, true},
  };
  for (const Case& c : cases) {
    StringValue a, b;
    Set(a, c.a);
    Set(b, c.b);
    EXPECT_EQ(a.Equals(b, c.options), c.equal) << c.a.bytes << " / " << c.b.bytes;
  }
  StringValue a, b;
  Set(a, {"\xE9"});
  Set(b, {kUtf16E, 2});
  EXPECT_TRUE(a.EqualsConverted(b));
  EXPECT_TRUE(b.EqualsConverted(a));
  a.CODEPAGE = 1251;  // "щ" there
  EXPECT_FALSE(a.EqualsConverted(b));
}

}  // namespace
}  // namespace merix::strings
