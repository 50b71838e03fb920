// XML and JSON escaping and the character entities, with Python's json, xml.etree and
// html.entities as the independent readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/markup_detail.h"
#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RunPython;

// Texts made of pieces that the escapes care about, the same on every run.
std::vector<std::string> RandomTexts(const std::vector<std::string>& pieces, int count,
                                     unsigned seed) {
  std::vector<std::string> texts;
  // Unsigned arithmetic wraps by definition, so a seed gives the same texts on every platform.
  unsigned x = seed;
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    std::string text;
    // The high bits are used because the low bits of such a generator repeat after short cycles.
    // The count runs from 0 to 23, so empty texts occur as well.
    for (unsigned n = (x >> 16) % 24; n > 0; --n) {
      x = x * 1103515245u + 12345u;
      text += pieces[(x >> 16) % pieces.size()];
    }
    texts.push_back(text);
  }
  return texts;
}

// The options are bits that add up: 1 keeps references already in the text, 2 keeps just the
// numeric ones, 4 escapes "%", and 8 writes characters beyond ASCII as numbers. With 1, an "&"
// that starts no well-formed reference is still escaped, so "&#6a;" becomes "&amp;#6a;" because
// "a" is no decimal digit.
TEST(StringXmlEncode, OptionsAndSteps) {
  struct Case {
    std::string text;
    long options;
    std::uint8_t encoding;
    std::string expected;
  };
  // Texts with a NUL are built with an explicit length, since a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {"a&amp;b", 0, 0, "a&amp;amp;b"},
      {"&amp;&#65;&#x41;&x y&", 1, 0, "&amp;&#65;&#x41;&amp;x y&amp;"},
      {"&lt;&#65;", 2, 0, "&amp;lt;&#65;"},
      {"&&", 1, 0, "&amp;&amp;"},
      {"&&amp;", 1, 0, "&amp;&amp;"},
      {"&#;&#x;&#6a;", 1, 0, "&amp;#;&amp;#x;&amp;#6a;"},
      {"<a href=\"x\">'", 0, 0, "&lt;a href=&quot;x&quot;&gt;&apos;"},
      {"50%", 4, 0, "50&#37;"},
      {std::string("a\0b", 3), 0, 0, "a&#0;b"},
      {std::string("a\0b", 3), 1 | 8, 0, "a&#0;b"},
      {"caf\xE9", 8, 0, "caf&#233;"},
      // Windows-1252 bytes 0x80 to 0x9F are their characters, not C1 controls.
      {"\x80 \x99", 8, 0, "&#8364; &#8482;"},
      // A UTF-8 value by its characters; a byte that starts no character as Windows-1252.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 8, 1, "caf&#233; &#8364; &#128512;"},
      {"x\x80y", 8, 1, "x&#8364;y"},
      {"caf\xC3\xA9", 0, 1, "caf\xC3\xA9"},
      {"plain", 15, 0, "plain"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    // The encoding decides how option 8 groups bytes: with 1, C3 A9 is one character, 233; with 0,
    // E9 alone is that character.
    s.ENCODING = c.encoding;
    s.XmlEncode(c.options);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text << " options " << c.options;
  }
}

// Decoding covers the five XML names and leaves numeric references and other names, such as
// "&nbsp;", as text.
TEST(StringXmlDecode, NamedEntitiesEachReadOnce) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"&lt;b&gt; &amp; &quot;x&quot; &apos;", "<b> & \"x\" '"},
      {"&amp;lt;", "&lt;"},
      // What "&amp;" gives is not read again, whichever entity follows it.
      {"&amp;quot; &amp;apos; &amp;amp;", "&quot; &apos; &amp;"},
      {"&#65; &nbsp; & &l", "&#65; &nbsp; & &l"},
      {"", ""},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.XmlDecode();
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
  // Every text comes back from its escaped form.
  for (const std::string& text :
       RandomTexts({"&", "amp;", "quot;", "lt;", "<", ">", "\"", "'", "a", " ", "apos;"}, 200, 3)) {
    StringValue s;
    s.SetValue(text);
    // Option 0 is what makes this exact. The pieces "&" and "amp;" can meet as "&amp;"; option 1
    // would keep that, and decoding would then give just "&".
    s.XmlEncode(0);
    s.XmlDecode();
    EXPECT_EQ(s.GetValue(), text);
  }
}

TEST(StringXmlEncode, ReadBackByAnXmlParser) {
  // Without ";" nothing can look like a reference that option 1 keeps; CR would be read as LF.
  const std::vector<std::string> texts =
      RandomTexts({"&", "<", ">", "\"", "'", "%", "a", "Z", " ", "#", "x", "\n", "\t", "\xC3\xA9",
                   "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xA0", "]]>"},
                  300, 11);
  // Each set must read back as the same text, since they differ just in how characters are
  // written. Option 4 puts "%" through a numeric reference.
  for (long options : {0L, 1L, 8L, 1L | 8L, 4L | 8L}) {
    std::vector<std::string> encoded;
    for (const std::string& text : texts) {
      StringValue s;
      s.SetValue(text);
      // The pieces are UTF-8. Read as single bytes, option 8 would turn C3 A9 into two references
      // and the parser would return two characters.
      s.ENCODING = 1;
      s.XmlEncode(options);
      encoded.push_back(s.GetValue());
    }
    // The wrapper element makes each text a document of its own. ElementTree gives None for an
    // element without text, so empty inputs need the "or ''".
    const std::vector<std::string> read = RunPython(
        "import xml.etree.ElementTree as ET\n"
        "for b in inputs:\n"
        "    e = ET.fromstring(b'<a>' + b + b'</a>')\n"
        "    emit((e.text or '').encode('utf-8'))\n",
        encoded);
    // Guards the indexing below: with fewer results than texts, read[i] would run past the end.
    ASSERT_EQ(read.size(), texts.size()) << "Python could not read option " << options;
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(read[i], texts[i]) << "options " << options << ": " << encoded[i];
  }
}

TEST(StringJsonEncode, EscapesInOrder) {
  struct Case {
    std::string text;
    long options;
    std::string expected;
  };
  const Case cases[] = {
      {"a\tb", 0, "a\\tb"},
      {"\x1F", 0, "\\u001f"},
      {std::string("\0\x07\x0B\x0E", 4), 0, "\\u0000\\u0007\\u000b\\u000e"},
      {"\b\f\n\r", 0, "\\b\\f\\n\\r"},
      {"</script>", 0, "<\\/script>"},
      {"</script>", 4, "\\u003C\\/script>"},
      {"a<b / \\ \"q\"", 4, "a\\u003Cb / \\\\ \\\"q\\\""},
      {"<</", 0, "<<\\/"},
      {"\x7F\xC3\xA9", 0, "\x7F\xC3\xA9"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.JsonEncode(c.options);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

TEST(StringJsonDecode, EscapesByEncoding) {
  struct Case {
    std::string text;
    std::uint8_t encoding;
    long result;
    std::string expected;
  };
  const Case cases[] = {
      {"\\u0041", 0, 0, "A"},
      {"\\u0041", 1, 0, "A"},
      {"\\u00e9", 0, 0, "\xE9"},
      {"\\u00E9", 1, 0, "\xC3\xA9"},
      {"\\u20AC", 0, 0, "\x80"},  // through the code page
      {"\\u4E2D", 0, 0, "?"},
      {"\\\"\\/\\\\\\b\\f\\n\\r\\t", 0, 0, "\"/\\\b\f\n\r\t"},
      {"end\\", 0, 0, "end\\"},
      // A surrogate pair is one character: four bytes of UTF-8, one "?" in a single-byte value.
      {"\\uD83D\\uDE00", 1, 0, "\xF0\x9F\x98\x80"},
      {"\\ud83d\\ude00!", 0, 0, "?!"},
      // A lone surrogate is no character.
      {"\\uD83Dx", 1, 0, "\xEF\xBF\xBDx"},
      {"\\uDE00", 1, 0, "\xEF\xBF\xBD"},
      {"\\uD83D\\u0041", 1, 0,
       "\xEF\xBF\xBD"
       "A"},
      // A bad escape: its position, and the value as it was.
      {"ab\\x", 0, 3, "ab\\x"},
      {"\\n\\u12", 1, 3, "\\n\\u12"},
      {"\\u00e9\\u12G4", 1, 7, "\\u00e9\\u12G4"},
      {"\\uD83D\\uZZZZ", 1, 7, "\\uD83D\\uZZZZ"},
      {std::string("\\\0n", 3), 2, 1, std::string("\\\0n", 3)},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.ENCODING = c.encoding;
    EXPECT_EQ(s.JsonDecode(), c.result) << c.text;
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
    EXPECT_EQ(s.CODEPAGE, 1252);
  }
}

// Pieces at the edges of the rules: 0x1F is the last control character that needs an escape, ED 9F
// BF is U+D7FF, just below the surrogates, and F4 8F BF BF is U+10FFFF, the last code point. A
// backslash, "u" and "0" can meet and look like an escape, which encoding has to prevent.
const std::vector<std::string> kJsonPieces = {"a",
                                              " ",
                                              "\"",
                                              "\\",
                                              "/",
                                              "</",
                                              "<",
                                              "\t",
                                              "\n",
                                              "\x01",
                                              "\x1F",
                                              "\x7F",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80",
                                              "\xED\x9F\xBF",
                                              "\xF4\x8F\xBF\xBF",
                                              "u",
                                              "0"};

TEST(StringJsonEncode, ReadBackByJsonLoads) {
  const std::vector<std::string> texts = RandomTexts(kJsonPieces, 300, 5);
  for (long options : {0L, 4L}) {
    std::vector<std::string> encoded;
    for (const std::string& text : texts) {
      StringValue s;
      s.SetValue(text);
      s.JsonEncode(options);
      encoded.push_back(s.GetValue());
    }
    // The encoded text has no quotes of its own, so the script adds them. json.loads rejects raw
    // control characters inside a string, so a missed escape fails here rather than passing
    // unnoticed.
    const std::vector<std::string> read = RunPython(
        "import json\n"
        "for b in inputs:\n"
        "    emit(json.loads(b'\"' + b + b'\"').encode('utf-8'))\n",
        encoded);
    ASSERT_EQ(read.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(read[i], texts[i]) << encoded[i];
  }
}

TEST(StringJsonDecode, ReadsJsonDumps) {
  const std::vector<std::string> texts = RandomTexts(kJsonPieces, 300, 7);
  const std::vector<std::string> dumped = RunPython(
      "import json\n"
      "for b in inputs:\n"
      "    emit(json.dumps(b.decode('utf-8'), ensure_ascii=True)[1:-1].encode('ascii'))\n",
      texts);
  ASSERT_EQ(dumped.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    StringValue s;
    s.SetValue(dumped[i]);
    // UTF-8 is needed to get the texts back; in a single-byte value a CJK character or an emoji
    // would come out as "?".
    s.ENCODING = 1;
    EXPECT_EQ(s.JsonDecode(), 0);
    EXPECT_EQ(s.GetValue(), texts[i]) << dumped[i];
  }
}

// Both ends of the range are included and compare with byte values, so E9 gives 233 and 300 to 400
// matches nothing. A range from 0 takes plain letters as well: 0x63 becomes "&#99;". That is why
// "caf" staying plain shows that -5 did not start at 0.
TEST(StringEntities, EncodeCharsAsEntities) {
  struct Case {
    std::string text;
    long from, to;
    std::string expected;
  };
  const Case cases[] = {
      {"caf\xE9", 128, 255, "caf&#233;"},
      {"a\tb", 0, 31, "a&#9;b"},
      {std::string("\0\x0A\x63\xFF", 4), 0, 300, "&#0;&#10;&#99;&#255;"},
      {"caf\xE9", 300, 400, "caf\xE9"},
      {"caf\xE9", -5, 255, "caf&#233;"},  // below 0 starts at 128
      {"abc", 128, 255, "abc"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.EncodeCharsAsEntities(c.from, c.to);
    EXPECT_EQ(s.GetValue(), c.expected) << c.from << ".." << c.to;
  }
}

// A name counts just when it matches whole, in its exact case and up to the ";". So "&not;" and
// "&notin;" stay apart, "&epsilon;" and "&Epsilon;" give 949 and 917, and "&NBSP;" or an unclosed
// "&amp" stays as text.
TEST(StringEntities, NamedToNumeric) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"a &amp;lt; b", "a &#38;lt; b"},
      {"&NBSP;", "&NBSP;"},
      {"&nbsp;&euro;&trade;&fnof;&apos;", "&#160;&#8364;&#8482;&#402;&#39;"},
      {"&epsilon;&Epsilon;&ni;&not;&notin;", "&#949;&#917;&#8715;&#172;&#8713;"},
      {"&unknown; &amp &;", "&unknown; &amp &;"},
      {"no entities", "no entities"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.NamedToNumericEntities();
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

TEST(StringEntities, TableMatchesTheHtmlDefinitions) {
  std::vector<std::string> names;
  for (const detail::NamedEntity& e : detail::NamedEntities()) names.emplace_back(e.name);
  // A fixed count catches an entry added or lost, which the comparison of codes alone would not
  // notice.
  EXPECT_EQ(names.size(), 125u);
  // Python's name2codepoint follows HTML 4, which has no "apos", so that one name is looked up in
  // the html5 table, whose key includes the ";".
  const std::vector<std::string> codes = RunPython(
      "import html.entities as h\n"
      "for b in inputs:\n"
      "    n = b.decode()\n"
      "    c = ord(h.html5['apos;']) if n == 'apos' else h.name2codepoint[n]\n"
      "    emit(str(c).encode())\n",
      names);
  ASSERT_EQ(codes.size(), names.size());
  // The codes come back in the order the names were collected, so one index walks along with the
  // table.
  std::size_t i = 0;
  for (const detail::NamedEntity& e : detail::NamedEntities())
    EXPECT_EQ(std::to_string(e.code), codes[i++]) << e.name;
}

// The result counts the references replaced. It is 0 both when there was nothing to replace and
// when the encoding could not take the character, so LASTERROR is checked too; a single blank
// means no error.
TEST(StringEntities, DecEntityToChar) {
  struct Case {
    std::string text;
    std::uint8_t encoding;
    long count;
    std::string expected;
    std::string error;
  };
  const std::string ansi = "String is in ANSI mode, but contains Unicode entity ";
  // Encoding 2 writes UTF-16 with the low byte first. For U+1F600, subtracting 0x10000 leaves
  // 0xF600, whose upper and lower ten bits give D83D and DE00, stored as 3D D8 00 DE.
  const Case cases[] = {
      {"x&#66;y", 0, 1, "xBy", " "},
      {"&#x42;&#X43;&#x6a;", 0, 3, "BCj", " "},
      {"&#;&#x;&#12a;&#12345678;&#", 0, 0, "&#;&#x;&#12a;&#12345678;&#", " "},
      {"&#38;#66;", 0, 1, "&#66;", " "},  // what a reference gives is not read again
      {"&#8364;", 0, 0, "&#8364;", ansi + "&#8364;"},
      {"&#8364;", 1, 1, "\xE2\x82\xAC", " "},
      {"&#233;", 2, 1, std::string("\xE9\0", 2), " "},
      // Beyond U+FFFF: the whole character, not its low sixteen bits.
      {"&#128512;", 1, 1, "\xF0\x9F\x98\x80", " "},
      {"&#x1F600;", 2, 1, std::string("\x3D\xD8\x00\xDE", 4), " "},
      // Surrogates and codes past U+10FFFF are no characters: they stay as text.
      {"&#xD800;&#x110000;", 1, 0, "&#xD800;&#x110000;", " "},
      {"&#65;", 4, 0, "&#65;",
       "String is has entity &#65; but unexpected encoding so no changes made."},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.ENCODING = c.encoding;
    EXPECT_EQ(s.DecEntityToChar(), c.count) << c.text;
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
    EXPECT_EQ(s.LASTERROR(), c.error) << c.text;
  }
}

TEST(StringMarkup, RemovePrefixesAndAttributes) {
  struct Case {
    std::string text, expected;
  };
  // Prefixes go from element names, in opening and closing tags, up to the last colon: "a:b:c"
  // leaves "c". The attribute "x:y" and the "a:" in the text keep theirs, and a blank right after
  // "<" means there is no name to shorten.
  const Case prefixes[] = {
      {"<a:b x:y='1'>t</a:b>", "<b x:y='1'>t</b>"},
      {"<a:b:c/>", "<c/>"},
      {"a: b <x:", "a: b <"},
      {"< p:q", "< p:q"},
  };
  for (const Case& c : prefixes) {
    StringValue s;
    s.SetValue(c.text);
    s.RemoveXmlPrefixes();
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
  struct AttributeCase {
    std::string text, tag;
    long count;
    std::string expected;
  };
  // A count of 0 strips every matching tag, while 1 stops after the first. Blanks after the given
  // name are ignored, but the name must match whole and in the same case, so "tdx" and "TD" keep
  // their attributes. A tag without its ">" is left as it is.
  const AttributeCase attributes[] = {
      {"<td class='x'>1</td>", "td  ", 0, "<td>1</td>"},
      {"<td a>1</td><td b>2</td>", "td", 1, "<td>1</td><td b>2</td>"},
      {"<td a>1</td><td b>2</td>", "td", 0, "<td>1</td><td>2</td>"},
      {"<td><tdx a><TD a>", "td", 0, "<td><tdx a><TD a>"},
      {"<td a", "td", 0, "<td a"},
  };
  for (const AttributeCase& c : attributes) {
    StringValue s;
    s.SetValue(c.text);
    s.RemoveAttributes(c.tag, c.count);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace merix::strings
