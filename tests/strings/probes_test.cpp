// Prefix and suffix tests, the time-of-day test, and the byte dump with its columns.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

struct AffixCase {
  const char* value;
  const char* text;
  bool case_sensitive;
  // Clipping drops the blanks at the end of the text searched for, not those of the value: "ab   "
  // becomes "ab" and then starts "ab xy". Unclipped, "ab " still matches, because the value has a
  // blank in that place.
  bool clip;
  bool starts;
  bool ends;
};

TEST(StartsWithEndsWith, Cases) {
  const AffixCase cases[] = {
      {"", "", true, false, true, true},
      {"abc", "", true, false, true, true},
      {"", "   ", true, true, true, true},  // blanks alone, clipped, are empty
      {"", "   ", true, false, false, false},
      {"Factura XyZ", "factura", false, false, true, false},
      {"Factura XyZ", "factura", true, false, false, false},
      {"Factura XyZ", "xyz", false, false, false, true},
      {"Factura XyZ", "XyZ", true, false, false, true},
      {"ab", "abc", true, false, false, false},
      {"ab xy", "ab ", true, false, true, false},
      {"ab xy", "ab   ", true, true, true, false},
      {"\xC1RBOL", "\xE1rbol", false, false, true, true},  // Windows-1252 letters fold too
  };
  for (const AffixCase& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " / " + c.text);
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.StartsWith(c.text, c.case_sensitive, c.clip), c.starts);
    EXPECT_EQ(s.EndsWith(c.text, c.case_sensitive, c.clip), c.ends);
  }
}

TEST(IsTime, Cases) {
  // A colon or an am/pm mark is needed, so 1230 and 12.30 fail while 9 pm passes. The hour may be
  // left out, as in :45, and may go up to 24.
  const std::pair<const char*, bool> cases[] = {
      {"12:30", true},          {"9 pm", true},   {"9 AM", true}, {"24:00", true},
      {"25:00", false},         {"1230", false},  {"", false},    {"   ", false},
      {"12:3x", false},         {"12.30", false}, {":45", true},  {"00:00", true},
      {"99999999999:1", false},
  };
  for (const auto& [text, is_time] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StringValue::IsTime(text), is_time);
    StringValue s;
    s.SetValue(text);
    // The member call on a stored value must agree with the static call on the same text.
    EXPECT_EQ(s.IsTime(), is_time);
  }
}

TEST(PeekRam, LinesColumnsAndRefusal) {
  StringValue s;
  std::string bytes = "ABCDEFGHIJKLMNOP\x01\x7F\xFF";
  // The zero byte is added separately because a string built from a literal ends at its first
  // zero.
  bytes += '\0';
  s.SetValue(bytes);
  StringValue dump;
  // Without a text the value itself is dumped, and a length of 0 takes all 20 bytes: 16 on the
  // first line and 4 on the second, padded so that the last column lines up.
  s.PeekRam(dump, {}, 0, 32);
  EXPECT_EQ(dump.GetValue(),
            "00000000h  |  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 | ABCDEFGHIJKLMNOP\r\n"
            "00000010h  |  01 7f ff 00                                     | .\x7F\xFF.            "
            "\r\n");
  s.PeekRam(dump, "AB\n", 0, 0);  // decimal: 4 columns a byte, 13 missing on the line
  EXPECT_EQ(dump.GetValue(), "00000000h  |  065 066 010" + std::string(13 * 4, ' ') + " | AB." +
                                 std::string(13, ' ') + "\r\n");
  s.PeekRam(dump, {}, 2, 32);  // the first two bytes of the value
  EXPECT_EQ(dump.GetValue().substr(0, 19), "00000000h  |  41 42");
  StringValue empty;
  // Old content is put in first to show that a refused dump empties its target. The error is
  // recorded on the object that was asked, not on the target.
  dump.SetValue("old");
  empty.PeekRam(dump, {}, 0, 32);
  EXPECT_EQ(dump.Length(), 0);
  EXPECT_EQ(empty.LASTERROR(), "INVALID PeekRam at 0, len=0");
}

}  // namespace
}  // namespace merix::strings
