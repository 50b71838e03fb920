// Streaming a value to a file: the file and the buffer after each append, a million appends
// against a plain copy, setting, prepending and ending while streaming, and files that cannot be
// written (the bytes are kept, up to a bound, and written once the file can be).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "strings/string_value.h"
#include "tests/strings/scratch_folder.h"

namespace merix::strings {
namespace {

using testing::ScratchFolder;

constexpr long kMiB = 1048576;

std::string Block(char c, std::size_t n) {
  return std::string(n, c);
}

TEST(Stream, StartingAndRefusing) {
  ScratchFolder folder;
  const std::pair<long, long> sizes[] = {{0, 10 * kMiB}, {600, 10 * kMiB}, {3, 3 * kMiB}};
  for (const auto& [asked, capacity] : sizes) {
    StringValue s;
    ASSERT_EQ(s.Stream(".\\s.txt", asked, false), 0);
    EXPECT_EQ(s.Capacity(), capacity);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.StreamFileName(), ".\\s.txt");
  }
  StringValue s;
  s.USEBUFFER = 0;
  EXPECT_EQ(s.Stream(".\\s.txt", 1, false), 1);
  EXPECT_EQ(s.LASTERROR(), "Cannot Stream if UseBuffer not true");
  EXPECT_EQ(s.StreamFileName(), "");
  s.USEBUFFER = 1;
  EXPECT_EQ(s.Stream("   ", 1, false), 1);
  EXPECT_EQ(s.LASTERROR(), "No filename specified");
  EXPECT_EQ(s.Flush(), 1);
  EXPECT_EQ(s.LASTERROR(), "flush ignored as not currently streaming");
}

TEST(Stream, ThreeBlocksThroughAOneMebibyteBuffer) {
  ScratchFolder folder;
  const std::string a = Block('a', 600000), b = Block('b', 600000), c = Block('c', 600000);
  StringValue s;
  ASSERT_EQ(s.Stream(".\\tres.txt", 1, false), 0);
  s.Append(a);
  EXPECT_EQ(folder.Read("tres.txt"), "");
  EXPECT_EQ(s.GetValue(), a);
  s.Append(b);
  EXPECT_EQ(folder.Read("tres.txt"), a);
  EXPECT_EQ(s.GetValue(), b);
  s.Append(c);
  EXPECT_EQ(folder.Read("tres.txt"), a + b);
  EXPECT_EQ(s.GetValue(), c);
  EXPECT_EQ(s.Capacity(), kMiB);
  EXPECT_EQ(s.Flush(), 0);
  EXPECT_EQ(folder.Read("tres.txt"), a + b + c);
  EXPECT_EQ(s.Length(), 0);
}

// Appends of every form and of random sizes, a few larger than the buffer, end in the file in
// the order they were made.
TEST(Stream, AMillionAppendsMakeThePlainCopy) {
  ScratchFolder folder;
  std::mt19937 random(7);
  std::string expected;
  {
    StringValue s;
    ASSERT_EQ(s.Stream(".\\copia.txt", 1, false), 0);
    std::string piece;
    for (int i = 0; i < 1000000; ++i) {
      const unsigned kind = random() % 50000;
      const std::size_t n = kind == 0 ? kMiB + random() % (2 * kMiB) : random() % 40;
      piece.assign(n, static_cast<char>('A' + random() % 26));
      if (kind == 1) {
        s.AppendChar('\n');
        expected += '\n';
      } else if (kind == 2) {
        const bool separated = s.Length() > 0;  // the separator follows a value in the buffer
        s.Append(piece, 0, ";");
        expected += (separated ? ";" : "") + piece;
      } else {
        s.Append(piece);
        expected += piece;
      }
    }
  }  // the end of the object writes the rest
  EXPECT_TRUE(folder.Read("copia.txt") == expected);
  EXPECT_EQ(std::filesystem::file_size(folder / "copia.txt"), expected.size());
}

TEST(Stream, SettingPrependingAndEnding) {
  ScratchFolder folder;
  StringValue s;
  ASSERT_EQ(s.Stream(".\\v.txt", 1, false), 0);
  s.SetValue("uno");
  s.SetValue("dos");  // "uno" goes to the file first
  EXPECT_EQ(folder.Read("v.txt"), "uno");
  EXPECT_EQ(s.GetValue(), "dos");
  s.SetValue(s.GetValuePtr(2, 3));  // from its own buffer: "dos" is written, "os" stays
  EXPECT_EQ(folder.Read("v.txt"), "unodos");
  EXPECT_EQ(s.GetValue(), "os");
  s.Prepend("pre", 0, ",");  // the old value reaches the file once, then the prepended text
  EXPECT_EQ(folder.Read("v.txt"), "unodosos");
  EXPECT_EQ(s.GetValue(), "pre,");
  EXPECT_EQ(s.LASTERROR(), "Warning: Dubious use of prepend when streaming to .\\v.txt");
  s.EndStream();
  EXPECT_EQ(s.GetValue(), "pre,");
  s.Append("x");
  EXPECT_EQ(folder.Read("v.txt"), "unodosos");
  EXPECT_EQ(s.Flush(), 1);
}

TEST(Stream, ANewFileStartsBeforeTheValueGoesIn) {
  ScratchFolder folder;
  folder.Write("n.txt", "viejo");
  StringValue s;
  s.SetValue("previo");
  ASSERT_EQ(s.Stream(".\\n.txt", 1, false), 0);
  EXPECT_EQ(folder.Read("n.txt"), "previo");
  s.Append("mas");
  ASSERT_EQ(s.Stream(".\\N.TXT", 1, false), 0);  // the same file again, without append: emptied
  EXPECT_EQ(folder.Read("n.txt"), "");
  s.Append("otra vez");
  ASSERT_EQ(s.Stream(".\\otro.txt", 1, true), 0);  // the old file receives what it was sent
  EXPECT_EQ(folder.Read("n.txt"), "otra vez");
  s.Append("!");
  s.Reset(false);  // flushes and ends streaming
  EXPECT_EQ(folder.Read("otro.txt"), "!");
  EXPECT_EQ(s.StreamFileName(), "");
}

// A file that cannot be written keeps the bytes in the value; the next flush that can write
// them does, in order.
TEST(Stream, AFileThatCannotBeWrittenYet) {
  ScratchFolder folder;
  const std::string a = Block('a', 600000), b = Block('b', 600000), c = Block('c', 2 * kMiB);
  StringValue s;
  ASSERT_EQ(s.Stream(".\\sub\\f.txt", 1, true), 0);
  s.Append(a);
  s.Append(b);  // the flush fails: both stay
  EXPECT_EQ(s.GetValue(), a + b);
  EXPECT_EQ(s.WINERRORCODE(), ENOENT);
  EXPECT_NE(s.LASTERROR().find(std::strerror(ENOENT)), std::string::npos);
  EXPECT_EQ(s.StreamWrite(c), 1);  // straight to the file fails too: kept
  EXPECT_EQ(s.Length(), static_cast<long>(a.size() + b.size() + c.size()));
  std::filesystem::create_directory(folder / "sub");
  s.Append("d");
  EXPECT_EQ(s.Flush(), 0);
  EXPECT_EQ(folder.Read("sub/f.txt"), a + b + c + "d");
  EXPECT_EQ(s.Capacity(), kMiB);  // the buffer is back to its size
}

TEST(Stream, AFullDeviceRefusesPastTheBound) {
  StringValue s;
  ASSERT_EQ(s.Stream("/dev/full", 1, false), 0);  // a device is not removed
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  const std::string block = Block('z', 600000);
  s.Append(block);
  s.Append(block);
  EXPECT_EQ(s.WINERRORCODE(), ENOSPC);
  EXPECT_EQ(s.Length(), 1200000);
  for (int i = 0; i < 30; ++i) s.Append(block);
  EXPECT_LE(s.Length(), 16 * kMiB);
  EXPECT_GT(s.Length(), 15 * kMiB);
  EXPECT_EQ(s.LASTERROR(),
            "The stream file /dev/full cannot be written; 600000 bytes were refused.");
  EXPECT_EQ(s.StreamWrite(block), 1);
  s.EndStream();
}

}  // namespace
}  // namespace merix::strings
