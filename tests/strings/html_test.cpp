// HTML to text, HTML layout, line breaks and insertion into tags.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Feeds small HTML and text samples to StringValue and compares the whole resulting value, so a
// stray blank or line break fails a case. The four calls tested rewrite the value in place, and
// each case sets up its own object. Line breaks that HtmlToText and IndentHtml write are CR LF,
// whatever the system uses.
TEST(StringHtml, ConvertLineBreaks) {
  struct Case {
    std::string text;
    // Targets 0 to 4 give nothing, CR LF, CR, LF and <br/>; 9 changes nothing. Source 4 also reads
    // HTML breaks. CR LF is one break, but LF CR is two.
    long target, source;
    std::string expected;
  };
  const Case cases[] = {
      {"a\r\nb\rc\nd\n\re", 1, 0, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"a\r\nb\rc\nd", 2, 0, "a\rb\rc\rd"},
      {"a\r\nb\rc\nd", 3, 0, "a\nb\nc\nd"},
      {"a\r\nb\rc\nd", 0, 0, "abcd"},
      {"a\r\nb", 4, 0, "a<br/>b"},
      {"a\nb\r", 4, 4, "a<br/>b<br/>"},
      {"a\r\nb<br>", 9, 0, "a\r\nb<br>"},
      // HTML breaks, case kept: capitals and an opening p are no breaks.
      {"a<br>b<BR>c<p>d</p>e<hr/>f<p/>", 1, 4, "a\r\nb<BR>c<p>d\r\ne\r\nf\r\n"},
      {"a<br/>b\r\nc", 3, 4, "a\nb\nc"},
      {"a<br/>b\nc", 0, 4, "abc"},
      {"a<hr>b\nc", 7, 4, "a\r\nb\nc"},  // another target: only the HTML breaks change
      {"", 1, 4, ""},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.text);
    s.ConvertLineBreaks(c.target, c.source);
    EXPECT_EQ(s.GetValue(), c.expected) << c.text << " target " << c.target;
  }
}

TEST(StringHtml, HtmlToText) {
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {"<html><head><title>T</title></head><body><p>&lt;b&gt; is  bold</p></body></html>",
       "<b> is bold\r\n"},
      {"<STYLE>p{}</Style><Script>x<y</SCRIPT>a&nbsp;b",
       "a\xA0"
       "b"},
      {"  one<br>two  &amp;  three  ", "one\r\ntwo & three"},
      {"caf&eacute; &#8364;", "caf\xE9 &#8364;"},  // a single-byte value keeps what it cannot hold
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.html);
    s.HtmlToText();
    EXPECT_EQ(s.GetValue(), c.expected) << c.html;
  }
  StringValue utf8;
  utf8.SetValue("<p>caf&eacute; &euro;</p>");
  // With ENCODING at 1 the entities become UTF-8, so the euro sign is written as three bytes
  // instead of being left as an entity.
  utf8.ENCODING = 1;
  utf8.HtmlToText();
  EXPECT_EQ(utf8.GetValue(), "caf\xC3\xA9 \xE2\x82\xAC\r\n");
}

// Each open level adds two blanks. An element holding only text stays on one line, and the case of
// the tags is kept.
TEST(StringHtml, IndentHtml) {
  struct Case {
    std::string html, expected;
  };
  const Case cases[] = {
      {"<html><body><p>Hi</p></body></html>",
       "<html>\r\n  <body>\r\n    <p>Hi</p>\r\n  </body>\r\n</html>"},
      {"<body>\r\none<br>two<img src=x/>  <!-- c --></body>",
       "<body>\r\n  one<br>\r\n  two<img src=x/>\r\n  <!-- c -->\r\n</body>"},
      // Stray closing tags write no blanks below the left edge.
      {"</a></b><c>", "</a>\r\n</b>\r\n<c>"},
      {"<DIV class=x>t</DIV>", "<DIV class=x>t</DIV>"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.html);
    s.IndentHtml();
    EXPECT_EQ(s.GetValue(), c.expected) << c.html;
  }
}

TEST(StringHtml, InsertIntoTag) {
  struct Case {
    std::string value, text;
    // 1 inserts after the opening tag and -1 before the closing one; 2 does nothing. Without a
    // closing tag the text goes at the end. Its trailing blanks are dropped first.
    long where;
    std::string expected;
  };
  const Case cases[] = {
      {"<b>x</b>", "new  ", 1, "<b>newx</b>"}, {"<b>x</b>", "new", -1, "<b>xnew</b>"},
      {"<br>", "new", 1, "<br>new"},           {"<b>", "new", -1, "<b>new"},
      {"plain", "new", 1, "plainnew"},         {"", "new", 1, "new"},
      {"<b>x</b>", "   ", 1, "<b>x</b>"},      {"<b>x</b>", "new", 2, "<b>x</b>"},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.InsertIntoTag(c.text, c.where);
    EXPECT_EQ(s.GetValue(), c.expected) << c.value << " where " << c.where;
  }
}

}  // namespace
}  // namespace merix::strings
