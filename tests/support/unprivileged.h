// Running part of a test as a user without special rights, for tests of files the user may not
// read or write: root reads and writes whatever the modes say, so a test that runs as root runs
// the test named here again in a child process of this test program, dropped to uid and gid 65534
// (as `setpriv --reuid=65534 --regid=65534 --clear-groups` does). The child test reads what it
// needs from the environment and does nothing when run on its own.
//
//   if (auto status = RunTestUnprivileged("SinPermisos.LeeCarpeta", {{"CARPETA", dir}}))
//     EXPECT_EQ(*status, 0);
//   else
//     GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace merix::testing {

// The variable that marks the child run.
inline constexpr const char* kUnprivilegedChild = "MERIX_PRUEBA_SIN_PERMISOS";
// The user the child runs as when the test runs as root.
inline constexpr uid_t kUnprivilegedId = 65534;

// True in the child that RunTestUnprivileged started.
inline bool InUnprivilegedChild() {
  const char* v = std::getenv(kUnprivilegedChild);
  return v && *v == '1';
}

// Runs test `name` ("Suite.Case") of this program in a child without rights, with the variables
// added; its exit status (0: passed), or nullopt when the child could not be started or could not
// drop its rights.
inline std::optional<int> RunTestUnprivileged(
    const std::string& name, const std::vector<std::pair<std::string, std::string>>& variables) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kUnprivilegedChild) + "=1");
  for (const auto& [k, v] : variables) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + name;
  std::vector<char*> argv{exe.data(), filter.data(), nullptr};
  const bool root = ::geteuid() == 0;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Only system calls until exec: the parent may have threads.
    if (root && (::setgroups(0, nullptr) != 0 ||
                 ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
                 ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0))
      ::_exit(126);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)
    return WIFEXITED(status) && WEXITSTATUS(status) >= 126 ? std::nullopt : std::optional<int>(-1);
  return WEXITSTATUS(status);
}

}  // namespace merix::testing
