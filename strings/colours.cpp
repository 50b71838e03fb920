// Colour texts and colour numbers (0x00BBGGRR): HTML names, #rrggbb and #rgb, rgb(r,g,b) and
// r,g,b lists, decimal numbers and the system colours that negative numbers name.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/decimal.h"
#include "runtime/core/system_colours.h"
#include "strings/bytes.h"
#include "strings/colour_names.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

// An empty text passes too, so callers that must not take one as a number or as digits check for
// emptiness or length themselves.
bool AllIn(std::string_view text, std::string_view alphabet) {
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

bool Has(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

// A colour number written as a number: cut toward zero; a text that is no number reads as 0,
// and a number beyond a LONG as no colour.
std::int32_t ColourNumber(std::string_view text) {
  const std::optional<core::Decimal> d = core::Decimal::Parse(text);
  if (!d) return 0;
  const core::Decimal whole = d->Truncated(0);
  // The fraction is cut before the range is tested, so 2147483647.5 still counts as 2147483647.
  if (whole < core::Decimal(INT32_MIN) || whole > core::Decimal(INT32_MAX)) return core::kNoColour;
  return static_cast<std::int32_t>(whole.ToInt64());
}

// The colour text rrggbb of a colour number, "" for no colour.
std::string HexOf(std::int32_t colour, bool with_hash) {
  if (colour == core::kNoColour) return {};
  const auto c = static_cast<std::uint32_t>(core::ResolveColour(colour));
  std::string out = with_hash ? "#" : "";
  // Red sits in the lowest byte and is written first: 513 (0x000201) gives 010200.
  out += StringValue::ByteToHex(static_cast<std::uint8_t>(c));
  out += StringValue::ByteToHex(static_cast<std::uint8_t>(c >> 8));
  out += StringValue::ByteToHex(static_cast<std::uint8_t>(c >> 16));
  return out;
}

// The low 8 bits of the whole part of a number written with digits and points.
int LowByte(std::string_view number) {
  int n = 0;
  // Masking at each digit keeps n small however long the number is, and the low 8 bits come out
  // the same: 300 runs 3, 30, 300 & 0xFF = 44.
  for (const char c : number.substr(0, number.find('.'))) n = (n * 10 + (c - '0')) & 0xFF;
  return n;
}

}  // namespace

std::int32_t StringValue::ColourFromText(std::string_view text) {
  text = detail::ClipView(text);
  if (text.empty()) return core::kNoColour;
  if (text[0] == '#') return ColourFromHex(text);
  // Tested before names and hexadecimal, so digits without a # are a decimal colour number, never
  // rrggbb.
  if (AllIn(text, "01234567890-.")) return core::ResolveColour(ColourNumber(text));
  if (std::count(text.begin(), text.end(), ',') >= 2 || (Has(text, '(') && Has(text, ')')))
    return ColourFromRgb(text);
  // Names, bare hexadecimal and lists with a single comma end here. 1,2 becomes 010200 and then
  // 513. Text that ColourToHtml does not recognise comes back merely cut to length, hence the
  // check of size and digits that follows.
  const std::string html = ColourToHtml(text, false);
  if ((html.size() == 3 || html.size() == 6) && AllIn(html, "01234567890abcdefABCDEF"))
    return ColourFromHex("#" + html);
  return core::kNoColour;
}

std::int32_t StringValue::ColourFromHex(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  text = detail::ClipView(text);
  std::string digits;
  if (text.size() == 3) {
    // Each digit is doubled: 1af becomes 11aaff, which gives 0xFFAA11.
    for (const char c : text) digits.append(2, c);
  } else if (text.size() == 6) {
    digits = text;
  } else {
    return core::kNoColour;
  }
  const std::string_view d = digits;
  return HexToByte(d.substr(0, 2)) | HexToByte(d.substr(2, 2)) << 8 |
         HexToByte(d.substr(4, 2)) << 16;
}

std::int32_t StringValue::ColourFromRgb(std::string_view text) {
  if (const std::size_t open = text.find('('); open != std::string_view::npos)
    text.remove_prefix(open + 1);
  text = text.substr(0, text.find(')'));
  std::string list;
  // Blanks, letters and signs drop out here, so LowByte meets only digits and points.
  for (const char c : text)
    if ((c >= '0' && c <= '9') || c == ',' || c == '.') list += c;
  if (list.empty()) return core::kNoColour;
  int parts[3] = {0, 0, 0};
  std::string_view rest = list;
  // Parts that are absent stay 0 and whatever follows the third is ignored, so rgba(10,20,30,0.5)
  // gives 10, 20, 30.
  for (int& part : parts) {
    const std::size_t comma = rest.find(',');
    part = LowByte(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return parts[0] | parts[1] << 8 | parts[2] << 16;
}

void StringValue::ColourToHex(bool with_hash) {
  // The value is read only as a number, so a colour name counts as 0. HexOf returns its own
  // string, so the view of the old value is no longer needed when SetValue replaces it.
  SetValue(HexOf(ColourNumber(detail::ClipView(GetValuePtr())), with_hash));
}

std::string StringValue::ColourToHtml(std::string_view text, bool with_hash) {
  if (text.empty()) return {};
  std::string w(detail::ClipView(text));
  // Works on w as it stands when called, so every branch below stores its result in w first.
  const auto finish = [&]() {
    if (with_hash) {
      if (w.empty() || w[0] != '#') w.insert(0, 1, '#');
      w.resize(std::min<std::size_t>(w.size(), 7));
    } else {
      if (!w.empty() && w[0] == '#') w.erase(0, 1);
      w.resize(std::min<std::size_t>(w.size(), 6));
    }
    return std::string(detail::ClipView(w));
  };
  if (!w.empty() && w[0] == '#') {
    if (w.size() == 4) w = {'#', w[1], w[1], w[2], w[2], w[3], w[3]};
    return finish();
  }
  // The list becomes a decimal number, which the next branch turns into hexadecimal.
  if (Has(w, ',') || (Has(w, '(') && Has(w, ')'))) w = std::to_string(ColourFromRgb(w));
  if (!w.empty() && AllIn(w, "0123456789")) {
    w = HexOf(ColourNumber(w), with_hash);
    return finish();
  }
  w.erase(std::remove(w.begin(), w.end(), ' '), w.end());
  if (w.size() >= 3) {
    std::string lower = w;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the text is lowered, so a name in the table must be lower case and without blanks to be
    // found.
    for (const auto& [name, digits] : detail::kColourNames)
      if (lower == name) {
        w = "#" + std::string(digits);
        return finish();
      }
  }
  if (AllIn(w, "1234567890abcdefhABCDEFH")) {
    // An h marking hexadecimal is dropped before the digits are counted: f80h becomes f80, then
    // ff8800.
    w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c == 'h' || c == 'H'; }),
            w.end());
    if (w.size() == 3) w = {w[0], w[0], w[1], w[1], w[2], w[2]};
  }
  return finish();
}

}  // namespace merix::strings
