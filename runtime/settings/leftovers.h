// Temporary names that say which process made them, and the sweep of those that a killed process
// left behind. Every writer that builds a file under a temporary name before it renames it into
// place, or works in a private folder of its own, takes its name here:
//
//   TemporaryName(kReplacement, "Libro de IVA Ventas.PDF")
//       == ".Libro de IVA Ventas.PDF.tmp-4711-883921-0"
//
// that is the kind's prefix, the writer's own part, the kind's tag, then the mark: the process's
// id, its start time (clock ticks after boot, as the kernel tells it) and a number counted in the
// process. A process killed before it removed its temporary leaves it; the writer's next run calls
// SweepLeftovers on the folder, which removes the names of that kind whose process is gone. A
// process that is alive keeps its names; one whose id a newer process took has another start
// time, so its names go too. Names of another shape are never touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace merix::rt {

// A kind of temporary name: <prefix><writer's part><tag><pid>-<start>-<n>.
struct LeftoverKind {
  std::string_view prefix;
  std::string_view tag;
  bool folders = false;  // private folders, removed with what they hold; else regular files
};

// A file written beside its target and renamed over it: ".<target's name>.tmp-<mark>".
inline constexpr LeftoverKind kReplacement{".", ".tmp-"};

// A new name of that kind for this process; never the same twice in a process.
std::string TemporaryName(const LeftoverKind& kind, std::string_view part = {});

// Creates, owner-only, a new empty file beside `target` named TemporaryName(kReplacement, its
// name), and opens it for writing. The descriptor (close-on-exec) with `temp` set to its path, or
// -1 with errno set.
int OpenTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temp);

// Creates, owner-only, a new folder in `folder` named TemporaryName(kind). Its path, or an empty
// path with errno set.
std::filesystem::path MakeTemporaryFolder(const std::filesystem::path& folder,
                                          const LeftoverKind& kind);

// Removes from `folder` every entry of that kind whose process is gone. How many went.
int SweepLeftovers(const std::filesystem::path& folder, const LeftoverKind& kind);

// Whether the process `pid` runs and started at `start` (clock ticks after boot).
bool ProcessAlive(pid_t pid, unsigned long long start);

// This process's start time, as its names carry it.
unsigned long long ProcessStartTime();

}  // namespace merix::rt
