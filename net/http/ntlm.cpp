// NTLM messages and responses. DES, MD4 and HMAC-MD5 come from the networking engine's crypto
// seam; everything else is byte layout, little-endian throughout.
#include "net/http/ntlm.h"

#include "net/http/http_text.h"
#include "runtime/netio/crypto.h"

namespace merix::net::ntlm {

namespace {

constexpr std::string_view kSignature("NTLMSSP\0", 8);
constexpr std::uint32_t kNegotiateFlags = 0x00008203;     // Unicode, OEM, NTLM, always sign
constexpr std::uint32_t kAuthenticateFlags = 0x00008201;  // Unicode, NTLM, always sign
// Size of the fixed part: signature 8, type 4, six buffers of 8 and flags 4 make 64. A field added
// to the header must change this too, or each offset points to the wrong bytes.
constexpr std::size_t kAuthenticateHeader = 64;

// Bits above the requested width are dropped silently: 65536 written in 2 bytes becomes 0.
void PutLittle(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Three DES blocks of the challenge, keyed by the three 7-byte thirds of a 16-byte hash padded
// with five zero bytes to 21.
std::string DesResponse(std::string_view hash16, std::string_view server_challenge) {
  std::string key(hash16);
  // Without the padding the last third would hold only hash bytes 14 and 15 instead of seven
  // bytes.
  key.resize(21, '\0');
  std::string out;
  for (std::size_t third = 0; third < 3; ++third)
    out += netio::NetOSDesEncrypt(std::string_view(key).substr(third * 7, 7), server_challenge);
  return out;
}

}  // namespace

std::string NegotiateMessage() {
  std::string out(kSignature);
  PutLittle(out, 1, 4);
  PutLittle(out, kNegotiateFlags, 4);
  return out;
}

std::string NtHash(std::string_view password_utf16) {
  return netio::NetMakeHash(netio::kAlgorithmMd4, password_utf16);
}

std::string LmResponse(std::string_view password, std::string_view server_challenge) {
  // A password of nine bytes keys the first block with seven, the second with the other two and
  // five zeros. Bytes past the fourteenth don't affect the result.
  std::string key = http::UpperBytes(password.substr(0, 14));
  key.resize(14, '\0');
  const std::string hash = netio::NetOSDesEncrypt(std::string_view(key).substr(0, 7), "KGS!@#$%") +
                           netio::NetOSDesEncrypt(std::string_view(key).substr(7, 7), "KGS!@#$%");
  return DesResponse(hash, server_challenge);
}

std::string NtlmResponse(std::string_view nt_hash, std::string_view server_challenge) {
  return DesResponse(nt_hash, server_challenge);
}

std::string NtlmV2Hash(std::string_view nt_hash, std::string_view upper_user_utf16,
                       std::string_view domain) {
  return netio::NetMakeHMAC(netio::kAlgorithmMd5, nt_hash,
                            std::string(upper_user_utf16) + std::string(domain));
}

std::string LmV2Response(std::string_view v2_hash, std::string_view server_challenge,
                         std::string_view client_challenge) {
  const std::string challenges = std::string(server_challenge) + std::string(client_challenge);
  // The client challenge travels in clear behind the 16-byte HMAC, because the server needs it to
  // recompute that HMAC.
  return netio::NetMakeHMAC(netio::kAlgorithmMd5, v2_hash, challenges) +
         std::string(client_challenge);
}

std::string NtlmV2Blob(std::uint64_t filetime, std::string_view client_challenge,
                       std::string_view target_information) {
  // The length is explicit, as in the signature. Target information starts at byte 28 (2 + 6 + 8 +
  // 8 + 4), so 100 bytes of it give a blob of 132.
  std::string blob("\x01\x01", 2);
  blob.append(6, '\0');
  PutLittle(blob, filetime, 8);
  blob += client_challenge;
  blob.append(4, '\0');
  blob += target_information;
  blob.append(4, '\0');
  return blob;
}

std::string NtlmV2Response(std::string_view v2_hash, std::string_view server_challenge,
                           std::string_view blob) {
  // The server recomputes the proof from the blob it receives, so the bytes signed and the bytes
  // appended must be identical, time included.
  const std::string signed_part = std::string(server_challenge) + std::string(blob);
  return netio::NetMakeHMAC(netio::kAlgorithmMd5, v2_hash, signed_part) + std::string(blob);
}

std::string AuthenticateMessage(const AuthenticateFields& fields) {
  // Offsets of the payloads, which follow the fixed part in this order.
  const std::size_t domain_at = kAuthenticateHeader;
  // With a domain of 10 bytes, a user of 8, a workstation of 6 and an LM response of 24, the
  // offsets are 64, 74, 82, 88 and 112.
  const std::size_t user_at = domain_at + fields.domain.size();
  const std::size_t workstation_at = user_at + fields.user.size();
  const std::size_t lm_at = workstation_at + fields.workstation.size();
  const std::size_t nt_at = lm_at + fields.lm_response.size();
  const std::size_t end = nt_at + fields.nt_response.size();

  std::string out(kSignature);
  PutLittle(out, 3, 4);
  const auto buffer = [&](std::size_t length, std::size_t offset) {
    // Length and allocated length are both written, and are equal here. Each has 16 bits, so a
    // payload must stay below 65536 bytes.
    PutLittle(out, length, 2);
    PutLittle(out, length, 2);
    PutLittle(out, offset, 4);
  };
  buffer(fields.lm_response.size(), lm_at);
  buffer(fields.nt_response.size(), nt_at);
  buffer(fields.domain.size(), domain_at);
  buffer(fields.user.size(), user_at);
  buffer(fields.workstation.size(), workstation_at);
  buffer(0, end);  // the session key
  PutLittle(out, kAuthenticateFlags, 4);
  // This order must match the offsets computed above; the buffers themselves are written in
  // another order.
  out += fields.domain;
  out += fields.user;
  out += fields.workstation;
  out += fields.lm_response;
  out += fields.nt_response;
  return out;
}

std::uint64_t FileTimeFromUnixMs(std::int64_t unix_ms) {
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 as a FILETIME
  // One millisecond is 10000 intervals. A time before 1970 also works, since unsigned arithmetic
  // wraps back: -1 gives 116444735999990000.
  return kUnixEpoch + static_cast<std::uint64_t>(unix_ms) * 10000ULL;
}

}  // namespace merix::net::ntlm
