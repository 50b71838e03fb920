// Typed bytes of a string value, with Python's struct as the independent reader and writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;
using Any = StringValue::AnyValue;

// Stores numbers and text as raw bytes, reads them back and compares both directions with expected
// bytes, lowest byte first. SetBytes and GetBytes choose the layout from a type name in either
// case and return false when they refuse. The Read and Write functions have a fixed type and take
// an offset counted from 1. The last test joins these paths: the same bytes are decoded here and
// in Python, the numbers compared, and then both encodings compared.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

TEST(StringTypedBytes, SetBytesByTypeName) {
  struct Case {
    Any variable;
    std::string type;
    std::string bytes;  // empty: refused
  };
  // A whole-number type first drops the fraction, then keeps only its low bytes: 300 leaves 300 -
  // 256 = 44, and 70000 leaves 4464, or 0x1170. The limit for refusal is the signed 64-bit range,
  // not the width of the type, which is why 1e19 fails even for ULONG.
  const Case cases[] = {
      {std::int64_t{300}, "BYTE", Bytes({44})},
      {-1.7, "SHORT", Bytes({0xFF, 0xFF})},
      {std::int64_t{1}, "long", Bytes({1, 0, 0, 0})},
      {std::int64_t{70000}, "SHORT", Bytes({0x70, 0x11})},       // cut to 16 bits
      {4294967295.9, "ULONG", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},  // toward zero
      {std::string("258"), "USHORT", Bytes({2, 1})},
      {*core::Decimal::Parse("-2.99"), "LONG", Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {1.5, "SREAL", Bytes({0, 0, 0xC0, 0x3F})},
      {std::int64_t{2}, "DECIMAL", Bytes({0, 0, 0, 0, 0, 0, 0, 0x40})},
      {1e300, "SREAL", Bytes({0, 0, 0x80, 0x7F})},  // beyond a float: infinity
      {std::string("abc "), "CSTRING", "abc "},
      {std::int64_t{-12}, "STRING", "-12"},
      {2.5, "pstring", "2.5"},
      // Refused: no number a whole-number type can take, never converted with undefined results.
      {std::nan(""), "LONG", ""},
      {-HUGE_VAL, "BYTE", ""},
      {1e19, "ULONG", ""},
      {*core::Decimal::Parse("99999999999999999999"), "SHORT", ""},
      {std::string(""), "STRING", ""},
      {std::int64_t{1}, "QUAD", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    StringValue s;
    s.SetValue("old");
    EXPECT_EQ(s.SetBytes(c.variable, c.type), !c.bytes.empty());
    // A refused call must leave the earlier value in place.
    EXPECT_EQ(s.GetValue(), c.bytes.empty() ? "old" : c.bytes);
  }
  StringValue s;
  s.SetBytes(std::int64_t{1}, "QUAD");
  EXPECT_EQ(s.LASTERROR(),
            "Cannot store the passed value, it is not of a valid type (QUAD is not supported)");
  s.SetBytes(std::nan(""), "BYTE");
  EXPECT_EQ(s.LASTERROR(), "Cannot store the passed value, it is not a number (NaN)");
  s.SetBytes(1e19, "LONG");
  EXPECT_EQ(s.LASTERROR(),
            "Cannot store the passed value, 1e+19 is beyond the range of a 64-bit whole number");
  s.SetBytes(std::string(), "STRING");
  EXPECT_EQ(s.LASTERROR(), "Cannot store the passed string, the length is zero");
  // The real types store NaN and infinities as they are.
  ASSERT_TRUE(s.SetBytes(HUGE_VAL, "REAL"));
  double d = 0;
  s.ReadReal(d, 1);
  EXPECT_EQ(d, HUGE_VAL);
}

TEST(StringTypedBytes, GetBytesByTypeName) {
  struct Case {
    std::string value, type;
    bool ok;
    Any expected;
  };
  // A numeric type needs at least its full width in the value, so three bytes are no LONG, while
  // the string types accept even an empty value. The type name also decides the sign: four 0xFF
  // bytes are 4294967295 as ULONG and -1 as LONG.
  const Case cases[] = {
      {Bytes({1, 2, 3}), "LONG", false, {}},
      {Bytes({1, 0, 0, 0}), "LONG", true, std::int64_t{1}},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "ULONG", true, std::int64_t{4294967295}},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), "long", true, std::int64_t{-1}},
      {Bytes({0xFE, 0xFF}), "SHORT", true, std::int64_t{-2}},
      {Bytes({0xFE, 0xFF}), "USHORT", true, std::int64_t{65534}},
      {Bytes({0, 0, 0xC0, 0x3F}), "SREAL", true, 1.5},
      {Bytes({0, 0, 0xC0, 0x3F}), "REAL", false, {}},
      {"", "BYTE", false, {}},
      {"", "STRING", true, std::string()},
      {"x y", "PSTRING", true, std::string("x y")},
      {"x", "QUAD", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    StringValue s;
    s.SetValue(c.value);
    Any v = std::string("unchanged");
    EXPECT_EQ(s.GetBytes(v, c.type), c.ok);
    EXPECT_EQ(v, c.ok ? c.expected : Any(std::string("unchanged")));
  }
}

// The value forms read the value only: the spare part of the buffer may hold an older value.
TEST(StringTypedBytes, ReadsStayInsideTheValue) {
  StringValue s;
  s.SetValue("ABCDEFGH");
  s.SetValue(Bytes({0x34, 0x12}));  // the buffer keeps "CDEFGH" past the value
  // Without the old bytes still in the buffer, a read past the value would have nothing wrong to
  // pick up and the checks below would prove little.
  ASSERT_GE(s.Capacity(), 8);
  std::int32_t l = 0;
  s.ReadLong(l, 1);
  EXPECT_EQ(l, 0x20201234);  // the missing bytes read as blanks, not "CD"
  std::int16_t v = 0;
  s.ReadShort(v, 2);
  // Only 0x12 is left at position 2, so a blank, 0x20, becomes the high byte.
  EXPECT_EQ(v, 0x2012);
  char text[4];
  s.ReadString(text, 1);
  EXPECT_EQ(std::string(text, 4), Bytes({0x34, 0x12, ' ', ' '}));
  // Starting from 7 shows that bytes which are no packed decimal store 0 instead of leaving the
  // variable alone.
  core::Decimal d = 7;
  s.ReadDecimal(d, {3, 0}, 1);  // two bytes are there, DECIMAL(3,0) needs two: 0x34 0x12 is none
  EXPECT_EQ(d, 0);

  StringValue empty;
  std::uint8_t b = 9;
  empty.ReadByte(b, 1);
  EXPECT_EQ(b, 9);  // nothing read from an empty value
}

TEST(StringTypedBytes, ReadAtOffsets) {
  StringValue s;
  s.SetValue(Bytes({0, 0, 0x34, 0x12}));
  std::int16_t v = 0;
  s.ReadShort(v, 3);
  EXPECT_EQ(v, 0x1234);
  s.ReadShort(v, -5);  // below 1 is 1
  EXPECT_EQ(v, 0);
  s.ReadShort(v, 4);
  EXPECT_EQ(v, 0x2012);
  // Past the end of a value that is not empty, both bytes read as blanks, whereas an empty value
  // leaves the variable untouched.
  s.ReadShort(v, 1000);
  EXPECT_EQ(v, 0x2020);

  // Packed decimal holds two digits a byte, with the sign in the last half byte. From position 2
  // the digits are 01234 and the sign C, giving 12.34 with two decimals; from position 5 they are
  // 005 and D, giving -5.
  const std::string packed = Bytes({'x', 0x01, 0x23, 0x4C, 0x00, 0x5D});
  core::Decimal d;
  StringValue::ReadDecimal(packed, d, {5, 2}, 2);
  EXPECT_EQ(d.ToString(), "12.34");
  StringValue::ReadDecimal(packed, d, {3, 0}, 5);
  EXPECT_EQ(d.ToString(), "-5");
  StringValue::ReadDecimal(packed, d, {5, 2}, 5);  // runs past the buffer
  EXPECT_EQ(d, 0);

  const std::string text("ab\0cd", 5);
  char fixed[4];
  StringValue::ReadString(std::string_view(text.data(), 5), fixed, 2);
  EXPECT_EQ(std::string(fixed, 4), std::string("b\0cd", 4));
  // The last byte is kept for the terminator, so only three of the four letters of "ello" fit.
  char c_string[4];
  StringValue::ReadCString("hello", c_string, 2);
  EXPECT_EQ(std::string(c_string, 4), std::string("ell\0", 4));
  // The first byte holds the length, and the unused tail is filled with zeros.
  char p_string[5];
  StringValue::ReadPString("hi", p_string, 1);
  EXPECT_EQ(std::string(p_string, 5), std::string("\x02hi\0\0", 5));
}

TEST(StringTypedBytes, WritesAndCopies) {
  char buffer[6] = {'.', '.', '.', '.', '.', '.'};
  StringValue::WriteLong(0x04030201, buffer, 4);  // 4 + 4 - 1 exceeds 6: nothing
  EXPECT_EQ(std::string(buffer, 6), "......");
  // The last offset that fits: 3 + 4 - 1 = 6.
  StringValue::WriteLong(0x04030201, buffer, 3);
  EXPECT_EQ(std::string(buffer, 6), Bytes({'.', '.', 1, 2, 3, 4}));
  // Offset 0 is taken as 1. PeekByte stores its byte too, at 6 here, while offset 7 lies outside
  // the buffer and changes nothing.
  StringValue::WriteByte(7, buffer, 0);
  StringValue::PeekByte('z', buffer, 6);
  StringValue::PeekByte('q', buffer, 7);
  EXPECT_EQ(std::string(buffer, 6), Bytes({7, '.', 1, 2, 3, 'z'}));

  struct Case {
    std::string text;
    std::size_t size;
    bool clip;
    long result;
    std::string stored;
  };
  // The result is 0 when the text fits, the full text length when it was cut, and -1 for a
  // destination of no size. Clipping drops trailing blanks before the comparison, so "ab" and four
  // blanks fit in 3 bytes with it but report 6 without it, though the stored bytes are equal.
  const Case cases[] = {
      {"abcdef", 4, false, 6, "abcd"}, {"abcdef", 10, false, 0, "abcdef    "},
      {"ab    ", 3, true, 0, "ab "},   {"ab    ", 3, false, 6, "ab "},
      {"   ", 2, true, 0, "  "},       {"abc", 0, false, -1, ""},
  };
  for (const Case& c : cases) {
    std::string destination(c.size, '#');
    EXPECT_EQ(StringValue::CopyTo(c.text, destination, c.clip), c.result) << c.text;
    EXPECT_EQ(destination, c.stored) << c.text;
  }

  StringValue s;
  // The literal is split because a and b are hexadecimal digits and would otherwise join the \x05
  // escape.
  s.SetFromPString(
      std::string_view("\x05"
                       "ab",
                       3));  // a length byte beyond the bytes given
  EXPECT_EQ(s.GetValue(), "ab");
  s.SetFromAddress("xyz");
  EXPECT_EQ(s.GetValue(), "xyz");
  s.SetFromCString(nullptr);
  EXPECT_EQ(s.Length(), 0);
}

// struct.pack and struct.unpack of the same numbers and bytes.
TEST(StringTypedBytes, EqualsPythonStruct) {
  const char* const formats[] = {"<B", "<h", "<H", "<i", "<I", "<f", "<d"};
  const std::vector<std::string> inputs = RandomInputs(60, 8, 31337);
  std::vector<std::string> padded;
  // The widest format needs 8 bytes, so shorter inputs are filled up with 0x55.
  for (std::string s : inputs)
    padded.push_back(s.append(8 - std::min<std::size_t>(8, s.size()), '\x55'));
  std::string script = "import struct\nfmts = [";
  for (const char* f : formats) script += std::string("'") + f + "',";
  // The script emits two results for each input and format, first the number as text and then its
  // packed bytes. The loops below must read them in the same order.
  script +=
      "]\n"
      "for b in inputs:\n"
      "    for f in fmts:\n"
      "        v = struct.unpack(f, b[:struct.calcsize(f)])[0]\n"
      "        emit(repr(v).encode())\n"
      "        emit(struct.pack(f, v))\n";
  const std::vector<std::string> results = RunPython(script, padded);
  // This must stop the test on a wrong count, since the loops index the results without checking.
  ASSERT_EQ(results.size(), padded.size() * std::size(formats) * 2);
  std::size_t r = 0;
  for (const std::string& b : padded) {
    for (const char* f : formats) {
      const std::string& text = results[r++];
      const std::string& packed = results[r++];
      const std::string type = f == std::string("<B")   ? "BYTE"
                               : f == std::string("<h") ? "SHORT"
                               : f == std::string("<H") ? "USHORT"
                               : f == std::string("<i") ? "LONG"
                               : f == std::string("<I") ? "ULONG"
                               : f == std::string("<f") ? "SREAL"
                                                        : "REAL";
      SCOPED_TRACE(type + " " + text);
      StringValue s;
      s.SetValue(b);
      Any v;
      ASSERT_TRUE(s.GetBytes(v, type));
      // Python's repr of a float gives enough digits to restore the same double, so the comparison
      // below can be exact.
      const double expected = std::strtod(text.c_str(), nullptr);
      const double ours = std::holds_alternative<double>(v)
                              ? std::get<double>(v)
                              : static_cast<double>(std::get<std::int64_t>(v));
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(ours));
        continue;  // a NaN's payload need not come back through Python
      }
      EXPECT_EQ(ours, expected);
      // SetBytes and Write... of the number write what struct.pack writes.
      StringValue back;
      ASSERT_TRUE(back.SetBytes(v, type));
      EXPECT_EQ(back.GetValue(), packed);
      // Nine bytes are just enough for a REAL at offset 2, as 2 + 8 - 1 = 9. The written bytes
      // therefore begin at index 1.
      std::string buffer(9, '\0');
      if (type == "LONG") StringValue::WriteLong(static_cast<std::int32_t>(ours), buffer, 2);
      if (type == "USHORT") StringValue::WriteUShort(static_cast<std::uint16_t>(ours), buffer, 2);
      if (type == "SREAL") StringValue::WriteSReal(static_cast<float>(ours), buffer, 2);
      if (type == "REAL") StringValue::WriteReal(ours, buffer, 2);
      if (type == "LONG" || type == "USHORT" || type == "SREAL" || type == "REAL") {
        EXPECT_EQ(buffer.substr(1, packed.size()), packed);
      }
    }
  }
}

}  // namespace
}  // namespace merix::strings
