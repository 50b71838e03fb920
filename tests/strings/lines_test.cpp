// The lines queue: single lines, Split in its three strategies, Join modes, finding, filtering
// and sorting lines, and the other ways of cutting the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// One line the queue should hold. As an aggregate it can be written {"a,b", 3}, and {"a"} leaves
// quoted at 0. The splits below give 3 when both quotes came off the line and 2 when just the
// closing one did.
struct Expected {
  const char* text;  // nullptr: an empty line
  int quoted = 0;
};

// Compares the whole queue in order. ASSERT_EQ on the count leaves this helper, so the loop cannot
// index Lines() past its end, but the calling test still goes on.
void ExpectLines(const StringValue& s, const std::vector<Expected>& expected) {
  ASSERT_EQ(s.LineCount(), static_cast<long>(expected.size())) << s.GetLines(1, 0, "|");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const StringValue::Line& line = s.Lines()[i];
    if (expected[i].text == nullptr) {
      EXPECT_TRUE(line.empty) << "line " << i + 1;
      // An empty line holds one blank as its text, so the flag is what tells it from a line that
      // really is " ".
      EXPECT_EQ(line.text, " ");
    } else {
      EXPECT_FALSE(line.empty) << "line " << i + 1;
      EXPECT_EQ(line.text, expected[i].text) << "line " << i + 1;
    }
    EXPECT_EQ(line.quoted, expected[i].quoted) << "line " << i + 1;
  }
}

TEST(StringLines, SingleLines) {
  StringValue s;
  EXPECT_EQ(s.LineCount(), 0);
  EXPECT_EQ(s.GetLine(1), "");
  EXPECT_EQ(s.DeleteLine(1), 1);
  s.AddLine("b");
  s.AddLine(1, "a");
  s.AddLine(9, "");
  s.AddLine(0, "first");
  ExpectLines(s, {{"first"}, {"a"}, {"b"}, {nullptr}});
  s.SetLine(2, "A");
  s.SetLine(3, "");
  s.SetValue("value");
  s.SetLine(4);
  s.SetLine(7, "new");
  ExpectLines(s, {{"first"}, {"A"}, {nullptr}, {"value"}, {"new"}});
  EXPECT_EQ(s.DeleteLine(1), 0);
  EXPECT_EQ(s.DeleteLine(9), 1);
  // An end of 0 means up to the last line, and the empty line keeps its separators. A start of -1
  // below counts as 1.
  EXPECT_EQ(s.GetLines(1, 0, ";"), "A;;value;new");
  EXPECT_EQ(s.GetLines(2, 3, ""), "value");
  EXPECT_EQ(s.GetLines(-1, 2, ", "), "A, ");
}

TEST(StringLines, RemovingLines) {
  StringValue s;
  for (const char* text : {"a", "", "  ", "-- -", "b-"}) s.AddLine(text);
  // Lines made of nothing but "-" and blanks go, so "", "  " and "-- -" count as three; the letter
  // saves "b-".
  EXPECT_EQ(s.RemoveLines("-"), 3);
  ExpectLines(s, {{"a"}, {"b-"}});
  s.AddLine("   ");
  EXPECT_EQ(s.RemoveEmptyLines(), 1);
  EXPECT_EQ(s.LineCount(), 2);
}

TEST(StringSplit, Plain) {
  StringValue s;
  s.SetValue("a,,b,");
  s.Split(",", "", "", "", false, false, false, false, false, false, false);
  ExpectLines(s, {{"a"}, {nullptr}, {"b"}, {nullptr}});
  // The 1-based position where the last line starts: here the empty line after the final comma of
  // five characters.
  EXPECT_EQ(s.ENDOFLASTLINE, 6);
  s.SetValue("one<>two<>three");
  s.Split("<>", "", "", "", true, false, false, false, false, false, false);
  ExpectLines(s, {{"one"}, {"two"}, {"three"}});
  EXPECT_EQ(s.ENDOFLASTLINE, 11);
  s.Clear();
  s.Split(",", "", "", "", false, false, false, false, false, false, false);
  EXPECT_EQ(s.LineCount(), 0);
  s.SetValue("  a  ,   , b");
  s.Split(",", "", "", "", false, false, false, false, false, false, true);
  ExpectLines(s, {{"  a"}, {nullptr}, {" b"}});
  // The tenth argument moves leading blanks to the end and keeps the length, so "  a  " becomes "a
  // ". The eleventh drops trailing blanks; together they trim both sides.
  s.Split(",", "", "", "", false, false, false, false, false, true, false);
  ExpectLines(s, {{"a    "}, {"   "}, {"b "}});
  s.Split(",", "", "", "", false, false, false, false, false, true, true);
  ExpectLines(s, {{"a"}, {nullptr}, {"b"}});
}

TEST(StringSplit, QuotedFieldsAndJoinBack) {
  const std::string value = "x,\"a,b\",y";
  StringValue s;
  s.SetValue(value);
  s.Split(",", "\"", "", "", false, false, true, false, false, false, false);
  ExpectLines(s, {{"x"}, {"a,b", 3}, {"y"}});
  EXPECT_EQ(s.ENDOFLASTLINE, 9);
  s.Join(",", "\"", "", false, false, 2);
  EXPECT_EQ(s.GetValue(), value);
  s.Split(",", "\"", "", "", false, false, false, false, false, false, false);
  ExpectLines(s, {{"x"}, {"\"a,b\""}, {"y"}});
}

TEST(StringSplit, QuotesThatNestAndQuoteLists) {
  StringValue s;
  s.SetValue("a,(b,(c),d),e");
  s.Split(",", "(", ")", "", false, false, true, true, false, false, false);
  ExpectLines(s, {{"a"}, {"b,(c),d", 3}, {"e"}});
  // Without nesting the first ")" closes the quote, so the comma before "d" separates again and
  // "d)" becomes its own line.
  s.Split(",", "(", ")", "", false, false, true, false, false, false, false);
  ExpectLines(s, {{"a"}, {"b,(c", 3}, {"d)"}, {"e"}});
  s.SetValue("[a;b];{c;d};e");
  // The fourth argument cuts both quote texts into lists that pair by place: "[" with "]" and "{"
  // with "}".
  s.Split(";", "[|{", "]|}", "|", false, false, true, false, false, false, false);
  ExpectLines(s, {{"a;b", 3}, {"c;d", 3}, {"e"}});
  s.SetValue("k=<<v;w>>;z");
  // The quote opens inside the line, yet it still hides the ";". Just the closing ">>" stands at
  // an edge of the line and is removed, hence 2.
  s.Split(";", "<<", ">>", "", false, false, true, false, false, false, false);
  ExpectLines(s, {{"k=<<v;w", 2}, {"z"}});
}

TEST(StringJoin, Modes) {
  StringValue s;
  s.AddLine("a");
  s.AddLine("");
  s.AddLine("b,c");
  s.AddLine("'d'");
  s.Join(",", "'", "", false, false, 0);
  EXPECT_EQ(s.GetValue(), "a,,'b,c','d'");
  // Mode 1 quotes lines that do not need it too, but "'d'" already has these quotes and gets no
  // second pair.
  s.Join(",", "'", "", false, false, 1);
  EXPECT_EQ(s.GetValue(), "'a','','b,c','d'");
  // With the fourth argument true no line gains quotes, even in mode 1; "'d'" keeps its own.
  s.Join(", ", "'", "", true, false, 1);
  EXPECT_EQ(s.GetValue(), "a, , b,c, 'd'");
  // Without a separator no line holds it, so mode 0 quotes none.
  s.Join("", "'", "", false, false, 0);
  EXPECT_EQ(s.GetValue(), "ab,c'd'");
  // With USEBUFFER at 0 the joined value must fit its storage exactly, which the capacity check
  // below tests.
  s.USEBUFFER = 0;
  s.Join("", "[", "]", false, false, 1);
  EXPECT_EQ(s.GetValue(), "[a][][b,c]['d']");
  EXPECT_EQ(s.Capacity(), s.Length());
  EXPECT_EQ(s.LineCount(), 4);
}

TEST(StringLines, FindLine) {
  StringValue s;
  for (const char* text : {"abc", "xab", "", "ab  ", "XAB"}) s.AddLine(text);
  struct Case {
    const char* text;
    long step, start, end;
    bool clip;
    long mode;
    bool exact, no_case;
    long result;
  };
  const Case cases[] = {
      {"ab", 1, 1, 0, false, 1, false, false, 1}, {"ab", 1, 1, 0, false, 2, false, false, 2},
      {"ab", 1, 1, 0, true, 1, true, false, 4},   {"ab", 1, 1, 0, false, 1, true, false, 0},
      {"", 1, 1, 0, false, 0, false, false, 3},   {"xab", 1, 3, 0, false, 0, false, true, 5},
      {"ab", -1, 5, 1, true, 0, false, false, 4}, {"ab", 2, 1, 0, false, 2, false, false, 0},
      {"zz", 1, 1, 0, false, 0, false, false, 0}, {"ab", 1, 3, 2, false, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.FindLine(c.text, c.step, c.start, c.end, c.clip, c.mode, c.exact, c.no_case),
              c.result)
        << c.text << " mode " << c.mode << " start " << c.start;
  }
}

TEST(StringLines, FilterAndSort) {
  StringValue s;
  for (const char* text : {"Apple pie", "banana", "apple tart", "cherry"}) s.AddLine(text);
  s.FilterLines("APPLE", "tart", true, false);
  ExpectLines(s, {{"Apple pie"}});

  s.FreeLines();
  for (const char* text : {"ccc", "a", "bb", "B", "aa"}) s.AddLine(text);
  s.Sort(4);
  ExpectLines(s, {{"a"}, {"B"}, {"aa"}, {"bb"}, {"ccc"}});  // equal lengths in collation order
  s.Sort(2);
  ExpectLines(s, {{"a"}, {"aa"}, {"B"}, {"bb"}, {"ccc"}});
  s.FreeLines();
  // The literals are split because "a" is a hex digit and would be read as part of the escape
  // \xD1.
  for (const char* text : {"\xD1"
                           "and\xFA",
                           "Oso", "nube", "\xC1lamo", "Ana"})
    s.AddLine(text);
  // An accented letter sorts just after its plain one: \xC1 follows "Ana" and \xD1 follows "nube"
  // but precedes "Oso". Plain byte order would put both after "Oso".
  s.Sort(1);
  ExpectLines(s, {{"Ana"},
                  {"\xC1lamo"},
                  {"nube"},
                  {"\xD1"
                   "and\xFA"},
                  {"Oso"}});
  s.Sort(3);  // not a sort type: the order stays
  EXPECT_EQ(s.GetLine(1), "Ana");
}

TEST(StringSplit, EveryBetweenAndByMatch) {
  StringValue s;
  s.SetValue("abcdefg");
  s.SplitEvery(3);
  ExpectLines(s, {{"abc"}, {"def"}, {"g"}});
  s.SetValue("abcdef");
  s.SplitEvery(3);
  ExpectLines(s, {{"abc"}, {"def"}});
  s.SplitEvery(0);
  EXPECT_EQ(s.LineCount(), 0);

  s.SetValue("x[a]y[]z[bc]");
  s.SplitBetween("[", "]", false, true);
  ExpectLines(s, {{"a"}, {nullptr}, {"bc"}});
  s.SplitBetween("[", "]", false, false);
  ExpectLines(s, {{"[a]"}, {"[]"}, {"[bc]"}});

  s.SetValue("a1b22c333");
  s.SplitByMatch("[0-9]+", false);
  // Each match is the shortest one at its place, so a run of digits cuts at every digit.
  ExpectLines(s, {{"a"}, {"b"}, {nullptr}, {"c"}, {nullptr}, {nullptr}, {nullptr}});
  s.SetValue("one, two,three");
  // The shortest match leaves out the optional blank, so it stays at the front of " two".
  s.SplitByMatch(", ?", false);
  ExpectLines(s, {{"one"}, {" two"}, {"three"}});
  s.Clear();
  // An empty value gives one empty line here, whereas Split gives none.
  s.SplitByMatch(",", false);
  ExpectLines(s, {{nullptr}});
}

TEST(StringSplit, SortItems) {
  StringValue s;
  s.SetValue("pear,\"fig,dried\",apple");
  // The quoted item moves as one piece, sorts by "fig" and gets its quotes back. The queue is left
  // empty afterwards.
  s.SortItems(",", "\"", "", 2, false, false);
  EXPECT_EQ(s.GetValue(), "apple,\"fig,dried\",pear");
  EXPECT_EQ(s.LineCount(), 0);
}

}  // namespace
}  // namespace merix::strings
