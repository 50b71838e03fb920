// The string value's encodings against references doing the same work, in the same run:
//   - Base64 of random bytes, one line, both ways, against OpenSSL's EVP_EncodeBlock and
//     EVP_DecodeBlock;
//   - quoted-printable of Spanish text in Windows-1252 both ways, against a plain one-pass
//     std::string encoder and decoder with the same line rule;
//   - Spanish text from Windows-1252 to UTF-8 (ToUnicode) and back (ToAnsi, which also composes
//     the text), against glibc's iconv.
// Every operation works through 100 MB in all, as values of 1 MB and as one value of 100 MB, and
// both sides start each conversion from a fresh copy of the input, made outside the timed part.
// Each runs Rounds() times, the sides taking turns conversion by conversion; every ratio is the
// median of the round-by-round ratios (bench/rounds.h).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/conversion_runs.h"
#include "strings/string_value.h"

using merix::bench::Conversion;
using merix::strings::StringValue;

namespace {

std::string RandomBytes(long size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  unsigned x = 4711;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// Spanish sentences in Windows-1252, lines of about 60 bytes ending in CR LF.
std::string SpanishText(long size) {
  static const char* const kWords[] = {"a\xF1o",
                                       "ni\xF1"
                                       "a",
                                       "caf\xE9",
                                       "comi\xF3",
                                       "pi\xF1ones",
                                       "el",
                                       "la",
                                       "factura",
                                       "IVA",
                                       "n\xBA",
                                       "cr\xE9"
                                       "dito",
                                       "=",
                                       "d\xE9"
                                       "bito"};
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + 64);
  unsigned x = 17;
  std::size_t line = 0;
  while (static_cast<long>(text.size()) < size) {
    x = x * 1103515245u + 12345u;
    const std::string word = kWords[(x >> 16) % std::size(kWords)];
    text += word;
    line += word.size() + 1;
    if (line > 60) {
      text += "\r\n";
      line = 0;
    } else {
      text += ' ';
    }
  }
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string ToUtf8(const std::string& cp1252) {
  StringValue s;
  s.SetValue(cp1252);
  s.ToUnicode(1, 1252);
  return s.GetValue();
}

// ---- References -------------------------------------------------------------------------------

std::string ReferenceBase64Encode(const std::string& value) {
  std::string out((value.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(value.data()),
                                static_cast<int>(value.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string ReferenceBase64Decode(const std::string& value) {
  std::string out(value.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(value.data()),
                                static_cast<int>(value.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string ReferenceQpEncode(const std::string& value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + value.size() / 8);
  int count = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (b == '\n') {
      out += '\n';
      count = 1;
    } else if ((b >= '!' && b <= '~' && b != '=') || b == '\r' || b == ' ') {
      out += static_cast<char>(b);
      ++count;
    } else {
      out += '=';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
      count += 3;
    }
    if (count >= 72 && out.back() != '\r') {
      out += "=\r\n";
      count = 0;
    }
  }
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ReferenceQpDecode(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size()) {
      if (value[i + 1] == '\r' && value[i + 2] == '\n') {
        i += 2;
        continue;
      }
      const int high = Hex(value[i + 1]), low = Hex(value[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::string Iconv(const std::string& value, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  std::string out(value.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(value.data());
  std::size_t in_left = value.size();
  char* write = out.data();
  std::size_t out_left = out.size();
  iconv(cd, &in, &in_left, &write, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Conversion> operations = {
      {"base64_encode", RandomBytes, [](StringValue& s) { s.Base64Encode(1); },
       ReferenceBase64Encode},
      {"base64_decode", [](long n) { return ReferenceBase64Encode(RandomBytes(n / 4 * 3)); },
       [](StringValue& s) { s.Base64Decode(); }, ReferenceBase64Decode},
      {"quoted_printable_encode", SpanishText, [](StringValue& s) { s.QuotedPrintableEncode(); },
       ReferenceQpEncode},
      {"quoted_printable_decode", [](long n) { return ReferenceQpEncode(SpanishText(n)); },
       [](StringValue& s) { s.QuotedPrintableDecode(); }, ReferenceQpDecode},
      {"to_unicode_1252", SpanishText, [](StringValue& s) { s.ToUnicode(1, 1252); },
       [](const std::string& v) { return Iconv(v, "UTF-8", "CP1252"); }},
      {"to_ansi_1252", [](long n) { return ToUtf8(SpanishText(n)); },
       [](StringValue& s) { s.ToAnsi(1, 1252); },
       [](const std::string& v) { return Iconv(v, "CP1252", "UTF-8"); }, 1},
  };
  return merix::bench::RunConversions(argc, argv, operations);
}
