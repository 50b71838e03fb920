// Character-set conversions: ToUnicode, ToAnsi, normalisation, byte-order marks, escapes, the
// OEM code page and the primitives with their error texts; every single-byte code page against
// Python's codecs and the four normalisation forms against Python's unicodedata.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RunPython;

// Checks conversions between single-byte code pages, UTF-8 and UTF-16, along with normalisation,
// marks and escapes. ENCODING (0 single-byte, 1 UTF-8, 2 UTF-16) and ENDIAN (1 for big-endian)
// tell a conversion how to read the value, and a successful one updates ENCODING, so the tests set
// them just before the call and check ENCODING after it. U16 spells out expected UTF-16 with the
// low byte first, whatever the host's order. The last two tests take their expected texts from
// Python, which returns them as one flat list in the order emitted.
std::string U16(std::u16string_view units) {  // little-endian bytes
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST(StringCodePages, ToUnicode) {
  struct Case {
    std::string value;
    std::uint8_t encoding, endian;
    // Target 1 is UTF-8 and 2 is UTF-16; 3 is refused. Code pages 0 and -1 both end up reading
    // \xE9 as 1252 does.
    long target, code_page;
    long result;
    std::string expected;
    std::uint8_t encoding_after;
  };
  // \xC0 is U+0410 in 1251, hence D0 90. Byte \x81 has no character in 1252 and passes through as
  // U+0081, while a byte that is invalid in UTF-8 becomes U+FFFD. The rows with a zero byte give
  // explicit lengths, since the value must not end there.
  const Case cases[] = {
      {"\xE9", 0, 0, 1, 1252, 1, "\xC3\xA9", 1},
      {"\xE9", 0, 0, 1, 0, 1, "\xC3\xA9", 1},  // 0: the current code page
      {"\xC0", 0, 0, 1, 1251, 1, "\xD0\x90", 1},
      {"a\xF1o \x80 \x81\xE9!", 0, 0, 1, 1252, 1, "a\xC3\xB1o \xE2\x82\xAC \xC2\x81\xC3\xA9!",
       1},  // bytes of one, two and three
      {"\xE9", 0, 0, 2, -1, 1, U16(u"é"), 2},
      {"\xE9", 0, 0, 3, 1252, 0, "\xE9", 0},       // not a target
      {"\xE9", 0, 0, 1, 12345, 0, "\xE9", 0},      // unknown code page: refused, value kept
      {"\xC3\xA9", 1, 0, 1, 0, 1, "\xC3\xA9", 1},  // already UTF-8
      {"a\xFF", 1, 0, 2, 0, 1, U16(u"a\uFFFD"), 2},
      {U16(u"é€"), 2, 0, 1, 0, 1, "\xC3\xA9\xE2\x82\xAC", 1},
      {std::string("\x00\xE9\x20\xAC", 4), 2, 1, 1, 0, 1, "\xC3\xA9\xE2\x82\xAC", 1},
      {U16(std::u16string(u"a\0b", 3)), 2, 0, 1, 0, 1, std::string("a\0b", 3), 1},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.ENCODING = c.encoding;
    s.ENDIAN = c.endian;
    EXPECT_EQ(s.ToUnicode(c.target, c.code_page), c.result) << c.value;
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
    EXPECT_EQ(s.ENCODING, c.encoding_after) << c.value;
    // UTF-16 is produced low byte first, and ENDIAN has to say so or a later conversion would read
    // the units swapped.
    if (s.ENCODING == 2) {
      EXPECT_EQ(s.ENDIAN, 0);
    }
  }
  StringValue failed;
  failed.SetValue("x");
  failed.ToUnicode(1, 12345);
  EXPECT_EQ(failed.LASTERROR(), "Converting ANSI String to Unicode failed.");
}

TEST(StringCodePages, ToAnsiKeepsWhatTheCodePageHas) {
  struct Case {
    std::string value;  // UTF-8 unless `encoding` says otherwise
    long code_page;
    std::string expected;
  };
  // The signs º, ½ and µ also have compatibility forms, yet 1252 holds them and they must come out
  // unchanged. Only characters the page lacks, such as the full-width A or the ligature, are
  // replaced by their compatibility form, and what is still lacking after that becomes a question
  // mark.
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       1252, "caf\xE9"},            // the mark goes
      {"e\xCC\x81", 1252, "\xE9"},  // composed first
      {"N\xC2\xBA \xC2\xBD \xC2\xB5", 1252, "N\xBA \xBD \xB5"},
      {"\xEF\xBC\xA1", 1252, "A"},   // full-width A
      {"\xEF\xAC\x81", 1252, "fi"},  // the ligature
      // Characters the code page has, then one it lacks: the text read so far is whole again
      // for the composing conversion.
      {"a\xC3\xB1o caf\xC3\xA9 \xE2\x82\xAC \xEF\xAC\x81n \xC3\xB1", 1252,
       "a\xF1o caf\xE9 \x80 fin \xF1"},
      {"pi\xC3\xB1\xC3\xB3n e\xCC\x81", 1252, "pi\xF1\xF3n \xE9"},
      {"\xE2\x85\x93", 1252, "1?3"},  // "⅓": the fraction slash is not in 1252
      {"\xE6\x97\xA5", 1252, "?"},
      {"\xE2\x82\xAC", 0, "\x80"},
      {"\xD0\x90", 1251, "\xC0"},
      {"\xC3\xB1", 850, "\xA4"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    // The first argument, 1, declares the value to be UTF-8, as ENCODING has not been set here.
    EXPECT_EQ(s.ToAnsi(1, c.code_page), 1) << c.value;
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
    EXPECT_EQ(s.ENCODING, 0);
  }
  StringValue utf16;
  // ENDIAN is not set, so the mark FE FF alone tells that the units are big-endian.
  utf16.SetValue(std::string("\xFE\xFF\x00\xE9", 4));  // big-endian, with its mark
  utf16.ENCODING = 2;
  EXPECT_EQ(utf16.ToAnsi(0, 1252), 1);
  EXPECT_EQ(utf16.GetValue(), "\xE9");
  StringValue ansi;
  ansi.SetValue("\xE9");
  // With 0 the object's own ENCODING decides; the value already counts as single-byte, so nothing
  // is converted and the result is 0.
  EXPECT_EQ(ansi.ToAnsi(0, 1252), 0);
  EXPECT_EQ(ansi.GetValue(), "\xE9");
  StringValue unknown;
  unknown.SetValue("abc");
  EXPECT_EQ(unknown.ToAnsi(1, 12345), 0);
  EXPECT_EQ(unknown.GetValue(), "abc");
  // The declared UTF-8 is recorded even though the conversion failed, which fits the value, still
  // unconverted.
  EXPECT_EQ(unknown.ENCODING, 1);
}

TEST(StringCodePages, ChunkedToAnsiNeverSplitsACharacter) {
  // The first chunk (10 million bytes) would end between the two bytes of "é".
  const std::string text = std::string(9'999'999, 'a') + "\xC3\xA9" + "b";
  StringValue s;
  s.SetValue(text);
  EXPECT_EQ(s.ToAnsi(1, 1252, 1), 1);
  // 9,999,999 + 2 + 1 = 10,000,002 bytes go in, and the two bytes of the accented letter become
  // one.
  EXPECT_EQ(s.Length(), 10'000'001);
  // Only the last three bytes are compared, so a failure does not print ten million characters.
  EXPECT_EQ(s.GetValuePtr().substr(9'999'998),
            "a\xE9"
            "b");
  EXPECT_EQ(s.ENCODING, 0);
}

TEST(StringCodePages, NormalizeForms) {
  struct Case {
    std::string value;
    std::uint8_t encoding;
    long form;
    bool keep;
    long result;
    std::string expected;
    std::uint8_t encoding_after;
  };
  // Forms 1, 2, 5 and 6 are NFC, NFD, NFKC and NFKD; another number returns 1 and changes nothing.
  // With the switch set, the result is turned back into the encoding the value had, so \xE9 read
  // in 1252 returns as the same byte.
  const Case cases[] = {
      {"e\xCC\x81", 1, 1, true, 0, "\xC3\xA9", 1},
      {"\xC3\xA9", 1, 2, true, 0, "e\xCC\x81", 1},
      {"\xEF\xAC\x81", 1, 5, true, 0, "fi", 1},
      {"\xC3\xA9", 1, 1, false, 0, U16(u"é"), 2},    // the switch clear leaves UTF-16
      {"\xE9", 0, 2, false, 0, U16(u"e\u0301"), 2},  // single-byte text read in 1252
      {"\xE9", 0, 1, true, 0, "\xE9", 0},
      {"abc", 1, 3, true, 1, "abc", 1},  // not a form
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.ENCODING = c.encoding;
    EXPECT_EQ(s.Normalize(c.form, c.keep), c.result) << c.value;
    EXPECT_EQ(s.GetValue(), c.expected) << c.value << " " << c.form;
    EXPECT_EQ(s.ENCODING, c.encoding_after);
  }
  StringValue s;
  EXPECT_EQ(s.LoadNormalize(), 0);
}

TEST(StringCodePages, MarksValidityAndNames) {
  StringValue s;
  s.SetValue("\xEF\xBB\xBFx");
  // With false the mark is only reported, 1 for UTF-8 and 2 for UTF-16, and all four bytes stay;
  // with true it is also cut off.
  EXPECT_EQ(s.RemoveBOM(false), 1);
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s.RemoveBOM(true), 1);
  EXPECT_EQ(s.GetValue(), "x");
  s.AddBOM(1);
  // A value that already carries the mark does not get a second one.
  s.AddBOM(1);
  EXPECT_EQ(s.GetValue(), "\xEF\xBB\xBFx");
  s.SetValue("\xFE\xFFxy");
  s.ENCODING = 0;
  EXPECT_EQ(s.RemoveBOM(false), 2);
  // Finding FE FF sets ENDIAN even when the mark is left in place.
  EXPECT_EQ(s.ENDIAN, 1);
  s.SetValue("ab");
  // The check before this left ENDIAN at 1, and AddBOM chooses between FF FE and FE FF by it.
  s.ENDIAN = 0;
  s.AddBOM(2);
  EXPECT_EQ(s.GetValue(),
            "\xFF\xFE"
            "ab");

  struct Utf8Case {
    std::string value;
    long valid;
  };
  // C3 announces a second byte that 28 cannot be. ED A0 80 has the shape of a three-byte character
  // but encodes the surrogate U+D800, which UTF-8 forbids.
  for (const Utf8Case& c :
       {Utf8Case{"", 1}, {"\xC3\xA9", 1}, {"\xC3\x28", 0}, {"\xED\xA0\x80", 0}}) {
    s.SetValue(c.value);
    EXPECT_EQ(s.IsValidUtf8(), c.valid) << c.value;
  }

  struct NameCase {
    const char* name;
    long code_page;
  };
  // Letter case, dashes and underscores do not matter. An ISO 8859 part number is added to 28590,
  // so part 15 gives 28605, and a name that is not recognised gives 0.
  const NameCase names[] = {
      {"utf-8", 65001},
      {"UTF8", 65001},
      {"Utf_8", 65001},
      {"iso-8859-15", 28605},
      {"ISO-8859-1", 28591},
      {"iso8859-13", 28603},
      {"windows-1251", 1251},
      {"win1258", 1258},
      {"1252", 1252},
      {"us-ascii", 20127},
      {"utf-7", 65000},
      {"latin1", 0},
      {"", 0},
      {"--", 0},
  };
  for (const NameCase& c : names) EXPECT_EQ(StringValue::CodePageFromName(c.name), c.code_page);
}

TEST(StringCodePages, HexEscapesInOnePass) {
  struct Case {
    std::string value;
    std::uint8_t encoding;
    std::string expected;
  };
  const Case cases[] = {
      {"\\x41\\u0042", 0, "AB"},
      {"\\x5cx41", 0, "\\x41"},  // a decoded backslash is not read again
      {"\\x5cu0041", 1, "\\u0041"},
      {"\\xZZ \\x4", 0, "\\xZZ \\x4"},  // not hexadecimal, too short
      {"\\u00e9", 0, "\xE9"},
      {"\\u00e9", 1, "\xC3\xA9"},
      {"\\u20AC\\u65E5", 0, "\x80?"},
      {"\\uD83D\\uDE00", 1, "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {"\\uD83Dx", 1, "\xEF\xBF\xBDx"},           // a lone one is U+FFFD
      {"\\x41\\u0042", 2, "A\\u0042"},            // UTF-16 keeps its unit escapes
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.ENCODING = c.encoding;
    s.DecodeHexEscapes(1252, -1);
    EXPECT_EQ(s.GetValue(), c.expected) << c.value;
  }
  StringValue s;
  s.SetValue("%41%u");
  // The blanks after the percent sign are not part of the prefix, or "%41" would not match. "%u"
  // has no two hex digits after it and stays.
  s.DecodeHexEscapes("%  ", 2, 0, 0);
  EXPECT_EQ(s.GetValue(), "A%u");
  // An empty prefix matches nowhere, so the value is left alone.
  s.DecodeHexEscapes("", 2, 0, 0);
  EXPECT_EQ(s.GetValue(), "A%u");
}

TEST(StringCodePages, OemCodePage) {
  StringValue s;
  s.SetValue(
      "Espa\xF1"
      "a \xE9\x80");
  s.AnsiToOem();
  EXPECT_EQ(s.GetValue(),
            "Espa\xA4"
            "a \x82?");
  // The euro sign has no OEM byte and became a question mark on the way out, so the way back
  // cannot restore it.
  s.OemToAnsi();
  EXPECT_EQ(s.GetValue(),
            "Espa\xF1"
            "a \xE9?");
}

TEST(StringCodePages, PrimitivesReportUnderTheirNames) {
  StringValue t;
  long n = -1;
  // The conversion runs while the arguments are evaluated, before the body reads LASTERROR, so the
  // message compared belongs to that same call.
  const auto check = [&](const std::string& result, const char* message) {
    EXPECT_EQ(result, "");
    EXPECT_EQ(t.LASTERROR(), message);
  };
  check(t.AnsiToUtf16("", 1252, n), "There is no data to convert, the string length is zero");
  check(t.AnsiToUtf16("x", 4242, n), "Converting ANSI String to Unicode failed.");
  EXPECT_NE(t.WINERRORCODE(), 0);
  check(t.Utf8ToUtf16("", n), "There is no data to convert, the string length is zero");
  check(t.Utf16To8("", 0, n),
        "The passed string did not contain any text to convert, or an API error occured");
  check(t.Utf16ToAnsi("", 1252, -1, n),
        "Cannot convert he string to ANSI, the length is zero, or an error occured calculating "
        "the length");
  check(t.Utf16ToAnsi(std::string_view("a\0", 2), 4242, -1, n),
        "Conversion from Unicode to ANSI failed");
  // The count started at -1, so 0 shows that a failing call writes it too.
  EXPECT_EQ(n, 0);

  EXPECT_EQ(t.AnsiToUtf16("\xE9", 1252, n), U16(u"é"));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.Utf16To8(U16(u"ab"), 1, n), "a");  // the count of units is honoured
  EXPECT_EQ(t.Utf16ToAnsi(U16(u"é日"), 1252, -1, n), "\xE9?");
  // The count is in bytes of the result: one for the accented letter and one for the question
  // mark.
  EXPECT_EQ(n, 2);
  // Bytes above 7F are not ASCII and become U+FFFD. In the other direction a two-byte character
  // gives a single question mark, not one per byte.
  EXPECT_EQ(t.AsciiToUtf8("a\xE9", n), "a\xEF\xBF\xBD");
  EXPECT_EQ(t.Utf8ToAscii("a\xC3\xA9", n), "a?");
  EXPECT_EQ(t.AnsiToUtf8("\x80", 0, n), "\xE2\x82\xAC");
  EXPECT_EQ(t.Utf8ToAnsi("\xE2\x82\xAC", -1, n), "\x80");
  struct UnitCase {
    std::string unit, utf8;
  };
  for (const UnitCase& c :
       {UnitCase{"A\0", "A"}, {"\xE9\0", "\xC3\xA9"}, {"\xAC\x20", "\xE2\x82\xAC"}}) {
    long length = 0;
    // The units "A\0" and "\xE9\0" are stored as one-byte strings, since the literal ends at its
    // zero; the view of length 2 takes in the terminating zero that std::string keeps after its
    // data, and that serves as the high byte.
    EXPECT_EQ(StringValue::Utf16UnitToUtf8(std::string_view(c.unit.data(), 2), length), c.utf8);
    EXPECT_EQ(length, static_cast<long>(c.utf8.size()));
  }
}

// Every byte of every single-byte code page, both ways, against Python's codecs (bytes Python
// refuses are left out).
TEST(StringCodePagesAgainstPython, EveryByteOfEverySingleByteCodePage) {
  struct Page {
    long code_page;
    const char* codec;
  };
  const Page pages[] = {
      {1250, "cp1250"},      {1251, "cp1251"},     {1252, "cp1252"},     {1253, "cp1253"},
      {1254, "cp1254"},      {1255, "cp1255"},     {1256, "cp1256"},     {1257, "cp1257"},
      {1258, "cp1258"},      {874, "cp874"},       {28591, "iso8859-1"}, {28592, "iso8859-2"},
      {28593, "iso8859-3"},  {28594, "iso8859-4"}, {28595, "iso8859-5"}, {28596, "iso8859-6"},
      {28597, "iso8859-7"},  {28598, "iso8859-8"}, {28599, "iso8859-9"}, {28603, "iso8859-13"},
      {28605, "iso8859-15"}, {20127, "ascii"},     {850, "cp850"},
  };
  std::vector<std::string> codecs;
  for (const Page& p : pages) codecs.emplace_back(p.codec);
  const std::vector<std::string> theirs = RunPython(
      "for name in inputs:\n"
      "  for b in range(256):\n"
      "    try: emit(bytes([b]).decode(name.decode()).encode())\n"
      "    except UnicodeDecodeError: emit(b'')",
      codecs);
  // Python emits an entry for each byte, empty for one it refuses, so the entry for byte b of page
  // p is at p * 256 + b. A missing entry would shift all those after it.
  ASSERT_EQ(theirs.size(), codecs.size() * 256);
  for (std::size_t p = 0; p < codecs.size(); ++p) {
    for (int b = 0; b < 256; ++b) {
      const std::string& expected = theirs[p * 256 + static_cast<std::size_t>(b)];
      if (expected.empty()) continue;
      StringValue s;
      s.SetValue(std::string(1, static_cast<char>(b)));
      // A fresh object has ENCODING 0, so its byte is read in the given page. Success sets
      // ENCODING to 1, which the ToAnsi call below relies on, as it passes 0 for the encoding.
      s.ToUnicode(1, pages[p].code_page);
      EXPECT_EQ(s.GetValue(), expected) << codecs[p] << " " << b;
      s.ToAnsi(0, pages[p].code_page);
      EXPECT_EQ(s.GetValue(), std::string(1, static_cast<char>(b))) << codecs[p] << " " << b;
    }
  }
}

// The four forms on every character Python's Unicode version assigns (ICU knows a later one;
// forms of assigned characters do not change between versions).
TEST(StringCodePagesAgainstPython, NormalizationForms) {
  // Unassigned, surrogate and private-use code points are left out. Characters that all four forms
  // leave unchanged are thinned to one code point in sixteen, which keeps the list short. Each
  // character yields five entries: itself, then its four forms.
  const std::vector<std::string> lines = RunPython(
      "import unicodedata\n"
      "for cp in range(0x20, 0x30000):\n"
      "  c = chr(cp)\n"
      "  if 0xD800 <= cp < 0xE000 or unicodedata.category(c) in ('Cn', 'Cs', 'Co'): continue\n"
      "  forms = [unicodedata.normalize(f, c) for f in ('NFC', 'NFD', 'NFKC', 'NFKD')]\n"
      "  if all(f == c for f in forms) and cp % 16: continue\n"
      "  emit(c.encode())\n"
      "  for f in forms: emit(f.encode())",
      {});
  // Without this check an empty or cut-off list would let the loop below pass with little or
  // nothing compared.
  ASSERT_GT(lines.size(), 5000u);
  ASSERT_EQ(lines.size() % 5, 0u);
  // The order must match the tuple of forms in the Python text, because f picks both the form
  // number and the entry after the character.
  const long forms[] = {1, 2, 5, 6};
  for (std::size_t i = 0; i < lines.size(); i += 5) {
    for (int f = 0; f < 4; ++f) {
      StringValue s;
      s.SetValue(lines[i]);
      s.ENCODING = 1;
      ASSERT_EQ(s.Normalize(forms[f], true), 0);
      EXPECT_EQ(s.GetValue(), lines[i + 1 + static_cast<std::size_t>(f)])
          << testing::ToHexText(lines[i]) << " form " << forms[f];
    }
  }
}

}  // namespace
}  // namespace merix::strings
