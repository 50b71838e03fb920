// The hashing stand-ins against published test vectors: MD4 (RFC 1320), HMAC-MD5 and HMAC-SHA1
// (RFC 2202), and DES through the LAN Manager hash of an empty password, whose value is well
// known. MD4 and DES come from a private context: the process's default one must not gain them.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "runtime/netio/crypto.h"

namespace merix::netio {
namespace {

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

TEST(NetCrypto, HashesMatchTheirPublishedVectors) {
  struct Case {
    long algorithm;
    std::string data;
    const char* digest;
  };
  const Case cases[] = {
      {kAlgorithmMd4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {kAlgorithmMd4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {kAlgorithmMd4,
       "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
      {kAlgorithmSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(Hex(NetMakeHash(c.algorithm, c.data)), c.digest);
  }
  // MD5 as a digest is the string library's; other numbers are refused.
  EXPECT_EQ(NetMakeHash(kAlgorithmMd5, "abc"), "");
  EXPECT_EQ(NetMakeHash(0x800C, "abc"), "");
}

TEST(NetCrypto, HmacsMatchRfc2202) {
  struct Case {
    long algorithm;
    std::string key;
    std::string data;
    const char* mac;
  };
  const Case cases[] = {
      {kAlgorithmMd5, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {kAlgorithmMd5, "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {kAlgorithmMd5, std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {kAlgorithmSha1, std::string(20, '\x0b'), "Hi There",
       "b617318655057264e28bc0b6fb378c8ef146be00"},
      {kAlgorithmSha1, "Jefe", "what do ya want for nothing?",
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {kAlgorithmMd5, "", "", "74e6f7298a9c2d168935f58c001bad88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(Hex(NetMakeHMAC(c.algorithm, c.key, c.data)), c.mac);
  }
  EXPECT_EQ(NetMakeHMAC(0x800C, "k", "d"), "");
}

TEST(NetCrypto, DesBlockTakesSevenKeyBytes) {
  // The LAN Manager hash of an empty password: each zero half encrypts "KGS!@#$%".
  EXPECT_EQ(Hex(NetOSDesEncrypt(std::string(7, '\0'), "KGS!@#$%")), "aad3b435b51404ee");
  // "PASSWOR" and "D" padded: the published halves of the LM hash of "password".
  EXPECT_EQ(Hex(NetOSDesEncrypt("PASSWOR", "KGS!@#$%")), "e52cac67419a9a22");
  EXPECT_EQ(Hex(NetOSDesEncrypt(std::string("D\0\0\0\0\0\0", 7), "KGS!@#$%")), "4a3b108f3fa6cb6d");
  EXPECT_EQ(NetOSDesEncrypt("short", "KGS!@#$%"), "");
  EXPECT_EQ(NetOSDesEncrypt("PASSWOR", "KGS!"), "");
}

TEST(NetCrypto, TheDefaultContextGainsNoLegacyAlgorithm) {
  ASSERT_EQ(NetMakeHash(kAlgorithmMd4, "").size(), 16u);
  EVP_MD* md4 = EVP_MD_fetch(nullptr, "MD4", nullptr);
  EXPECT_EQ(md4, nullptr);
  EVP_MD_free(md4);
  EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
  EXPECT_EQ(des, nullptr);
  EVP_CIPHER_free(des);
}

}  // namespace
}  // namespace merix::netio
