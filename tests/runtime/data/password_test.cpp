// Password hashes: the stored form, verification with and without trailing blanks, the texts of
// a users file from before hashes, and stored values that cannot be read.
#include "runtime/data/password.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/data/base64.h"

namespace merix::rt {
namespace {

constexpr int kFast = 1000;  // a low count keeps the tests quick; the count travels with the hash

TEST(PasswordHash, StoredFormCarriesSchemeCountSaltAndHash) {
  std::string stored = HashPassword("clave", kFast);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix.
  ASSERT_EQ(stored.rfind("pbkdf2-sha256$1000$", 0), 0u) << stored;
  std::string rest = stored.substr(std::string("pbkdf2-sha256$1000$").size());
  // Base64 has no dollar sign, so the first one after the prefix must end the salt.
  std::size_t bar = rest.find('$');
  ASSERT_NE(bar, std::string::npos);
  std::string salt, hash;
  ASSERT_TRUE(FromBase64(rest.substr(0, bar), salt));
  ASSERT_TRUE(FromBase64(rest.substr(bar + 1), hash));
  // The sizes are those of the decoded bytes, and 32 is the length of a SHA-256 result.
  EXPECT_EQ(salt.size(), 16u);
  EXPECT_EQ(hash.size(), 32u);
  EXPECT_EQ(stored.find("clave"), std::string::npos);
  EXPECT_TRUE(IsPasswordHash(stored));
}

TEST(PasswordHash, DefaultCountIsAtLeastSixHundredThousandAndVerifies) {
  std::string stored = HashPassword("Admin 2026");
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored;
  EXPECT_TRUE(VerifyPassword("Admin 2026", stored));
  EXPECT_FALSE(VerifyPassword("admin 2026", stored));
}

TEST(PasswordHash, EachHashHasItsOwnSalt) {
  // Text and count are the same in both calls, so only the salt can make the results differ.
  EXPECT_NE(HashPassword("igual", kFast), HashPassword("igual", kFast));
}

TEST(PasswordHash, VerifiesOnlyTheSameTextUpToTrailingBlanks) {
  // The hashed text ends in a blank itself, so the match with "Mate amargo" shows that trailing
  // blanks are dropped when hashing as well as when verifying. A tab or a leading blank still
  // counts.
  const std::string stored = HashPassword("Mate amargo ", kFast);
  struct Case {
    const char* typed;
    bool ok;
  } cases[] = {
      {"Mate amargo", true},    {"Mate amargo   ", true},
      {"Mate amargo\t", false}, {" Mate amargo", false},
      {"mate amargo", false},   {"Mate amarg", false},
      {"Mate amargoo", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VerifyPassword(c.typed, stored), c.ok) << c.typed;
}

TEST(PasswordHash, EmptyPasswordHasAHashThatOnlyTheEmptyTextVerifies) {
  const std::string stored = HashPassword("", kFast);
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_TRUE(VerifyPassword("", stored));
  EXPECT_TRUE(VerifyPassword("   ", stored));
  EXPECT_FALSE(VerifyPassword("x", stored));
}

TEST(PasswordHash, TextsKeptAsTypedCompareAsTwentyCharacterTexts) {
  struct Case {
    const char* typed;
    const char* stored;
    bool ok;
  } cases[] = {
      {"viejo", "viejo", true},
      {"viejo  ", "viejo", true},
      {"viejo", "viejo      ", true},
      {"Viejo", "viejo", false},
      {"viej", "viejo", false},
      {"", "", true},
      {"x", "", false},
      {"año", "año", true},
      {"ano", "año", false},
      // Only the first 20 characters count, as the 20-character field holds them.
      {"12345678901234567890", "12345678901234567890", true},
      {"12345678901234567890extra", "12345678901234567890", true},
  };
  // An empty stored text lets in only an empty password. The 25-character entry passes because it
  // is cut to 20 before the comparison.
  for (const Case& c : cases) {
    EXPECT_FALSE(IsPasswordHash(c.stored));
    EXPECT_EQ(VerifyPassword(c.typed, c.stored), c.ok) << c.typed << " / " << c.stored;
  }
}

TEST(PasswordHash, UnreadableHashFormsVerifyNothing) {
  // A good hash is taken apart so that each case below spoils one part and keeps the others valid.
  const std::string good = HashPassword("abc", kFast);
  const std::string tail = good.substr(std::string("pbkdf2-sha256$1000$").size());
  const std::string salt = tail.substr(0, tail.find('$'));
  const std::string hash = tail.substr(tail.find('$') + 1);
  // The first five spoil the count: zero, negative, too large, not plain digits, absent. The rest
  // spoil the fields: hash missing or empty, one field too many, hash too short, hash not Base64,
  // salt empty. Dropping four Base64 characters takes three bytes off the hash, leaving 29 of 32.
  const std::string cases[] = {
      "pbkdf2-sha256$0$" + tail,
      "pbkdf2-sha256$-5$" + tail,
      "pbkdf2-sha256$99999999$" + tail,
      "pbkdf2-sha256$1e3$" + tail,
      "pbkdf2-sha256$$" + tail,
      "pbkdf2-sha256$1000$" + salt,
      "pbkdf2-sha256$1000$" + salt + "$",
      "pbkdf2-sha256$1000$" + salt + "$" + hash + "$x",
      "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(4),
      "pbkdf2-sha256$1000$" + salt + "$!!!!" + hash.substr(4),
      "pbkdf2-sha256$1000$$" + hash,
  };
  for (const std::string& stored : cases) {
    // A damaged hash must still be recognised as a hash, otherwise it would be compared as a
    // password kept as typed.
    EXPECT_TRUE(IsPasswordHash(stored)) << stored;
    EXPECT_FALSE(VerifyPassword("abc", stored)) << stored;
    // Nor does the text itself get in as a password kept as typed.
    EXPECT_FALSE(VerifyPassword(stored, stored)) << stored;
  }
  // The untouched hash still verifies, so the refusals above come from the damage.
  EXPECT_TRUE(VerifyPassword("abc", good));
}

TEST(PasswordHash, RefusesCountsOutsideItsRange) {
  // Refusal is an empty string. A caller must test for it before storing the result, because an
  // empty stored text is matched by an empty password.
  EXPECT_EQ(HashPassword("a", 0), "");
  EXPECT_EQ(HashPassword("a", -1), "");
  EXPECT_EQ(HashPassword("a", 20000000), "");
}

}  // namespace
}  // namespace merix::rt
