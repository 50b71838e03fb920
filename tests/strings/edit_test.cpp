// Insert, slices, trimming and cutting, padding, and Remove of texts and sections.
#include <gtest/gtest.h>

#include <string>

#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Edits a StringValue in place and checks the text left behind, along with the returned count
// where there is one. Positions start at 1, and the tables concentrate on the ends: zero, negative
// and past-the-end positions, counts that are too large, and empty texts. Some checks run in
// sequence on one object, so a call there works on what the previous one left. The padding forms
// come in two kinds, those that return a text and the Set forms that store it in the value.
TEST(StringInsert, Positions) {
  struct Case {
    long position;
    const char* text;
    const char* result;
  };
  // The text goes in front of the character at the position, and 0 acts as 1. Position 5 appends
  // to "abcd"; position 7 first fills places 5 and 6 with blanks.
  const Case cases[] = {{3, "XY", "abXYcd"},   {0, "XY", "XYabcd"}, {1, "XY", "XYabcd"},
                        {7, "XY", "abcd  XY"}, {5, "XY", "abcdXY"}, {2, "", "abcd"}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("abcd");
    s.Insert(c.position, c.text);
    EXPECT_EQ(s.GetValue(), c.result) << c.position;
  }
  StringValue s;
  s.SetValue("abcd");
  // The argument is the object being changed, so its old text must still be readable while the
  // value grows: "ab" + "abcd" + "cd".
  s.Insert(3, s);
  EXPECT_EQ(s.GetValue(), "ababcdcd");
}

TEST(StringInsert, SetSlice) {
  struct Case {
    long start, end;
    const char* text;
    const char* result;
  };
  // A slice has a fixed width: 2 to 3 takes just "XY" of "XYZ", and 3 to 6 pads "X" with three
  // blanks and lengthens the value. An end of 0 goes by the length of the text, though an empty
  // text still blanks one place. A start of 0 or an end before the start changes nothing.
  const Case cases[] = {{2, 3, "XYZ", "aXYd"}, {2, 0, "XYZ", "aXYZ"}, {3, 6, "X", "abX   "},
                        {0, 3, "X", "abcd"},   {3, 2, "X", "abcd"},   {2, 0, "", "a cd"}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("abcd");
    s.SetSlice(c.start, c.end, c.text);
    EXPECT_EQ(s.GetValue(), c.result) << c.start << ".." << c.end;
  }
}

TEST(StringInsert, Every) {
  struct Case {
    const char* value;
    long n;
    const char* text;
    const char* result;
  };
  // The text goes between groups of n characters, not after the last one: "abcdef" by 2 gets two
  // dashes and none at the end, and a short last group such as "g" is kept.
  const Case cases[] = {{"abcdef", 2, "-", "ab-cd-ef"},
                        {"abcdefg", 2, "-", "ab-cd-ef-g"},
                        {"ab", 2, "-", "ab"},
                        {"abcdefg", 3, "\r\n", "abc\r\ndef\r\ng"},
                        {"abc", 1, "", "abc"}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    s.InsertEvery(c.n, c.text);
    EXPECT_EQ(s.GetValue(), c.result) << c.value << " " << c.n;
  }
  // A group size of zero or less is refused: the value stays and LASTERROR must hold something
  // other than a single blank.
  for (long n : {0L, -3L}) {
    StringValue s;
    s.SetValue("abc");
    s.InsertEvery(n, "-");
    EXPECT_EQ(s.GetValue(), "abc");
    EXPECT_NE(s.LASTERROR(), " ");
  }
  StringValue s;
  EXPECT_EQ(s.Str(), "");
  EXPECT_EQ(s.Str("xy"), "xy");
}

TEST(StringTrim, TrimAndClip) {
  StringValue s;
  s.SetValue("  ab  ");
  s.Trim();
  EXPECT_EQ(s.GetValue(), "ab");
  s.SetValue("ab  ");
  const long capacity = s.Capacity();
  s.Trim();
  EXPECT_EQ(s.GetValue(), "ab");
  // Cutting blanks off the right shortens the length but keeps the buffer, so the capacity must
  // not move.
  EXPECT_EQ(s.Capacity(), capacity);
  s.SetValue("    ");
  s.Trim();
  EXPECT_EQ(s.Length(), 0);
  // The second text is a set of characters, not a string to match: "xyaxbyx" loses x and y from
  // both ends, while the x inside "axb" stays. The first entry names std::tuple and so fixes the
  // element type for the braced ones after it.
  for (auto [value, chars, result] : {std::tuple{"xyaxbyx", "xy", "axb"},
                                      {"xyyx", "xy", ""},
                                      {" a ", " ", "a"},
                                      {",a,b;;,", ",;", "a,b"}}) {
    s.SetValue(value);
    s.Trim(chars);
    EXPECT_EQ(s.GetValue(), result) << value;
  }
  s.SetValue("a,b;;,");
  s.Clip(",;");
  EXPECT_EQ(s.GetValue(), "a,b");
  s.SetValue("ab  ");
  s.Clip();
  EXPECT_EQ(s.GetValue(), "ab");
}

TEST(StringTrim, RemoveAtAndEnds) {
  struct Case {
    long position, count;
    const char* result;
    long removed;
  };
  // The range is cut to the part that exists, and the return value counts just that part. Position
  // -1 with count 4 covers -1, 0, 1 and 2, so two characters go.
  const Case cases[] = {{2, 2, "ade", 2},   {4, 10, "abc", 2}, {-1, 4, "cde", 2},
                        {6, 1, "abcde", 0}, {1, 5, "", 5},     {0, 1, "abcde", 0}};
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue("abcde");
    EXPECT_EQ(s.RemoveAt(c.position, c.count), c.removed) << c.position << "," << c.count;
    EXPECT_EQ(s.GetValue(), c.result) << c.position << "," << c.count;
  }
  StringValue s;
  s.SetValue("abcd");
  EXPECT_EQ(s.RemoveFromEnd(2), 2);
  EXPECT_EQ(s.GetValue(), "ab");
  s.SetValue("abcd");
  EXPECT_EQ(s.RemoveFromEnd(9), 4);
  EXPECT_EQ(s.Length(), 0);
  s.SetValue("abcd");
  EXPECT_EQ(s.RemoveFromStart(3), 3);
  EXPECT_EQ(s.GetValue(), "d");
  s.SetValue("abc");
  EXPECT_FALSE(s.RemovePrefix("AB", false));
  // The failed call before this must leave "abc" whole, or this one would find no prefix to
  // remove.
  EXPECT_TRUE(s.RemovePrefix("AB", true));
  EXPECT_EQ(s.GetValue(), "c");
  EXPECT_FALSE(s.RemovePrefix("cd", false));
}

TEST(StringPad, LeftRightAll) {
  StringValue s;
  s.SetValue("  250 OK");
  // Flag 1 strips blanks on the side the text is taken from before the cut: leading ones for Left,
  // trailing ones for Right.
  EXPECT_EQ(s.Left(1, 1), "2");
  s.SetValue("abc  ");
  EXPECT_EQ(s.Right(2, 1), "bc");
  s.SetValue("   ");
  // Stripping leaves nothing, and the result is then padded to the length asked for, which gives
  // one blank.
  EXPECT_EQ(s.Right(1, 1), " ");
  s.SetValue("  ab");
  EXPECT_EQ(s.Left(5, 1, "*"), "ab***");
  s.SetValue("ab  ");
  EXPECT_EQ(s.Right(5, 1, "*"), "***ab");
  s.SetValue("1200");
  // Flag 16 strips zeros in the same way: "1200" becomes "12" and is padded on the left to three
  // places.
  EXPECT_EQ(s.Right(3, 16, " "), " 12");
  s.SetValue("0042");
  EXPECT_EQ(s.Left(2, 16), "42");
  // A length of 0 returns the whole value, while a negative one returns an empty text.
  EXPECT_EQ(s.Left(0, 0), "0042");
  EXPECT_EQ(s.Left(-1, 0), "");
  s.SetValue("ab\r\n");
  EXPECT_EQ(s.Right(1, 6), "\n");
  s.Clear();
  EXPECT_EQ(s.Left(3, 0, "x"), "xxx");
  EXPECT_EQ(s.All(3), "   ");
  s.SetValue("abc");
  // All repeats the value up to the length, cutting the last copy; an empty value repeats as
  // blanks.
  EXPECT_EQ(s.All(7), "abcabca");
  EXPECT_EQ(s.All(2), "ab");
  s.SetValue("7");
  s.SetRight(4, 1, "0");
  EXPECT_EQ(s.GetValue(), "0007");
  // Works on the "0007" stored above: the zeros go, and "7" is padded to "7 ", which SetAll then
  // repeats to five characters.
  s.SetLeft(2, 16);
  EXPECT_EQ(s.GetValue(), "7 ");
  s.SetAll(5);
  EXPECT_EQ(s.GetValue(), "7 7 7");
  s.Clear();
  s.SetAll(2);
  EXPECT_EQ(s.GetValue(), "  ");
}

TEST(StringRemove, TextsAndSections) {
  struct Case {
    const char* value;
    const char* left;
    const char* right;
    // These follow the order of Remove's arguments: left_only removes the left text and lets the
    // right one stand, and keep empties a section but leaves its delimiters.
    bool left_only, no_case, keep;
    // A limit on removals, counted from the left; 0 sets no limit.
    long count;
    const char* result;
    long removed;
  };
  // With no right text, occurrences of the left one go. With both, a section ends at the first
  // right text, so nesting is not followed: "a(b(c)d)e" loses "(b(c)" and becomes "ad)e". An
  // unclosed section stays, and with keep an already empty one is not counted.
  const Case cases[] = {
      {"xabyab", "ab", "", false, false, false, 0, "xy", 2},
      {"banana", "a", "", false, false, false, 0, "bnn", 3},
      {"banana", "A", "", false, true, false, 0, "bnn", 3},
      {"xy", "xyz", "", false, false, false, 0, "xy", 0},
      {"xy", "", "", false, false, false, 0, "xy", 0},
      {"a<b>c<d>e", "<", ">", false, false, false, 0, "ace", 2},
      {"a<b>c<d>e", "<", ">", false, false, true, 0, "a<>c<>e", 2},
      {"a<>b", "<", ">", false, false, true, 0, "a<>b", 0},
      {"a(b(c)d)e", "(", ")", false, false, false, 0, "ad)e", 1},
      {"a[b", "[", "]", false, false, false, 0, "a[b", 0},
      {"a<b>c<d>e", "<", ">", false, false, false, 1, "ac<d>e", 1},
      {"x<b>y</b>z", "<B>", "</B>", false, true, false, 0, "xz", 1},
      {"a<b>c", "<", ">", true, false, false, 0, "ab>c", 1},
      {"banana", "a", "", false, false, false, 2, "bnna", 2},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.Remove(c.left, c.right, c.left_only, c.no_case, c.keep, c.count), c.removed)
        << c.value << " " << c.left << c.right;
    EXPECT_EQ(s.GetValue(), c.result) << c.value << " " << c.left << c.right;
  }
  StringValue s;
  s.SetValue("x<B>y</b>z");
  // In this shorter form the third argument is case folding and the fourth is keep; there is no
  // left_only, so positions differ from the long form.
  EXPECT_EQ(s.Remove("<b>", "</b>", true), 1);
  EXPECT_EQ(s.GetValue(), "xz");
  s.SetValue("a<b>c");
  EXPECT_EQ(s.Remove("<", ">", false, true), 1);
  EXPECT_EQ(s.GetValue(), "a<>c");
  s.SetValue("a\r\nb\r\n");
  EXPECT_EQ(s.Remove("\r\n"), 2);
  EXPECT_EQ(s.GetValue(), "ab");
}

}  // namespace
}  // namespace merix::strings
