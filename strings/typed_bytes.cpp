// Typed bytes: the raw little-endian bytes of numbers and the texts of fixed-size variables, in
// and out of the value or of a caller's buffer.
//
// A read never reaches past what it is given: the value forms read the value (not the spare
// bytes of its buffer, which may hold an older value), the buffer forms the buffer, and bytes a
// number lacks at the end read as blanks. A number that a whole-number type cannot take (NaN,
// an infinity, beyond 64 bits) is refused with a message instead of being converted with
// undefined results.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/picture.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// Moves numbers and texts between variables, byte buffers and the value. SetBytes and GetBytes
// choose the layout at run time from a type name, which TypeNamed turns into a Type; the SetFrom,
// Read and Write methods fix it by their signature. Storing a number goes through NumberOf, a
// range check and a SetFrom method, which hands the raw bytes to SetValue. Reading goes through
// ReadNumber, ReadDecimalFrom or one of the Assign helpers, and the value forms simply pass
// GetValuePtr() to the buffer forms. Offsets are 1-based, and one below 1 counts as 1.
constexpr char kSetBytes[] = "StringValue.SetBytes";

// Several names share one entry: DECIMAL is handled as kReal, and the three string types as kText.
// kNone stands for a name that is not in the table.
enum class Type { kByte, kShort, kUShort, kLong, kULong, kSReal, kReal, kText, kNone };

// Only ASCII letters are folded and the whole name must match, so "long" gives kLong but "LONG "
// with a blank gives kNone.
Type TypeNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, Type> kNames[] = {
      {"BYTE", Type::kByte},   {"SHORT", Type::kShort},  {"USHORT", Type::kUShort},
      {"LONG", Type::kLong},   {"ULONG", Type::kULong},  {"SREAL", Type::kSReal},
      {"REAL", Type::kReal},   {"DECIMAL", Type::kReal}, {"CSTRING", Type::kText},
      {"STRING", Type::kText}, {"PSTRING", Type::kText},
  };
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& [text, type] : kNames)
    if (upper == text) return type;
  return Type::kNone;
}

// 0-based start of a 1-based offset (below 1 is 1), the size of the buffer when past it.
std::size_t Start(std::string_view buffer, long offset) {
  const auto at = static_cast<std::size_t>(offset < 1 ? 0 : offset - 1);
  return std::min(at, buffer.size());
}

// Copying through a byte array lets the number start at any address. Bytes past the end stay
// blank: a 4-byte read at offset 2 of "AB" gets 42 20 20 20 in hexadecimal, and a 2-byte read past
// the end gives 0x2020, which is 8224.
template <class T>
T ReadNumber(std::string_view buffer, long offset) {
  std::array<char, sizeof(T)> bytes;
  bytes.fill(' ');
  const std::size_t at = Start(buffer, offset);
  std::memcpy(bytes.data(), buffer.data() + at, std::min(sizeof(T), buffer.size() - at));
  T v;
  std::memcpy(&v, bytes.data(), sizeof(T));
  return v;
}

// Writes the whole number or nothing, without telling the caller. The sizes are compared as signed
// numbers because a 4-byte number and a 2-byte buffer give a limit of -2, which would wrap to a
// huge value if unsigned.
template <class T>
void WriteNumber(T v, std::span<char> buffer, long offset) {
  const long at = offset < 1 ? 0 : offset - 1;
  if (at > static_cast<long>(buffer.size()) - static_cast<long>(sizeof(T))) return;
  std::memcpy(buffer.data() + at, &v, sizeof(T));
}

// The view points at v itself, so it must be used while v still exists. The SetFrom methods pass
// their own parameter and use the view before they return.
template <class T>
std::string_view BytesOf(const T& v) {
  return {reinterpret_cast<const char*>(&v), sizeof(T)};
}

// A text assigned to a STRING: cut to its size or padded with blanks.
void AssignString(std::string_view text, std::span<char> v) {
  const std::size_t n = std::min(text.size(), v.size());
  std::memcpy(v.data(), text.data(), n);
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(n), v.end(), ' ');
}

// Stops at the first zero byte or one short of the size, so a terminator always fits: "abcdef"
// into four bytes gives "abc" and a zero. The rest is zeroed, leaving no older bytes behind.
void AssignCString(std::string_view text, std::span<char> v) {
  if (v.empty()) return;
  text = text.substr(0, std::min(text.find('\0'), v.size() - 1));
  std::memcpy(v.data(), text.data(), text.size());
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(text.size()), v.end(), '\0');
}

// The first byte holds the length, which caps the text at 255 bytes however large v is: 300 bytes
// into a 400-byte v store 255.
void AssignPString(std::string_view text, std::span<char> v) {
  if (v.empty()) return;
  const std::size_t n = std::min({text.size(), v.size() - 1, std::size_t{255}});
  v[0] = static_cast<char>(n);
  std::memcpy(v.data() + 1, text.data(), n);
  std::fill(v.begin() + 1 + static_cast<std::ptrdiff_t>(n), v.end(), '\0');
}

// Unlike ReadNumber, this never pads: the packed number must lie fully inside the buffer. v is
// reset first, so a field that does not fit or that FromPacked refuses leaves a default Decimal,
// not the earlier content.
void ReadDecimalFrom(std::string_view buffer, core::Decimal& v, core::DecimalType type,
                     long offset) {
  const long size = core::Decimal::PackedSize(type);
  const long at = offset < 1 ? 0 : offset - 1;
  v = core::Decimal();
  if (type.digits < 0 || at > static_cast<long>(buffer.size()) - size) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::memcpy(bytes.data(), buffer.data() + at, bytes.size());
  if (const std::optional<core::Decimal> d = core::Decimal::FromPacked(bytes, type.places)) v = *d;
}

// A variable's content as a number: exactly, when it is a whole number or a DECIMAL, else as a
// REAL. A text reads as the number it writes, 0 when it writes none.
struct Number {
  // At most one of whole and decimal is set, and SetBytes prefers them to real for whole-number
  // types: a double cannot hold 9007199254740993 and would give 9007199254740992.
  std::optional<std::int64_t> whole;
  std::optional<core::Decimal> decimal;
  double real = 0;
};

Number NumberOf(const StringValue::AnyValue& variable) {
  Number n;
  if (const auto* i = std::get_if<std::int64_t>(&variable)) {
    n.whole = *i;
    n.real = static_cast<double>(*i);
  } else if (const auto* d = std::get_if<double>(&variable)) {
    n.real = *d;
  } else if (const auto* dec = std::get_if<core::Decimal>(&variable)) {
    n.decimal = *dec;
    n.real = dec->ToDouble();
  } else {
    const std::string& text = std::get<std::string>(variable);
    if (std::optional<core::Decimal> parsed = core::Decimal::Parse(text)) {
      n.decimal = *parsed;
      n.real = parsed->ToDouble();
    } else {
      char* end = nullptr;
      const double real = std::strtod(text.c_str(), &end);
      // strtod gets a second try at text that Parse refuses. Its number counts only if nothing but
      // blanks follows it; otherwise real keeps its 0.
      if (end != text.c_str() && detail::ClipView(end).empty()) n.real = real;
    }
  }
  return n;
}

std::string TextOf(const StringValue::AnyValue& variable) {
  if (const auto* i = std::get_if<std::int64_t>(&variable)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&variable)) return core::PlainNumber(*d);
  if (const auto* dec = std::get_if<core::Decimal>(&variable)) return dec->ToString();
  return std::get<std::string>(variable);
}

}  // namespace

// The variable is changed only when the result is true, so a short value or an unknown type leaves
// its old content.
bool StringValue::GetBytes(AnyValue& variable, std::string_view type) const {
  const std::string_view value = GetValuePtr();
  // The first bytes read as T, when there are enough, stored as the variable's type V.
  const auto get = [&]<class T, class V>(T, V) {
    // This check keeps the blank padding of ReadNumber from ever becoming part of the number.
    if (value.size() < sizeof(T)) return false;
    variable = static_cast<V>(ReadNumber<T>(value, 1));
    return true;
  };
  switch (TypeNamed(type)) {
    case Type::kByte:
      return get(std::uint8_t{}, std::int64_t{});
    // The source type decides the sign when widening to 64 bits: the bytes FF FF give -1 as a
    // SHORT and 65535 as a USHORT.
    case Type::kShort:
      return get(std::int16_t{}, std::int64_t{});
    case Type::kUShort:
      return get(std::uint16_t{}, std::int64_t{});
    case Type::kLong:
      return get(std::int32_t{}, std::int64_t{});
    case Type::kULong:
      return get(std::uint32_t{}, std::int64_t{});
    case Type::kSReal:
      return get(float{}, double{});
    case Type::kReal:
      return get(double{}, double{});
    // Text takes the whole value and succeeds even when it is empty.
    case Type::kText:
      variable = std::string(value);
      return true;
    case Type::kNone:
      break;
  }
  return false;
}

// Each refusal is reported and returns before any SetFrom method or SetValue runs, so the old
// value stays. The text and real types return early, leaving only whole-number types for the
// conversion at the end.
bool StringValue::SetBytes(const AnyValue& variable, std::string_view type) {
  const Type t = TypeNamed(type);
  if (t == Type::kNone) {
    ReportError(kSetBytes,
                "Cannot store the passed value, it is not of a valid type (" + std::string(type) +
                    " is not supported)",
                false);
    return false;
  }
  if (t == Type::kText) {
    const std::string text = TextOf(variable);
    if (text.empty()) {
      ReportError(kSetBytes, "Cannot store the passed string, the length is zero", false);
      return false;
    }
    SetValue(text);
    return true;
  }
  const Number n = NumberOf(variable);
  // DECIMAL arrives here too and is stored as the bytes of a double, the same form GetBytes reads
  // back.
  if (t == Type::kReal) {
    SetFromReal(n.real);
    return true;
  }
  if (t == Type::kSReal) {
    const double x = n.real;
    // Converting a finite double beyond the float range is undefined in C++, so 1e39 is turned
    // into infinity by hand. NaN and the infinities are not finite and go through the plain cast.
    const bool beyond = std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    SetFromSReal(beyond ? (x > 0 ? kInfinity : -kInfinity) : static_cast<float>(x));
    return true;
  }
  // A whole-number type: the number cut toward zero to 64 bits, then to the type's bits.
  std::int64_t whole = 0;
  if (n.whole) {
    whole = *n.whole;
  } else if (n.decimal) {
    try {
      // ToInt64 signals a number out of range by throwing; catching it here turns that into a
      // message and a false result.
      whole = n.decimal->ToInt64();
    } catch (const core::DecimalError&) {
      ReportError(kSetBytes,
                  "Cannot store the passed value, " + n.decimal->ToString() +
                      " is beyond the range of a 64-bit whole number",
                  false);
      return false;
    }
  } else {
    // The bounds differ on purpose: -2^63 fits in 64 bits and is accepted, while 2^63 is one too
    // many and is refused. Without these tests the cast below would be undefined.
    const double x = std::trunc(n.real);
    std::string why;
    if (std::isnan(x))
      why = "it is not a number (NaN)";
    else if (std::isinf(x))
      why = "it is infinite";
    else if (x < -0x1p63 || x >= 0x1p63)
      why = core::PlainNumber(n.real) + " is beyond the range of a 64-bit whole number";
    if (!why.empty()) {
      ReportError(kSetBytes, "Cannot store the passed value, " + why, false);
      return false;
    }
    whole = static_cast<std::int64_t>(x);
  }
  // Unsigned arithmetic makes the narrowing below keep just the low bits: 70000 stored as a SHORT
  // becomes 4464, and -1 as a BYTE becomes 255.
  const auto bits = static_cast<std::uint64_t>(whole);
  switch (t) {
    case Type::kByte:
      SetFromByte(static_cast<std::uint8_t>(bits));
      break;
    // Signed and unsigned types of one size have the same bits, so one setter serves both; the
    // default case does this for LONG and ULONG.
    case Type::kShort:
    case Type::kUShort:
      SetFromUShort(static_cast<std::uint16_t>(bits));
      break;
    default:
      SetFromULong(static_cast<std::uint32_t>(bits));
      break;
  }
  return true;
}

// This and the setters after it replace the whole value with the bytes of v, so the new length is
// the size of the type.
void StringValue::SetFromByte(std::uint8_t v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromShort(std::int16_t v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromUShort(std::uint16_t v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromLong(std::int32_t v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromULong(std::uint32_t v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromSReal(float v) {
  SetValue(BytesOf(v));
}
void StringValue::SetFromReal(double v) {
  SetValue(BytesOf(v));
}

// As many bytes as the length byte says, of those there are.
void StringValue::SetFromPString(std::string_view pstring) {
  if (pstring.empty()) {
    Clear();
    return;
  }
  // Read as unsigned so that lengths from 128 to 255 do not turn negative.
  const auto n = static_cast<unsigned char>(pstring[0]);
  SetValue(pstring.substr(1, n));
}

void StringValue::SetFromCString(const char* text) {
  // A null pointer is taken as empty text, since building a string_view from null is undefined.
  SetValue(text == nullptr ? std::string_view() : std::string_view(text));
}

void StringValue::SetFromMemory(std::string_view bytes) {
  SetValue(bytes);
}

// The bytes are read after SetLength has run, so they must still be valid then. The copy is made
// only if the value really reached the wanted length, which keeps it inside the buffer.
void StringValue::SetFromAddress(std::string_view bytes) {
  SetLength(static_cast<long>(bytes.size()), false);
  if (length_ == static_cast<long>(bytes.size()) && !bytes.empty())
    std::memcpy(buffer_, bytes.data(), bytes.size());
}

// Each use defines a buffer form and a value form. An empty buffer leaves v as it was, while an
// offset past the end of a non-empty one fills v with blanks.
#define MERIX_READ_NUMBER(Name, T)                                     \
  void StringValue::Name(std::string_view buffer, T& v, long offset) { \
    if (!buffer.empty()) v = ReadNumber<T>(buffer, offset);            \
  }                                                                    \
  void StringValue::Name(T& v, long offset) const {                    \
    Name(GetValuePtr(), v, offset);                                    \
  }
MERIX_READ_NUMBER(ReadByte, std::uint8_t)
MERIX_READ_NUMBER(ReadShort, std::int16_t)
MERIX_READ_NUMBER(ReadUShort, std::uint16_t)
MERIX_READ_NUMBER(ReadLong, std::int32_t)
MERIX_READ_NUMBER(ReadULong, std::uint32_t)
MERIX_READ_NUMBER(ReadSReal, float)
MERIX_READ_NUMBER(ReadReal, double)
#undef MERIX_READ_NUMBER

void StringValue::ReadDecimal(std::string_view buffer, core::Decimal& v, core::DecimalType type,
                              long offset) {
  // An empty buffer leaves v alone; any other buffer resets it, even if no number can be read.
  if (!buffer.empty()) ReadDecimalFrom(buffer, v, type, offset);
}
void StringValue::ReadDecimal(core::Decimal& v, core::DecimalType type, long offset) const {
  ReadDecimal(GetValuePtr(), v, type, offset);
}

// Start never exceeds the buffer size, which substr needs in order not to throw. An offset past
// the end therefore gives empty text, and v is filled with blanks or zeros. The source is plain
// text in all three: ReadPString writes a length byte to v but expects none in the buffer.
#define MERIX_READ_TEXT(Name, Assign)                                               \
  void StringValue::Name(std::string_view buffer, std::span<char> v, long offset) { \
    if (!buffer.empty()) Assign(buffer.substr(Start(buffer, offset)), v);           \
  }                                                                                 \
  void StringValue::Name(std::span<char> v, long offset) const {                    \
    Name(GetValuePtr(), v, offset);                                                 \
  }
MERIX_READ_TEXT(ReadString, AssignString)
MERIX_READ_TEXT(ReadCString, AssignCString)
MERIX_READ_TEXT(ReadPString, AssignPString)
#undef MERIX_READ_TEXT

void StringValue::WriteByte(std::uint8_t v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteShort(std::int16_t v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteUShort(std::uint16_t v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteLong(std::int32_t v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteULong(std::uint32_t v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteSReal(float v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
void StringValue::WriteReal(double v, std::span<char> buffer, long offset) {
  WriteNumber(v, buffer, offset);
}
// Stores the byte in the buffer, through the same bounds check as the Write methods.
void StringValue::PeekByte(char byte, std::span<char> buffer, long offset) {
  WriteNumber(byte, buffer, offset);
}

// Returns -1 for an empty destination, 0 when the text fits, and otherwise the full text length:
// ten bytes into four store the first four and return 10. Clipping comes first, so clipped blanks
// do not count as lost text.
long StringValue::CopyTo(std::string_view text, std::span<char> destination, bool clip) {
  if (destination.empty()) return -1;
  if (clip) text = detail::ClipView(text);
  AssignString(text, destination);
  return text.size() <= destination.size() ? 0 : static_cast<long>(text.size());
}

}  // namespace merix::strings
