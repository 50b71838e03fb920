// The hashing stand-ins over the TLS library's EVP interface, fetched from a private library
// context that has the legacy provider (MD4, DES) loaded beside the default one. The context is
// made once, on first use, and released when the process ends.
#include "runtime/netio/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <array>
#include <memory>

namespace merix::netio {

namespace {

// Owns the library context and both providers. A failed step in the constructor leaves its pointer
// null and the destructor skips null pointers, so a half-built object can still be destroyed.
class PrivateContext {
 public:
  PrivateContext() {
    context_ = OSSL_LIB_CTX_new();
    if (!context_) return;
    legacy_ = OSSL_PROVIDER_load(context_, "legacy");
    // Loading a provider by hand turns off the library's automatic fallback to the default one in
    // this context, so it has to be loaded explicitly too.
    default_ = OSSL_PROVIDER_load(context_, "default");
  }
  ~PrivateContext() {
    // Providers are unloaded before the context they were loaded into is freed.
    if (legacy_) OSSL_PROVIDER_unload(legacy_);
    if (default_) OSSL_PROVIDER_unload(default_);
    if (context_) OSSL_LIB_CTX_free(context_);
  }
  // A copy would unload the same providers and free the same context a second time.
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
  // Half a set counts as none: if either provider is missing, callers get null and return an empty
  // result.
  OSSL_LIB_CTX* Get() const { return legacy_ && default_ ? context_ : nullptr; }

 private:
  OSSL_LIB_CTX* context_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
};

// A failed provider load is not tried again: the null answer lasts for the rest of the process.
OSSL_LIB_CTX* Context() {
  static const PrivateContext context;  // made once, thread-safe
  return context.Get();
}

const char* DigestName(long algorithm) {
  switch (algorithm) {
    case kAlgorithmMd4:
      return "MD4";
    case kAlgorithmMd5:
      return "MD5";
    case kAlgorithmSha1:
      return "SHA1";
    default:
      return nullptr;
  }
}

struct MdFree {
  void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
struct CipherFree {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Spreads 56 key bits over 8 bytes, 7 bits each, the low bit of every byte made odd parity.
std::array<unsigned char, 8> DesKey(std::string_view key) {
  const unsigned char* k = Bytes(key);
  std::array<unsigned char, 8> out{};
  // The lowest bit of k[0] is lost to parity below, so it travels on as the top bit of out[1].
  out[0] = k[0];
  // Byte i takes the low i bits of the key byte before it, then the high bits of its own. With
  // k[0] = 0x01 and k[1] = 0x80, out[1] is 0x80 | 0x40 = 0xC0. The cast drops what the shift
  // pushed above 8 bits.
  for (int i = 1; i < 7; ++i)
    out[static_cast<std::size_t>(i)] =
        static_cast<unsigned char>((k[i - 1] << (8 - i)) | (k[i] >> i));
  out[7] = static_cast<unsigned char>(k[6] << 1);
  for (unsigned char& b : out) {
    b &= 0xFE;
    // 0xC0 has two bits set, so it becomes 0xC1; 0x80 already has one and stays.
    if (__builtin_parity(b) == 0) b |= 1;
  }
  return out;
}

}  // namespace

std::string NetMakeHash(long algorithm, std::string_view data) {
  // DigestName knows MD5 for the HMAC's sake, so MD5 must be turned away here. What passes has a
  // name, and the fetch below is not given null.
  if (algorithm != kAlgorithmMd4 && algorithm != kAlgorithmSha1) return {};
  OSSL_LIB_CTX* context = Context();
  if (!context) return {};
  std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(context, DigestName(algorithm), nullptr));
  if (!md) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), digest, &size, md.get(), nullptr)) return {};
  // The explicit size keeps zero bytes inside the digest.
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string NetMakeHMAC(long algorithm, std::string_view key, std::string_view data) {
  const char* name = DigestName(algorithm);
  OSSL_LIB_CTX* context = Context();
  if (!name || !context) return {};
  std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(context, "HMAC", nullptr));
  if (!mac) return {};
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) return {};
  // The HMAC takes its digest by name; length 0 makes the library measure the string itself. The
  // const_cast only fits the parameter's signature.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(name), 0),
      OSSL_PARAM_construct_end()};
  // An empty key is a valid HMAC key; the library wants a non-null address for it.
  static const unsigned char kNoKey = 0;
  const unsigned char* key_bytes = key.empty() ? &kNoKey : Bytes(key);
  if (!EVP_MAC_init(ctx.get(), key_bytes, key.size(), params)) return {};
  if (!EVP_MAC_update(ctx.get(), Bytes(data), data.size())) return {};
  unsigned char out[EVP_MAX_MD_SIZE];
  std::size_t size = 0;
  if (!EVP_MAC_final(ctx.get(), out, &size, sizeof out)) return {};
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::string NetOSDesEncrypt(std::string_view key, std::string_view block) {
  // DesKey reads k[0] to k[6] without a check of its own, so the key length must be settled here.
  if (key.size() != 7 || block.size() != 8) return {};
  OSSL_LIB_CTX* context = Context();
  if (!context) return {};
  std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(context, "DES-ECB", nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) return {};
  const std::array<unsigned char, 8> des_key = DesKey(key);
  if (!EVP_EncryptInit_ex2(ctx.get(), cipher.get(), des_key.data(), nullptr, nullptr)) return {};
  // The input is exactly one block, so no padding is wanted. The update alone yields the 8 bytes
  // and no final call follows.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  unsigned char out[16];
  int written = 0;
  if (!EVP_EncryptUpdate(ctx.get(), out, &written, Bytes(block), 8) || written != 8) return {};
  return std::string(reinterpret_cast<const char*>(out), 8);
}

}  // namespace merix::netio
