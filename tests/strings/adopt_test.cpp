// Raw memory handed over as the buffer (AdoptValue, SetValuePointer_): who frees which block. Run
// under the address sanitizer, a block freed twice, freed by neither side or read after it went
// fails these tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "strings/string_value.h"
#include "tests/strings/scratch_folder.h"

namespace merix::strings {
namespace {

// A block from malloc holding `bytes`, `size` bytes long (blanks after them).
char* Block(std::string_view bytes, long size) {
  auto* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
  std::memset(p, '.', static_cast<std::size_t>(size));
  std::memcpy(p, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(size)));
  return p;
}

TEST(AdoptValue, TheBlockBecomesTheBufferAndTheObjectFreesIt) {
  struct Case {
    const char* what;
    bool reset;
    long size;
    std::string value;
    long capacity;
  };
  const Case cases[] = {
      {"kept flags", false, 6, "banana", 6},
      {"reset first", true, 6, "banana", 6},
      {"size 0 frees the block", false, 0, "", 0},
      {"negative size frees the block", true, -4, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringValue s;
    s.SetValue("old value");
    s.AddLine("a line");
    s.LOGERRORS = 1;
    s.AdoptValue(c.size, Block("banana", std::max(c.size, 1L)), c.reset);
    EXPECT_EQ(s.GetValue(), c.value);
    EXPECT_EQ(s.Capacity(), c.capacity);
    EXPECT_EQ(s.LOGERRORS, c.reset ? 0 : 1);
    EXPECT_EQ(s.LineCount(), c.reset ? 0 : 1);
    s.Append("!");  // grows the adopted block with realloc
    EXPECT_EQ(s.GetValue(), c.value + "!");
  }
  StringValue s;
  s.AdoptValue(5, nullptr, false);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.ValueAddress(), nullptr);
}

TEST(AdoptValue, TheBufferItselfHandedBackIsKept) {
  StringValue s;
  s.SetValue("abcdef");
  char* own = s.ValueAddress();
  s.AdoptValue(3, own, false);
  EXPECT_EQ(s.ValueAddress(), own);
  EXPECT_EQ(s.GetValue(), "abc");
}

// The old buffer's fate: freed with free_first, else given back to the caller, who frees it. The
// usual use: point the value at another block for a while, then hand the old buffer back.
TEST(SetValuePointer, WhoFreesTheOldBuffer) {
  StringValue s;
  s.SetValue("original");
  char* const old = s.ValueAddress();
  const long old_size = s.Capacity(), old_length = s.Length();
  s.SetValuePointer_(Block("temporary", 20), 20, 9, false);
  EXPECT_EQ(s.GetValue(), "temporary");
  EXPECT_EQ(s.Capacity(), 20);
  EXPECT_EQ(std::string(old, 8), "original");           // not freed: still the caller's
  s.SetValuePointer_(old, old_size, old_length, true);  // the temporary block is freed
  EXPECT_EQ(s.GetValue(), "original");

  char* const given = s.ValueAddress();
  s.SetValuePointer_(Block("xyz", 3), 3, 3, false);
  std::free(given);  // let go of, so the caller's to free
  EXPECT_EQ(s.GetValue(), "xyz");
}

TEST(SetValuePointer, LengthsSizesAndFlags) {
  struct Case {
    const char* what;
    long size, length;
    bool use_buffer, clean;
    std::string value;
    long capacity;
    std::string whole;  // the buffer's bytes, up to the capacity
  };
  const Case cases[] = {
      {"part of the block", 10, 4, true, false, "abcd", 10, "abcdefgh.."},
      {"length cut to the size", 5, 50, true, false, "abcde", 5, "abcde"},
      {"negative length", 5, -1, true, false, "", 5, "abcde"},
      {"without USEBUFFER the size is the length", 10, 4, false, false, "abcd", 4, "abcd"},
      {"CLEANBUFFER blanks past the value", 10, 4, true, true, "abcd", 10, "abcd      "},
      {"size 0 frees the block", 0, 0, true, false, "", 0, ""},
      {"without USEBUFFER a length of 0 frees it", 10, 0, false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringValue s;
    s.USEBUFFER = c.use_buffer;
    s.CLEANBUFFER = c.clean;
    s.SetValue("old");
    s.SetValuePointer_(Block("abcdefgh", std::max(c.size, 1L)), c.size, c.length, true);
    EXPECT_EQ(s.GetValue(), c.value);
    EXPECT_EQ(s.Capacity(), c.capacity);
    EXPECT_EQ(std::string(s.ValueAddress() ? s.ValueAddress() : "", s.Capacity()), c.whole);
  }
}

TEST(SetValuePointer, TheBufferItselfHandedBackIsKept) {
  for (bool free_first : {false, true}) {
    StringValue s;
    s.SetValue(std::string(100, 'q'));
    s.Append("!");
    char* own = s.ValueAddress();
    s.SetValuePointer_(own, s.Capacity() + 1000, 7, free_first);  // no more than the buffer
    EXPECT_EQ(s.ValueAddress(), own);
    EXPECT_EQ(s.GetValue(), "qqqqqqq");
    EXPECT_LE(s.Capacity(), 255);
  }
}

// While streaming the stream's buffer stays the object's: the bytes are copied, the block freed,
// and the misuse reported; nothing is lost from the file.
TEST(SetValuePointer, WhileStreamingCopiesAndReports) {
  testing::ScratchFolder folder;
  const std::string file = (folder / "stream.txt").string();
  StringValue s;
  ASSERT_EQ(s.Stream(file, 1, false), 0);
  s.Append("first ");
  s.SetValuePointer_(Block("second", 6), 6, 6, true);
  EXPECT_EQ(s.LASTERROR(), "Error: Incorrect use when streaming to " + file);
  s.Flush();
  s.EndStream();
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "first second");
}

}  // namespace
}  // namespace merix::strings
