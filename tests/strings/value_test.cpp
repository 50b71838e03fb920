// Setting, reading, cropping and cutting the value; error reporting and the trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Checks StringValue through its public calls, mostly on objects local to each test, so the tests
// share no state. Cases that depend on how the bytes are stored run twice, with USEBUFFER 1 and 0,
// because the value may then keep spare room or must fit exactly. The error and trace tests create
// an rt::DebugCapture before the object writes anything and compare the captured lines with this
// prefix, which reads the thread number at the time of the call.
std::string Prefix() {
  return "[st][" + std::to_string(rt::ThreadNumber()) + "] ";
}

TEST(StringValueSet, ClipAndBinaryBytes) {
  StringValue s;
  s.SetValue("abc   ", true);
  EXPECT_EQ(s.Length(), 3);
  s.SetValue("abc   ");
  EXPECT_EQ(s.Length(), 6);
  // The explicit length carries the zero byte; a conversion from the bare literal would stop at
  // "a".
  s.SetValue(std::string_view("a\0b", 3));
  EXPECT_EQ(s.GetValue(), std::string("a\0b", 3));
  // Setting a value resets the flag, even when the new value is empty.
  s.BASE64 = 1;
  s.SetValue("");
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.BASE64, 0);
}

TEST(StringValueSet, FromAPartOfItself) {
  for (std::uint8_t use_buffer : {1, 0}) {
    StringValue s;
    s.USEBUFFER = use_buffer;
    s.SetValue("abcdef");
    // The argument points into the object's own buffer, so the bytes have to be copied out or
    // moved before that buffer is overwritten or released. The exact-size mode is the harder case,
    // as the length drops from 6 to 3.
    s.SetValue(s.GetValuePtr(3, 5));
    EXPECT_EQ(s.GetValue(), "cde");
  }
}

TEST(StringValueSet, FromAnotherObjectWithFlagsAndLines) {
  StringValue a, b;
  a.SetValue("xyz");
  a.ENCODING = 1;
  a.AddLine("one");
  a.AddLine("");
  b.AddLine("old");
  // The option replaces the lines of b instead of adding to them: "old" is gone, and the empty
  // second line of a still counts as a line.
  b.SetValue(a, StringValue::SetValueOption::kWithLines);
  EXPECT_EQ(b.GetValue(), "xyz");
  EXPECT_EQ(b.ENCODING, 1);
  ASSERT_EQ(b.LineCount(), 2);
  EXPECT_EQ(b.GetLine(1), "one");
  EXPECT_EQ(b.GetLine(2), "");
  b.SetValueFromLine(1);
  EXPECT_EQ(b.GetValue(), "one");
  b.SetValueFromLine(2);
  EXPECT_EQ(b.Length(), 0);
  b.SetValueFromLine(9);
  EXPECT_EQ(b.Length(), 0);
}

TEST(StringValueSet, FromCStringByEncoding) {
  StringValue s;
  // Encoding 0 ends at the first zero byte and yields "a". Encoding 2 reads pairs and ends at the
  // first zero pair, bytes 5 and 6, so it yields four bytes and never reaches "c".
  const char bytes[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
  s.SetValueFromCString(bytes, 0);
  EXPECT_EQ(s.GetValue(), "a");
  s.SetValueFromCString(bytes, 2);
  EXPECT_EQ(s.GetValue(), std::string("a\0b\0", 4));
  EXPECT_EQ(s.ENCODING, 2);
  s.SetValueFromCString(nullptr, -1);
  EXPECT_EQ(s.Length(), 0);
}

TEST(StringValueSet, TakeValueMovesTheBuffer) {
  StringValue a, b;
  a.SetValue("moved");
  a.GZIPPED = 1;
  // Taken before the move, because an equal address afterwards is what proves that the bytes were
  // not copied.
  const char* address = a.ValueAddress();
  b.TakeValue(a);
  EXPECT_EQ(b.GetValue(), "moved");
  EXPECT_EQ(b.ValueAddress(), address);
  EXPECT_EQ(b.GZIPPED, 1);
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 0);
}

TEST(StringValueRead, GetSubStringSlice) {
  StringValue s;
  s.SetValue("abc");
  EXPECT_EQ(s.GetValue(5), "abc");
  EXPECT_EQ(s.GetValue(0), "");
  EXPECT_EQ(s.GetValue(2), "ab");
  // Positions are 1-based and a start of 0 counts as 1. The second number differs by method:
  // SubString takes a length, where 0 gives nothing, while Slice and GetValuePtr take an inclusive
  // end, where 0 means the end of the value. Ends past the value are cut back to it.
  s.SetValue("abcdef");
  EXPECT_EQ(s.SubString(2, 10), "bcdef");
  EXPECT_EQ(s.SubString(0, 2), "ab");
  EXPECT_EQ(s.SubString(7, 1), "");
  EXPECT_EQ(s.SubString(3, 0), "");
  EXPECT_EQ(s.Slice(0, 0), "abcdef");
  EXPECT_EQ(s.Slice(4, 2), "");
  EXPECT_EQ(s.Slice(2, 3), "bc");
  EXPECT_EQ(s.Slice(5, 99), "ef");
  EXPECT_EQ(s.GetValuePtr(2, 0), "bcdef");
  EXPECT_EQ(s.GetValuePtr(7), "");
  EXPECT_EQ(s.GetValuePtr(3, 2), "");
  EXPECT_EQ(s.GetValuePtr(5, 50), "ef");
}

TEST(StringValueRead, CountCharsClipLengthCString) {
  StringValue s;
  s.SetValue("a\xC3\xB1o  ");  // "año" in UTF-8 and two blanks
  // The value has six bytes but five characters, as \xC3\xB1 is one. ClipLength below counts
  // bytes, hence 4.
  EXPECT_EQ(s.CountChars("", 1, true), 5);
  EXPECT_EQ(s.CountChars("", 0, false), 6);
  EXPECT_EQ(s.CountChars("abcd", 2, false), 2);
  EXPECT_EQ(s.ClipLength(), 4);
  EXPECT_EQ(StringValue::ClipLength("x  "), 1);
  auto c = s.ToCString();
  ASSERT_TRUE(c);
  EXPECT_EQ(std::strlen(c.get()), 4u);
  // The copy drops the trailing blanks and closes with two zero bytes, at 4 and 5, so it also ends
  // properly when read in two-byte units.
  EXPECT_EQ(c[5], 0);
  s.Clear();
  EXPECT_FALSE(s.ToCString());
}

TEST(StringValueCrop, Ranges) {
  struct Case {
    long start, end;
    const char* result;
  };
  // Both ends are inclusive and 1-based. A start below 1 counts as 1, an end of 0 means the last
  // byte, an end past the value is cut back, and a start after the end leaves nothing.
  const Case cases[] = {{2, 4, "bcd"}, {0, 0, "abcdef"}, {3, 0, "cdef"},
                        {-1, 2, "ab"}, {4, 2, ""},       {6, 9, "f"}};
  for (std::uint8_t use_buffer : {1, 0}) {
    for (const Case& c : cases) {
      StringValue s;
      s.USEBUFFER = use_buffer;
      s.CLEANBUFFER = use_buffer;
      s.SetValue("abcdef");
      s.Crop(c.start, c.end);
      EXPECT_EQ(s.GetValue(), c.result) << c.start << ".." << c.end;
      // With a buffer the bytes behind the value must be blank; without one, or when nothing is
      // allocated, there must be no spare bytes at all.
      if (use_buffer && s.Capacity() > 0)
        EXPECT_EQ(std::string(s.ValueAddress() + s.Length(), static_cast<std::size_t>(s.Spare())),
                  std::string(static_cast<std::size_t>(s.Spare()), ' '));
      else
        EXPECT_EQ(s.Capacity(), s.Length());
    }
  }
}

TEST(StringValueCut, TruncateAtSpace) {
  struct Case {
    const char* value;
    long n, back, forward;
    const char* result;
  };
  // In the first row byte 8 lies inside "wonderful". Going back at most 5 finds the space at 6, so
  // 5 bytes remain; the next space ahead, at 16, is out of reach. With no space in range, as in
  // the second row, the cut falls at n itself.
  const Case cases[] = {
      {"hello wonderful world", 8, 5, 5, "hello"},
      {"abcdefghijkl", 8, 5, 5, "abcdefgh"},
      {"hello world", 6, 2, 2, "hello"},      // the byte at n is a space
      {"hello world", 5, 0, 3, "hello"},      // found going forward
      {"ab cdefgh ij", 8, 0, 0, "ab cdefg"},  // no search at all
      {"hello", 9, 1, 1, "hello"},            // already short enough
      {"hello", 1, 1, 1, ""},                 // n below 2 empties
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.TruncateAtSpace(c.n, c.back, c.forward), static_cast<long>(strlen(c.result)));
    EXPECT_EQ(s.GetValue(), c.result) << c.value << " " << c.n;
  }
}

TEST(StringValueNames, ExtensionPartAndCodePages) {
  StringValue s;
  s.SetValue("C:\\data\\file.tar.gz");
  // An empty argument means the object's own value.
  EXPECT_EQ(s.ExtensionPart("", false), "gz");
  EXPECT_EQ(s.ExtensionPart("report.pdf  ", false), "pdf");
  EXPECT_EQ(s.ExtensionPart("dir.v2/file", false), "");
  EXPECT_EQ(s.ExtensionPart("name.", false), "");
  EXPECT_EQ(s.ExtensionPart("folder\\", false), "");
  EXPECT_EQ(s.ExtensionPart("noext", false), "");
  EXPECT_EQ(StringValue::CharsetToCodePage(204, false), 1251);
  EXPECT_EQ(StringValue::CharsetToCodePage(0, false), 1252);
  EXPECT_EQ(StringValue::CharsetToCodePage(238, true), 1252);
}

TEST(StringValueErrors, ReportErrorStoresAndTracesWhenForced) {
  rt::DebugCapture capture;
  StringValue s;
  s.ReportError("Method  ", "Something failed.  ", false);
  EXPECT_EQ(s.LASTERROR(), "Something failed.");
  EXPECT_TRUE(capture.Lines().empty());
  s.ReportError("Method", "", true);
  // An empty text is stored as one blank, not as an empty string.
  EXPECT_EQ(s.LASTERROR(), " ");
  s.ReportError("Method", "Forced.", true);
  s.LOGERRORS = 1;
  s.ReportError("Other", "Logged.", false);
  const auto lines = capture.Lines();
  // Four reports give three lines: the first was neither forced nor made with LOGERRORS set, so it
  // was only stored.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Prefix() + "Method:");  // the trace drops trailing blanks
  EXPECT_EQ(lines[1], Prefix() + "Method: Forced.");
  EXPECT_EQ(lines[2], Prefix() + "Other: Logged.");
}

TEST(StringValueErrors, TheSystemCodeIsTracedOnlyWithItsOwnError) {
  rt::DebugCapture capture;
  StringValue s;
  s.SetWinErrorCode(2);
  s.ReportError("LoadFile", "Could not open.", true);
  s.ReportError("Append", "Later problem.", true);
  // The code stays readable after the second report, although only the first report traced it.
  EXPECT_EQ(s.WINERRORCODE(), 2);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Prefix() + "LoadFile: Could not open.");
  EXPECT_EQ(lines[1], Prefix() + "  API Error: 2: " + StringValue::WinErrorText(2));
  EXPECT_FALSE(StringValue::WinErrorText(2).empty());
  EXPECT_EQ(lines[2], Prefix() + "Append: Later problem.");
}

TEST(StringValueErrors, TraceUsesTheValueWhenAsked) {
  rt::DebugCapture capture;
  StringValue s;
  s.Trace("text  ", false);
  s.Trace("", false);
  s.SetValue("value ");
  s.Trace("ignored", true);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Prefix() + "text");
  // Spelled out because Prefix() ends in a blank, which the trace drops when the text is empty.
  // The object's own value, in contrast, keeps its trailing blank.
  EXPECT_EQ(lines[1], "[st][" + std::to_string(rt::ThreadNumber()) + "]");
  EXPECT_EQ(lines[2], Prefix() + "value ");
}

}  // namespace
}  // namespace merix::strings
