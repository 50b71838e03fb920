// Password hashes: PBKDF2-HMAC-SHA256 of the clipped password, compared with CRYPTO_memcmp, so the
// time taken depends on no byte of either text.
#include "runtime/data/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/data/base64.h"

namespace merix::rt {
namespace {

constexpr std::size_t kSaltBytes = 16, kHashBytes = 32;
constexpr long kMostIterations = 10000000;

std::string Derive(std::string_view password, const std::string& salt, int iterations) {
  std::string key(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(kHashBytes),
                        reinterpret_cast<unsigned char*>(key.data())) != 1)
    return {};
  return key;
}

struct Parsed {
  int iterations = 0;
  std::string salt, hash;
};

// "scheme$count$salt$hash" split and decoded; false when any part is not as written.
bool Parse(std::string_view stored, Parsed& out) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = stored.find('$', start);
    parts.push_back(stored.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (parts.size() != 4 || parts[0] != kPasswordScheme) return false;
  long count = 0;
  auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), count);
  if (error != std::errc() || end != parts[1].data() + parts[1].size() || count < 1 ||
      count > kMostIterations)
    return false;
  out.iterations = static_cast<int>(count);
  return FromBase64(parts[2], out.salt) && !out.salt.empty() && FromBase64(parts[3], out.hash) &&
         out.hash.size() == kHashBytes;
}

bool SameBytes(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A password kept as typed: both texts as a STRING(20) holds them, padded to one fixed length so
// that the comparison reads every byte of both.
bool SamePlainText(std::string_view password, std::string_view stored) {
  constexpr std::size_t kBytes = kPlainPasswordChars * 4;  // UTF-8 takes at most 4 per character
  auto padded = [](std::string_view text) {
    std::string fitted = core::FitText(text, kPlainPasswordChars);
    fitted.resize(kBytes, '\0');
    return fitted;
  };
  return SameBytes(padded(password), padded(stored));
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
  if (iterations < 1 || iterations > kMostIterations) return {};
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(kSaltBytes)) != 1)
    return {};
  std::string hash = Derive(core::ClipBlanks(password), salt, iterations);
  if (hash.empty()) return {};
  return std::string(kPasswordScheme) + "$" + std::to_string(iterations) + "$" + ToBase64(salt) +
         "$" + ToBase64(hash);
}

bool IsPasswordHash(std::string_view stored) {
  return stored.substr(0, kPasswordScheme.size() + 1) == std::string(kPasswordScheme) + "$";
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
  stored = core::ClipBlanks(stored);
  if (!IsPasswordHash(stored)) return SamePlainText(password, stored);
  Parsed parsed;
  if (!Parse(stored, parsed)) return false;
  std::string hash = Derive(core::ClipBlanks(password), parsed.salt, parsed.iterations);
  return !hash.empty() && SameBytes(hash, parsed.hash);
}

}  // namespace merix::rt
