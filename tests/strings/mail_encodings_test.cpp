// Quoted-printable, MIME encoded words and the percent codec they share, with Python's quopri and
// email.header as the independent readers and writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;

TEST(StringPercentCodec, EncodeFlagsAndKeepList) {
  struct Case {
    std::string text;
    long flags;
    std::string delimiter, space, keep;
    std::string expected;
  };
  const Case cases[] = {
      {"a b&c", 0, "", "", "", "a+b%26c"},
      {"a b&c", 16, "", "", "", "a%20b%26c"},
      {"a b&c", 1, "", "", "", "a b%26c"},
      {"a b&c", 128, "", "", "", "a+b&c"},
      {"%+", 255, "", "", "", "%25%2B"},  // the delimiter and the space character, always
      {"a?b?c", 128, "", "", "", "a?b%3Fc"},
      {"x/y.z-_~:", 0, "", "", "._-", "x%2Fy.z-_%7E%3A"},
      {"x/y.z-_~:", 32 | 64 | 8, "", "", "", "x/y.z-_~:"},
      {"a b_=?\xE9", 0, "=", "_", "", "a_b=5F=3D=3F=E9"},  // the Q form of MIME words
      {"a ", 1, "", "", "", "a "},                         // a kept blank at the end stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringValue::UrlEncode(c.text, c.delimiter, c.space, c.keep, c.flags), c.expected)
        << c.text;
    StringValue s;
    s.SetValue(c.text);
    s.ENCODING = 1;
    s.UrlEncode(c.flags, c.delimiter, c.space, c.keep);
    EXPECT_EQ(s.GetValue(), c.expected);
    EXPECT_EQ(s.ENCODING, 0);
  }
}

TEST(StringPercentCodec, DecodeInPlace) {
  struct Case {
    std::string text, delimiter, space, expected;
  };
  const Case cases[] = {
      {"a+b%41%zz%4", "%", "+", "a bA%zz%4"},
      {"a+b%2B", "%", "", "a+b+"},  // an empty space text: "+" stays
      {"a_b=5F=3d", "=", "_", "a b_="},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.UrlDecode(c.delimiter, c.space);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

TEST(StringQuotedPrintable, EncodeLinesAndEscapes) {
  struct Case {
    std::string text, expected;
  };
  const std::string letters(100, 'a');
  const Case cases[] = {
      {letters, std::string(72, 'a') + "=\r\n" + std::string(28, 'a')},
      {"a=b\xE9", "a=3Db=e9"},
      {"x\r\ny", "x\r\ny"},
      {"end ", "end=20"},                   // a blank at the end of the text
      {"tab\t\r\nnext", "tab=09\r\nnext"},  // a tab before a line end
      {"a b\nc", "a b\nc"},
      {"a\rb\r", "a=0db=0d"},  // a CR that ends no line would let a line grow without end
      {std::string(71, 'a') + "\r\n" + "b", std::string(71, 'a') + "\r\n" + "b"},
      {std::string(71, 'a') + "\xFF", std::string(71, 'a') + "=ff=\r\n"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.QuotedPrintableEncode();
    EXPECT_EQ(s.GetValue(), c.expected);
    s.QuotedPrintableDecode();
    EXPECT_EQ(s.GetValue(), c.text);
  }
}

TEST(StringQuotedPrintable, DecodeSoftBreaksAndEscapes) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"=3D", "="},
      {"=E9=e9", "\xE9\xE9"},
      {"=GH", "=GH"},
      {"abc=", "abc="},
      {"ab=\r\ncd", "abcd"},
      {"ab=\ncd", "abcd"},       // a soft break with a bare LF
      {"ab= \t\r\ncd", "abcd"},  // blanks after the "=" of a soft break
      {"a_b+c", "a_b+c"},
      {"==\r\n41", "A"},  // the second "=" is the soft break; the first then escapes "41"
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.QuotedPrintableDecode();
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

TEST(StringMimeWords, EncodeForms) {
  struct Case {
    std::string text;
    bool default_charset;
    long form;
    std::string charset, expected;
  };
  const Case cases[] = {
      {"a b", false, 0, "utf-8", "=?utf-8?Q?a_b?="},
      {"a b", false, 0, "", "=?iso-8859-1?Q?a_b?="},
      {"a b", true, 0, "utf-8", "=?iso-8859-1?Q?a_b?="},
      {"caf\xC3\xA9", false, 1, "utf-8  ", "=?utf-8?B?Y2Fmw6k=?="},
      {"=?utf-8?Q?x?=", false, 0, "utf-8", "=?utf-8?Q?x?="},  // decoded first
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.MimeWordEncode(c.default_charset, c.form, c.charset);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

// A long text becomes several words of at most 75 characters, with no line break inside a word
// and no UTF-8 character split between two.
TEST(StringMimeWords, LongTextsBecomeSeveralWords) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "a\xC3\xB1o \xE2\x82\xAC ";
  for (long form : {0L, 1L}) {
    StringValue s;
    s.SetValue(text);
    s.MimeWordEncode(false, form, "utf-8");
    const std::string encoded = s.GetValue();
    std::size_t start = 0;
    int words = 0;
    while (start < encoded.size()) {
      std::size_t end = encoded.find("\r\n ", start);
      if (end == std::string::npos) end = encoded.size();
      const std::string word = encoded.substr(start, end - start);
      EXPECT_LE(word.size(), 75u) << word;
      EXPECT_EQ(word.find_first_of("\r\n"), std::string::npos);
      StringValue one;
      one.SetValue(word);
      one.MimeWordDecode();
      EXPECT_EQ(one.IsValidUtf8(), 1) << word;
      start = end + 3;
      ++words;
    }
    EXPECT_GT(words, 1);
    s.MimeWordDecode();
    EXPECT_EQ(s.GetValue(), text) << form;
  }
}

TEST(StringMimeWords, Decode) {
  struct Case {
    std::string value;
    std::uint8_t encoding;
    std::string expected;
    std::uint8_t encoding_after;
  };
  const Case cases[] = {
      {"plain text", 0, "plain text", 0},
      {"x", 0, "x", 0},
      {"=?utf-8?Q?caf=C3=A9?=", 0, "caf\xC3\xA9", 1},
      {"=?UTF-8?b?Y2Fmw6k=?=", 0, "caf\xC3\xA9", 1},
      {"=?iso-8859-1?Q?caf=E9_noir?=", 0, "caf\xC3\xA9 noir", 1},
      {"=?utf-8?Q?a?=\r\n =?utf-8?Q?b?=!", 0, "ab!", 1},
      {"=?utf-8?Q?a?= \t =?utf-8?Q?b?=", 0, "ab", 1},    // whitespace between words, any kind
      {"=?utf-8?Q?a?= x =?utf-8?Q?b?=", 0, "a x b", 1},  // other text stays
      {"=?windows-1251?Q?=C0?=", 0, "\xD0\x90", 1},      // the whole charset name counts
      {"=?iso-8859-15?Q?=A4?=", 0, "\xE2\x82\xAC", 1},
      {"=?utf-8*es?Q?=C3=B1?=", 0, "\xC3\xB1", 1},  // a language tag is dropped
      {"A\xF1o: =?utf-8?Q?caf=C3=A9?=", 0, "A\xC3\xB1o: caf\xC3\xA9", 1},      // read as 1252
      {"A\xC3\xB1o: =?utf-8?Q?caf=C3=A9?=", 0, "A\xC3\xB1o: caf\xC3\xA9", 1},  // UTF-8 stays
      {"=?utf-8?X?abc?= =?utf-8?Q?a?", 0, "utf-8?X?abc =?utf-8?Q?a?", 1},
      {"=?utf-8?Q?a_=5F?=", 0, "a _", 1},
      // Text that is no word stays whole, and the words after it still decode.
      {"precio =? 10 =?utf-8?q?d=C3=B3lares?=", 0, "precio =? 10 d\xC3\xB3lares", 1},
      {"a =? b ?= c =?iso-8859-1?q?=F1?=", 0, "a =? b ?= c \xC3\xB1", 1},
      {"=?=?utf-8?Q?a?=", 0, "=?a", 1},
      {"=?utf-8??a?= =?utf-8?Q?b?=", 0, "=?utf-8??a?= b", 1},        // no form
      {"=??Q?a?= =?utf-8?Q?b?=", 0, "=??Q?a?= b", 1},                // no charset
      {"=?utf-8?Q?\?= =?utf-8?Q?b?=", 0, "=?utf-8?Q?\?= b", 1},        // no encoded text
      {"=?utf-8?Q?a b?= =?utf-8?Q?c?=", 0, "=?utf-8?Q?a b?= c", 1},  // a blank ends the text
      {"=?utf 8?Q?a?= x", 0, "=?utf 8?Q?a?= x", 0},                  // nor a charset
      {"=?utf-8?Q?a", 0, "=?utf-8?Q?a", 1},                          // left open
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.ENCODING = c.encoding;
    s.MimeWordDecode();
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
    EXPECT_EQ(s.ENCODING, c.encoding_after) << c.value;
  }
}

// Python reads our quoted-printable and our words, and we read the words Python writes.
TEST(StringMailEncodingsAgainstPython, RandomInputs) {
  const std::vector<std::string> inputs = RandomInputs(200, 300, 11);
  std::vector<std::string> ours, expected;
  for (const std::string& input : inputs) {
    StringValue s;
    s.SetValue(input);
    s.QuotedPrintableEncode();
    ours.push_back(s.GetValue());
    // Python's decoder ends lines at LF and drops a CR before it.
    std::string plain;
    for (std::size_t i = 0; i < input.size(); ++i) {
      if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')) plain += input[i];
    }
    expected.push_back(plain);
  }
  EXPECT_EQ(RunPython("import quopri\nfor e in inputs: emit(quopri.decodestring(e))", ours),
            expected);

  // Texts: valid UTF-8 of letters, accents, symbols and CJK.
  std::vector<std::string> texts;
  const char* pieces[] = {
      "a", "Z", " ", "\xC3\xB1", "\xE2\x82\xAC", "\xE6\x97\xA5", "?", "_", "=", "\xF0\x9F\x98\x80",
      "x"};
  unsigned x = 3;
  for (int i = 0; i < 100; ++i) {
    std::string t;
    const int n = 1 + static_cast<int>(x % 60);
    for (int j = 0; j < n; ++j) {
      x = x * 1103515245u + 12345u;
      t += pieces[(x >> 16) % std::size(pieces)];
    }
    texts.push_back(t);
  }
  const char* decode =
      "from email.header import decode_header, make_header\n"
      "for e in inputs: emit(str(make_header(decode_header(e.decode()))).encode())";
  for (long form : {0L, 1L}) {
    std::vector<std::string> words;
    for (const std::string& t : texts) {
      StringValue s;
      s.SetValue(t);
      s.MimeWordEncode(false, form, "utf-8");
      words.push_back(s.GetValue());
    }
    EXPECT_EQ(RunPython(decode, words), texts) << form;
  }
  const std::vector<std::string> theirs = RunPython(
      "from email.header import Header\n"
      "for t in inputs: emit(Header(t.decode(), 'utf-8').encode(linesep='\\r\\n').encode())",
      texts);
  ASSERT_EQ(theirs.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    StringValue s;
    s.SetValue(theirs[i]);
    s.MimeWordDecode();
    EXPECT_EQ(s.GetValue(), texts[i]) << theirs[i];
  }
}

}  // namespace
}  // namespace merix::strings
