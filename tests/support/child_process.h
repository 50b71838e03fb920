// Other processes for the tests that kill a station: the running test program started again with
// a GoogleTest filter naming the one test that plays the child's part, with extra environment
// variables telling it what to do; and the files by which child and parent signal each other.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace merix::testing {

// Starts this test program again running only `test` (a GoogleTest filter), with `env` added to
// the environment and its standard output thrown away. The process id, or -1.
pid_t SpawnTestProcess(const std::string& test,
                       const std::vector<std::pair<std::string, std::string>>& env);
// Kills the child with SIGKILL and reaps it; true when the kill ended it.
bool KillAndReap(pid_t child);

// The child's side of a kill paced by its runs: the child writes the file `ready` before its
// first run and calls RunDone after each run; `progress` then holds how many runs it finished.
void RunDone(const std::string& progress);

// Kills children at random moments of their first runs, paced by the runs they report rather
// than by time measured beforehand, so that a loaded machine makes the rounds no longer than the
// children's own runs: the moment is a random run below `runs` and a random part of it, the part
// taken of the last whole run seen; a child that finishes that run first is killed then. Until a
// whole run has been seen (the first round), the child is killed as it finishes its first run.
class RunPacedKiller {
 public:
  RunPacedKiller(std::string ready, std::string progress, int runs = 2);
  // Starts the child test `test` (with `env`) after removing the two files. The process id, or
  // -1.
  pid_t Start(const std::string& test, const std::vector<std::pair<std::string, std::string>>& env);
  // Waits for the child's `ready` and kills it at its moment; false, with the reason in Failure(),
  // when it did not say ready or finished no run within a minute, or the kill did not end it.
  // The child is killed and reaped in every case.
  bool Kill(pid_t child);
  const std::string& Failure() const { return failure_; }
  // The last whole run seen, 0 before one is seen.
  std::chrono::milliseconds LastRun() const { return last_run_; }

 private:
  int Runs() const;

  std::string ready_, progress_;
  int runs_;
  std::chrono::milliseconds last_run_{0};
  std::string failure_;
};

// Kills a writer at random moments: `rounds` times, starts the child test `test` (with `env`)
// and kills it at a moment of its first two runs (RunPacedKiller). The number of rounds in which
// the child could not be started, said it was ready, ran or be killed (0 when all went as
// planned); `last_run`, when given, gets the child's last whole run.
int KillAtRandomMoments(const std::string& test,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& ready, const std::string& progress, int rounds,
                        std::chrono::milliseconds* last_run = nullptr);

// The names in `folder` other than `kept`, sorted: what writers left there.
std::vector<std::string> OtherNames(const std::string& folder,
                                    const std::vector<std::string>& kept);

// Waits until the file exists, at most `limit`.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit);
// Writes a small file, the child's or parent's signal.
void Touch(const std::string& path);

// The child's last step in the tests that kill it: waits until it is killed, however long the
// parent's test runs, and returns only if the parent has ended without killing it (so that no
// child outlives a test program that crashed).
void WaitToBeKilled();

}  // namespace merix::testing
