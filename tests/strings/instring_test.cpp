// Instring with steps, ranges, whole words and case-free comparison; Count; the match family.
#include <gtest/gtest.h>

#include <string>

#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Searches short values whose results can be counted by hand. Positions start at 1 and 0 means not
// found, in Instring as in the match calls. Instring and Count move by a step through a range,
// while FindMatch takes the range in two variables and overwrites them with the place of the
// match, so callers must set them again before the next search.
TEST(StringInstring, StepsRangesWordsAndCase) {
  struct Case {
    const char* value;
    const char* text;
    // A step of 2 tries every second position, a negative one goes back from the end, and 0 tries
    // the start only. The whole match must fit before end: "nan" at 3 to 5 is not found with end
    // 4.
    long step, start, end;
    bool whole_word, no_case;
    long result;
  };
  const Case cases[] = {
      {"banana", "na", 1, 1, 0, false, false, 3},
      {"banana", "na", -1, 1, 0, false, false, 5},
      {"banana", "na", 2, 1, 0, false, false, 3},  // positions 1, 3, 5
      {"banana", "na", 2, 2, 0, false, false, 0},  // positions 2, 4, 6
      {"banana", "an", 0, 2, 0, false, false, 2},
      {"banana", "an", 0, 3, 0, false, false, 0},
      {"banana", "a", -2, 1, 0, false, false, 6},
      {"banana", "a", -1, 1, 5, false, false, 4},
      {"banana", "na", 1, 4, 0, false, false, 5},
      {"banana", "na", 1, 1, 4, false, false, 3},
      {"banana", "nan", 1, 1, 4, false, false, 0},
      {"banana", "BAN", 1, 1, 0, false, true, 1},
      {"banana", "NA", -1, 1, 0, false, true, 5},
      {"banana", "", 1, 1, 0, false, false, 0},
      {"concat cat", "cat", 1, 1, 0, true, false, 8},
      {"cats", "cat", 1, 1, 0, true, false, 0},
      {"cat_cat", "cat", 1, 1, 0, true, false, 1},  // an underscore is a boundary
      {"x\xE9"
       "cat\xE9",
       "cat", 1, 1, 0, true, false, 3},
      {"cat concat", "cat", -1, 1, 0, true, false, 1},
      {"CATS CAT", "cat", 1, 1, 0, true, true, 6},
      {"acat cat", "cat", 0, 2, 0, true, false, 0},
      {"\xC1rbol", "\xE1R", 1, 1, 0, false, true, 1},  // Windows-1252 accented letters
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.Instring(c.text, c.step, c.start, c.end, c.whole_word, c.no_case), c.result)
        << c.value << " / " << c.text << " step " << c.step;
  }
}

TEST(StringInstring, ShortForms) {
  StringValue s;
  s.SetValue("banana");
  EXPECT_EQ(s.Instring("na"), 3);
  EXPECT_EQ(s.Instring("b"), 1);
  EXPECT_EQ(s.Instring("na", -1), 5);
  EXPECT_EQ(s.Instring("na", 1, 4), 5);
  // A start below 1 means the first position; it does not count from the end, which would have
  // given 5.
  EXPECT_EQ(s.Instring("na", 1, -3), 3);
  EXPECT_EQ(s.Instring("a", 1, 3, 3), 0);
  // In this five-argument form the flag is no_case, while in the six-argument form the fifth
  // argument is whole_word.
  EXPECT_EQ(s.Instring("NA", 1, 1, 0, true), 3);
  EXPECT_EQ(s.Instring("NA", 1, 1, 0, false), 0);
}

TEST(StringCount, OverlapStepsRangesAndCase) {
  struct Case {
    const char* value;
    const char* text;
    long step, start, end;
    // Without overlap the search goes on after each match: "aa" in "aaaa" counts 2, with overlap
    // 3. With end_is_last_start the end limits only where a match begins, so "bc" at 2 counts with
    // end 2 although it reaches 3.
    bool overlap, end_is_last_start, no_case;
    long result;
  };
  const Case cases[] = {
      {"banana", "a", 1, 1, 0, false, false, false, 3},
      {"aaaa", "aa", 1, 1, 0, false, false, false, 2},
      {"aaaa", "aa", 1, 1, 0, true, false, false, 3},
      {"AbA", "a", 1, 1, 0, false, false, true, 2},
      {"AbA", "a", 1, 1, 0, false, false, false, 0},
      {"banana", "a", 2, 1, 0, false, false, false, 0},  // positions 1, 3, 5
      {"banana", "a", 2, 2, 0, false, false, false, 3},
      {"abababab", "abab", 2, 1, 0, false, false, false, 2},
      {"abababab", "abab", 2, 1, 0, true, false, false, 3},
      {"abcabc", "bc", 1, 1, 2, false, true, false, 1},
      {"abcabc", "bc", 1, 1, 2, false, false, false, 0},
      {"abcabc", "", 1, 1, 0, false, false, false, 0},
      {"xyz", "xyzz", 1, 1, 0, false, false, false, 0},
      {"a1a1", "A1", 1, 1, 0, false, false, true, 2},
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    EXPECT_EQ(s.Count(c.text, c.step, c.start, c.end, c.overlap, c.end_is_last_start, c.no_case),
              c.result)
        << c.value << " / " << c.text << " step " << c.step;
  }
}

TEST(StringMatch, TextAndRegularExpressions) {
  struct Case {
    const char* value;
    const char* pattern;
    // Mode 0 looks for plain text and mode 2 for a regular expression. The earliest place wins
    // over a shorter match further on: "c|abc" in "abcabc" gives 1 to 3, not the "c" at 3.
    long start, end, mode;
    bool no_case;
    // Both ends belong to the match, so "an" in "banana" is 2 to 3. Both are 0 when nothing is
    // found.
    long found_start, found_end;
  };
  const Case cases[] = {
      {"banana", "an", 1, 0, 0, false, 2, 3},
      {"banana", "an", 1, 0, 1, false, 0, 0},
      {"banana", "AN", 3, 0, 0, true, 4, 5},
      {"banana", "an", 5, 0, 0, false, 0, 0},
      {"banana", "an", 4, 2, 0, false, 0, 0},
      {"abc 123 def", "[0-9]+", 1, 0, 2, false, 5, 5},  // the shortest match at the first place
      {"abc 123 def", "[0-9]{2,}", 1, 0, 2, false, 5, 6},
      {"abc 123 def", "D[a-z]+", 1, 0, 2, true, 9, 10},
      {"abc 123 def", "d[a-z]+", 1, 8, 2, false, 0, 0},
      {"abcabc", "c|abc", 1, 0, 2, false, 1, 3},
      {"abcabc", "c|abc", 2, 0, 2, false, 3, 3},
      {"abcabc", "abc|b", 1, 0, 2, false, 1, 3},  // never a part that is no match ("ab")
      {"xxab", "a*b", 1, 0, 2, false, 3, 4},
      {"ab", "(", 1, 0, 2, false, 0, 0},  // a pattern that does not compile finds nothing
  };
  for (const Case& c : cases) {
    StringValue s;
    s.SetValue(c.value);
    // FindMatch writes into these copies, which leaves the case's own range intact for
    // FindMatchPosition below.
    long start = c.start, end = c.end;
    s.FindMatch(c.pattern, start, end, c.mode, c.no_case);
    EXPECT_EQ(start, c.found_start) << c.value << " / " << c.pattern;
    EXPECT_EQ(end, c.found_end) << c.value << " / " << c.pattern;
    EXPECT_EQ(s.FindMatchPosition(c.pattern, c.start, c.end, c.mode, c.no_case), c.found_start);
  }
}

TEST(StringMatch, MatchedTextAndBackReferences) {
  StringValue s;
  s.SetValue("say hello hello");
  long start = 1, end = 0;
  EXPECT_EQ(s.FindMatchText("(l+)o h", start, end, 2, false), "llo h");
  // The call before left the range of its match here, and searching on with it would look at that
  // part only.
  start = 1;
  end = 0;
  EXPECT_EQ(s.FindMatchText("(\\w+) \\1", start, end, 2, false), "hello hello");
  start = 1;
  end = 0;
  EXPECT_EQ(s.FindMatchText("zzz", start, end, 2, false), "");
  EXPECT_EQ(start, 0);
}

}  // namespace
}  // namespace merix::strings
