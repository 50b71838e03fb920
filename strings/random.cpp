// Random texts: characters drawn from the alphabets the options choose, or random bytes, from
// OpenSSL's cryptographic source. A character is picked from an alphabet of k characters by a
// random byte below the largest multiple of k that fits in 256 (others are drawn again), so that
// every character is equally likely.
#include <openssl/rand.h>

#include <atomic>
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace {

constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!@#$^&*()-_+={}[]:;,.`~";
constexpr std::string_view kHex = "ABCDEF0123456789";
constexpr std::string_view kNucleotides = "GCAT";
constexpr std::size_t kMaxAlphabet = 255;

std::atomic<bool> seeded{false};

// Random bytes in batches from the source; false when the source fails.
class RandomBytes {
 public:
  bool Next(unsigned char& byte) {
    if (at_ == sizeof pool_) {
      if (RAND_bytes(pool_, sizeof pool_) != 1) return false;
      at_ = 0;
    }
    byte = pool_[at_++];
    return true;
  }
  // A number below k (1..256) without bias.
  bool Below(unsigned k, unsigned& value) {
    const unsigned limit = 256 - 256 % k;
    unsigned char byte = 0;
    do {
      if (!Next(byte)) return false;
    } while (byte >= limit);
    value = byte % k;
    return true;
  }

 private:
  unsigned char pool_[4096];
  std::size_t at_ = sizeof pool_;
};

std::string AlphabetFor(long options, bool ignore_extra, std::string_view extra) {
  std::string alphabet;
  if (options & 1) {
    alphabet += kUpper;
  } else if (options & 64) {
    alphabet += kNucleotides;
  }
  if (options & 2) alphabet += kLower;
  if (options & 4) alphabet += kDigits;
  if (options & 16) alphabet += kSymbols;
  if (options & 512) alphabet.insert(alphabet.begin(), ' ');
  if ((options & 32) && !(options & (1 | 2 | 4))) alphabet += kHex;
  if (!ignore_extra) alphabet += detail::ClipView(extra);
  if (alphabet.empty()) alphabet = kUpper;
  if (alphabet.size() > kMaxAlphabet) alphabet.resize(kMaxAlphabet);
  return alphabet;
}

}  // namespace

void StringValue::SeedRandom() {
  seeded.store(true, std::memory_order_relaxed);
}

long StringValue::Random(long length, long options, bool ignore_extra, std::string_view extra) {
  Clear();
  if (length < 1) return 1;
  if (!seeded.load(std::memory_order_relaxed)) SeedRandom();
  if (options == 0 && (ignore_extra || extra.empty())) options = 1;
  SetLength(length, false);
  if (length_ != length) {
    ReportError("Random",
                "Unable to allocate " + std::to_string(length) + " bytes for Random string.", true);
    return 1;
  }
  RandomBytes source;
  bool ok = true;
  long at = 0;
  unsigned value = 0;
  if (options & 8) {
    ok = source.Below(26, value);
    buffer_[at++] = kUpper[value];
  }
  if (options & (128 | 256)) {
    const bool zero_allowed = (options & 128) != 0;
    unsigned char byte = 0;
    while (ok && at < length) {
      ok = source.Next(byte);
      if (ok && (zero_allowed || byte != 0)) buffer_[at++] = static_cast<char>(byte);
    }
  } else {
    const std::string alphabet = AlphabetFor(options, ignore_extra, extra);
    const auto k = static_cast<unsigned>(alphabet.size());
    while (ok && at < length) {
      ok = source.Below(k, value);
      buffer_[at++] = alphabet[value];
    }
  }
  if (!ok) {
    Clear();
    ReportError("Random", "The system's random source failed.", true);
    return 1;
  }
  return 0;
}

std::string StringValue::Random(std::string_view extra, long length, long options) {
  return Random(length, options, false, extra) == 0 ? GetValue() : std::string();
}

std::string StringValue::Random(long length, long options) {
  return Random(length, options, true, {}) == 0 ? GetValue() : std::string();
}

}  // namespace merix::strings
