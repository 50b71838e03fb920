// Equality of the value with a text, a block of memory or another value: exactly, without the
// text's trailing blanks, ignoring case, or across encodings (single-byte text read in its code
// page, UTF-8 and UTF-16 of either byte order compared as characters). Single-byte text ignores
// case by the Windows-1252 case pairs; UTF-8 and UTF-16 by Unicode case folding.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <optional>
#include <string>

#include "runtime/core/locale.h"
#include "strings/bytes.h"
#include "strings/code_pages.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (detail::Upper(a[i]) != detail::Upper(b[i])) return false;
  }
  return true;
}

// The characters of bytes in an encoding, as UTF-16; nothing for an encoding we cannot read.
std::optional<std::u16string> Units(std::string_view bytes, std::uint8_t encoding, bool big_endian,
                                    long code_page) {
  std::u16string units;
  switch (encoding) {
    case 0:
      if (!detail::DecodeCodePage(bytes, code_page, units)) return std::nullopt;
      return units;
    case 1:
      return detail::Utf8ToU16(bytes);
    case 2:
      return detail::UnitsFromBytes(bytes, big_endian);
    default:
      return std::nullopt;
  }
}

std::optional<std::u16string> Units(const StringValue& s) {
  return Units(s.GetValuePtr(), s.ENCODING, s.ENDIAN == 1, s.CODEPAGE);
}

// The same encoding, and for UTF-16 the same byte order.
bool SameForm(const StringValue& a, const StringValue& b) {
  return a.ENCODING == b.ENCODING && (a.ENCODING != 2 || a.ENDIAN == b.ENDIAN);
}

bool FoldedEqual(const std::optional<std::u16string>& a, const std::optional<std::u16string>& b) {
  if (!a || !b) return false;
  UErrorCode status = U_ZERO_ERROR;
  const int order = u_strCaseCompare(a->data(), static_cast<int32_t>(a->size()), b->data(),
                                     static_cast<int32_t>(b->size()), U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && order == 0;
}

}  // namespace

bool StringValue::Equals(std::string_view text, long options) const {
  if (options & 4) return Equals(static_cast<long>(text.size()), text.data(), options);
  if (options & 1) text = detail::ClipView(text);
  if ((options & 8) && (ENCODING == 1 || ENCODING == 2)) {
    return FoldedEqual(Units(*this), Units(text, ENCODING, ENDIAN == 1, CODEPAGE));
  }
  const std::string_view value = GetValuePtr();
  if (value.size() != text.size()) return false;
  if (value.empty()) return true;
  if (options & 8) return SameIgnoringCase(value, text);
  return std::memcmp(value.data(), text.data(), value.size()) == 0;
}

// The bytes are single-byte text in this value's code page.
bool StringValue::Equals(long length, const void* address, long options) const {
  StringValue bytes;
  if (address != nullptr && length > 0) {
    bytes.SetValue(
        std::string_view(static_cast<const char*>(address), static_cast<std::size_t>(length)),
        (options & 1) != 0);
  }
  bytes.CODEPAGE = CODEPAGE;
  return EqualsConverted(bytes);
}

bool StringValue::Equals(const StringValue& other, long options) const {
  if ((options & 4) && !SameForm(*this, other)) return EqualsConverted(other);
  if ((options & 8) && (ENCODING == 1 || ENCODING == 2)) {
    return FoldedEqual(Units(*this), Units(other));
  }
  const std::string_view a = GetValuePtr();
  const std::string_view b = other.GetValuePtr();
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (options & 8) return ENCODING == 0 && SameIgnoringCase(a, b);
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

bool StringValue::EqualsConverted(const StringValue& other) const {
  const std::string_view a = GetValuePtr();
  const std::string_view b = other.GetValuePtr();
  if (SameForm(*this, other) && ENCODING <= 2) {
    if (ENCODING == 0) Trace("ToUnicode: invalid encoding", false);
    return a == b;
  }
  const std::optional<std::u16string> mine = Units(*this);
  const std::optional<std::u16string> theirs = Units(other);
  return mine && theirs && *mine == *theirs;
}

}  // namespace merix::strings
