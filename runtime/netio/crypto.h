// The digests, keyed hashes and the one DES block the HTTP authorization headers need, standing in
// for the networking library's hashing functions. The networking classes reach the TLS library's
// crypto only through here.
//
// MD4 and DES live in the TLS library's legacy provider. They are fetched from a library context
// of our own that loads it beside the default provider, so the process's default context (what
// TLS connections and the string library use) keeps its own set of algorithms:
//
//   NetMakeHash(kAlgorithmMd4, "")            // 16 bytes 31d6cfe0d16ae931b73c59d7e0c089c0
//   NetMakeHMAC(kAlgorithmMd5, "key", "The quick brown fox jumps over the lazy dog")
//                                             // 16 bytes 80070713463e7749b90c2dc24911e275
//
// MD5 as hexadecimal text is the string library's MD5; it is not offered here a second time.
// Every result is raw bytes; an empty result means the algorithm or its arguments were refused
// (or the provider could not be loaded).
#pragma once

#include <string>
#include <string_view>

namespace merix::netio {

// The algorithm identifiers the networking library's callers pass (the system's hash numbers).
inline constexpr long kAlgorithmMd4 = 0x8002;
inline constexpr long kAlgorithmMd5 = 0x8003;
inline constexpr long kAlgorithmSha1 = 0x8004;

// The digest of `data`: MD4 (16 bytes) or SHA-1 (20 bytes); "" for any other algorithm.
std::string NetMakeHash(long algorithm, std::string_view data);

// HMAC of `data` keyed with `key` over MD4, MD5 or SHA-1; "" for any other algorithm.
std::string NetMakeHMAC(long algorithm, std::string_view key, std::string_view data);

// One DES block in ECB mode: `key` is 7 bytes, spread over the 8 bytes DES takes with a parity
// bit added to each; `block` is 8 bytes. Returns the 8 encrypted bytes, "" when a size is wrong.
std::string NetOSDesEncrypt(std::string_view key, std::string_view block);

}  // namespace merix::netio
