// MD5 against RFC 1321's suite, Python's hashlib and the openssl command; random texts by their
// alphabets and without bias; GUIDs read back by Python's uuid module, and their text forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"
#include "tests/strings/scratch_folder.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;
using testing::ToHexText;

// Runs StringValue's digests, random texts and GUIDs and holds the results against outside
// references. Fixed MD5 vectors come first, then a peer check in which the same random bytes go to
// Python and to the openssl command through a scratch file. Random texts are judged by the set of
// characters seen and by a chi-square sum, since their content cannot be predicted. GUID bytes
// made here are parsed by Python, and its text form must match FormatGuid. Python and openssl must
// be installed for those peer tests.
TEST(MD5, TheRfc1321Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : suite) {
    SCOPED_TRACE(input);
    StringValue s;
    s.SetValue(input);
    EXPECT_EQ(s.MD5(1), digest);  // the value's digest
    EXPECT_EQ(s.GetValue(), input);
    if (*input != 0) {  // an empty text means the value
      // The object holds an unrelated value, so a match proves that the digest came from the
      // argument.
      StringValue other;
      other.SetValue("something else");
      EXPECT_EQ(other.MD5(1, input), digest);
    }
  }
}

// The first argument picks the form of the digest: 0 gives the 16 raw bytes, 1 lower-case hex and
// 2 Base64. The optional third argument is a byte count.
TEST(MD5, FormatsBlanksAndCounts) {
  StringValue s;
  s.SetValue("the value");
  EXPECT_EQ(s.MD5(2, "abc"), "kAFQmDzST7DWlj99KOF/cg==");
  EXPECT_EQ(s.MD5(0, "abc"), testing::FromHexText("900150983cd24fb0d6963f7d28e17f72"));
  // Trailing blanks do not count without a count, they do with one; a count past the text is
  // limited to it, and a text of blanks alone means the value.
  EXPECT_EQ(s.MD5(1, "abc   "), "900150983cd24fb0d6963f7d28e17f72");
  // With a count of 6 the three blanks are hashed too, so the digest differs from that of "abc".
  EXPECT_EQ(s.MD5(1, "abc   ", 6), "d74771707ace2985a4c9d0bf338fad86");
  EXPECT_EQ(s.MD5(1, "abc", 1000), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(s.MD5(1, "ab", 1), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(s.MD5(1, "    "), s.MD5(1, "the value"));
  EXPECT_EQ(s.GetValue(), "the value");
}

TEST(MD5, AgreesWithHashlibAndTheOpensslCommand) {
  const std::vector<std::string> inputs = RandomInputs(200, 300, 5);
  const std::vector<std::string> expected =
      RunPython("import hashlib\nfor b in inputs: emit(hashlib.md5(b).digest())", inputs);
  // Stops here on a short answer from Python, because the loop below indexes both vectors by the
  // same i.
  ASSERT_EQ(expected.size(), inputs.size());
  StringValue s;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto n = static_cast<long>(inputs[i].size());
    s.SetValue(inputs[i]);
    EXPECT_EQ(s.MD5(0), expected[i]) << ToHexText(inputs[i]);
    if (n > 0) {
      // The explicit n makes trailing blanks of a random input count. An empty input is left out
      // because an empty text argument stands for the value.
      EXPECT_EQ(StringValue().MD5(0, inputs[i], n), expected[i]);
    }
  }
  testing::ScratchFolder folder;
  for (std::size_t i = 0; i < 5; ++i) {
    folder.Write("in.bin", inputs[i]);
    // With -r openssl prints the digest before the file name, so the first 32 characters of its
    // output are the hex digest.
    const std::string command = "openssl dgst -md5 -r " + (folder / "in.bin").string();
    std::string out;
    // If the pipe cannot be opened, out stays empty and the comparison below fails instead of
    // passing unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      for (int c; (c = std::fgetc(pipe)) != EOF;) out += static_cast<char>(c);
      pclose(pipe);
    }
    s.SetValue(inputs[i]);
    EXPECT_EQ(out.substr(0, 32), s.MD5(1));
  }
}

// ---- Random texts -----------------------------------------------------------------------------

struct AlphabetCase {
  // Flags added together: 1 for upper case, 2 for lower case, 4 for digits, and so on as the cases
  // show.
  long options;
  // When true, extra is passed but must have no effect, as the last case shows with "%&".
  bool ignore_extra;
  // Characters to add to the alphabet; trailing blanks do not count, so "xy  " adds x and y alone.
  const char* extra;
  std::string alphabet;
};

// Each text holds only its alphabet's characters, and over 20000 of them every one of them.
TEST(Random, OptionsAndAlphabets) {
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string digits = "0123456789";
  const std::string symbols = "!@#$^&*()-_+={}[]:;,.`~";
  const AlphabetCase cases[] = {
      {0, true, "", upper},
      {4, true, "", digits},
      {0, false, "xy  ", "xy"},
      {1 | 2 | 4, true, "", upper + lower + digits},
      {16, true, "", symbols},
      {32, true, "", "ABCDEF0123456789"},
      {32 | 2, true, "", lower},  // hex only when upper, lower and digits are all clear
      {64, true, "", "GCAT"},
      {64 | 1, true, "", upper},  // nucleotides only without upper
      {512 | 4, true, "", " " + digits},
      {4, false, "%&", digits + "%&"},
      {4, true, "%&", digits},
  };
  for (const AlphabetCase& c : cases) {
    SCOPED_TRACE(c.alphabet);
    StringValue s;
    // This four-argument form fills the value and returns a status, while the shorter forms used
    // below return the text itself.
    ASSERT_EQ(s.Random(20000, c.options, c.ignore_extra, c.extra), 0);
    ASSERT_EQ(s.Length(), 20000);
    const std::string text = s.GetValue();
    const std::set<char> seen(text.begin(), text.end());
    // Comparing whole sets catches a stray character as well as a missing one. With the largest
    // alphabet, 62 characters, each is expected about 322 times in 20000, so a gap by chance is
    // out of the question.
    EXPECT_EQ(seen, std::set<char>(c.alphabet.begin(), c.alphabet.end()));
  }
  StringValue s;
  // Flag 8 puts an upper-case letter first; the search for non-digits therefore starts at index 1.
  const std::string text = s.Random(10, 8 | 4);
  ASSERT_EQ(text.size(), 10u);
  EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z');
  EXPECT_EQ(text.find_first_not_of(digits, 1), std::string::npos);
  EXPECT_EQ(s.Random("xy", 5, 0).find_first_not_of("xy"), std::string::npos);
  s.SetValue("old");
  EXPECT_EQ(s.Random(0, 1), "");
  EXPECT_EQ(s.Length(), 0);
  // A length of zero gives status 1 here, where the text form above gives an empty text.
  EXPECT_EQ(s.Random(0, 1, true, {}), 1);
}

TEST(Random, AnyByteAndAnyByteButZero) {
  StringValue s;
  ASSERT_EQ(s.Random(100000, 128, true, {}), 0);
  std::string text = s.GetValue();
  std::set<unsigned char> bytes(text.begin(), text.end());
  EXPECT_EQ(bytes.size(), 256u);
  ASSERT_EQ(s.Random(100000, 256 | 4, true, {}), 0);
  text = s.GetValue();
  bytes = std::set<unsigned char>(text.begin(), text.end());
  // The digits flag does not narrow the alphabet here: 255 distinct bytes with zero absent means
  // that each non-zero byte turned up.
  EXPECT_EQ(bytes.size(), 255u);
  EXPECT_EQ(bytes.count(0), 0u);
}

// Chi-square over a million characters, with a bound far above what chance gives (the
// 99.9999th percentile is about 45 for 9 degrees of freedom and 120 for 61). Picking by a
// plain remainder would favour the first six digits by 4% and give about 360.
TEST(Random, AMillionCharactersWithoutBias) {
  // Ten digits give 9 degrees of freedom and 62 letters and digits give 61, hence the two bounds.
  const std::pair<long, double> cases[] = {{4, 60.0}, {1 | 2 | 4, 150.0}};
  for (const auto& [options, bound] : cases) {
    StringValue s;
    ASSERT_EQ(s.Random(1000000, options, true, {}), 0);
    std::map<char, long> counts;
    for (char c : s.GetValue()) ++counts[c];
    // For digits this is 100000. A remainder of a random byte by 10 would give 0 to 5 a share of
    // 26/256, about 101562 each, and 6 to 9 a share of 25/256, about 97656, which sums to roughly
    // 366.
    const double expected = 1000000.0 / static_cast<double>(counts.size());
    double chi2 = 0;
    for (const auto& [c, n] : counts) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, bound) << "options " << options;
  }
}

// ---- GUIDs ------------------------------------------------------------------------------------

TEST(MakeGuid, ReadByPythonsUuid) {
  std::vector<std::string> guids, texts;
  for (int i = 0; i < 50; ++i) {
    StringValue s;
    guids.push_back(s.MakeGuid(0));
    ASSERT_EQ(guids.back().size(), 16u);
    // Formats the same 16 bytes that MakeGuid left in the value, so guids[i] and texts[i] describe
    // one GUID.
    s.FormatGuid(0);
    texts.push_back(s.GetValue());
  }
  const std::vector<std::string> read = RunPython(
      "import uuid\n"
      "for b in inputs:\n"
      "  u = uuid.UUID(bytes=b)\n"
      "  emit(bytes([u.version]) + (b'R' if u.variant == uuid.RFC_4122 else b'-') + "
      "str(u).encode())",
      guids);
  ASSERT_EQ(read.size(), guids.size());
  for (std::size_t i = 0; i < guids.size(); ++i) {
    // The script emits the version as one byte, then R for the RFC 4122 variant, then the text,
    // which therefore starts at index 2.
    EXPECT_EQ(read[i][0], 4);
    EXPECT_EQ(read[i][1], 'R');
    EXPECT_EQ(read[i].substr(2), texts[i]);
  }
  StringValue s;
  const std::string text = s.MakeGuid(1 | 256);
  EXPECT_EQ(text.size(), 38u);
  EXPECT_EQ(text.front(), '{');
  // After the brace come 8 digits, a dash, 4 digits and a dash, so index 15 is the version digit
  // that opens the third group.
  EXPECT_EQ(text[15], '4');
}

TEST(FormatGuid, FlagsAndOtherLengths) {
  std::string bytes;
  // The last byte, 0xAB, checks a value above 127 and lower-case hex letters.
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(i == 15 ? 0xAB : i);
  // Flag 8 leaves out the dashes and 256 adds braces, so 264 does both; 1, 2 and 4 change nothing
  // here.
  const std::pair<long, const char*> cases[] = {
      {0, "00010203-0405-0607-0809-0a0b0c0d0eab"},
      {8, "000102030405060708090a0b0c0d0eab"},
      {256, "{00010203-0405-0607-0809-0a0b0c0d0eab}"},
      {264, "{000102030405060708090a0b0c0d0eab}"},
      {1 | 2 | 4, "00010203-0405-0607-0809-0a0b0c0d0eab"},
  };
  for (const auto& [flags, text] : cases) {
    StringValue s;
    s.SetValue(bytes);
    s.FormatGuid(flags);
    EXPECT_EQ(s.GetValue(), text);
    // Reads the text back in place, so dashes and braces must be accepted whether present or not.
    s.GuidFromHex();
    EXPECT_EQ(s.GetValue(), bytes);
  }
  // Values of 15 and 17 bytes are not GUIDs and must come through FormatGuid unchanged.
  for (const std::string& other : {bytes.substr(1), bytes + "x"}) {
    StringValue s;
    s.SetValue(other);
    s.FormatGuid(0);
    EXPECT_EQ(s.GetValue(), other);
  }
}

}  // namespace
}  // namespace merix::strings
