// The current user's entry in the system's password database, read with the reentrant call so
// that any procedure thread may ask at the same time. Internal to runtime/settings; callers weigh
// $HOME and $USER themselves (paths.h, environment.h).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace merix::rt {

struct Account {
  std::string name;  // the login name
  std::string home;  // the home folder as the database writes it
};

// nullopt when the database has no entry for `uid` or cannot be read.
std::optional<Account> LookUpAccount(uid_t uid);

}  // namespace merix::rt
