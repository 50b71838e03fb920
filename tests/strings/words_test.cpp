// Words, word wrap and polyline listings, the polylines encoded by Python after the published
// algorithm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RunPython;

// Runs the word, wrap and polyline methods of StringValue over tables of texts with their expected
// results, each on a fresh object from this helper. Word positions are 1-based bytes, and 0 stands
// for "no word". Wrapping is checked on small texts and on one long paragraph whose words must all
// come out in order. Polylines are checked against hand-made codes and then against random points
// that a Python encoder writes, whose listing is parsed back into numbers.
std::unique_ptr<StringValue> Value(std::string_view text) {
  auto s = std::make_unique<StringValue>();
  s->SetValue(text);
  return s;
}

TEST(StringWords, StartEndAndCount) {
  // "hello" takes bytes 3 to 7, the comma is 8 and "world" takes 10 to 14, so 15 is past the end
  // and gives 0.
  auto s = Value("  hello, world");
  EXPECT_EQ(s->WordStart(1, 0, 1), 3);
  EXPECT_EQ(s->WordStart(14, 0, -1), 10);
  EXPECT_EQ(s->WordStart(8, 0, -1), 3);  // on the comma: the word before it
  EXPECT_EQ(s->WordStart(2, 0, -1), 0);
  EXPECT_EQ(s->WordStart(15, 0, 1), 0);
  EXPECT_EQ(s->WordEnd(3, 0), 7);
  // An end is found only from inside a word; on a separator the result is 0.
  EXPECT_EQ(s->WordEnd(8, 0), 0);
  EXPECT_EQ(s->CountWords(1, 0), 2);
  EXPECT_EQ(s->CountWords(0, 0), 0);
  EXPECT_EQ(Value("ab.")->WordEnd(3, 0), 0);
  EXPECT_EQ(Value("ab")->WordEnd(2, 0), 2);
  // The literal is split because "\x01b" would be read as the single byte 0x1B.
  EXPECT_EQ(Value("a\x01"
                  "b")
                ->WordEnd(1, 8),
            1);  // type 8: control characters separate
  EXPECT_EQ(Value("a-b c")->WordEnd(1, 2), 3);
}

TEST(StringWords, GetWordByTypeAndRules) {
  struct Case {
    std::string text;
    long n, start, type;
    std::string delimiters;
    bool numbers;
    std::string expected;
    long first, last;
  };
  // A negative n counts words from the end, and n = 0 or too few words gives "" with both
  // positions 0. A delimiter list replaces the default separators: with "|" the blank in "b c" no
  // longer separates. A listed apostrophe still stays inside "don't" and after "in", as in
  // "runnin'", but is dropped around "quoted" and after "an". With numbers on, marks between
  // digits stay, so "1,000.50" is one word at 6 to 13.
  const Case cases[] = {
      {"  hello, world", 2, 1, 0, "", false, "world", 10, 14},
      {"  hello, world", -1, 0, 0, "", false, "world", 10, 14},
      {"  hello, world", -2, 0, 0, "", false, "hello", 3, 7},
      {"  hello, world", 0, 1, 0, "", false, "", 0, 0},
      {"  hello, world", 5, 1, 0, "", false, "", 0, 0},
      {"  hello, world", -3, 0, 0, "", false, "", 0, 0},
      {"don't stop", 1, 1, 0, "", false, "don", 1, 3},
      {"don't stop", 1, 1, 0, " '", false, "don't", 1, 5},
      {"'quoted'", 1, 1, 0, " '", false, "quoted", 2, 7},
      {"runnin' fast", 1, 1, 0, " '", false, "runnin'", 1, 7},
      {"in' x", 1, 1, 0, " '", false, "in'", 1, 3},
      {"an' x", 1, 1, 0, " '", false, "an", 1, 2},
      {"cost 1,000.50 now", 1, 1, 0, "", true, "cost", 1, 4},
      {"cost 1,000.50 now", 2, 1, 0, "", true, "1,000.50", 6, 13},
      {"cost 1,000.50 now", 2, 1, 0, "", false, "1", 6, 6},
      {"cost 1,000.50 now", -2, 0, 0, "", true, "1,000.50", 6, 13},
      {"at 10:30, 12/05.", 3, 1, 0, "", true, "12/05", 11, 15},
      {"a-b c", 1, 1, 2, "", false, "a-b", 1, 3},
      {"a-b c", 2, 1, 2, "-", false, "c", 5, 5},  // type 2 ignores the list
      {"fish &amp; chips", 2, 1, 1, "", false, "chips", 12, 16},
      {"fish &amp; chips", -2, 0, 1, "", false, "fish", 1, 4},
      {"fish &amp; chips", 2, 1, 0, "", false, "amp", 7, 9},
      {"a|b c", 2, 1, 0, "|", false, "b c", 3, 5},
  };
  for (const Case& c : cases) {
    auto s = Value(c.text);
    // Starting from -1 shows that the call sets both positions even when it finds no word, where 0
    // is expected.
    long first = -1, last = -1;
    EXPECT_EQ(s->GetWord(c.n, c.start, c.type, c.delimiters, c.numbers, first, last), c.expected)
        << c.text << " n " << c.n;
    EXPECT_EQ(first, c.first) << c.text << " n " << c.n;
    EXPECT_EQ(last, c.last) << c.text << " n " << c.n;
    EXPECT_EQ(s->GetWord(c.n, c.start, c.type, c.delimiters, c.numbers), c.expected);
  }
  // Type 1 takes the entity "&amp;" as a separator; type 0 sees "amp" as a third word.
  EXPECT_EQ(Value("fish &amp; chips")->CountWords(1, 1), 2);
  EXPECT_EQ(Value("fish &amp; chips")->CountWords(1, 0), 3);
}

TEST(StringWords, NormalizeWords) {
  struct Case {
    std::string text;
    long type;
    std::string delimiters;
    bool numbers;
    std::string expected;
  };
  // Words are rejoined with one blank, and separators at either end vanish. In type 2 a line end
  // is not a separator, so "b\r\n" stays one word and keeps its break.
  const Case cases[] = {
      {"  one,  two;three ", 0, "", false, "one two three"},
      {"one", 0, "", false, "one"},
      {" ,;. ", 0, "", false, ""},
      {"a  b\r\n c", 2, "", false, "a b\r\n c"},
      {"x &lt; y", 1, "", false, "x y"},
      {"pay 1,000.50!", 0, "", true, "pay 1,000.50"},
  };
  for (const Case& c : cases) {
    auto s = Value(c.text);
    s->NormalizeWords(c.type, c.delimiters, c.numbers);
    EXPECT_EQ(s->GetValue(), c.expected) << c.text;
  }
}

TEST(StringWordWrap, CutsAndReflows) {
  struct Case {
    std::string text;
    long width;
    bool keep, trim;
    std::string expected;
  };
  // Without keep, a single line end is only a blank to reflow: "the" joins "quick" for 9 of 10
  // bytes, and "brown" would make 15. With keep the break stays, and "quick brown" needs 11, so it
  // is cut as well. Empty lines survive in either case. A word longer than the width is left whole
  // on its line, and width 0 changes nothing.
  const Case cases[] = {
      {"the quick brown fox", 10, false, false, "the quick\r\nbrown fox"},
      {"the\r\nquick brown fox", 10, false, false, "the quick\r\nbrown fox"},
      {"the\r\nquick brown fox", 10, true, false, "the\r\nquick\r\nbrown fox"},
      {"one two\r\n\r\nthree four", 8, false, false, "one two\r\n\r\nthree\r\nfour"},
      {"a\r\n\r\n\r\nb c", 3, false, false, "a\r\n\r\n\r\nb c"},
      {"a\r\n\r\n\r\n\r\n\r\nb", 3, false, false, "a\r\n\r\n\r\n\r\n\r\nb"},
      {"abcdefghij klm", 5, false, false, "abcdefghij\r\nklm"},
      {"short  \r\nx", 10, true, false, "short  \r\nx"},
      {"the quick", 0, false, false, "the quick"},
      {std::string("a b\r\nc\0\x22\x01\x04", 9), 3, false, false,
       std::string("a b\r\nc\0\x22\x01\x04", 9)},
      {"a b\r\n\r\n\xFB\x03 c", 3, false, false, "a b\r\n\r\n\xFB\x03\r\nc"},
      {"  ab   cd  ", 4, false, true, "ab  \r\ncd"},
      {"a  \r\nb", 10, false, false, "a b"},  // blanks before a line end go
      {"a\r\n b", 10, false, false, "a b"},   // a line end before a blank is that blank
      {"a\t \r\n\r\nb", 10, false, false, "a\r\n\r\nb"},
      {" x \r\n  \r\n y", 10, false, true, "x\r\n\r\ny"},
      {"aaa bbb ccc", 3, false, false, "aaa\r\nbbb\r\nccc"},
      {"aa\tbb cc", 5, false, false, "aa\tbb\r\ncc"},
      {"", 5, false, false, ""},
  };
  for (const Case& c : cases) {
    auto s = Value(c.text);
    s->WordWrap(c.width, c.keep, c.trim);
    EXPECT_EQ(s->GetValue(), c.expected) << c.text;
  }
  // The lines stay in the queue.
  auto s = Value("the quick brown fox");
  // The second argument is keep and the third is trim, as in the table.
  s->WordWrap(10, false, false);
  ASSERT_EQ(s->LineCount(), 2);
  EXPECT_EQ(s->GetLine(2), "brown fox");
}

TEST(StringWordWrap, LongParagraphStaysInOrder) {
  std::string text, expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string word = "w" + std::to_string(i % 1000);
    // Every seventh word ends in a single line break instead of a blank. With keep off these
    // breaks are reflowed, so the whole text is one paragraph.
    text += word + (i % 7 == 0 ? "\r\n" : " ");
    expected += word + " ";
  }
  auto s = Value(text);
  s->WordWrap(20, false, false);
  std::string words;
  std::size_t line = 0, longest = 0;
  // Undoes the wrapping: "\r" is skipped and "\n" becomes the blank it replaced, which leaves the
  // words in their output order. Line lengths are measured along the way.
  for (char c : s->GetValue()) {
    if (c == '\r') continue;
    if (c == '\n') {
      longest = std::max(longest, line);
      line = 0;
      words += ' ';
      continue;
    }
    ++line;
    words += c;
  }
  EXPECT_LE(longest, 20u);
  // A plain truth check, so that a failure does not print two texts of 97,800 bytes each.
  EXPECT_TRUE(words == expected) << "the words came out of order";
}

TEST(StringPolyline, HeaderAndPoints) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"B", "B"},
      {"BFoz5xJ67i1B", "{(5, 0, 0); [(50.10228,8.69821), ]}"},
      // Precision 0: whole numbers; a third dimension of its own precision 2; a missing last
      // value counts as no change.
      {"BAA", "{(0, 0, 0); [(0,0), ]}"},
      {"BwJCDE", "{(0, 2, 3); [(1,-2,0.02), ]}"},
      {"BwJCDEFIH", "{(0, 2, 3); [(1,-2,0.02), (-2,2,-0.02), ]}"},
      {"BwJCDEF", "{(0, 2, 3); [(1,-2,0.02), (-2,-2,0.02), ]}"},
      // A byte outside the alphabet, or a number past 64 bits, ends the reading.
      {"BFoz5xJ!67i1B", "{(5, 0, 0); [(50.10228,0), ]}"},
      {"BFoooooooooooooC", "{(5, 0, 0); []}"},
  };
  for (const Case& c : cases) {
    auto s = Value(c.text);
    s->DecodePolyline();
    EXPECT_EQ(s->GetValue(), c.expected) << c.text;
  }
}

TEST(StringPolyline, ReadsWhatThePublishedAlgorithmWrites) {
  // Each input: precision, third type, third precision, then the points' coordinates in units.
  std::vector<std::string> inputs;
  // Keeps the numbers sent to Python, so the listing is compared with the source and not with
  // another decoding.
  std::vector<std::vector<long long>> units;
  unsigned x = 99;
  const auto next = [&] {
    x = x * 1103515245u + 12345u;
    // Yields 23 bits, 0 to 8388607, always from the same start value, so the inputs repeat from
    // run to run.
    return static_cast<long long>((x >> 8) & 0x7FFFFF);
  };
  for (int i = 0; i < 60; ++i) {
    // Every third input gets a third dimension, of type 1 to 7; type 0 means there is none.
    const long long precision = next() % 8, third = i % 3 == 0 ? next() % 7 + 1 : 0,
                    third_precision = next() % 4;
    std::vector<long long> values = {precision, third, third_precision};
    const int per_point = third != 0 ? 3 : 2;
    // Zero points is a possible draw and gives an input with a header only. Coordinates stay below
    // 10^12 in size, which a double holds exactly.
    for (int p = next() % 6; p > 0; --p)
      for (int k = 0; k < per_point; ++k) values.push_back(next() - 0x400000 + next() * 100000);
    std::string line;
    for (long long v : values) line += std::to_string(v) + " ";
    inputs.push_back(line);
    units.push_back(values);
  }
  // An independent encoder: five bits per character, lowest first, with 0x20 marking that more
  // follow. A signed number is shifted left and inverted when negative, so 1 becomes 2 and -1
  // becomes 1. Each dimension stores the difference to its own previous value.
  const std::vector<std::string> encoded = RunPython(
      "ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'\n"
      "def unsigned(n):\n"
      "    out = ''\n"
      "    while n > 0x1F:\n"
      "        out += ALPHABET[(n & 0x1F) | 0x20]\n"
      "        n >>= 5\n"
      "    return out + ALPHABET[n]\n"
      "def signed(n):\n"
      "    return unsigned(~(n << 1) if n < 0 else n << 1)\n"
      "for b in inputs:\n"
      "    v = [int(t) for t in b.decode().split()]\n"
      "    p, t, tp, coords = v[0], v[1], v[2], v[3:]\n"
      "    out = unsigned(1) + unsigned(p | (t << 4) | (tp << 7))\n"
      "    per = 3 if t else 2\n"
      "    last = [0, 0, 0]\n"
      "    for i in range(0, len(coords), per):\n"
      "        for k in range(per):\n"
      "            out += signed(coords[i + k] - last[k])\n"
      "            last[k] = coords[i + k]\n"
      "    emit(out.encode())\n",
      inputs);
  ASSERT_EQ(encoded.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto s = Value(encoded[i]);
    s->DecodePolyline();
    const std::string listing = s->GetValue();
    const std::vector<long long>& v = units[i];
    // The listing puts the third precision before the third type, the reverse of their order in
    // the input line.
    const std::string header = "{(" + std::to_string(v[0]) + ", " + std::to_string(v[2]) + ", " +
                               std::to_string(v[1]) + "); [";
    ASSERT_EQ(listing.substr(0, header.size()), header) << encoded[i];
    const int per_point = v[1] != 0 ? 3 : 2;
    const char* p = listing.c_str() + header.size();
    // Walks the listing number by number; the inner loop skips brackets, commas and blanks, and
    // the three header values at the front of v are left out.
    for (std::size_t k = 3; k < v.size(); ++k) {
      while (*p == '(' || *p == ',' || *p == ' ' || *p == ')') ++p;
      char* end = nullptr;
      const double read = std::strtod(p, &end);
      // strtod leaves end at p when it reads nothing, so a listing with too few numbers stops
      // here.
      ASSERT_NE(end, p) << listing;
      // A remainder of 2 occurs only with three values per point, so the third precision is never
      // applied to flat points.
      const long long decimals = (k - 3) % per_point == 2 ? v[2] : v[0];
      const double expected =
          static_cast<double>(v[k]) / std::pow(10.0, static_cast<double>(decimals));
      // The tolerance is relative to the value, since the coordinates span many magnitudes.
      EXPECT_NEAR(read, expected, std::abs(expected) * 1e-12) << listing;
      p = end;
    }
    // What is left must be exactly the closing text, which shows that the listing has no points
    // beyond those sent.
    EXPECT_STREQ(p, v.size() > 3 ? "), ]}" : "]}");
  }
}

}  // namespace
}  // namespace merix::strings
