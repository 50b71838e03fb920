// The NTLM computations behind NetHttpClient's NTLM header: the negotiate message, the four
// responses and the authenticate message that carries them. Plain functions over bytes, so that
// the published test vectors can be checked without a connection. Texts that go into a message
// (user, domain, workstation) are already UTF-16LE here; passwords are in the program's code page.
//
//   NegotiateMessage()   // 16 bytes: "NTLMSSP\0", type 1, flags 0x00008203
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merix::net::ntlm {

// The fixed first message: no domain, no workstation.
std::string NegotiateMessage();

// The NT hash: MD4 of the password's UTF-16LE form (16 bytes).
std::string NtHash(std::string_view password_utf16);

// The 24-byte responses to a server challenge (8 bytes). The LM response takes the password in
// the program's code page, upper-cased, in at most 14 bytes.
std::string LmResponse(std::string_view password, std::string_view server_challenge);
std::string NtlmResponse(std::string_view nt_hash, std::string_view server_challenge);

// The NTLMv2 hash: HMAC-MD5 keyed with the NT hash over the upper-cased user (UTF-16LE) and the
// domain as the server sent it.
std::string NtlmV2Hash(std::string_view nt_hash, std::string_view upper_user_utf16,
                       std::string_view domain);
// The LMv2 response (24 bytes) for an 8-byte client challenge.
std::string LmV2Response(std::string_view v2_hash, std::string_view server_challenge,
                         std::string_view client_challenge);
// The blob an NTLMv2 response carries: its time (a FILETIME count), the client challenge and the
// server's target information.
std::string NtlmV2Blob(std::uint64_t filetime, std::string_view client_challenge,
                       std::string_view target_information);
// The NTLMv2 response: 16 bytes of proof followed by the blob.
std::string NtlmV2Response(std::string_view v2_hash, std::string_view server_challenge,
                           std::string_view blob);

// The payloads of the authenticate message, in the order its security buffers name them.
struct AuthenticateFields {
  std::string lm_response;
  std::string nt_response;
  std::string domain;
  std::string user;
  std::string workstation;
};
// "NTLMSSP\0", type 3, six security buffers (LM response, NT response, domain, user,
// workstation, an empty session key), flags 0x00008201, then the payloads from offset 64 in the
// order domain, user, workstation, LM response, NT response.
std::string AuthenticateMessage(const AuthenticateFields& fields);

// 100-nanosecond intervals since 1 January 1601 UTC for milliseconds since 1 January 1970.
std::uint64_t FileTimeFromUnixMs(std::int64_t unix_ms);

}  // namespace merix::net::ntlm
