// Words and word wrap: positions stay inside the value, the n-th word is where GetWord says it
// is, and wrapping keeps every byte that is not a blank, a tab or a line end, in order.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

namespace {

std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const long type = in.Pick<long>(0, 8);
  const std::string delimiters = in.Flag() ? in.Text(6) : std::string();
  const bool numbers = in.Flag();
  const long n = in.Pick<long>(-5, 5);
  const long start = in.Number();
  const long width = in.Pick<long>(-1, 40);
  const bool keep = in.Flag(), trim = in.Flag();
  const std::string text = in.Rest();
  const auto length = static_cast<long>(text.size());

  StringValue s;
  s.SetValue(text);
  const long w = s.WordStart(start, type, n < 0 ? -1 : 1, delimiters);
  const long e = s.WordEnd(start, type, delimiters, numbers);
  if (w < 0 || w > length || e < 0 || e > length) std::abort();
  long first = 0, last = 0;
  const std::string word = s.GetWord(n, start, type, delimiters, numbers, first, last);
  if (!word.empty() && text.substr(static_cast<std::size_t>(first - 1), word.size()) != word)
    std::abort();
  if (s.CountWords(start, type, delimiters, numbers) < 0) std::abort();
  s.NormalizeWords(type, delimiters, numbers);
  if (s.Length() > length) std::abort();

  s.SetValue(text);
  s.WordWrap(width, keep, trim);
  if (Visible(s.GetValue()) != Visible(text)) std::abort();
  return 0;
}
