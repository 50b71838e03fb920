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

// Kills a writer at random moments: `rounds` times, starts the child test `test` (with `env`),
// waits until it has written the file `ready` (which it does before its first run; the file is
// removed before each start), lets it work a random time below `window` and kills it. The number
// of rounds in which the child could not be started, said it was ready or be killed (0 when all
// went as planned).
int KillAtRandomMoments(const std::string& test,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const std::string& ready, std::chrono::milliseconds window, int rounds);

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
