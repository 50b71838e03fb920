// Left and Right: a piece of fixed length taken from one end of the value after skipping chosen
// blanks, padded with a fill character; All repeats the value to a length.
#include <algorithm>
#include <string>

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

}  // namespace

std::string StringValue::Left(long length, long skip, std::string_view pad) const {
  if (length == 0) length = length_;
  if (length < 1) return {};
  const auto n = static_cast<std::size_t>(length);
  long i = 0;
  while (i < length_ && Skipped(buffer_[i], skip)) ++i;
  if (i >= length_) return std::string(n, Fill(pad));
  std::string out(buffer_ + i, static_cast<std::size_t>(length_ - i));
  out.resize(n, Fill(pad));
  return out;
}

std::string StringValue::Right(long length, long skip, std::string_view pad) const {
  if (length == 0) length = length_;
  if (length < 1) return {};
  const auto n = static_cast<std::size_t>(length);
  long p = length_;
  while (p > 0 && Skipped(buffer_[p - 1], skip)) --p;
  if (p == 0) return std::string(n, Fill(pad));
  if (p < length)
    return std::string(static_cast<std::size_t>(length - p), Fill(pad)) +
           std::string(buffer_, static_cast<std::size_t>(p));
  return std::string(buffer_ + p - length, n);
}

void StringValue::SetLeft(long length, long skip, std::string_view pad) {
  AssignBytes(Left(length, skip, pad));
}

void StringValue::SetRight(long length, long skip, std::string_view pad) {
  AssignBytes(Right(length, skip, pad));
}

std::string StringValue::All(long length) const {
  if (length < 1) return {};
  const auto n = static_cast<std::size_t>(length);
  if (length_ == 0) return std::string(n, ' ');
  std::string out;
  out.reserve(n);
  while (out.size() < n)
    out.append(buffer_, std::min(static_cast<std::size_t>(length_), n - out.size()));
  return out;
}

void StringValue::SetAll(long length) {
  if (length_ == 0) {
    SetLength(length, false);
  } else {
    AssignBytes(All(length));
  }
}

}  // namespace merix::strings
