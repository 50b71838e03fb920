// The buffer policy: how big the buffer is made as a value grows, shrinks and is emptied.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

TEST(StringBuffer, FirstBufferIsExactThenGrowsByTheTable) {
  struct Case {
    long first;  // length set first (exact buffer)
    long grown;  // length after growing
    long capacity;
  };
  const Case cases[] = {
      {10, 11, 50},           {10, 50, 50},           {10, 51, 255},
      {300, 301, 511},        {300, 512, 1024},       {1000, 1025, 16384},
      {10, 20000, 40000},     {10, 1048576, 2097152}, {10, 1048577, 1048577 + 1048576},
      {10, 3000000, 4048576},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(std::string(static_cast<std::size_t>(c.first), 'x'));
    EXPECT_EQ(s.Capacity(), c.first);
    s.Append(std::string(static_cast<std::size_t>(c.grown - c.first), 'y'));
    EXPECT_EQ(s.Capacity(), c.capacity) << c.first << " -> " << c.grown;
    EXPECT_EQ(s.Length(), c.grown);
    EXPECT_EQ(s.GetValue(c.first + 1), std::string(static_cast<std::size_t>(c.first), 'x') + "y");
  }
}

TEST(StringBuffer, NextCapacityTable) {
  StringValue s;
  s.SetValue("a");  // the object has sized its first buffer
  const std::pair<long, long> table[] = {
      {0, 50},        {50, 50},           {51, 255},          {255, 255},    {256, 511},
      {511, 511},     {512, 1024},        {1024, 1024},       {1025, 16384}, {16384, 16384},
      {16385, 32770}, {1048576, 2097152}, {1048577, 2097153}, {-5, 1048571}};
  for (auto [n, size] : table) EXPECT_EQ(s.NextCapacity(n), size) << n;
}

TEST(StringBuffer, GrowingByOneByteKeepsTheValue) {
  StringValue s;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    s.AppendChar(c);
    expected += c;
  }
  EXPECT_EQ(s.GetValue(), expected);
  EXPECT_EQ(s.Capacity(), 16384);
}

TEST(StringBuffer, WithoutUseBufferEveryLengthIsExact) {
  StringValue s;
  s.USEBUFFER = 0;
  s.SetValue("abc");
  EXPECT_EQ(s.Capacity(), 3);
  s.Append("de");
  EXPECT_EQ(s.Capacity(), 5);
  s.SetLength(2, false);
  EXPECT_EQ(s.Capacity(), 2);
  EXPECT_EQ(s.GetValue(), "ab");
  s.SetValue("wxyz");
  EXPECT_EQ(s.Capacity(), 4);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Length(), 0);
}

TEST(StringBuffer, ClearKeepsTheBufferAndCleanBufferBlanksIt) {
  StringValue s;
  s.SetValue(std::string(100, 'x'));
  s.Clear();
  EXPECT_EQ(s.Capacity(), 100);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(std::string(s.ValueAddress(), 100), std::string(100, 'x'));

  StringValue clean;
  clean.CLEANBUFFER = 1;
  clean.SetValue(std::string(100, 'x'));
  clean.Clear();
  EXPECT_EQ(clean.Capacity(), 100);
  EXPECT_EQ(std::string(clean.ValueAddress(), 100), std::string(100, ' '));
}

TEST(StringBuffer, CleanBufferKeepsTheSparePartBlank) {
  StringValue s;
  s.CLEANBUFFER = 1;
  s.SetValue("abcdef");
  s.SetLength(2, false);
  s.SetValue("x");
  EXPECT_EQ(std::string(s.ValueAddress(), 6), "x     ");
}

TEST(StringBuffer, GrowingTheLengthBlanksTheNewBytes) {
  StringValue s;
  s.SetValue("abcdef");
  s.SetLength(2, false);
  s.SetLength(5, false);
  EXPECT_EQ(s.GetValue(), "ab   ");
}

TEST(StringBuffer, ResetWithoutReleaseKeepsTheBuffer) {
  StringValue s;
  s.SetValue(std::string(100, 'x'));
  s.USEBUFFER = 1;
  s.CLEANBUFFER = 1;
  s.LOGERRORS = 1;
  s.ENCODING = 2;
  s.Reset(false);
  EXPECT_EQ(s.Capacity(), 100);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.USEBUFFER, 1);
  EXPECT_EQ(s.CLEANBUFFER, 0);
  EXPECT_EQ(s.LOGERRORS, 0);
  EXPECT_EQ(s.ENCODING, 0);
  EXPECT_EQ(s.LASTERROR(), " ");
  // After a reset the next buffer is exact again.
  s.Reset(true);
  EXPECT_EQ(s.Capacity(), 0);
  s.SetValue("abc");
  EXPECT_EQ(s.Capacity(), 3);
}

TEST(StringBuffer, ReserveAndShrink) {
  StringValue s;
  s.SetValue("abc");
  s.Reserve(1000);
  EXPECT_EQ(s.Capacity(), 1000);
  EXPECT_EQ(s.GetValue(), "abc");
  s.Shrink();
  EXPECT_EQ(s.Capacity(), 3);
  EXPECT_EQ(s.AddLength(2), 5);
  EXPECT_EQ(s.GetValue(), "abc  ");
  s.SetLength(0, false);
  s.Shrink();
  EXPECT_EQ(s.Capacity(), 0);
}

TEST(StringBuffer, ExactLengthAtCapacityKeepsTheBuffer) {
  StringValue s;
  s.SetValue(std::string(40, 'x'));
  s.Append("y");  // capacity 50
  s.SetLength(50, true);
  EXPECT_EQ(s.Capacity(), 50);
  EXPECT_EQ(s.GetValue(), std::string(40, 'x') + "y" + std::string(9, ' '));
  s.SetLength(20, true);
  EXPECT_EQ(s.Capacity(), 20);
}

TEST(StringBuffer, AFailedAllocationReportsAndLosesNothing) {
  const long huge = 1L << 50;
  StringValue grown;
  grown.SetValue("abc");
  grown.SetLength(huge, false);
  EXPECT_EQ(grown.GetValue(), "abc");
  EXPECT_EQ(grown.LASTERROR(),
            "Memory allocation failed trying to get " + std::to_string(huge) + " bytes.");

  StringValue fresh;
  fresh.SetLength(huge, true);
  EXPECT_EQ(fresh.Length(), 0);
  EXPECT_EQ(fresh.Capacity(), 0);
  EXPECT_EQ(fresh.LASTERROR(),
            "Memory allocation failed trying to get " + std::to_string(huge) + " bytes.");
}

TEST(StringBuffer, LargeValuesGrowByOneMebibyte) {
  StringValue s;
  s.SetValue("start");
  const std::string block(1 << 20, 'b');
  for (int i = 0; i < 5; ++i) s.Append(block);
  EXPECT_EQ(s.Length(), 5 + 5 * (1 << 20));
  EXPECT_EQ(s.Capacity(), s.Length() + (1 << 20));
  EXPECT_EQ(s.GetValue(6), "startb");
  EXPECT_EQ(s.Slice(s.Length(), 0), "b");
  s.SetLength(10, true);  // back into an ordinary buffer
  EXPECT_EQ(s.GetValue(), "startbbbbb");
}

// The mapping of this process that holds `address`: its first and last address, and whether it
// carries the large-page advice ("hg" among its flags). {0, 0, false} when none does.
struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool large_pages = false;
};
Mapping MappingOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  Mapping found;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (line.find(':') == std::string::npos || line.find('-') < line.find(':')) {
      if (fields >> std::hex >> start >> dash >> end && dash == '-') {
        if (inside) return found;
        inside = start <= at && at < end;
        if (inside) found = {start, end, false};
        continue;
      }
    }
    if (inside && line.starts_with("VmFlags:")) found.large_pages = line.find(" hg") != line.npos;
  }
  return found;
}

// A value grown 1 MiB at a time to tens of megabytes stays in one mapping, so that realloc moves
// it by remapping its pages instead of copying the whole value at every step; advice on a part
// of the mapping would cut it in three.
TEST(StringBuffer, ALargeValueGrowingStaysOneMapping) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
  constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
  constexpr bool kSanitized = false;
#endif
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  const bool kAdvised = !kSanitized && modes.find("[madvise]") != std::string::npos;
  StringValue s;
  const std::string block(1 << 20, 'b');
  for (int i = 0; i < 40; ++i) {
    s.Append(block);
    if (s.Length() < (16 << 20)) continue;
    const Mapping m = MappingOf(s.ValueAddress());
    const auto buffer = reinterpret_cast<std::uintptr_t>(s.ValueAddress());
    ASSERT_NE(m.end, 0u);
    ASSERT_GE(m.end, buffer + static_cast<std::uintptr_t>(s.Capacity())) << s.Length() << " bytes";
    // The allocator of an ordinary build gives large blocks mappings of their own, advised whole
    // (the sanitizers' allocator does not, and is not advised).
    if (kAdvised) {
      EXPECT_TRUE(m.large_pages) << s.Length() << " bytes";
    }
  }
  EXPECT_EQ(s.Length(), 40 << 20);
}

}  // namespace
}  // namespace merix::strings
