// Case conversion of the value in place (ASCII letters, quoted sections left alone on request)
// and capitals at the start of every word (by the Windows-1252 case table).
#include <string>

#include "runtime/core/locale.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::string_view kWordSeparators = ". \r\n\t,-;\"'!?&()*/+=<>:";

// Converts the bytes `from`..`to` (ASCII) outside the sections between the quote characters.
void ConvertCase(char* bytes, long length, char from, char to, bool all, bool same_quote,
                 std::string_view quote_start, std::string_view quote_end) {
  const auto convert = [&](char& c) {
    if (c >= from && c <= to) c = static_cast<char>(c ^ 0x20);
  };
  if (all || quote_start.empty()) {
    for (long i = 0; i < length; ++i) convert(bytes[i]);
    return;
  }
  const char open = quote_start[0];
  const char close = (same_quote || quote_end.empty()) ? open : quote_end[0];
  bool inside = false;
  for (long i = 0; i < length; ++i) {
    if (!inside) {
      if (bytes[i] == open) {
        inside = true;
      } else {
        convert(bytes[i]);
      }
    } else if (bytes[i] == close) {
      inside = false;
    }
  }
}

}  // namespace

void StringValue::LowerCase(bool all, bool same_quote, std::string_view quote_start,
                            std::string_view quote_end) {
  ConvertCase(buffer_, length_, 'A', 'Z', all, same_quote, quote_start, quote_end);
}

void StringValue::UpperCase(bool all, bool same_quote, std::string_view quote_start,
                            std::string_view quote_end) {
  ConvertCase(buffer_, length_, 'a', 'z', all, same_quote, quote_start, quote_end);
}

// A byte begins a word at position 1 or after a separator; with a count, the scan stops once that
// many word starts have been counted (a separator after a separator counts as one too).
long StringValue::CapitalizeWords(long count, long start, long end, bool default_separators,
                                  std::string_view separators) {
  if (start < 1) start = 1;
  if (end <= 0 || end > length_) end = length_;
  if (end < start) return 0;
  if (default_separators || separators.empty()) separators = kWordSeparators;
  const auto separator = [&](char c) { return separators.find(c) != std::string_view::npos; };
  long done = 0;
  for (long i = start; i <= end; ++i) {
    char& c = buffer_[i - 1];
    if (i == 1 || separator(buffer_[i - 2])) {
      c = static_cast<char>(core::Cp1252UpperByte(static_cast<unsigned char>(c)));
      ++done;
      if (count != 0 && done >= count) break;
    }
  }
  return done;
}

}  // namespace merix::strings
