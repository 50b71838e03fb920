// Left and Right: a piece of fixed length taken from one end of the value after skipping chosen
// blanks, padded with a fill character; All repeats the value to a length.
//
// The caller chooses the length of the result. One that no memory can hold is reported as a
// failed allocation and gives the empty string; the Set forms then leave the value as it was.
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

bool Skipped(char c, long skip) {
  using Skip = StringValue::Skip;
  return ((skip & Skip::kSpace) && c == ' ') || ((skip & Skip::kTab) && c == '\t') ||
         ((skip & Skip::kCr) && c == '\r') || ((skip & Skip::kLf) && c == '\n') ||
         ((skip & Skip::kZero) && c == '0');
}

char Fill(std::string_view pad) {
  return pad.empty() ? ' ' : pad[0];
}

std::string LeftOf(std::string_view value, std::size_t n, long skip, char fill) {
  std::size_t i = 0;
  while (i < value.size() && Skipped(value[i], skip)) ++i;
  std::string out(value.substr(i, n));
  out.resize(n, fill);
  return out;
}

std::string RightOf(std::string_view value, std::size_t n, long skip, char fill) {
  std::size_t p = value.size();
  while (p > 0 && Skipped(value[p - 1], skip)) --p;
  if (p >= n) return std::string(value.substr(p - n, n));
  std::string out(n - p, fill);
  out.append(value.substr(0, p));
  return out;
}

std::string Repeated(std::string_view value, std::size_t n) {
  if (value.empty()) return std::string(n, ' ');
  std::string out;
  out.reserve(n);
  while (out.size() < n) out.append(value.substr(0, n - out.size()));
  return out;
}

// The result of `make`, a text of `n` bytes; nothing (and the failure reported) when the memory
// for it cannot be had.
template <class Make>
std::optional<std::string> Built(StringValue& s, long n, Make make) {
  try {
    return make(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  s.ReportError("_Malloc", detail::AllocationMessage(n), true);
  return std::nullopt;
}

// The three results as the Set forms need them: nothing when the memory failed.
std::optional<std::string> LeftPart(StringValue& s, long length, long skip, std::string_view pad) {
  const long n = length == 0 ? s.Length() : length;
  if (n < 1) return std::string();
  return Built(s, n,
               [&](std::size_t size) { return LeftOf(s.GetValuePtr(), size, skip, Fill(pad)); });
}

std::optional<std::string> RightPart(StringValue& s, long length, long skip, std::string_view pad) {
  const long n = length == 0 ? s.Length() : length;
  if (n < 1) return std::string();
  return Built(s, n,
               [&](std::size_t size) { return RightOf(s.GetValuePtr(), size, skip, Fill(pad)); });
}

std::optional<std::string> AllPart(StringValue& s, long length) {
  if (length < 1) return std::string();
  return Built(s, length, [&](std::size_t size) { return Repeated(s.GetValuePtr(), size); });
}

}  // namespace

std::string StringValue::Left(long length, long skip, std::string_view pad) {
  return LeftPart(*this, length, skip, pad).value_or(std::string());
}

std::string StringValue::Right(long length, long skip, std::string_view pad) {
  return RightPart(*this, length, skip, pad).value_or(std::string());
}

void StringValue::SetLeft(long length, long skip, std::string_view pad) {
  if (const auto part = LeftPart(*this, length, skip, pad)) AssignBytes(*part);
}

void StringValue::SetRight(long length, long skip, std::string_view pad) {
  if (const auto part = RightPart(*this, length, skip, pad)) AssignBytes(*part);
}

std::string StringValue::All(long length) {
  return AllPart(*this, length).value_or(std::string());
}

void StringValue::SetAll(long length) {
  if (length_ == 0) {
    SetLength(length, false);
  } else if (const auto all = AllPart(*this, length)) {
    AssignBytes(*all);
  }
}

}  // namespace merix::strings
