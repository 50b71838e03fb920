// Single characters: where a byte is, how often it occurs, whether it occurs, and tests on the
// kind of bytes in a range. Letters here are the ASCII letters only.
#include <algorithm>
#include <cstring>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::NormalizeRange;

namespace {

// The bytes of start..end of `block` (empty when the range is).
std::string_view Part(std::string_view block, long start, long end) {
  // The size goes along so that the range can be fitted to the block. Positions count from 1 and
  // both ends belong to the range, so a start of 3 with a size of 2 becomes substr(2, 2).
  const auto range = NormalizeRange(start, end, static_cast<long>(block.size()));
  if (range.Empty()) return {};
  return block.substr(static_cast<std::size_t>(range.start - 1),
                      static_cast<std::size_t>(range.Size()));
}

// True when every byte of start..end satisfies `test` (and for an empty range).
template <class Test>
bool EveryByte(std::string_view value, long start, long end, Test test) {
  const std::string_view part = Part(value, start, end);
  return std::all_of(part.begin(), part.end(), test);
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool LowerLetter(char c) {
  return c >= 'a' && c <= 'z';
}
bool UpperLetter(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

// Counts by letting memchr jump from hit to hit instead of testing each byte. After a hit the
// search resumes one byte further on, and a hit on the last byte leaves p at stop, which ends the
// loop.
long StringValue::CountChar(char byte, long start, long end, std::string_view block) {
  const std::string_view part = Part(block, start, end);
  long count = 0;
  const char* p = part.data();
  const char* const stop = part.data() + part.size();
  while (p < stop) {
    p = static_cast<const char*>(std::memchr(p, byte, static_cast<std::size_t>(stop - p)));
    if (p == nullptr) break;
    ++count;
    ++p;
  }
  return count;
}

long StringValue::CountChar(char byte, long start, long end) const {
  return CountChar(byte, start, end, GetValuePtr());
}

long StringValue::CountChar(char byte, long start) const {
  // A start past the end is answered here, so the range start..length_ that is passed on never
  // runs backwards.
  if (start > length_) return 0;
  return CountChar(byte, start, length_, GetValuePtr());
}

long StringValue::CountChar(char byte) const {
  return CountChar(byte, 1, length_);
}

long StringValue::FindChar(char byte, long start, long end, std::string_view block) {
  // The null and empty test has to come before the pointer arithmetic on block.data() below.
  if (block.data() == nullptr || block.empty()) return 0;
  const auto range = NormalizeRange(start, end, static_cast<long>(block.size()));
  if (range.Empty()) return 0;
  const char* from = block.data() + range.start - 1;
  const auto* hit =
      static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(range.Size())));
  // The position is measured from the start of the block, not from the start of the range. Looking
  // for "a" in 3..6 of "banana" begins at offset 2, hits at offset 3 and returns 4; 0 means not
  // found.
  return hit == nullptr ? 0 : static_cast<long>(hit - block.data()) + 1;
}

long StringValue::FindChar(std::string_view character, long start, long end,
                           std::string_view block) {
  // Only the first byte of `character` is looked for. An empty one finds nothing, and this test
  // must precede the read of character[0].
  if (character.empty()) return 0;
  return FindChar(character[0], start, end, block);
}

// Here the text is the second argument, while the overload this forwards to takes it last.
long StringValue::FindChar(std::string_view character, std::string_view text, long start,
                           long end) {
  return FindChar(character, start, end, text);
}

long StringValue::FindChar(char byte, long start, long end) const {
  return FindChar(byte, start, end, GetValuePtr());
}

long StringValue::FindChar(char byte, long start) const {
  if (start > length_) return 0;
  return FindChar(byte, start, length_, GetValuePtr());
}

long StringValue::FindChar(char byte) const {
  return FindChar(byte, 1, length_);
}

long StringValue::FindChar(std::string_view character, long start, long end) const {
  return FindChar(character, start, end, GetValuePtr());
}

long StringValue::FindChar(std::string_view character, long start) const {
  // Going through the byte overload brings in its check for a start past the end.
  if (character.empty()) return 0;
  return FindChar(character[0], start);
}

long StringValue::FindChar(std::string_view character) const {
  return FindChar(character, 1, length_);
}

// An empty view may hold a null pointer, so memchr is reached only when there is at least one
// byte.
bool StringValue::ContainsChar(char byte, std::string_view text) {
  return !text.empty() && std::memchr(text.data(), byte, text.size()) != nullptr;
}

bool StringValue::ContainsChar(std::string_view character, std::string_view text) {
  return !character.empty() && ContainsChar(character[0], text);
}

bool StringValue::ContainsChar(char byte) const {
  return ContainsChar(byte, GetValuePtr());
}

bool StringValue::ContainsChar(std::string_view character) const {
  return ContainsChar(character, GetValuePtr());
}

// Where char is signed, bytes 128 to 255 are negative and would pass a plain "< 128", hence the
// cast to unsigned char.
bool StringValue::IsAscii(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end,
                   [](char c) { return static_cast<unsigned char>(c) < 128; });
}

// Each byte must be a letter from a to z, so "abc1" fails here but passes HasNoUpper, which only
// rules out A to Z.
bool StringValue::IsLower(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, LowerLetter);
}

bool StringValue::IsUpper(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, UpperLetter);
}

bool StringValue::HasNoUpper(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, [](char c) { return !UpperLetter(c); });
}

bool StringValue::HasNoLower(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, [](char c) { return !LowerLetter(c); });
}

bool StringValue::IsDigits(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, Digit);
}

bool StringValue::IsBlank(long start, long end) const {
  return EveryByte(GetValuePtr(), start, end, [](char c) { return c == ' '; });
}

// The bounds are tested before the buffer is read, so a position of 0 or one past length_ gives
// false.
bool StringValue::IsDigitAt(long position) const {
  return position >= 1 && position <= length_ && Digit(buffer_[position - 1]);
}

// An empty value gives false here, whereas IsDigits is true for an empty range.
bool StringValue::ContainsDigit() const {
  const std::string_view value = GetValuePtr();
  return std::any_of(value.begin(), value.end(), Digit);
}

}  // namespace merix::strings
