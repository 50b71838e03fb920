// Colour texts and colour numbers.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/system_colours.h"
#include "strings/colour_names.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::int32_t kSystem = INT32_MIN;  // system colour 0; index i is kSystem + i

TEST(StringColours, FromText) {
  struct Case {
    std::string text;
    std::int32_t colour;
  };
  const Case cases[] = {
      {"#ff0000", 255},
      {"red", 255},
      {"255", 255},
      {"rgb(255,0,0)", 255},
      {"#00f", 16711680},
      {"0000ff  ", 16711680},
      {"10,20", 5130},  // one comma: read through ColourToHtml as a list with blue 0
      {"1,2,3", 0x030201},
      {"Dark Slate Grey", 0x4F4F2F},
      {"0fch", 0xCCFF00},
      {"-2147483648", core::SystemColour(0)},
      {"-2147483643", 0xFFFFFF},  // system colour 5, the window
      {"", -1},
      {"#12345", -1},
      {"nonsense", -1},
      // "-1" is no colour, not a system colour; a number beyond a LONG is none either.
      {"-1", -1},
      {"4294967295", -1},
      {"-99999999999", -1},
      {"16777215.9", 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(StringValue::ColourFromText(c.text), c.colour) << c.text;
}

TEST(StringColours, FromHexAndRgb) {
  EXPECT_EQ(StringValue::ColourFromHex("abc"), 0xCCBBAA);
  EXPECT_EQ(StringValue::ColourFromHex("#0a1400"), 5130);
  EXPECT_EQ(StringValue::ColourFromHex("12345"), -1);
  EXPECT_EQ(StringValue::ColourFromRgb("rgb(300,0,0)"), 44);  // the low byte of 300
  EXPECT_EQ(StringValue::ColourFromRgb("rgb(1, 2.9, 99999999999999999999)"), 0xFF0201);
  EXPECT_EQ(StringValue::ColourFromRgb("rgb(x)"), -1);
  EXPECT_EQ(StringValue::ColourFromRgb("7"), 7);  // missing parts read as 0
  EXPECT_EQ(StringValue::ColourFromRgb("rgb("), -1);
}

TEST(StringColours, ToHexAndHtml) {
  struct Case {
    std::string value;
    bool hash;
    std::string expected;
  };
  const Case to_hex[] = {
      {"255", true, "#ff0000"},         {"16711680", false, "0000ff"}, {"-1", true, ""},
      {"-2147483633", true, "#f0f0f0"},  // system colour 15, the button face
      {"4294967296", true, ""},
  };
  for (const Case& c : to_hex) {
    StringValue s;
    s.SetValue(c.value);
    s.ColourToHex(c.hash);
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
  }
  const Case to_html[] = {
      {"Alice Blue", true, "#f0f8ff"},
      {"0fch", false, "00ffcc"},
      {"abc", true, "#aabbcc"},
      {"#abc", false, "aabbcc"},
      {"rgb(1,2,3)", true, "#010203"},
      {"255", false, "ff0000"},
      {"", true, ""},
      {"not a colour at all", true, "#notaco"},
  };
  for (const Case& c : to_html)
    EXPECT_EQ(StringValue::ColourToHtml(c.value, c.hash), c.expected) << c.value;
}

// Every name reads as its colour, whatever its case and blanks.
TEST(StringColours, NameTable) {
  for (const auto& [name, digits] : detail::kColourNames) {
    std::string spaced;
    for (const char c : name)
      spaced += spaced.size() % 3 == 0 ? ' ' + std::string(1, c - 32) : std::string(1, c);
    EXPECT_EQ(StringValue::ColourToHtml(spaced, true), "#" + std::string(digits)) << name;
    EXPECT_EQ(StringValue::ColourFromText(spaced), StringValue::ColourFromHex(digits)) << name;
  }
}

TEST(SystemColours, Defaults) {
  EXPECT_EQ(core::SystemColour(5), 0xFFFFFF);
  EXPECT_EQ(core::SystemColour(8), 0x000000);
  EXPECT_EQ(core::SystemColour(15), 0xF0F0F0);
  EXPECT_EQ(core::SystemColour(13), 0xD77800);  // BBGGRR
  EXPECT_EQ(core::SystemColour(31), 0);
  EXPECT_EQ(core::SystemColour(-1), 0);
  EXPECT_EQ(core::ResolveColour(kSystem + 15), 0xF0F0F0);
  EXPECT_EQ(core::ResolveColour(-1), -1);
  EXPECT_EQ(core::ResolveColour(0x123456), 0x123456);
}

}  // namespace
}  // namespace merix::strings
