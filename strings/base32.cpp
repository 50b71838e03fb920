// Base32 of the value, in place: the standard alphabet, the extended-hex one, or one the caller
// gives (32 characters with "=" as the pad, or 33 with the pad last).
//
// Encoding takes five bytes at a time, most significant bit first, and writes eight characters;
// the last group is padded to eight. Lines are cut at 75 characters unless asked not to.
// Decoding removes the formatting characters (or, when lenient, everything outside the
// alphabet), checks the padding and maps groups of eight characters back to five bytes. Every
// failure empties the value and says why in LASTERROR.
#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>

#include "runtime/core/locale.h"
#include "strings/codec_detail.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

constexpr std::string_view kBase32Standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567=";
constexpr std::string_view kExtendedHex = "0123456789ABCDEFGHIJKLMNOPQRSTUV=";
constexpr long kBase32LineChars = 75;
constexpr long kDetectChars = 1000;
constexpr std::uint8_t kInvalid = 255;

bool IsFormatting(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

std::string Quoted(char c) {
  return std::string("\"") + c + "\"";
}

void UpperAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// Bytes left over by a last group with this many pad characters.
long SurplusBytes(long pads) {
  switch (pads) {
    case 1:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 6:
      return 4;
    default:
      return 0;
  }
}

bool Fits(std::string_view text, std::string_view alphabet) {
  const std::string_view head = text.substr(0, kDetectChars);
  for (char c : head) {
    if (!IsFormatting(c) && alphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

// The 33 characters (alphabet and pad) a call works with, or nothing when the caller's alphabet
// has the wrong length (then the value is emptied and the error recorded).
std::optional<std::string> ChosenAlphabet(StringValue& s, std::string_view method,
                                          std::string_view alphabet, bool standard) {
  if (standard || alphabet.empty()) return std::string(kBase32Standard);
  if (alphabet.size() == 33) return std::string(alphabet);
  if (alphabet.size() == 32) return std::string(alphabet) + "=";
  s.Clear();
  s.ReportError(method, "Provided alphabet is incorrect length", true);
  return std::nullopt;
}

// The complaint about a caller's alphabet, or "" when it can serve.
std::string AlphabetFault(std::string_view alphabet) {
  const char pad = alphabet[32];
  if (alphabet.substr(0, 32).find(pad) != std::string_view::npos)
    return "Pad character " + Quoted(pad) + " was included in alphabet";
  const auto b = static_cast<unsigned char>(pad);
  if (core::Cp1252UpperByte(b) != core::Cp1252LowerByte(b))
    return "Invalid Pad character " + Quoted(pad);
  for (char c : alphabet) {
    if (IsFormatting(c)) return "Alphabet contains a formatting character (CR LF space tab)";
  }
  return {};
}

}  // namespace

long StringValue::Base32Encode(long options, std::string_view alphabet, bool standard) {
  if (length_ == 0) return 0;
  const std::optional<std::string> chosen =
      ChosenAlphabet(*this, "Base32Encode", alphabet, standard);
  if (!chosen) return 1;
  const std::string& abc = *chosen;
  std::string out;
  try {
    out.reserve(static_cast<std::size_t>((length_ + 4) / 5 * 8));
  } catch (const std::exception&) {
    Clear();
    ReportError("Base32Encode", "Failed to acquire memory for output buffer", true);
    return 1;
  }
  static constexpr int kChars[] = {0, 2, 4, 5, 7, 8};  // characters of a group of 0..5 bytes
  const auto* in = reinterpret_cast<const unsigned char*>(buffer_);
  for (long at = 0; at < length_; at += 5) {
    const long n = std::min(5L, length_ - at);
    std::uint64_t v = 0;
    for (long j = 0; j < 5; ++j) v = (v << 8) | (j < n ? in[at + j] : 0);
    const int chars = kChars[n];
    for (int j = 0; j < 8; ++j) {
      if (j < chars) {
        out += abc[(v >> (35 - 5 * j)) & 31];
      } else if (!(options & 2)) {
        out += abc[32];
      }
    }
  }
  detail::ReplaceValue(*this, out);
  if (!(options & 1)) InsertEvery(kBase32LineChars, "\r\n");
  return 0;
}

long StringValue::Base32Decode(long options, std::string_view alphabet, bool standard) {
  constexpr std::string_view kMethod = "Base32Decode";
  const auto fail = [&](const std::string& message) {
    Clear();
    ReportError(kMethod, message, true);
    return 1L;
  };
  const bool given = !standard && !alphabet.empty();
  std::optional<std::string> chosen = ChosenAlphabet(*this, kMethod, alphabet, standard);
  if (!chosen) return 1;
  std::string abc = *chosen;
  if (given) {
    const std::string fault = AlphabetFault(abc);
    if (!fault.empty()) return fail(fault);
  }
  std::string text(GetValuePtr());
  if (options & 1) {
    UpperAscii(text);
    UpperAscii(abc);
    std::optional<std::string> found;
    for (const std::string& candidate :
         {given ? abc : std::string(), std::string(kBase32Standard), std::string(kExtendedHex)}) {
      if (!candidate.empty() && Fits(text, candidate)) {
        found = candidate;
        break;
      }
    }
    if (!found) return fail("Unable to detect base32 encoding");
    abc = *found;
  }
  const char pad = abc[32];
  std::array<std::uint8_t, 256> map{};
  map.fill(kInvalid);
  for (int i = 31; i >= 0; --i)
    map[static_cast<unsigned char>(abc[i])] = static_cast<std::uint8_t>(i);
  map[static_cast<unsigned char>(pad)] = 0;

  std::string clean;
  const bool lenient = (options & 16) != 0;
  for (char c : text) {
    if (lenient ? (map[static_cast<unsigned char>(c)] != kInvalid) : !IsFormatting(c)) clean += c;
  }
  if (lenient) {
    clean.append((8 - clean.size() % 8) % 8, pad);
  } else if (clean.size() % 8 != 0) {
    return fail("Cleaned input is not a multiple of 8 characters");
  }
  const auto length = static_cast<long>(clean.size());
  long pads = 0;
  if (const std::size_t first = clean.find(pad); first != std::string::npos) {
    if (static_cast<long>(first) + 1 < length - 5)
      return fail("Invalid padding character " + Quoted(pad) + " found");
    pads =
        static_cast<long>(std::count(clean.begin() + static_cast<long>(first), clean.end(), pad));
    if (SurplusBytes(pads) == 0) return fail("Invalid number of padding characters found");
  }
  std::string out;
  try {
    out.reserve(static_cast<std::size_t>(length / 8 * 5));
  } catch (const std::exception&) {
    return fail("Failed to acquire memory for output buffer");
  }
  for (long at = 0; at < length; at += 8) {
    std::uint64_t v = 0;
    for (long j = 0; j < 8; ++j) {
      const std::uint8_t d =
          map[static_cast<unsigned char>(clean[static_cast<std::size_t>(at + j)])];
      if (d == kInvalid) return fail("Invalid character found");
      v = (v << 5) | d;
    }
    for (int j = 4; j >= 0; --j) out += static_cast<char>(v >> (8 * j));
  }
  out.resize(out.size() - static_cast<std::size_t>(SurplusBytes(pads)));
  detail::ReplaceValue(*this, out);
  return 0;
}

}  // namespace merix::strings
