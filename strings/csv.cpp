// One field of a comma-separated file: quoted with its inner double quotes doubled when it holds
// the separator, a double quote or a line break, and read back the other way.
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

void QuoteField(StringValue& s) {
  s.Replace("\"", "\"\"", 0, 1, 0, false);
  s.Prepend("\"");
  s.Append("\"");
}

}  // namespace

std::string StringValue::CsvQuote() {
  if (length_ > 0 && ContainsAny(std::string_view(",\"\r\n"))) QuoteField(*this);
  return GetValue();
}

std::string StringValue::CsvQuote(std::string_view text) {
  StringValue work;
  work.SetValue(text);
  return work.CsvQuote();
}

std::string StringValue::CsvQuoteWith(std::string_view separator, std::string_view line_end,
                                      bool always) {
  bool quote = always;
  if (!quote) {
    const std::string_view clipped = detail::ClipView(separator);
    const char sep = clipped.empty() ? ',' : clipped[0];
    quote = ContainsChar(sep) || ContainsChar('"') ||
            FindExact(line_end.empty() ? std::string_view("\r\n") : line_end) > 0;
  }
  if (quote) QuoteField(*this);
  return GetValue();
}

std::string StringValue::CsvQuoteWith(std::string_view text, std::string_view separator,
                                      std::string_view line_end, bool always) {
  StringValue work;
  work.SetValue(text);
  return work.CsvQuoteWith(separator, line_end, always);
}

std::string StringValue::CsvUnquote() {
  if (length_ > 1 && buffer_[0] == '"' && buffer_[length_ - 1] == '"') {
    Crop(2, length_ - 1);
    Replace("\"\"", "\"", 0, 1, 0, false);
  }
  return GetValue();
}

std::string StringValue::CsvUnquote(std::string_view text) {
  StringValue work;
  work.SetValue(text);
  return work.CsvUnquote();
}

}  // namespace merix::strings
