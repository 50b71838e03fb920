// Base64, Base32 and Ascii85: the published test vectors, the options and alphabets, every error
// text with the value and flags it leaves, and Python's codecs on random inputs both ways.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;

// Called with a view of explicit length, this keeps zero bytes. A std::string made straight from
// the literal "\0\0\0\0" would be empty.
std::string Bytes(std::string_view s) {
  return std::string(s);
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The RFC 4648 section 10 vectors: input, Base64, Base32, Base32 extended hex.
struct Vector {
  const char* input;
  const char* base64;
  const char* base32;
  const char* base32hex;
};
// "f" is 01100110. In groups of six bits that is 25 and 32, "Zg", with two pads to fill four
// characters. In groups of five it is 12 and 24, "MY" in one alphabet and "CO" in the other, with
// six pads to fill eight.
constexpr Vector kVectors[] = {
    {"", "", "", ""},
    {"f", "Zg==", "MY======", "CO======"},
    {"fo", "Zm8=", "MZXQ====", "CPNG===="},
    {"foo", "Zm9v", "MZXW6===", "CPNMU==="},
    {"foob", "Zm9vYg==", "MZXW6YQ=", "CPNMUOG="},
    {"fooba", "Zm9vYmE=", "MZXW6YTB", "CPNMUOJ1"},
    {"foobar", "Zm9vYmFy", "MZXW6YTBOI======", "CPNMUOJ1E8======"},
};
// The 32 digits of the extended-hex alphabet. Tests below add a 33rd character, which is then the
// pad in place of "=".
constexpr char kHex[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

TEST(StringBase64, PublishedVectorsBothWays) {
  for (const Vector& v : kVectors) {
    StringValue s;
    s.SetValue(v.input);
    EXPECT_EQ(s.Base64Encode(0), 0);
    EXPECT_EQ(s.GetValue(), v.base64) << v.input;
    EXPECT_EQ(s.Base64Decode(), 0);
    EXPECT_EQ(s.GetValue(), v.input);

    s.SetValue(v.input);
    // The last argument true picks the standard alphabet and makes the one passed irrelevant. With
    // false, as further down, the passed alphabet is used.
    EXPECT_EQ(s.Base32Encode(0, "", true), 0);
    EXPECT_EQ(s.GetValue(), v.base32) << v.input;
    EXPECT_EQ(s.Base32Decode(0, "", true), 0);
    EXPECT_EQ(s.GetValue(), v.input);

    s.SetValue(v.input);
    EXPECT_EQ(s.Base32Encode(0, kHex, false), 0);
    EXPECT_EQ(s.GetValue(), v.base32hex) << v.input;
    EXPECT_EQ(s.Base32Decode(0, kHex, false), 0);
    EXPECT_EQ(s.GetValue(), v.input);
  }
}

// The options add up: 1 leaves out line breaks, 2 leaves out pads, and 4 writes "-" and "_" for
// "+" and "/", also without breaks. So 6 is the URL form without pads.
TEST(StringBase64, EncodeOptionsAndFlags) {
  struct Case {
    std::string input;
    long options;
    std::uint8_t nowrap;  // the object's standing choice
    std::string expected;
  };
  // 57 bytes are 19 groups of three, exactly one line of 76 characters. A break is written only
  // when more follows: 57 bytes give none, 58 give one.
  const std::string line57(57, 'a');
  std::string encoded57;
  for (int i = 0; i < 19; ++i) encoded57 += "YWFh";
  const Case cases[] = {
      {"a", 0, 0, "YQ=="},
      {"a", 2, 0, "YQ"},
      {"ab", 2, 0, "YWI"},
      {"abc", 2, 0, "YWJj"},
      {line57, 0, 0, encoded57},
      {line57 + "a", 0, 0, encoded57 + "\r\nYQ=="},
      {line57 + "a", 1, 0, encoded57 + "YQ=="},
      {line57 + "a", 0, 1, encoded57 + "YQ=="},
      {line57 + line57, 0, 0, encoded57 + "\r\n" + encoded57},
      {"\xFB\xFF\xBF", 0, 0, "+/+/"},
      {"\xFB\xFF\xBF", 4, 0, "-_-_"},
      {line57 + "\xFB\xFF", 4, 0, encoded57 + "-_8="},
      {line57 + "\xFB\xFF", 6, 0, encoded57 + "-_8"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.BASE64NOWRAP = c.nowrap;
    s.SetValue(c.input);
    EXPECT_EQ(s.Base64Encode(c.options), 0);
    EXPECT_EQ(s.GetValue(), c.expected) << c.options;
    EXPECT_EQ(s.BASE64, 1);
    EXPECT_EQ(s.BASE64NOWRAP, c.nowrap);                  // overridden for the call only
    EXPECT_EQ(s.BASE64URLSAFE, (c.options & 4) ? 1 : 0);  // left as the call set it
  }
}

TEST(StringBase64, EncodeRefusesEncodedValueAndKeepsEmptyValue) {
  StringValue s;
  s.SetValue("abc");
  s.Base64Encode(0);
  // The flag says that the value is already encoded, so the second call leaves it alone instead of
  // encoding it twice. It still returns 0, so the result does not tell whether anything was done.
  EXPECT_EQ(s.Base64Encode(0), 0);
  EXPECT_EQ(s.GetValue(), "YWJj");
  StringValue empty;
  EXPECT_EQ(empty.Base64Encode(0), 0);
  EXPECT_EQ(empty.Length(), 0);
  EXPECT_EQ(empty.BASE64, 0);
  // Setting a new value clears the flag; decoding does too.
  s.SetValue("abc");
  EXPECT_EQ(s.BASE64, 0);
  s.Base64Encode(0);
  s.Base64Decode();
  EXPECT_EQ(s.BASE64, 0);
  EXPECT_EQ(s.GetValue(), "abc");
}

// The count works both ways. On entry it limits how much of the value is read, with 0 meaning all
// of it; on return it is the number of characters written. It therefore has to be set again before
// each call.
TEST(StringBase64, BufferFormsStopWhenFullAndSayWhy) {
  StringValue s;
  s.SetValue("foobar");
  char out[16] = {};
  long count = 0;
  // Six of the eight characters fit, so the output ends inside a group and cannot be taken for a
  // complete encoding. The result 1 is the sign of that.
  EXPECT_EQ(s.Base64Encode(std::span<char>(out, 6), count), 1);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(std::string(out, 6), "Zm9vYm");
  EXPECT_EQ(s.LASTERROR(),
            "The passed string of length 6 was not large enough to hold Base64 encoded data of "
            "length 8. The data has been truncated to 6.");
  count = 4;  // the first four bytes only
  EXPECT_EQ(s.Base64Encode(std::span<char>(out, 16), count), 0);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(count)), "Zm9vYg==");
  count = 0;
  // Without any room the call reports truncation and a count of 0.
  EXPECT_EQ(s.Base64Encode(std::span<char>(), count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s.GetValue(), "foobar");  // the value is only read

  // The blank is skipped and does not count: eight digits give six bytes, and that is the length
  // the message names.
  s.SetValue("Zm9v YmFy");
  count = 0;
  EXPECT_EQ(s.Base64Decode(std::span<char>(out, 4), count), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(out, 4), "foob");
  EXPECT_EQ(s.LASTERROR(),
            "The passed string of length 4 was not large enough to hold the Base64 decoded data "
            "of length 6. The data has been truncated.");
  count = 4;  // the first four characters only
  EXPECT_EQ(s.Base64Decode(std::span<char>(out, 16), count), 0);
  EXPECT_EQ(std::string(out, static_cast<std::size_t>(count)), "foo");
}

// The alphabet is not chosen by a flag or option; "+" and "-" both read as 62, "/" and "_" both as
// 63. A group gives one byte less than it has digits, so the lone digit of "Q===" gives nothing.
TEST(StringBase64, DecodeReadsBothAlphabetsAndCountsPadsPerGroup) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg", "foob"},  // unpadded
      {"Zm9vYmE", "fooba"},
      {"Zm9v\r\nYm Fy\t!", "foobar"},  // other bytes are skipped
      {"+/+/", "\xFB\xFF\xBF"},
      {"-_-_", "\xFB\xFF\xBF"},
      {"QQ==QQ==", "AA"},  // each group's pads count for that group only
      {"QUI=QUI=", "ABAB"},
      {"Q===", ""},
      {"====", ""},
      {"QUJDQ", "ABC"},  // a last group of one character gives nothing
      {"", ""},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    // Set after SetValue, which clears the flag. Decoding does not need it, but the check that
    // decoding clears it would prove nothing if it were 0 already.
    s.BASE64 = 1;
    EXPECT_EQ(s.Base64Decode(), 0);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
    EXPECT_EQ(s.BASE64, 0);
  }
}

// Base32 failures: each empties the value and records its text.
TEST(StringBase32, FailuresEmptyTheValueAndSayWhy) {
  // The checks cover the alphabet first, then the text. An alphabet has 32 characters, or 33 with
  // its pad, and the pad may not be one of the digits. A group of eight can end in 1, 3, 4 or 6
  // pads; five would leave three digits, 15 bits, where one byte needs only two digits.
  struct Case {
    bool decode;
    std::string value;
    long options;
    // On decoding, an empty alphabet is no error: those cases get as far as the checks of the
    // text.
    std::string alphabet;
    std::string message;
  };
  const std::string hex = kHex;
  const Case cases[] = {
      {false, "abc", 0, "ABC", "Provided alphabet is incorrect length"},
      {true, "MY======", 0, hex + "0", "Pad character \"0\" was included in alphabet"},
      {true, "MY======", 0, hex + "x", "Invalid Pad character \"x\""},
      {true, "MY======", 0, "0123456789ABCDEFGHIJKLMNOPQRST V#",
       "Alphabet contains a formatting character (CR LF space tab)"},
      {true, "MY=====", 0, "", "Cleaned input is not a multiple of 8 characters"},
      {true, "M=======", 0, "", "Invalid padding character \"=\" found"},
      {true, "MZXW6Y==", 0, "", "Invalid number of padding characters found"},
      {true, "MZX=====", 0, "", "Invalid number of padding characters found"},
      {true, "MY1Q====", 0, "", "Invalid character found"},
      {true, "MY#@!===", 1, "", "Unable to detect base32 encoding"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    const long result = c.decode ? s.Base32Decode(c.options, c.alphabet, false)
                                 : s.Base32Encode(c.options, c.alphabet, false);
    EXPECT_EQ(result, 1) << c.message;
    // Base32 does not keep its input on failure, unlike the Ascii85 decoder below, so a caller who
    // still needs the text must hold a copy.
    EXPECT_EQ(s.Length(), 0) << c.message;
    EXPECT_EQ(s.LASTERROR(), c.message);
  }
}

// The same option number means different things in the two directions. On encoding, 1 leaves out
// line breaks and 2 the pads. On decoding, 1 finds out the alphabet from the text and 16 is
// lenient about missing pads and foreign characters.
TEST(StringBase32, OptionsAlphabetsAndDetection) {
  struct Case {
    bool decode;
    std::string value;
    long options;
    std::string alphabet;
    bool standard;
    std::string expected;
  };
  const std::string hex = kHex;
  const std::string line(75, 'A');
  // 50 zero bytes are 400 bits, 80 digits of value 0 ("A"), broken after 75. As 75 is no multiple
  // of 8, a break can fall inside a group, so the decoder has to drop line breaks before it forms
  // groups. 45 bytes give 72 digits and stay on one line.
  const Case cases[] = {
      {false, "f", 2, "", true, "MY"},
      {false, "f", 0, hex + "#", false, "CO######"},
      {false, "f", 0, hex, true, "MY======"},  // the switch wins over the alphabet
      {false, std::string(50, '\0'), 0, "", true, std::string(75, 'A') + "\r\n" + "AAAAA"},
      {false, std::string(50, '\0'), 1, "", true, std::string(80, 'A')},
      {false, std::string(45, '\0'), 0, "", true, std::string(72, 'A')},
      {true, "CO######", 0, hex + "#", false, "f"},
      {true, "MZXW\r\n6YTB\t", 0, "", true, "fooba"},
      {true, "mzxw6ytboi======", 1, "", false, "foobar"},  // detected, case ignored
      {true, "cpnmuoj1e8======", 1, "", false, "foobar"},  // the extended-hex alphabet
      {true, "MZXW6YTBOI", 16, "", false, "foobar"},       // lenient: padded up
      {true, "MZ-XW6*YTB", 16, "", false, "fooba"},        // lenient: strangers dropped
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    const long result = c.decode ? s.Base32Decode(c.options, c.alphabet, c.standard)
                                 : s.Base32Encode(c.options, c.alphabet, c.standard);
    EXPECT_EQ(result, 0) << c.value << " " << s.LASTERROR();
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
  }
}

// Four bytes are read as one number, highest byte first, and written as five digits in base 85,
// counted from "!". "Man " is 1298230816, whose digits 24, 73, 80, 78, 61 are "9jqo^". A shorter
// last group of n bytes is written as n + 1 digits, so one zero byte gives "!!" and not "z".
// Option 8 adds the frame.
TEST(StringAscii85, EncodeShortFormsFrameAndLines) {
  struct Case {
    std::string input;
    long options;
    std::string expected;
  };
  const Case cases[] = {
      {Bytes(std::string_view("\0\0\0\0", 4)), 0, "z"},
      {Bytes(std::string_view("\0", 1)), 0, "!!"},
      {Bytes(std::string_view("\0\0\0\0", 4)), 8, "<~z~>"},
      {"    ", 0, "y"},
      {"    ", 8, "<~+<VdL~>"},  // "y" only unframed
      {"   ", 0, "+<Vd"},        // a last group is always written in digits
      {"Man ", 0, "9jqo^"},
      {"sure.", 1, "F*2M7/c"},
      {std::string(60, 'a'), 0, Repeat("@:<SQ", 15)},  // 75 characters: no break
      {std::string(64, 'a'), 0, Repeat("@:<SQ", 15) + "\r\n@:<SQ"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.input);
    s.Ascii85Encode(c.options);
    EXPECT_EQ(s.GetValue(), c.expected) << c.input;
  }
}

TEST(StringAscii85, FrameNeverSplitsOverTwoLines) {
  // 59 bytes give 74 characters; with "<~" and "~>" the text is 78, and the break would fall
  // between "~" and ">".
  for (int n = 55; n <= 62; ++n) {
    StringValue s;
    s.SetValue(std::string(static_cast<std::size_t>(n), 'q'));
    s.Ascii85Encode(8);
    const std::string text = s.GetValue();
    EXPECT_TRUE(text.ends_with("~>")) << n;
    EXPECT_EQ(text.find("~\r\n>"), std::string::npos) << n;
    EXPECT_EQ(s.Ascii85Decode(), 0);
    EXPECT_EQ(s.GetValue(), std::string(static_cast<std::size_t>(n), 'q'));
  }
}

// The result is 0 or the position, counted from 1, of what is wrong: the character itself for a
// bad one, the first digit of the group for a number that is too large. "<~9jqo^v~>" gives 8, as
// the two frame characters count. A short last group is filled up with "u", the highest digit, so
// "uuuu" overflows just as "uuuuu" does.
TEST(StringAscii85, DecodeFailuresKeepTheValueAndGivePositions) {
  struct Case {
    std::string text;
    long result;
    std::string expected;  // the value afterwards
  };
  const Case cases[] = {
      {"9jqo^", 0, "Man "},
      {"<~9jqo^~>", 0, "Man "},
      {"z!!", 0, Bytes(std::string_view("\0\0\0\0\0", 5))},
      {"y", 0, "    "},
      {"9j\r\n q\to^", 0, "Man "},
      {"9jqo^!", 0, "Man "},  // a single leftover digit is dropped
      {"9jqo^z", 0, Bytes(std::string_view("Man \0\0\0\0", 8))},
      {"9jz", 3, "9jz"},  // "z" inside a group
      {"9jqo^v", 6, "9jqo^v"},
      {"<~9jqo^v~>", 8, "<~9jqo^v~>"},  // the position in the framed value
      {"s8W-!", 0, "\xFF\xFF\xFF\xFF"},
      {"s8W-\"", 1, "s8W-\""},  // above 2^32 - 1: refused, not wrapped
      {"!!!!!uuuuu", 6, "!!!!!uuuuu"},
      {"!!!!!uuuu", 6, "!!!!!uuuu"},  // the last group completed with "u" too
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    EXPECT_EQ(s.Ascii85Decode(), c.result) << c.text;
    // A refused text is left whole, without the bytes of the groups already decoded, so the
    // position still fits the value.
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

// Python's codecs on the same random inputs: our encoding equals theirs, and each side decodes
// the other's output back to the input.
TEST(StringEncodingsAgainstPython, RandomInputsBothWays) {
  const std::vector<std::string> inputs = RandomInputs(300, 300, 7);
  // The Python parts are expressions put into a loop in the script, which names the item b when
  // encoding and e when decoding.
  struct Codec {
    const char* name;
    const char* encode;  // Python, from b to the encoded bytes
    const char* decode;  // Python, from e back to bytes
    std::function<void(StringValue&)> ours_encode;
    std::function<void(StringValue&)> ours_decode;
  };
  // Puts CR LF between the pieces and none after the last, as our encoders do. The doubled
  // backslashes leave the escape for Python to read; real line ends would break its quoted
  // literal.
  const auto crlf = [](const char* wrapped) {
    return std::string("b'\\r\\n'.join(") + wrapped + ")";
  };
  // Python's encoder writes a single line, so the expression cuts it into our 76 characters. The
  // strings are named variables because the table below keeps only their c_str() pointers, which
  // have to stay valid through the loop.
  const std::string b64_lines =
      crlf("[base64.b64encode(b)[i:i + 76] for i in range(0, len(base64.b64encode(b)) or 1, 76)]");
  // Base32 lines are 75 characters wide, not 76 as in Base64.
  const std::string b32_lines =
      crlf("[base64.b32encode(b)[i:i + 75] for i in range(0, len(base64.b32encode(b)) or 1, 75)]");
  const std::string b32hex_lines = crlf(
      "[base64.b32hexencode(b)[i:i + 75] for i in range(0, len(base64.b32hexencode(b)) or 1, "
      "75)]");
  // foldspaces makes Python write "y" for four blanks, as ours does without a frame. Its line feed
  // is not an Ascii85 digit, so replacing it cannot touch the data. Python's decoder skips white
  // space itself and needs no replacing on the way back.
  const std::string a85_lines =
      "base64.a85encode(b, foldspaces=True, wrapcol=75).replace(b'\\n', "
      "b'\\r\\n')";
  const Codec codecs[] = {
      {"base64", b64_lines.c_str(), "base64.b64decode(e.replace(b'\\r\\n', b''))",
       [](StringValue& s) { s.Base64Encode(0); }, [](StringValue& s) { s.Base64Decode(); }},
      {"base64-urlsafe", "base64.urlsafe_b64encode(b)", "base64.urlsafe_b64decode(e)",
       [](StringValue& s) { s.Base64Encode(4); }, [](StringValue& s) { s.Base64Decode(); }},
      {"base32", b32_lines.c_str(), "base64.b32decode(e.replace(b'\\r\\n', b''))",
       [](StringValue& s) { s.Base32Encode(0, "", true); },
       [](StringValue& s) { s.Base32Decode(0, "", true); }},
      {"base32hex", b32hex_lines.c_str(), "base64.b32hexdecode(e.replace(b'\\r\\n', b''))",
       [](StringValue& s) { s.Base32Encode(0, kHex, false); },
       [](StringValue& s) { s.Base32Decode(0, kHex, false); }},
      {"ascii85", a85_lines.c_str(), "base64.a85decode(e, foldspaces=True)",
       [](StringValue& s) { s.Ascii85Encode(0); },
       [](StringValue& s) { EXPECT_EQ(s.Ascii85Decode(), 0); }},
  };
  for (const Codec& codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::vector<std::string> theirs = RunPython(
        std::string("import base64\nfor b in inputs: emit(") + codec.encode + ")", inputs);
    // The loop below indexes this result by input number, so a script that failed or stopped early
    // must end the test here rather than be read past its end.
    ASSERT_EQ(theirs.size(), inputs.size()) << "Python did not run";
    std::vector<std::string> ours;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      StringValue s;
      s.SetValue(inputs[i]);
      codec.ours_encode(s);
      EXPECT_EQ(s.GetValue(), theirs[i]) << i;
      ours.push_back(s.GetValue());
      // The same object is used again: setting a new value clears the flag left by our encoding,
      // so the decoder starts from Python's text alone.
      s.SetValue(theirs[i]);
      codec.ours_decode(s);
      EXPECT_EQ(s.GetValue(), inputs[i]) << i;
    }
    // Our outputs go back in one call after the loop. Comparing the whole vectors also compares
    // their sizes, so a failed script shows up without a check of its own.
    const std::vector<std::string> back =
        RunPython(std::string("import base64\nfor e in inputs: emit(") + codec.decode + ")", ours);
    EXPECT_EQ(back, inputs);
  }
}

}  // namespace
}  // namespace merix::strings
