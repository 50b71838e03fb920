// Typed bytes: every type name through GetBytes, and every Read... at every offset of the value
// and of a buffer; a read beyond the bytes given shows under AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/string_value.h"
#include "tests/fuzz/fuzz_input.h"

using merix::strings::StringValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const int digits = in.Pick(-3, 40);
  const int places = in.Pick(0, 40);
  const std::string name = in.Text(10);
  const std::string bytes = in.Rest();
  // An exact copy, so that a read past the bytes leaves them.
  const std::string buffer(bytes);
  StringValue s;
  s.SetValue(bytes);
  StringValue::AnyValue v;
  for (const char* type : {"BYTE", "SHORT", "USHORT", "LONG", "ULONG", "SREAL", "REAL", "DECIMAL",
                           "CSTRING", "STRING", "PSTRING"})
    s.GetBytes(v, type);
  s.GetBytes(v, name);
  const long n = static_cast<long>(bytes.size());
  for (long offset = -1; offset <= n + 9; ++offset) {
    std::uint8_t b;
    std::int16_t h;
    std::uint16_t uh;
    std::int32_t l;
    std::uint32_t ul;
    float f;
    double d;
    merix::core::Decimal dec;
    char text[7];
    s.ReadByte(b, offset);
    s.ReadShort(h, offset);
    s.ReadUShort(uh, offset);
    s.ReadLong(l, offset);
    s.ReadULong(ul, offset);
    s.ReadSReal(f, offset);
    s.ReadReal(d, offset);
    s.ReadDecimal(dec, {digits, places}, offset);
    s.ReadString(text, offset);
    s.ReadCString(text, offset);
    s.ReadPString(text, offset);
    StringValue::ReadLong(buffer, l, offset);
    StringValue::ReadReal(buffer, d, offset);
    StringValue::ReadDecimal(buffer, dec, {digits, places}, offset);
    StringValue::ReadPString(buffer, text, offset);
    std::string out(bytes);
    StringValue::WriteReal(d, out, offset);
    StringValue::WriteLong(l, out, offset);
    if (out.size() != bytes.size()) std::abort();
  }
  StringValue back;
  for (const char* type : {"BYTE", "SHORT", "LONG", "ULONG", "SREAL", "REAL", "STRING"}) {
    back.SetBytes(StringValue::AnyValue(bytes), type);
    back.SetBytes(StringValue::AnyValue(static_cast<double>(n) * 1e17), type);
  }
  return 0;
}
