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

// Starts the running test program again as a child limited to one test, and kills it at a random
// moment of its work. The two processes talk through files: the child creates a ready file and
// then reports each finished run with RunDone, while RunPacedKiller in the parent polls both. From
// these reports the parent learns how long a run takes, and it uses that pace to place the kills
// in later rounds. Start has to come before Kill, because it removes the files a previous child
// left behind.
extern char** environ;

namespace merix::testing {

pid_t SpawnTestProcess(const std::string& test,
                       const std::vector<std::pair<std::string, std::string>>& env) {
  char exe[4096];
  // readlink writes no closing zero, so one byte is held back for it and set below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return -1;
  exe[n] = '\0';
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers are taken only once vars is complete: a later push_back could move the strings
  // and leave them dangling.
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {exe, filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard output to /dev/null, so its test report does not mix with the
  // parent's; standard error is still shared.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, and pid is not reliable after a
  // failure, so it is set back to -1.
  if (posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool KillAndReap(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  // Reaping keeps the child from staying behind as a zombie and tells how it ended: a child that
  // had already exited by itself gives false.
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

void RunDone(const std::string& progress) {
  static int done = 0;
  const std::string part = progress + ".part";
  // The unnamed stream is closed at the end of this statement, so the number is on file before the
  // rename. The count starts anew in each process.
  std::ofstream(part) << ++done << "\n";
  std::filesystem::rename(part, progress);  // read whole or not at all
}

RunPacedKiller::RunPacedKiller(std::string ready, std::string progress, int runs)
    : ready_(std::move(ready)), progress_(std::move(progress)), runs_(std::max(1, runs)) {}

pid_t RunPacedKiller::Start(const std::string& test,
                            const std::vector<std::pair<std::string, std::string>>& env) {
  // Removing a file that is not there is normal, as in the first round, so errors are dropped.
  std::error_code ignored;
  std::filesystem::remove(ready_, ignored);
  std::filesystem::remove(progress_, ignored);
  return SpawnTestProcess(test, env);
}

int RunPacedKiller::Runs() const {
  // Stays 0 while there is no progress file, which reads as no finished run.
  int n = 0;
  std::ifstream(progress_) >> n;
  return n;
}

bool RunPacedKiller::Kill(pid_t child) {
  using Clock = std::chrono::steady_clock;
  static std::mt19937 random(std::random_device{}());
  failure_.clear();
  // A child that stops reporting is not waited for past this between two of its signs of life.
  constexpr auto kSilence = std::chrono::seconds(60);
  if (!WaitForFile(ready_, kSilence)) {
    failure_ = "the child did not say it was ready";
    KillAndReap(child);
    return false;
  }
  // The moment is a number of finished runs plus a fraction of the next one. With chosen 2, part
  // 0.25 and a pace of 400 ms, the kill falls 100 ms after the second report. The modulo relies on
  // the constructor keeping runs_ at 1 or more.
  const int chosen = static_cast<int>(random() % static_cast<unsigned>(runs_));
  const double part = std::uniform_real_distribution<double>(0.0, 1.0)(random);
  int seen = 0;
  auto run_start = Clock::now();
  for (;;) {
    const int runs = Runs();
    const auto now = Clock::now();
    if (runs > seen) {
      // Whole runs seen from their start: the pace the next kills are measured in.
      if (runs == seen + 1)
        last_run_ = std::chrono::duration_cast<std::chrono::milliseconds>(now - run_start);
      seen = runs;
      run_start = now;
    }
    if (seen > chosen) break;                       // the chosen run ended before its moment
    if (seen > 0 && last_run_.count() == 0) break;  // the first whole run, to learn the pace
    if (seen == chosen && last_run_.count() > 0 && now - run_start >= part * last_run_) break;
    // Measured from the last report and not from the start, so a long series of runs is fine as
    // long as they keep finishing.
    if (now - run_start > kSilence) {
      failure_ = "the child finished no run within a minute";
      KillAndReap(child);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!KillAndReap(child)) {
    failure_ = "the kill did not end the child";
    return false;
  }
  return true;
}

int KillAtRandomMoments(const std::string& test,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& ready, const std::string& progress, int rounds,
                        std::chrono::milliseconds* last_run) {
  // One killer serves the whole series, so the pace learned in the first round is there for the
  // next ones.
  RunPacedKiller killer(ready, progress);
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = killer.Start(test, env);
    // The test for a failed start must come first: kill with a pid of -1 would signal every
    // process the user may signal.
    if (child <= 0 || !killer.Kill(child)) ++failed;
  }
  if (last_run) *last_run = killer.LastRun();
  return failed;
}

std::vector<std::string> OtherNames(const std::string& folder,
                                    const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code a folder that cannot be opened gives an empty list instead of an exception.
  // Directory order is unspecified, hence the sort below.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The file is looked for before the clock, so one that already exists counts even with a limit
  // of zero.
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
  // The parent's id changes when the parent dies and the child is handed to another process, so an
  // orphaned child leaves the loop instead of waiting forever.
  const pid_t parent = getppid();
  while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace merix::testing
