// NTLM against the published test vectors (user "User", domain "Domain", password "Password",
// server challenge 0123456789abcdef, client challenge aaaaaaaaaaaaaaaa), and the authenticate
// message read back by a parser written here from the message layout: signature, type, six
// security buffers, flags, payloads from offset 64.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "net/http/net_http_client.h"
#include "net/http/ntlm.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::net {
namespace {

using strings::testing::FromHexText;
using strings::testing::ToHexText;

// Puts a zero byte after each character, which is UTF-16LE for ASCII text only. "User" becomes 8
// bytes, and the layout test counts its offsets on that.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const std::string kServerChallenge = FromHexText("0123456789abcdef");
const std::string kClientChallenge = FromHexText("aaaaaaaaaaaaaaaa");

TEST(Ntlm, PublishedVectors) {
  // NtHash takes the password already in UTF-16LE, while LmResponse takes it as plain text.
  const std::string nt_hash = ntlm::NtHash(Utf16("Password"));
  EXPECT_EQ(ToHexText(nt_hash), "a4f49c406510bdcab6824ee7c30fd852");
  EXPECT_EQ(ToHexText(ntlm::LmResponse("Password", kServerChallenge)),
            "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  EXPECT_EQ(ToHexText(ntlm::NtlmResponse(nt_hash, kServerChallenge)),
            "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  // The caller supplies the user in upper case and the domain as written. NtlmV2Hash is keyed with
  // the NT hash, so any difference in the password or in the case of either name changes every v2
  // response.
  const std::string v2_hash = ntlm::NtlmV2Hash(nt_hash, Utf16("USER"), Utf16("Domain"));
  EXPECT_EQ(ToHexText(v2_hash), "0c868a403bfd7a93a3001ef22ef02e3f");
  // The last 8 of these 24 bytes are the client challenge itself, sent along so that the server
  // can repeat the computation.
  EXPECT_EQ(ToHexText(ntlm::LmV2Response(v2_hash, kServerChallenge, kClientChallenge)),
            "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  // The NTLMv2 proof over the published blob (time zero, the target's domain and server names).
  const std::string target = FromHexText(
      "02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
      "0000");
  const std::string blob = ntlm::NtlmV2Blob(0, kClientChallenge, target);
  // Only the first 16 bytes of the response are the proof; the blob it was computed over follows.
  EXPECT_EQ(ToHexText(ntlm::NtlmV2Response(v2_hash, kServerChallenge, blob).substr(0, 16)),
            "68cd0ab851e51c96aabc927bebef6a1c");
}

TEST(Ntlm, FileTimeCountsFrom1601) {
  // A FILETIME counts units of 100 nanoseconds, so a millisecond is 10000 of them. 1500 ms adds
  // 15000000 to the distance between 1601 and 1970.
  EXPECT_EQ(ntlm::FileTimeFromUnixMs(0), 116444736000000000ULL);
  EXPECT_EQ(ntlm::FileTimeFromUnixMs(1500), 116444736015000000ULL);
}

// ---- the messages, read back ----

std::uint32_t Little(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  // Goes from the highest byte down: 01 02 read with size 2 gives 2 * 256 + 1 = 513. Without the
  // cast to unsigned char, a byte of 0x80 or above could count as negative.
  for (int i = size - 1; i >= 0; --i)
    v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// On the wire each one is 8 bytes: length and maximum take two each, the offset four. The offset
// counts from the start of the message, and data is the payload it points to.
struct SecurityBuffer {
  std::uint32_t length = 0;
  std::uint32_t maximum = 0;
  std::uint32_t offset = 0;
  std::string data;
};

struct Authenticate {
  std::uint32_t type = 0;
  std::vector<SecurityBuffer> buffers;  // LM, NT, domain, user, workstation, session key
  std::uint32_t flags = 0;
};

Authenticate ParseAuthenticate(std::string_view header_value) {
  EXPECT_EQ(header_value.substr(0, 5), "NTLM ");
  strings::StringValue value;
  value.SetValue(header_value.substr(5));
  value.Base64Decode();
  const std::string message = value.GetValue();
  Authenticate a;
  EXPECT_GE(message.size(), 64u);
  // ASSERT macros work only in functions that return void, so a short message is reported by the
  // EXPECT above and the parser then returns. The caller's ASSERT on six buffers catches the empty
  // result.
  if (message.size() < 64) return a;
  // The length of 8 is given because the signature ends in a zero byte, which a plain literal
  // would drop.
  EXPECT_EQ(message.substr(0, 8), std::string("NTLMSSP\0", 8));
  a.type = Little(message, 8, 4);
  // The six descriptors stand 8 bytes apart from offset 12. The last occupies 52 to 59, and the
  // flags follow at 60.
  for (std::size_t i = 0; i < 6; ++i) {
    SecurityBuffer b;
    b.length = Little(message, 12 + 8 * i, 2);
    b.maximum = Little(message, 14 + 8 * i, 2);
    b.offset = Little(message, 16 + 8 * i, 4);
    // Checked separately because substr shortens a range that runs past the end without any error.
    EXPECT_LE(b.offset + b.length, message.size());
    b.data = message.substr(b.offset, b.length);
    a.buffers.push_back(b);
  }
  a.flags = Little(message, 60, 4);
  return a;
}

// Fixes the client challenge, as a test must.
class FixedNtlmClient : public NetHttpClient {
 protected:
  std::string RandomText(long length) override {
    return std::string(static_cast<std::size_t>(length), '\xaa');
  }
};

// The negotiate message carries no credentials, so another user or an empty password leaves it
// unchanged. With user and password both empty there is no header at all, and a stage of 1 gives
// none either.
TEST(Ntlm, NegotiateIsAlwaysTheSameSixteenBytes) {
  NetHttpClient http;
  const std::string expected =
      "NTLM " + http.Base64EncodeText(FromHexText("4e544c4d5353500001000000038200"
                                                  "00"));
  EXPECT_EQ(http.CreateAuthorizationHeader("User", "Password", kNtlm, kNtlmNegotiate), expected);
  EXPECT_EQ(http.CreateAuthorizationHeader("Otro", "", kNtlm, kNtlmNegotiate), expected);
  EXPECT_EQ(http.CreateAuthorizationHeader("", "", kNtlm, kNtlmNegotiate), "");
  EXPECT_EQ(http.CreateAuthorizationHeader("User", "Password", kNtlm, 1), "");
}

TEST(Ntlm, AuthenticateMessageLayout) {
  // Set to the Unix epoch so that the time inside the NTLMv2 blob is known and the whole blob can
  // be compared below.
  core::ManualTimeSource clock(core::Date(1, 1, 1970), core::TimeValue(0, 0));
  core::ScopedTimeSource use(clock);
  // The workstation field holds this machine's own name in upper case, so the expected value has
  // to be read at run time, and the offsets depend on its length.
  char host[256];
  netio::NetOptions(netio::kOptionHostName, sizeof host, host);
  std::string workstation(ClipText(std::string_view(host, sizeof host)));
  // toupper is undefined for negative values, hence the cast of a possibly signed char.
  for (char& c : workstation) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  struct Case {
    long type;
    std::string lm;
    std::size_t nt_length;
  };
  const std::string target = FromHexText("02000c0044006f006d00610069006e000000000000");
  // The v2 length is the 16-byte proof, the blob's 32 fixed bytes and the target information. With
  // type 0 neither response is sent, but all six descriptors must still be there.
  const Case cases[] = {
      {kNtlmV1, "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13", 24},
      {kNtlmV2, "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa", 16 + 32 + target.size()},
      {0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    FixedNtlmClient http;
    http.SUPPRESSERRORMSG = 1;
    std::copy(kServerChallenge.begin(), kServerChallenge.end(), http.AUTHNTLMNONCE.begin());
    http.AUTHNTLMTYPE = c.type;
    http.AUTHNTLMTARGETNAME = Utf16("Domain");
    // The bytes past the declared target length must not be sent. If they were, the NT response
    // would be 5 bytes longer than expected.
    http.AUTHNTLMTARGETINFORMATION = target + "sobra";
    http.AUTHNTLMTARGETLENGTH = static_cast<long>(target.size());
    const Authenticate a =
        ParseAuthenticate(http.CreateAuthorizationHeader("User", "Password", kNtlm, 3));
    ASSERT_EQ(a.buffers.size(), 6u);
    EXPECT_EQ(a.type, 3u);
    EXPECT_EQ(a.flags, 0x00008201u);
    // The numbers below are payload sizes: 64 for the fixed part, 12 for "Domain" and 8 for "User"
    // in UTF-16. The array follows the descriptor order, which starts with LM and NT although
    // their payloads come last. lm is hexadecimal text, so half its length is its size in bytes.
    // The empty session key still gets an offset, the end of the message.
    const std::string workstation16 = Utf16(workstation);
    // Payloads from 64 in the order domain, user, workstation, LM, NT; the session key last.
    const std::uint32_t expected_offsets[] = {
        static_cast<std::uint32_t>(64 + 12 + 8 + workstation16.size()),
        static_cast<std::uint32_t>(64 + 12 + 8 + workstation16.size() + c.lm.size() / 2),
        64,
        64 + 12,
        64 + 12 + 8,
        static_cast<std::uint32_t>(64 + 12 + 8 + workstation16.size() + c.lm.size() / 2 +
                                   c.nt_length)};
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(a.buffers[i].offset, expected_offsets[i]) << i;
      EXPECT_EQ(a.buffers[i].length, a.buffers[i].maximum) << i;
    }
    EXPECT_EQ(ToHexText(a.buffers[0].data), c.lm);
    EXPECT_EQ(a.buffers[1].length, c.nt_length);
    EXPECT_EQ(a.buffers[2].data, Utf16("Domain"));
    EXPECT_EQ(a.buffers[3].data, Utf16("User"));
    EXPECT_EQ(a.buffers[4].data, workstation16);
    EXPECT_EQ(a.buffers[5].length, 0u);
    if (c.type == kNtlmV2) {
      // The blob after the proof: its time (1970 as a FILETIME), the challenge, the target.
      const std::string blob = a.buffers[1].data.substr(16);
      EXPECT_EQ(blob, ntlm::NtlmV2Blob(ntlm::FileTimeFromUnixMs(0), kClientChallenge, target));
    }
  }
}

// Security buffers count 16 bits: a payload that does not fit is refused, not sent cut.
TEST(Ntlm, APayloadPast65535BytesIsRefused) {
  FixedNtlmClient http;
  http.SUPPRESSERRORMSG = 1;
  http.AUTHNTLMTYPE = kNtlmV2;
  // The NT response would need 16 + 32 + 70000 = 70048 bytes; kept in 16 bits, that length would
  // read as 4512.
  http.AUTHNTLMTARGETINFORMATION = std::string(70000, 'x');
  http.AUTHNTLMTARGETLENGTH = 70000;
  EXPECT_EQ(http.CreateAuthorizationHeader("User", "Password", kNtlm, kNtlmAuthenticate), "");
  EXPECT_EQ(http.ERROR, -22);
  // The same client is used again, so a refusal must not prevent a later message. The response now
  // takes 148 bytes.
  http.AUTHNTLMTARGETLENGTH = 100;  // only the first 100 bytes go
  EXPECT_NE(http.CreateAuthorizationHeader("User", "Password", kNtlm, kNtlmAuthenticate), "");
}

// "Muñoz" signs in: the user goes as UTF-16LE of the program's code page, not as ASCII.
TEST(Ntlm, AUserOutsideAsciiIsSentAsUtf16) {
  FixedNtlmClient http;
  std::copy(kServerChallenge.begin(), kServerChallenge.end(), http.AUTHNTLMNONCE.begin());
  http.AUTHNTLMTYPE = kNtlmV2;
  http.AUTHNTLMTARGETNAME = Utf16("Domain");
  const std::string user = "Mu\xf1oz";  // Windows-1252
  const Authenticate a = ParseAuthenticate(http.CreateAuthorizationHeader(user, "Clave", kNtlm, 3));
  ASSERT_EQ(a.buffers.size(), 6u);
  // Five characters of two bytes each. The explicit length of 10 is needed because the text
  // contains zero bytes.
  EXPECT_EQ(a.buffers[3].data, std::string("M\0u\0\xf1\0o\0z\0", 10));
  // The NTLMv2 hash is over "MUÑOZ".
  const std::string v2 = ntlm::NtlmV2Hash(ntlm::NtHash(Utf16("Clave")),
                                          std::string("M\0U\0\xd1\0O\0Z\0", 10), Utf16("Domain"));
  // The LM response is compared because it depends only on the hash and the two challenges. The NT
  // response also contains the current time, which this test does not fix.
  EXPECT_EQ(ToHexText(a.buffers[0].data),
            ToHexText(ntlm::LmV2Response(v2, kServerChallenge, kClientChallenge)));
}

}  // namespace
}  // namespace merix::net
