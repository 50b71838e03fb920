// Writing records as separated text: the fields of one record as one line (SerializeGroup), the
// records of a queue one line each (SerializeQueue), and the trace of a queue.
#include <algorithm>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// The separators object: one separator, or one per nesting level (the text split at each "I").
void BuildSeparators(StringValue& out, std::string_view text, bool use_default) {
  // Both the flag and an empty text select a comma, so the list never starts out empty.
  out.SetValue(use_default || text.empty() ? std::string_view(",") : text);
  if (out.ContainsChar('I')) {
    // The text ",I;" becomes the lines "," and ";", one per nesting level. A text without an "I"
    // is not split, and SeparatorOf then uses the value itself at each level.
    out.Split("I", "", "", "", true, false, false, false, false, false, false);
  }
}

// Levels count from 1, and a level deeper than the list reuses its last line: with ",I;" level 3
// also gets ";".
std::string SeparatorOf(const StringValue& separators, long level) {
  std::string separator;
  if (separators.LineCount() > 0) {
    separator = separators.GetLine(std::min(level, separators.LineCount()));
  } else {
    separator = separators.GetValue();
  }
  // An empty separator must not reach Field: searching for an empty text succeeds at once, so
  // every field would look as if it needed quotes.
  return separator.empty() ? std::string(",") : separator;
}

// Picks the quote character of a 1-based level, the last one serving deeper levels. The text must
// not be empty and the level must be at least 1, or the index falls below zero.
char Nth(std::string_view text, long level) {
  return text[static_cast<std::size_t>(std::min<long>(level, static_cast<long>(text.size())) - 1)];
}

// The state of one SerializeGroup call, shared by the recursion through nested groups. It holds
// references and views, so it must not outlive the arguments of that call.
struct Writer {
  StringValue& out;
  const StringValue& separators;
  std::string_view quote_start, quote_end;
  long options;
  bool same_quote, no_quotes;
  long written = 0;

  void Field(std::string_view text, const std::string& separator, long level) {
    text = detail::ClipView(text);
    bool quoting = !no_quotes && !quote_start.empty();
    char open = '"', close = '"';
    if (quoting) {
      open = Nth(quote_start, level);
      // Without an end text of its own, the opening character also closes.
      close = (same_quote || quote_end.empty()) ? open : Nth(quote_end, level);
    } else if (options & 1) {
      quoting = true;
    }
    // Quotes go round a field that holds the separator of its own level, or round each field with
    // option 1. With separator "," and a double quote, ab stays bare and a,b is quoted.
    if (quoting && ((options & 1) || text.find(separator) != std::string_view::npos)) {
      out.AppendChar(open);
      out.Append(text);
      out.AppendChar(close);
    } else {
      out.Append(text);
    }
  }

  // A nested group is written in place with the separator of the next level. With ",I;" the fields
  // a, (b, c), d become a,b;c,d.
  void Group(const RecordFields& fields, long level) {
    const std::string separator = SeparatorOf(separators, level);
    bool first = true;
    for (const RecordField& field : fields) {
      // The flag, not the length of the value, decides here: an empty first field still gets its
      // separator after it, and text already in the value gets none.
      if (!first) out.Append(separator);
      first = false;
      switch (field.kind) {
        case RecordField::Kind::kText:
          Field(field.text, separator, level);
          ++written;
          break;
        case RecordField::Kind::kArray:
          for (std::size_t i = 0; i < field.elements.size(); ++i) {
            if (i > 0) out.Append(separator);
            Field(field.elements[i], separator, level);
          }
          // An array counts as one field however many elements it has, even when it has none.
          ++written;
          break;
        case RecordField::Kind::kGroup:
          // The group itself is not counted, but its fields are, because the recursion adds to the
          // same counter.
          Group(field.fields, level + 1);
          break;
      }
    }
  }
};

}  // namespace

long StringValue::SerializeGroup(const RecordFields& record, std::string_view separators,
                                 std::string_view quote_start, std::string_view quote_end,
                                 long options, bool start_empty, long level,
                                 bool default_separators) {
  StringValue list;
  BuildSeparators(list, separators, default_separators);
  return SerializeGroup(record, list, quote_start, quote_end, options, start_empty, level, false,
                        false);
}

long StringValue::SerializeGroup(const RecordFields& record, const StringValue& separators,
                                 std::string_view quote_start, std::string_view quote_end,
                                 long options, bool start_empty, long level, bool same_quote,
                                 bool no_quotes) {
  if (start_empty) ClearWithLines(false);
  Writer writer{*this, separators, quote_start, quote_end, options, same_quote, no_quotes};
  // Levels below 1 are raised here because SeparatorOf and Nth both index from 1.
  writer.Group(record, level < 1 ? 1 : level);
  return writer.written + 1;
}

void StringValue::SerializeQueue(const std::vector<RecordFields>& queue,
                                 std::string_view separators, std::string_view quote_start,
                                 std::string_view quote_end, std::string_view line_separator,
                                 long options, bool start_empty, bool default_separators) {
  StringValue list;
  BuildSeparators(list, separators, default_separators);
  // Default separators also discard the line separator given, and the empty one passed on turns
  // into CR LF.
  SerializeQueue(queue, list, quote_start, quote_end,
                 default_separators ? std::string_view() : line_separator, options, start_empty);
}

void StringValue::SerializeQueue(const std::vector<RecordFields>& queue,
                                 const StringValue& separators, std::string_view quote_start,
                                 std::string_view quote_end, std::string_view line_separator,
                                 long options, bool start_empty) {
  // The value is emptied once, before the loop. Each record is then written with start_empty
  // false, since clearing per record would leave just the last one.
  if (start_empty) ClearWithLines(false);
  if (line_separator.empty()) line_separator = "\r\n";
  for (std::size_t i = 0; i < queue.size(); ++i) {
    // The line separator stands between records, so the text does not end with one.
    if (i > 0) Append(line_separator);
    SerializeGroup(queue[i], separators, quote_start, quote_end, options, false, 1, false, false);
  }
}

void StringValue::TraceQueue(const std::vector<RecordFields>& queue) const {
  Trace("Records in Queue: " + std::to_string(queue.size()), false);
  StringValue text;
  // No quote texts and no options means fields are traced bare, even those that hold a comma. A
  // separate object takes the text, so the value of this one is untouched.
  text.SerializeQueue(queue, "", "", "", "", 0, true, true);
  text.Trace("", true);
}

}  // namespace merix::strings
