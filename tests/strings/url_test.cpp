// The percent codec against Python's urllib.parse, and the parts of URLs and file paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;

// Texts rich in what the codec treats apart: escapes, half escapes, marks and the space forms.
std::vector<std::string> UrlInputs() {
  // Both the seed passed here and the start value of x are constants, so a failing index printed
  // by the tests points at the same text on the next run.
  std::vector<std::string> inputs = RandomInputs(150, 40, 2718);
  // The inner size of 4 holds three characters and the closing zero, so a longer piece needs a
  // larger bound.
  static constexpr char kPieces[][4] = {"%", "%4", "%41", "%zz", "%2b", "%2B", "+",
                                        " ", "a",  "Z",   "9",   "-",   "_",   ".",
                                        "~", "&",  "=",   "?",   "/",   ":",   "\xE9"};
  unsigned x = 99;
  for (int i = 0; i < 150; ++i) {
    std::string s;
    // Gives 0 to 12 pieces, so the empty string is among the inputs too (i = 0, 13, 26 and so on).
    const int pieces = i % 13;
    for (int j = 0; j < pieces; ++j) {
      // A linear congruential step on unsigned arithmetic, which wraps by definition. The pick
      // uses the bits from 16 up because the low bits of such a sequence repeat after very short
      // periods.
      x = x * 1103515245u + 12345u;
      s += kPieces[(x >> 16) % std::size(kPieces)];
    }
    inputs.push_back(s);
  }
  inputs.push_back("a ");  // a blank at the end
  return inputs;
}

// Python serves as the reference in both space forms: quote_plus writes a blank as "+", quote
// writes it as "%20". With safe='' even "/" is escaped, which quote would otherwise leave alone.
TEST(StringPercentCodec, EncodeEqualsPythonQuote) {
  const std::vector<std::string> inputs = UrlInputs();
  const std::vector<std::string> plus = RunPython(
      "from urllib.parse import quote_plus\n"
      "for b in inputs: emit(quote_plus(b, safe='').encode())",
      inputs);
  const std::vector<std::string> quoted = RunPython(
      "from urllib.parse import quote\n"
      "for b in inputs: emit(quote(b, safe='').encode())",
      inputs);
  // The sizes are asserted before the loop because it indexes all three vectors with the same i.
  ASSERT_EQ(plus.size(), inputs.size());
  ASSERT_EQ(quoted.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(StringValue::UrlEncode(inputs[i], "", "", "", 64), plus[i]) << i;
    StringValue s;
    s.SetValue(inputs[i]);
    // The expected texts differ only in the blank, so adding 16 to the 64 used above must turn "+"
    // into "%20".
    s.UrlEncode(64 + 16);
    EXPECT_EQ(s.GetValue(), quoted[i]) << i;
    // The round trip holds although decoding turns "+" into a blank, because a "+" of the input
    // was written as "%2B".
    s.UrlDecode();
    EXPECT_EQ(s.GetValue(), inputs[i]) << i;  // and back
  }
}

TEST(StringPercentCodec, DecodeEqualsPythonUnquotePlus) {
  const std::vector<std::string> inputs = UrlInputs();
  // Latin-1 maps each byte to the code point of the same number and back, so a lone \xE9, which is
  // not valid UTF-8, survives the trip through Python's text type.
  const std::vector<std::string> expected = RunPython(
      "from urllib.parse import unquote_plus\n"
      "for b in inputs:\n"
      "    emit(unquote_plus(b.decode('latin-1'), encoding='latin-1').encode('latin-1'))",
      inputs);
  ASSERT_EQ(expected.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    StringValue s;
    s.SetValue(inputs[i]);
    s.UrlDecode();
    EXPECT_EQ(s.GetValue(), expected[i]) << i;
  }
}

TEST(StringPercentCodec, DecodeKeepsTheBufferRules) {
  StringValue s;
  s.CLEANBUFFER = 1;
  s.SetValue("a%41%42");
  // Read before decoding, since the claim is that shrinking the value from 7 bytes to 3 leaves the
  // allocation as it was.
  const long capacity = s.Capacity();
  s.UrlDecode();
  EXPECT_EQ(s.GetValue(), "aAB");
  EXPECT_EQ(s.Capacity(), capacity);
  EXPECT_EQ(std::string(s.ValueAddress() + 3, 4), "    ");  // the freed bytes are blank

  StringValue exact;
  // Without a spare buffer the capacity has to follow the length, here from 6 bytes down to 2.
  exact.USEBUFFER = 0;
  exact.SetValue("%7e%7E");
  exact.UrlDecode();
  EXPECT_EQ(exact.GetValue(), "~~");
  EXPECT_EQ(exact.Capacity(), 2);
}

TEST(StringUrlParts, Parameters) {
  struct Case {
    std::string name, url, expected;
  };
  // Items are split before they are decoded. In the "q" row the query ends at "#", the item is
  // "a+b%26c", and only then does "%26" become "&"; decoding first would cut the value at that
  // "&".
  const Case cases[] = {
      {"id", "x=1&id=7&id=8", "7"},
      {"ID", "x=1&id=7&id=8", ""},  // case matters
      {"i", "x=1&id=7&id=8", ""},   // the name must be followed by "="
      {"q", "s://h/p?q=a+b%26c&r=2#frag", "a b&c"},
      {"r", "s://h/p?q=1&r=2#frag", "2"},
      {"x", "s://h/p?x=", ""},
      {"x", "s://h/p?x=1=2", "1=2"},  // after the item's first "="
      {"id ", "id=5   ", "5"},        // trailing blanks count for neither
      {"a", "s://h#frag?a=1", ""},    // a "?" inside the fragment starts no query
  };
  StringValue s;
  for (const Case& c : cases) EXPECT_EQ(s.UrlParameter(c.name, c.url), c.expected) << c.url;
  s.SetValue("s://h/p?a=1&b=%41");
  EXPECT_EQ(s.UrlParameter("b"), "A");  // the value itself when no URL is given
  // The whole query comes back undecoded, unlike a single parameter.
  EXPECT_EQ(s.UrlParameters(), "a=1&b=%41");
}

TEST(StringUrlParts, SchemeHostPortPathAndFileName) {
  struct Case {
    std::string url;
    std::string protocol, host, host_port;
    long port;
    std::string path, path_file, file_name, parameters;
  };
  // The fragment is handled differently by the two path calls: for "d/f.txt#top  " the path with
  // file keeps "#top" and loses only the blanks, while the file name stops before "#". The path
  // without file has no closing slash.
  const Case cases[] = {
      {"s://h:8080/a", "s", "h", "h:8080", 8080, "", "a", "a", ""},
      {"s://host/a", "s", "host", "host", 0, "", "a", "a", ""},
      {"h/a", "", "h", "h", 0, "", "a", "a", ""},
      {"s://h/a/b/f.htm?x", "s", "h", "h", 0, "a/b", "a/b/f.htm", "f.htm", "x"},
      {"s://h/", "s", "h", "h", 0, "", "", "", ""},
      {"s://h:80?x#y", "s", "h", "h:80", 80, "", "", "", "x"},
      {"s://h/d/f.txt#top  ", "s", "h", "h", 0, "d", "d/f.txt#top", "f.txt", ""},
      {"a?b=s://x", "", "a", "a", 0, "", "", "", "b=s://x"},
      {"s://h:12ab/", "s", "h", "h:12ab", 12, "", "", "", ""},  // the leading digits
      {"s://h:99999999999/", "s", "h", "h:99999999999", 0, "", "", "", ""},
      // A "/" or ":" of the query, the fragment or the path is no part of the host.
      {"s://h?u=/x", "s", "h", "h", 0, "", "", "", "u=/x"},
      {"s://h/a:8", "s", "h", "h", 0, "", "a:8", "a:8", ""},
      {"s://h#a:5", "s", "h", "h", 0, "", "", "", ""},
  };
  StringValue s;
  for (const Case& c : cases) {
    EXPECT_EQ(s.UrlProtocol(c.url), c.protocol) << c.url;
    EXPECT_EQ(s.UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(s.UrlHost(c.url, true), c.host_port) << c.url;
    EXPECT_EQ(s.UrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(s.UrlPath(c.url), c.path) << c.url;
    EXPECT_EQ(s.UrlPath(c.url, true), c.path_file) << c.url;
    EXPECT_EQ(s.UrlFileName(c.url), c.file_name) << c.url;
    EXPECT_EQ(s.UrlParameters(c.url), c.parameters) << c.url;
  }
  // A fresh object has no URL to fall back on, which must give empty parts and port 0.
  StringValue empty;
  EXPECT_EQ(empty.UrlHost(), "");
  EXPECT_EQ(empty.UrlPort(), 0);
}

TEST(StringUrlParts, FolderAndFileName) {
  struct Case {
    std::string path, folder, name, name_with_extension;
  };
  // The extension starts at the last dot of the name, so "f.tar.gz" gives "f.tar". A leading dot
  // after a folder belongs to the name, while a bare ".profile" has an empty name part.
  const Case cases[] = {
      {"c:\\dir\\sub\\f.txt", "c:\\dir\\sub", "f", "f.txt"},
      {"a/b/c", "a/b", "c", "c"},
      {"bare", "", "bare", "bare"},
      {"c:\\dir\\f.tar.gz", "c:\\dir", "f.tar", "f.tar.gz"},
      {"c:\\dir\\.profile", "c:\\dir", ".profile", ".profile"},
      {".profile", "", "", ".profile"},
      {"c:\\dir\\", "c:\\dir", "", ""},
      {"d.x/name", "d.x", "name", "name"},  // a dot of the folder is no extension
      {"a/b\\c.d  ", "a/b", "c", "c.d"},    // "\" before "/"; trailing blanks dropped
  };
  StringValue s;
  for (const Case& c : cases) {
    EXPECT_EQ(s.PathPart(c.path), c.folder) << c.path;
    EXPECT_EQ(s.FileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(s.FileNamePart(c.path, true), c.name_with_extension) << c.path;
  }
  s.SetValue("x/y/z.pdf");
  EXPECT_EQ(s.PathPart(), "x/y");
  EXPECT_EQ(s.FileNamePart(), "z");
}

}  // namespace
}  // namespace merix::strings
