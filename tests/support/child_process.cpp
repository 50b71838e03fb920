// Starting the test program again as another process, and the signal files.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

extern char** environ;

namespace merix::testing {

pid_t SpawnTestProcess(const std::string& test,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return -1;
  exe[n] = '\0';
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {exe, filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool KillAndReap(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

int KillAtRandomMoments(const std::string& test,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& ready, std::chrono::milliseconds window, int rounds) {
  std::mt19937 random(std::random_device{}());
  const auto span = static_cast<unsigned>(std::max<long long>(1, window.count()));
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::error_code ignored;
    std::filesystem::remove(ready, ignored);
    const pid_t child = SpawnTestProcess(test, env);
    if (child <= 0) {
      ++failed;
      continue;
    }
    if (!WaitForFile(ready, std::chrono::seconds(60))) ++failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % span));
    if (!KillAndReap(child)) ++failed;
  }
  return failed;
}

std::vector<std::string> OtherNames(const std::string& folder,
                                    const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Touch(const std::string& path) {
  std::ofstream(path) << "1\n";
}

void WaitToBeKilled() {
  const pid_t parent = getppid();
  while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace merix::testing
