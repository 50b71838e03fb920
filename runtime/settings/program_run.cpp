// RunProgram: the name is looked up in PATH here, so that a missing program is told as such
// rather than as an exit code of the child; then posix_spawn with /dev/null as standard input and
// an unnamed temporary file as standard output and error, a wait that survives signals, and the
// tail of that file read back.
#include "runtime/settings/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace merix::rt {
namespace {

// Only the end of a long output is kept.
constexpr off_t kTailBytes = 64 * 1024;

bool Executable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The program's path: as given when it holds a "/", else the first executable of that name in
// PATH; "" when there is none.
std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return Executable(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + program;
    if (Executable(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

// An unnamed file for the child's output, removed from the folder at once.
int OutputFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/merix-salida-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

std::string ReadTail(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  const off_t start = info.st_size > kTailBytes ? info.st_size - kTailBytes : 0;
  std::string text(static_cast<std::size_t>(info.st_size - start), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n =
        ::pread(fd, text.data() + got, text.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

ProgramResult NotStarted(std::string why) {
  ProgramResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

std::string LastLines(const std::string& text, int lines) {
  std::string_view t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
  std::size_t start = t.size();
  int taken = 0;
  while (start > 0 && taken < lines) {
    const std::size_t nl = t.rfind('\n', start - 1);
    ++taken;
    if (nl == std::string_view::npos) {
      start = 0;
      break;
    }
    start = nl;  // the line end before the line taken
  }
  if (start < t.size() && t[start] == '\n') ++start;
  return std::string(t.substr(start));
}

ProgramResult RunProgram(const ProgramRun& run) {
  const std::string path = FindProgram(run.program);
  if (path.empty()) return NotStarted("no se encontró el programa \"" + run.program + "\"");
  const int output = OutputFile();
  if (output < 0)
    return NotStarted(std::string("no se pudo crear un archivo temporal: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  std::vector<char*> argv;
  std::string name = run.program;
  argv.push_back(name.data());
  std::vector<std::string> arguments = run.arguments;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(output);
    return NotStarted("no se pudo ejecutar \"" + run.program + "\": " + std::strerror(spawned));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramResult r;
  r.started = true;
  if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  r.output_tail = LastLines(ReadTail(output), run.output_lines);
  ::close(output);
  return r;
}

}  // namespace merix::rt
