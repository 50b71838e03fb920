// Small tests of the value (prefix, suffix, a time of day) and a dump of bytes for the trace:
// lines of 16 bytes, each led by its offset, then the bytes in hexadecimal or decimal, then the
// bytes themselves (control bytes as ".").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace {

std::string LowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(core::Cp1252LowerByte(static_cast<unsigned char>(c)));
  return out;
}

// Equal as the runtime compares strings: trailing blanks do not count; without case, both are
// lower-cased first.
bool SameText(std::string_view a, std::string_view b, bool case_sensitive) {
  if (case_sensitive) return detail::ClipView(a) == detail::ClipView(b);
  return detail::ClipView(LowerCopy(a)) == detail::ClipView(LowerCopy(b));
}

bool HasAmPm(std::string_view text) {
  const std::string lower = LowerCopy(text);
  return lower.find("am") != std::string::npos || lower.find("pm") != std::string::npos;
}

}  // namespace

bool StringValue::StartsWith(std::string_view text, bool case_sensitive, bool clip) const {
  if (clip) text = detail::ClipView(text);
  if (text.empty()) return true;
  if (length_ < static_cast<long>(text.size())) return false;
  return SameText(GetValuePtr().substr(0, text.size()), text, case_sensitive);
}

bool StringValue::EndsWith(std::string_view text, bool case_sensitive, bool clip) const {
  if (clip) text = detail::ClipView(text);
  if (text.empty()) return true;
  if (length_ < static_cast<long>(text.size())) return false;
  return SameText(GetValuePtr().substr(static_cast<std::size_t>(length_) - text.size()), text,
                  case_sensitive);
}

bool StringValue::IsTime() const {
  return IsTime(GetValuePtr());
}

// IsTime("12:30") and IsTime("9 pm") are true; "25:00", "1230" and "" are not.
bool StringValue::IsTime(std::string_view text) {
  if (text.find_first_not_of("0123456789: apmAPM") != std::string_view::npos) return false;
  if (text.find_first_not_of(' ') == std::string_view::npos) return false;
  if (text.find(':') == std::string_view::npos && !HasAmPm(text)) return false;
  // The leading hour digits are the number the text reads as.
  long hours = 0;
  std::size_t at = text.find_first_not_of(' ');
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && hours <= 24; ++at)
    hours = hours * 10 + (text[at] - '0');
  return hours <= 24;
}

void StringValue::PeekRam(StringValue& target, std::string_view bytes, long length, long format) {
  target.Clear();
  if (bytes.empty()) bytes = GetValuePtr();
  if (length > 0 && length < static_cast<long>(bytes.size()))
    bytes = bytes.substr(0, static_cast<std::size_t>(length));
  if (bytes.empty()) {
    ReportError("PeekRam", "INVALID PeekRam at 0, len=" + std::to_string(length), true);
    return;
  }
  const bool hex = format == 32;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    const std::string_view row = bytes.substr(line, 16);
    // The offset in a field of 10 (8 digits, "h", a blank), then " | ".
    std::string text = LongToHex(static_cast<std::int32_t>(line)) + "h " + " | ";
    std::string shown;
    for (char c : row) {
      const auto b = static_cast<unsigned char>(c);
      char cell[8];
      std::snprintf(cell, sizeof cell, hex ? " %02x" : " %03u", b);
      text += cell;
      shown += b < 32 ? '.' : c;
    }
    text.append((16 - row.size()) * (hex ? 3 : 4), ' ');
    shown.append(16 - row.size(), ' ');
    text += " | " + shown + "\r\n";
    target.Append(text);
  }
}

void StringValue::TracePeekRam(std::string_view bytes, long length, long format) {
  StringValue dump;
  PeekRam(dump, bytes, length, format);
  if (dump.Length() == 0) return;
  Trace("PeekRam at 0, len=" + std::to_string(length) + "\r\n" + dump.GetValue(), false);
}

void StringValue::PeekValue(long format) {
  TracePeekRam({}, length_, format);
}

}  // namespace merix::strings
