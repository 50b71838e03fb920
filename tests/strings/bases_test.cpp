// Hexadecimal text, byte lists, number bases, reversing and byte order.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Checks hexadecimal text, byte lists, number bases, long division, reversal and byte swaps
// against literal results. The member forms load a value with SetValue, rewrite it in place and
// are read back with GetValue, while the static forms take their input as arguments and return the
// result. Each table row gets a fresh StringValue, so an error text left by one row cannot reach
// the next. Where one object serves a whole test, each step starts from what the last one left, so
// the order of the steps matters.
TEST(StringHex, ToAndFrom) {
  StringValue s;
  // The length is given because a string built from the bare literal would end at its leading zero
  // byte.
  s.SetValue(std::string("\x00\xAB\xFF", 3));
  s.ToHex(0, false);
  EXPECT_EQ(s.GetValue(), "00abff");
  s.SetValue(std::string("\x00\xAB\xFF", 3));
  s.ToHex(StringValue::kHexUpper, true);
  EXPECT_EQ(s.GetValue(), "00 AB FF");
  // Colon, dash and blank are skipped and both letter cases are read; the last 7 has no partner
  // digit and gives no byte, so three bytes come out.
  s.SetValue("00:ab-FF 7");
  s.FromHex();
  EXPECT_EQ(s.GetValue(), std::string("\x00\xAB\xFF", 3));
  s.SetValue("zz");
  s.FromHex();
  EXPECT_EQ(s.Length(), 0);
  // With 0 as the second argument the trailing blanks are not converted; with 3 the first three
  // bytes are, so one blank appears as 20.
  EXPECT_EQ(StringValue::ToHex("ab  ", 0, 1), "6162");
  EXPECT_EQ(StringValue::ToHex("ab  ", 3, 0), "616220");
  EXPECT_EQ(StringValue::BytesToHex("  ", 0, 0), "");
  EXPECT_EQ(StringValue::ByteToHex(0x0A), "0a");
  EXPECT_EQ(StringValue::HexToByte("ff"), 255);
  EXPECT_EQ(StringValue::HexToByte("A"), 10);
  EXPECT_EQ(StringValue::HexToByte("123"), 0);
  EXPECT_EQ(StringValue::HexToByte(""), 0);
  EXPECT_EQ(StringValue::LongToHex(0x12AB00FF), "12ab00ff");
  EXPECT_EQ(StringValue::LongToHex(-1), "ffffffff");
}

TEST(StringHex, Arrays) {
  StringValue s;
  s.SetValue("AB");
  s.ToHexArray();
  EXPECT_EQ(s.GetValue(), "[0x41,0x42]");
  s.FromHexArray();
  EXPECT_EQ(s.GetValue(), "AB");
  s.Clear();
  s.ToHexArray();
  EXPECT_EQ(s.GetValue(), "[]");
  s.FromHexArray();
  EXPECT_EQ(s.Length(), 0);
  // Text without the brackets is not taken as a list and stays as it was.
  s.SetValue("0x41");
  s.FromHexArray();
  EXPECT_EQ(s.GetValue(), "0x41");
}

TEST(StringBases, BaseToLong) {
  struct Case {
    const char* text;
    long base;
    std::int32_t result;
  };
  // "zz" in base 36 is 35 * 36 + 35 = 1295. The 9 is no octal digit and adds nothing, blanks may
  // surround the sign, and leading zeros do not count towards the size limit. Bases 1 and 37 give
  // 0.
  const Case cases[] = {
      {"ff", 16, 255},
      {"-101", 2, -5},
      {"19", 8, 1},
      {"  - 42  ", 10, -42},
      {"0", 10, 0},
      {"", 10, 0},
      {"zz", 36, 1295},
      {"12", 1, 0},
      {"12", 37, 0},
      {"7fffffff", 16, INT32_MAX},
      {"-80000000", 16, INT32_MIN},
      {"000000000000000000000000000001", 10, 1},
  };
  for (const Case& c : cases) {
    StringValue s;
    EXPECT_EQ(s.BaseToLong(c.text, c.base), c.result) << c.text << " base " << c.base;
    // A single blank is the state without an error, and the unusable bases 1 and 37 leave it so
    // too.
    EXPECT_EQ(s.LASTERROR(), " ");
  }
}

TEST(StringBases, NumbersOutsideThirtyTwoBitsAreRefused) {
  // The first two lie one step beyond INT32_MAX and INT32_MIN. As 0 is also a valid result, only
  // the error text tells a refusal from a zero.
  for (const char* text : {"80000000", "-80000001", "ffffffffff"}) {
    StringValue s;
    EXPECT_EQ(s.BaseToLong(text, 16), 0) << text;
    EXPECT_NE(s.LASTERROR(), " ");
  }
}

TEST(StringBases, LongToBase) {
  EXPECT_EQ(StringValue::LongToBase(255, 16, false), "FF");
  EXPECT_EQ(StringValue::LongToBase(255, 16, true), "ff");
  EXPECT_EQ(StringValue::LongToBase(-5, 2, false), "-101");
  EXPECT_EQ(StringValue::LongToBase(0, 2, false), "0");
  EXPECT_EQ(StringValue::LongToBase(5, 40, false), "0");
  // The magnitude of INT32_MIN does not fit in 32 bits, so its digits cannot be had by negating it
  // in that type.
  EXPECT_EQ(StringValue::LongToBase(INT32_MIN, 16, true), "-80000000");
}

TEST(StringBases, DivideAndConvert) {
  struct Case {
    const char* value;
    long from, to;
    const char* result;
  };
  // The sign is dropped: "-1z" in base 36 gives 36 + 35 = 71. Zeros alone shrink to a single "0".
  const Case cases[] = {{"255", 10, 16, "ff"},
                        {"0", 10, 16, "0"},
                        {"000", 10, 2, "0"},
                        {"a", 16, 2, "1010"},
                        {"FF", 16, 10, "255"},
                        {"123456789012345678901234567890", 10, 16, "18ee90ff6c373e0ee4e3f0ad2"},
                        {"7", 8, 8, "7"},
                        {"-1z", 36, 10, "71"},
                        {"zzzzzzzz", 36, 2, "101001000011010111010000001111111111111111"},
                        {"4294967296", 10, 16, "100000000"},
                        {"100000000", 16, 10, "4294967296"}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.ConvertBase(c.from, c.to), 0);
    EXPECT_EQ(s.GetValue(), c.result) << c.value;
  }
  // A long number goes there and back between bases of every size.
  std::string long_number = "1";
  for (int i = 0; i < 3000; ++i) long_number += static_cast<char>('0' + (i * 7 + 3) % 10);
  for (long base : {2L, 3L, 7L, 16L, 36L}) {
    StringValue s;
    s.SetValue(long_number);
    ASSERT_EQ(s.ConvertBase(10, base), 0);
    ASSERT_EQ(s.ConvertBase(base, 10), 0);
    EXPECT_EQ(s.GetValue(), long_number) << base;
  }
  StringValue s;
  s.SetValue("1");
  EXPECT_EQ(s.ConvertBase(10, 40), 1);
  s.SetValue("100");
  long remainder = -1;
  // The quotient replaces the value and the remainder goes out through the reference: 100 = 14 * 7
  // + 2.
  EXPECT_EQ(s.DivideInBase(7, remainder, 10), 0);
  EXPECT_EQ(s.GetValue(), "14");
  EXPECT_EQ(remainder, 2);
  EXPECT_EQ(s.DivideInBase(1, remainder, 10), 0);
  EXPECT_EQ(remainder, 0);
  EXPECT_EQ(s.GetValue(), "14");
  EXPECT_EQ(s.DivideInBase(-3, remainder, 10), 1);
  EXPECT_EQ(s.GetValue(), "14");
  s.SetValue("zzzzzzzz");
  EXPECT_EQ(s.DivideInBase(2147483647, remainder, 36), 0);  // no overflow in the carry
  EXPECT_EQ(s.GetValue(), "10h");  // 36^8 - 1 = 1313 * 2147483647 + 1463878944
  EXPECT_EQ(remainder, 1463878944);
  s.SetValue("zzz");
  EXPECT_EQ(s.DivideInBase(LONG_MAX, remainder, 36), 0);  // nor with the largest divisor
  // A quotient of zero is left as empty text, not "0", and the whole dividend, 36^3 - 1 = 46655,
  // becomes the remainder.
  EXPECT_EQ(s.GetValue(), "");
  EXPECT_EQ(remainder, 46655);
  // These digits are a 64-bit LONG_MAX followed by a 0, that is LONG_MAX * 16, so the quotient is
  // 16, written "10".
  s.SetValue("7fffffffffffffff0");
  EXPECT_EQ(s.DivideInBase(LONG_MAX, remainder, 16), 0);
  EXPECT_EQ(s.GetValue(), "10");
  EXPECT_EQ(remainder, 0);
}

TEST(StringReverse, ValueAndByteOrder) {
  StringValue s;
  for (auto [in, out] : {std::pair{"abc", "cba"}, {"ab", "ba"}, {"", ""}}) {
    s.SetValue(in);
    s.Reverse();
    EXPECT_EQ(s.GetValue(), out);
  }
  EXPECT_EQ(StringValue::Reverse(""), "");
  EXPECT_EQ(StringValue::Reverse("xyz"), "zyx");
  EXPECT_EQ(StringValue::SwapLong(0x11223344), 0x44332211);
  EXPECT_EQ(StringValue::SwapLong(StringValue::SwapLong(-12345)), -12345);
  EXPECT_EQ(StringValue::ToBigEndianLong(0x01020304), 0x04030201);

  // Bytes are swapped in pairs; the fifth has no partner and stays at the end.
  s.SetValue(std::string("A\0B\0C", 5));
  s.SwapBytes();
  EXPECT_EQ(s.GetValue(), std::string("\0A\0B\0", 4) + "C");

  s.SetValue(std::string("A\0", 2));
  s.ENCODING = 2;
  s.ToBigEndian();
  EXPECT_EQ(s.GetValue(), std::string("\0A", 2));
  EXPECT_EQ(s.ENDIAN, 1);
  // ENDIAN is already 1, so a second call must not swap the bytes back.
  s.ToBigEndian();
  EXPECT_EQ(s.GetValue(), std::string("\0A", 2));
  s.ToLittleEndian();
  EXPECT_EQ(s.GetValue(), std::string("A\0", 2));
  // The byte order is changed only for ENCODING 2; with 1 the same call leaves the bytes alone.
  s.ENCODING = 1;
  s.ToBigEndian();
  EXPECT_EQ(s.GetValue(), std::string("A\0", 2));
}

}  // namespace
}  // namespace merix::strings
