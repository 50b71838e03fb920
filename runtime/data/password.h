// Password hashes for the users file: PBKDF2-HMAC-SHA256 over a random 16-byte salt, stored as
// one text that carries its own iteration count, so a stored hash stays valid when the count for
// new hashes is raised:
//
//   HashPassword("secreto")    // "pbkdf2-sha256$600000$<salt, Base64>$<hash, Base64>"
//   VerifyPassword("secreto  ", HashPassword("secreto"))   // true: trailing blanks never count
//
// A stored value without the scheme is a password kept as typed (a users file from before
// hashes): it is compared as two texts of 20 characters. Every comparison takes the same time
// whatever the texts hold.
#pragma once

#include <string>
#include <string_view>

namespace merix::rt {

inline constexpr int kPasswordIterations = 600000;
inline constexpr std::string_view kPasswordScheme = "pbkdf2-sha256";
// The characters a password kept as typed holds.
inline constexpr std::size_t kPlainPasswordChars = 20;

// The stored form of `password` (its trailing blanks cut) with a new random salt; "" when the
// system gives no random bytes or the count is not positive.
std::string HashPassword(std::string_view password, int iterations = kPasswordIterations);

// True when `stored` is in the hash form (whatever its count, salt and hash hold).
bool IsPasswordHash(std::string_view stored);

// True when `password` is the one `stored` was made from. A hash form that cannot be read (a
// count outside 1 to 10,000,000, a salt or hash that is not Base64, a hash of another length)
// verifies nothing.
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace merix::rt
