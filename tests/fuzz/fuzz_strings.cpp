// The string library's splitting, replacing, extraction and number-base reading, and the
// operations that take positions and lengths, on one value driven by the input: each call either
// does its work or records an error; none throws, reads or writes outside the value, or loses
// track of the value's length.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

namespace {

// A longer value is reset after the step that made it: a split of 1 MB into one-byte lines is
// linear, but a million lines take seconds under the sanitizers.
constexpr long kMaxLength = 1L << 16;
// Used by the ConvertBase step alone. A value may enter a step with up to 65536 bytes, four times
// this limit, and at quadratic cost a conversion of that length would take sixteen times as long
// as the longest one let through.
constexpr long kMaxConvertedLength = 16384;

// Runs one operation, chosen by one drawn number, on the value that earlier steps left behind. If
// the input runs out halfway through a step, the remaining draws fall to their low ends: texts are
// empty, flags false, Pick gives its lower bound and Number gives LONG_MIN.
void Step(merix::fuzz::Input& in, StringValue& s) {
  // The length before the operation. Checks made after a call compare against this old length, and
  // Number(n) favours the places around it: with n = 5, one of its branches gives 3 to 7.
  const long n = s.Length();
  switch (in.Pick(0, 27)) {
    case 0:
      s.SetValue(in.Text(), in.Flag());
      break;
    case 1: {
      // Declarations draw the texts one after another. Written as arguments of the call, they
      // would be read in an order that C++ leaves to the compiler, and one input could mean
      // different calls in different builds.
      const std::string separator = in.Text(4), open = in.Text(3), close = in.Text(3),
                        list = in.Text(2);
      s.Split(separator, open, close, list, in.Flag(), in.Flag(), in.Flag(), in.Flag(), in.Flag(),
              in.Flag(), in.Flag());
      break;
    }
    case 2:
      s.SplitEvery(in.Number(n));
      break;
    case 3: {
      const std::string left = in.Text(3), right = in.Text(3);
      s.SplitBetween(left, right, in.Flag(), in.Flag());
      break;
    }
    case 4: {
      const std::string separator = in.Text(4), open = in.Text(3), close = in.Text(3);
      s.Join(separator, open, close, in.Flag(), in.Flag(), in.Pick(0L, 3L));
      break;
    }
    case 5: {
      const std::string text = in.Text(8);
      // Counted before the search, to bound both the drawn line numbers and the result: with 3
      // lines, only 0 to 3 passes the check.
      const long lines = s.LineCount();
      const long found = s.FindLine(text, in.Number(), in.Number(lines), in.Number(lines),
                                    in.Flag(), in.Pick(0L, 3L), in.Flag(), in.Flag());
      if (found < 0 || found > lines) std::abort();
      break;
    }
    case 6: {
      // Line numbers are drawn around the line count, not the byte length, so that many fall just
      // before or just after the last line: with 3 lines, 1 to 5.
      const long lines = s.LineCount();
      const std::string separator = in.Text(3);
      (void)s.GetLines(in.Number(lines), in.Number(lines), separator);
      (void)s.GetLine(in.Number(lines));
      break;
    }
    case 7: {
      const long lines = s.LineCount();
      switch (in.Pick(0, 3)) {
        case 0:
          s.SetLine(in.Number(lines), in.Text(8));
          break;
        case 1:
          s.AddLine(in.Number(lines), in.Text(8));
          break;
        case 2:
          (void)s.DeleteLine(in.Number(lines));
          break;
        default:
          s.SetValueFromLine(in.Number(lines));
          break;
      }
      break;
    }
    case 8: {
      const std::string old_text = in.Text(4), new_text = in.Text(6);
      // The count is drawn around zero, as it has no relation to the length, while start and end
      // are drawn around the length. Nothing orders them, so start may lie after end.
      const long count = in.Number(), start = in.Number(n), end = in.Number(n);
      const bool no_case = in.Flag();
      const long replaced = s.Replace(old_text, new_text, count, start, end, no_case);
      if (replaced < 0) std::abort();
      break;
    }
    case 9: {
      // The repeated form runs passes until nothing changes: only a growing replacement with a
      // small count is known to end.
      const std::string old_text = in.Text(4), new_text = in.Text(6);
      // A new text of 3 bytes for an old one of 2 draws a count from 1 to 8. One of equal or
      // smaller size draws any Number, including 0, negatives and LONG_MAX.
      const long count = new_text.size() > old_text.size() ? in.Pick(1L, 8L) : in.Number();
      s.Replace(old_text, new_text, count, in.Number(n), in.Number(n), true, in.Flag());
      break;
    }
    case 10: {
      const std::string left = in.Text(3), right = in.Text(3), old_text = in.Text(3),
                        new_text = in.Text(4);
      if (in.Flag())
        s.ReplaceBetween(left, right, old_text, new_text, in.Flag(), in.Number(), in.Number(n),
                         in.Flag(), in.Flag(), in.Number(n));
      else
        s.ReplaceOutside(left, right, old_text, new_text, in.Flag(), in.Number(), in.Number(n),
                         in.Flag(), in.Number(n));
      break;
    }
    case 11:
      s.ReplaceSlice(in.Number(n), in.Number(n), in.Text(8));
      break;
    case 12:
      s.SetSlice(in.Number(n), in.Number(n), in.Text(8));
      break;
    case 13:
      s.Insert(in.Number(n), in.Text(8));
      break;
    case 14: {
      const long position = in.Number(n), count = in.Number(n);
      const long removed = s.RemoveAt(position, count);
      // The reported count must match the change in length exactly: if 3 bytes are reported
      // removed from 10, 7 must remain. Here n is still the length before the removal.
      if (removed < 0 || removed > n || s.Length() != n - removed) std::abort();
      break;
    }
    case 15:
      switch (in.Pick(0, 3)) {
        case 0:
          s.Crop(in.Number(n), in.Number(n));
          break;
        case 1:
          (void)s.RemoveFromEnd(in.Number(n));
          break;
        case 2:
          (void)s.RemoveFromStart(in.Number(n));
          break;
        default:
          // The interval covers a negative, zero and small steps only, without the extremes that
          // Number would add.
          s.InsertEvery(in.Pick(-1L, 64L), in.Text(3));
          break;
      }
      break;
    case 16: {
      // Start and length are drawn separately, so a pair such as 2 and LONG_MAX occurs, for which
      // start + length does not fit in a long.
      const long start = in.Number(n), length = in.Number(n);
      (void)s.SubString(start, length);
      (void)s.Slice(in.Number(n), in.Number(n));
      (void)s.GetValuePtr(in.Number(n), in.Number(n));
      (void)s.GetValuePtr(in.Number(n));
      (void)s.GetValue(in.Number(n));
      (void)s.TruncateAtSpace(in.Number(n), in.Number(n), in.Number(n));
      break;
    }
    case 17: {
      const std::string delimiter = in.Text(3);
      const long nth = in.Number(), start = in.Number(n), end = in.Number(n);
      const bool no_case = in.Flag();
      switch (in.Pick(0, 5)) {
        case 0:
          (void)s.Before(delimiter, start, end, no_case);
          (void)s.After(delimiter, start, end, no_case);
          break;
        case 1:
          (void)s.BeforeLast(delimiter, start, end, no_case);
          (void)s.AfterLast(delimiter, start, end, no_case);
          break;
        case 2:
          (void)s.BeforeNth(delimiter, nth, start, end, no_case);
          (void)s.AfterNth(delimiter, nth, start, end, no_case);
          break;
        case 3:
          (void)s.SetBeforeNth(delimiter, nth, start, end, no_case, in.Flag());
          break;
        case 4:
          (void)s.SetAfterNth(delimiter, nth, start, end, no_case, in.Flag());
          break;
        default:
          (void)s.SetAfterLast(delimiter, start, end, no_case, in.Flag());
          break;
      }
      break;
    }
    case 18: {
      const std::string left = in.Text(3), right = in.Text(3);
      // Not const, unlike in the other steps: Between takes the search range in these two and
      // leaves in them the place of what it found.
      long start = in.Number(n), end = in.Number(n);
      const bool no_case = in.Flag(), exclusive = in.Flag();
      if (in.Flag()) {
        const std::string found = s.Between(left, right, start, end, no_case, exclusive);
        // Positions count from 1 and include both ends, so a text of 3 bytes found at 4 must end
        // at 6: 6 - 4 + 1 = 3. An empty result has no span to compare and is not checked.
        if (!found.empty() && (start < 1 || end > n || end - start + 1 != long(found.size())))
          std::abort();
      } else {
        (void)s.SetBetween(left, right, start, end, no_case, exclusive, in.Flag());
      }
      (void)s.FindMatchingClose(left, right, in.Number(n));
      break;
    }
    case 19: {
      const std::string text = in.Text(12);
      // Goes past both ends of the usable bases: -1, 0 and 1 at the bottom, and above 36, where
      // ten digits and twenty-six letters run out.
      const long base = in.Pick(-1L, 40L);
      (void)s.BaseToLong(text, base);
      (void)StringValue::HexToBytes(text);
      (void)StringValue::HexToByte(text);
      break;
    }
    case 20:
      switch (in.Pick(0, 3)) {
        case 0:
          s.FromHex();
          break;
        case 1:
          s.FromHexArray();
          break;
        case 2: {
          // Converting between bases is quadratic in the number's length, as schoolbook
          // conversion is: longer numbers would only make the run slow.
          const long from = in.Pick(-1L, 40L), to = in.Pick(-1L, 40L);
          if (n <= kMaxConvertedLength) (void)s.ConvertBase(from, to);
          break;
        }
        default: {
          // Unlike ConvertBase, this division has no length limit of its own, so it may run on a
          // value of up to 65536 bytes.
          long remainder = 0;
          (void)s.DivideInBase(in.Number(), remainder, in.Pick(-1L, 40L));
          break;
        }
      }
      break;
    case 21: {
      const std::string text = in.Text(4);
      // The step can be 0 or negative, with which a plain scan would stand still or walk
      // backwards.
      const long step = in.Number(), start = in.Number(n), end = in.Number(n);
      const long at = s.Instring(text, step, start, end, in.Flag(), in.Flag());
      // A result of 0 is allowed besides the positions 1 to n.
      if (at < 0 || at > n) std::abort();
      (void)s.Count(text, step, start, end, in.Flag(), in.Flag(), in.Flag());
      break;
    }
    case 22: {
      const std::string text = in.Text(4), other = in.Text(4);
      const long nth = in.Number(), start = in.Number(n), end = in.Number(n);
      if (in.Flag()) {
        (void)s.FindNth(text, nth, start, end, in.Flag());
        (void)s.ReplaceNth(text, other, nth, start, end, in.Flag());
      } else {
        (void)s.FindLast(text, start, end, in.Flag());
        (void)s.ReplaceLast(text, other, start, end, in.Flag());
      }
      break;
    }
    case 23: {
      const std::string left = in.Text(3), right = in.Text(3);
      (void)s.Remove(left, right, in.Flag(), in.Flag(), in.Flag(), in.Number());
      break;
    }
    case 24: {
      // Bounded by Pick because Number could ask for a field of LONG_MAX bytes. The pad may be
      // empty or longer than one byte.
      const long length = in.Pick(-4L, 4096L), skip = in.Pick(0L, 31L);
      const std::string pad = in.Text(2);
      if (in.Flag())
        s.SetLeft(length, skip, pad);
      else
        s.SetRight(length, skip, pad);
      break;
    }
    case 25: {
      const std::string separators = in.Text(4);
      (void)s.CapitalizeWords(in.Number(), in.Number(n), in.Number(n), in.Flag(), separators);
      break;
    }
    case 26: {
      const std::string separator = in.Text(3), open = in.Text(2), close = in.Text(2);
      s.SortItems(separator, open, close, in.Pick(0L, 5L), in.Flag(), in.Flag());
      break;
    }
    default: {
      const std::string include = in.Text(3), exclude = in.Text(3);
      s.FilterLines(include, exclude, in.Flag(), in.Flag());
      s.Sort(in.Pick(0L, 5L));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  StringValue s;
  // Both options are drawn before the first SetValue and stay fixed for the run, so each of their
  // four combinations meets whole sequences of steps.
  s.USEBUFFER = in.Flag() ? 1 : 0;
  s.CLEANBUFFER = in.Flag() ? 1 : 0;
  s.SetValue(in.Text(128));
  // Ends for any input, since the choice of operation in Step takes at least one byte each time.
  while (!in.Empty()) {
    Step(in, s);
    // Checked after each step and before the reset below, which would otherwise replace a value
    // whose length is wrong.
    if (s.Length() < 0 || s.Length() > s.Capacity()) std::abort();
    // A value of 65536 bytes is kept and one of 65537 is emptied. The limit holds between steps
    // only: a single step may go well beyond it. The rest of the input then continues on the empty
    // value.
    if (s.Length() > kMaxLength) s.SetValue("");
  }
  return 0;
}
