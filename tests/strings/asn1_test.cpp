// ASN.1 elements written and read one level at a time, with openssl asn1parse as the independent
// reader of nested elements.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Taking int lets values such as 0xFE stand in the braces without a narrowing error, and adding
// byte by byte keeps zeros that a C string would end at.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Content of up to 127 bytes has its length in one byte. From 128 on the head is 0x84 and four
// bytes, highest first, even where fewer would do: 70000 is 0x00011170, written 00 01 11 70. The
// head is thus either 2 or 6 bytes long, which the nested test below counts on.
TEST(StringAsn1, Encode) {
  struct Case {
    std::size_t content;
    std::string head;
  };
  const Case cases[] = {
      {0, Bytes({0x04, 0x00})},
      {127, Bytes({0x04, 0x7F})},
      {128, Bytes({0x04, 0x84, 0x00, 0x00, 0x00, 0x80})},
      {70000, Bytes({0x04, 0x84, 0x00, 0x01, 0x11, 0x70})},
  };
  for (const Case& c : cases) {
    const std::string content(c.content, 'x');
    StringValue s;
    s.AsnEncode("\x04", content, false);
    EXPECT_EQ(s.GetValue(), c.head + content) << c.content;
    s.SetValue(content);
    // With true the object's own value is the content and the argument is left out.
    s.AsnEncode("\x04", "ignored", true);
    EXPECT_EQ(s.GetValue(), c.head + content) << c.content;
  }
  StringValue n;
  n.AsnEncodeNumber("\x02", 300);
  EXPECT_EQ(n.GetValue(), Bytes({0x02, 0x04, 0x2C, 0x01, 0x00, 0x00}));
  n.AsnEncodeNumber("\x02", 5);
  EXPECT_EQ(n.GetValue(), Bytes({0x02, 0x01, 0x05}));
  n.AsnEncodeNumber("\x02", -2);
  EXPECT_EQ(n.GetValue(), Bytes({0x02, 0x01, 0xFE}));
}

// Content of 4 GiB has no four-byte length: refused, the value left as it was. The content is
// a mapping that is never touched, so it takes no memory.
TEST(StringAsn1, EncodeRefusesContentOf4GiB) {
  // 2^32 is one more than the largest number four length bytes can hold.
  const std::size_t size = std::size_t{1} << 32;
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  StringValue s;
  s.SetValue("before");
  s.AsnEncode("\x04", std::string_view(static_cast<const char*>(map), size), false);
  EXPECT_EQ(s.GetValue(), "before");
  EXPECT_EQ(s.LASTERROR(),
            "Cannot encode 4294967296 bytes of content, the length of an element is at most "
            "4294967295 bytes");
  munmap(map, size);
}

// The position counts from 1, with 0 read as 1, and moves past the element on success: a two-byte
// head and three bytes of content lead from 1 to 6. Length byte 0x80 means the content runs up to
// two zero bytes, which are passed over but not handed out. A failure returns 1 and empties the
// target. The position then stays put, except when the content runs past the end, where it is left
// just after the head.
TEST(StringAsn1, Decode) {
  const std::string big(256, 'b');
  struct Case {
    std::string value;
    long position;
    long result;
    std::string content;
    long after;  // the position afterwards
  };
  const Case cases[] = {
      {Bytes({0x04, 0x03}) + "abc" + "zz", 0, 0, "abc", 6},
      {"zz" + Bytes({0x04, 0x81, 0x02}) + "ab", 3, 0, "ab", 8},
      {Bytes({0x04, 0x82, 0x01, 0x00}) + big, 1, 0, big, 261},
      {Bytes({0x04, 0x83, 0x00, 0x01, 0x00}) + big, 1, 0, big, 262},  // three length bytes
      {Bytes({0x04, 0x84, 0x00, 0x00, 0x00, 0x02}) + "ab", 1, 0, "ab", 9},
      {Bytes({0x04, 0x00}) + "x", 1, 0, "", 3},
      {Bytes({0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}) + "x", 1, 0, Bytes({2, 1, 5}), 8},
      {Bytes({0x30, 0x80, 0x00, 0x00}), 1, 0, "", 5},
      // Failures read nothing outside the value.
      {Bytes({0x04, 0x05}) + "abc", 1, 1, "", 3},                  // content runs past the end
      {Bytes({0x30, 0x80, 0x02, 0x01, 0x05, 0x00}), 1, 1, "", 1},  // no end marker: back
      {Bytes({0x04, 0x85, 0, 0, 0, 0, 1}) + "a", 1, 1, "", 1},     // five length bytes
      {Bytes({0x04, 0x82, 0x01}), 1, 1, "", 1},                    // length bytes missing
      {Bytes({0x04}), 1, 1, "", 1},                                // no length byte
      {Bytes({0x04, 0x01, 0x41}), 4, 1, "", 4},                    // past the value
      {Bytes({0x04, 0x01, 0x41}), -3, 1, "", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value).substr(0, 60));
    StringValue s, target;
    s.SetValue(c.value);
    // Old content in the target shows that a failed call empties it rather than leaving it alone.
    target.SetValue("old");
    long position = c.position;
    EXPECT_EQ(s.AsnDecode(position, target), c.result);
    EXPECT_EQ(target.GetValue(), c.content);
    EXPECT_EQ(position, c.after);
  }
}

// The sizes add up from the inside: 6 bytes of text and 206 of octets make 212, with a 6-byte head
// 218, and with the 3-byte number 221. Those are the lengths openssl has to list.
TEST(StringAsn1, NestedElementsReadBackAndByOpenssl) {
  StringValue number, text, octets, inner, outer;
  number.AsnEncodeNumber("\x02", 5);
  text.AsnEncode("\x0C", "hola", false);
  octets.AsnEncode("\x04", std::string(200, '\x7F'), false);
  inner.SetValue(text);
  inner.Append(octets);
  inner.AsnEncode("\x30", {}, true);
  outer.SetValue(number);
  outer.Append(inner);
  outer.AsnEncode("\x30", {}, true);

  // Our reader walks it back.
  long position = 1;
  StringValue body, element;
  // The tag comes back padded with blanks to three characters and is compared by length, as no
  // terminator is expected.
  char tag[3];
  ASSERT_EQ(outer.AsnDecode(position, body, tag), 0);
  EXPECT_EQ(std::string(tag, 3), "\x30  ");
  EXPECT_EQ(position, outer.Length() + 1);
  position = 1;
  ASSERT_EQ(body.AsnDecode(position, element), 0);
  EXPECT_EQ(element.GetValue(), "\x05");
  ASSERT_EQ(body.AsnDecode(position, element), 0);
  // Decoding takes off one head only, so the second element is the inner sequence without its six
  // head bytes, its own elements still encoded.
  EXPECT_EQ(element.GetValue(), inner.GetValue().substr(6));
  EXPECT_EQ(position, body.Length() + 1);

  char path[] = "/tmp/merix-asn1-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and the
  // file closed before openssl opens it.
  std::ofstream(path, std::ios::binary) << outer.GetValue();
  std::string listing;
  const std::string command = std::string("openssl asn1parse -inform DER -in ") + path;
  // Should the pipe fail to open, the listing stays empty and the searches below fail. The output
  // is read to its end before pclose, so openssl can finish writing and give its real exit status.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    for (int c; (c = std::fgetc(pipe)) != EOF;) listing += static_cast<char>(c);
    EXPECT_EQ(pclose(pipe), 0) << listing;
  }
  std::remove(path);
  // depth, length and content of every element, in order
  for (const char* line :
       {"d=0  hl=6 l= 221 cons: SEQUENCE", "d=1  hl=2 l=   1 prim: INTEGER", ":05",
        "d=1  hl=6 l= 212 cons: SEQUENCE", "d=2  hl=2 l=   4 prim: UTF8STRING        :hola",
        "d=2  hl=6 l= 200 prim: OCTET STRING"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

}  // namespace
}  // namespace merix::strings
