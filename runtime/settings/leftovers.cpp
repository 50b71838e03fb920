// Temporary names with their maker's mark, and the sweep. A process's start time is field 22 of
// /proc/<pid>/stat, read after the last ")" (the command name before it may hold blanks and
// parentheses). A mark is read back from the end of a name: three decimal numbers joined by "-".
#include "runtime/settings/leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <charconv>
#include <optional>
#include <system_error>

namespace merix::rt {
namespace fs = std::filesystem;

namespace {

// The result is nullopt when the process has no readable stat entry or the text does not parse, so
// a caller cannot mistake a failed read for a start time.
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n <= 0) return std::nullopt;
  const std::string stat(buffer, static_cast<std::size_t>(n));
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After ")": field 3 (state) onwards; the start time is field 22.
  std::size_t at = close + 1;
  // Each pass skips the blanks before a field and finds the blank after it. Leaving `at` on that
  // blank lets the next pass start the same way, so the state letter is field 3 and the loop
  // reaches 22 after nineteen fields are passed.
  for (int field = 3; field <= 22; ++field) {
    while (at < stat.size() && stat[at] == ' ') ++at;
    const std::size_t end = stat.find(' ', at);
    if (field == 22) {
      unsigned long long start = 0;
      const char* last = stat.data() + (end == std::string::npos ? stat.size() : end);
      auto [p, ec] = std::from_chars(stat.data() + at, last, start);
      // A field that holds anything besides digits is refused, not read up to its first odd
      // character.
      if (ec != std::errc() || p != last) return std::nullopt;
      return start;
    }
    if (end == std::string::npos) return std::nullopt;
    at = end;
  }
  return std::nullopt;
}

// Reads a decimal number that ends at `end` (exclusive), moving `end` to its first digit.
std::optional<unsigned long long> NumberBefore(std::string_view name, std::size_t& end) {
  std::size_t begin = end;
  while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615. A twenty-digit
  // number above it is still turned down by from_chars, and `end` moves only on success.
  if (begin == end || end - begin > 20) return std::nullopt;
  unsigned long long value = 0;
  auto [p, ec] = std::from_chars(name.data() + begin, name.data() + end, value);
  if (ec != std::errc()) return std::nullopt;
  end = begin;
  return value;
}

struct Mark {
  pid_t pid;
  unsigned long long start;
};

// The mark of a name of `kind`; nullopt for a name of another shape.
std::optional<Mark> MarkOf(std::string_view name, const LeftoverKind& kind) {
  // Reading goes from right to left because the writer's part may itself hold digits and dashes.
  // For ".a.tmp-4711-883921-0" it takes 0, then 883921, then 4711, and leaves ".a.tmp-" to compare
  // with the kind.
  if (!name.starts_with(kind.prefix)) return std::nullopt;
  std::size_t end = name.size();
  if (!NumberBefore(name, end)) return std::nullopt;  // the count
  if (end == 0 || name[--end] != '-') return std::nullopt;
  std::optional<unsigned long long> start = NumberBefore(name, end);
  if (!start || end == 0 || name[--end] != '-') return std::nullopt;
  std::optional<unsigned long long> pid = NumberBefore(name, end);
  // The upper bound keeps the cast to pid_t positive.
  if (!pid || *pid == 0 || *pid > 0x7fffffff) return std::nullopt;
  const std::string_view before = name.substr(0, end);
  // The length test stops prefix and tag from sharing characters: ".tmp-1-2-3" leaves ".tmp-",
  // which is 5 long where "." plus ".tmp-" needs 6.
  if (!before.ends_with(kind.tag) || before.size() < kind.prefix.size() + kind.tag.size())
    return std::nullopt;
  return Mark{static_cast<pid_t>(*pid), *start};
}

}  // namespace

unsigned long long ProcessStartTime() {
  // Read once, as the value stays the same for the life of the process; 0 when it cannot be read.
  static const unsigned long long start = StartTimeOf(::getpid()).value_or(0);
  return start;
}

bool ProcessAlive(pid_t pid, unsigned long long start) {
  std::optional<unsigned long long> now = StartTimeOf(pid);
  // A process that is gone and a newer one under the same id both give false.
  return now && *now == start;
}

std::string TemporaryName(const LeftoverKind& kind, std::string_view part) {
  // Atomic, so threads asking at the same moment get different numbers.
  static std::atomic<unsigned long> counter{0};
  std::string name(kind.prefix);
  name += part;
  name += kind.tag;
  name += std::to_string(::getpid()) + "-" + std::to_string(ProcessStartTime()) + "-" +
          std::to_string(counter++);
  return name;
}

int OpenTemporaryBeside(const fs::path& target, fs::path& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target.parent_path() / TemporaryName(kReplacement, target.filename().string());
    // O_EXCL makes an existing name fail instead of being opened. Only that failure is worth
    // another try, since the next name carries a higher count; other errors go back at once with
    // their errno.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

fs::path MakeTemporaryFolder(const fs::path& folder, const LeftoverKind& kind) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path path = folder / TemporaryName(kind);
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

int SweepLeftovers(const fs::path& folder, const LeftoverKind& kind) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::optional<Mark> mark = MarkOf(name, kind);
    if (!mark || ProcessAlive(mark->pid, mark->start)) continue;
    std::error_code type_error;
    // The link itself is examined, not its target, so a symbolic link with a matching name is
    // neither folder nor regular file here and stays. An entry whose type differs from what the
    // kind makes stays too.
    const fs::file_status status = it->symlink_status(type_error);
    if (type_error) continue;
    std::error_code gone;
    if (kind.folders && fs::is_directory(status))
      removed += fs::remove_all(it->path(), gone) > 0;
    else if (!kind.folders && fs::is_regular_file(status))
      removed += fs::remove(it->path(), gone);
  }
  return removed;
}

}  // namespace merix::rt
