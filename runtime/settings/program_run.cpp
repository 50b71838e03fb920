// RunProgram: the name is looked up in PATH here, so that a missing program is told as such
// rather than as an exit code of the child; then fork and exec with /dev/null as standard input and
// an unnamed temporary file as standard output and error, a wait that survives signals, and the
// tail of that file read back.
#include "runtime/settings/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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

// Starts the program with /dev/null as its input and `output` as its output and error. It is
// killed when the thread that started it ends, which waits for it, so a program whose caller was
// killed does not go on working in the caller's folders. The process id, or -1 with errno set
// (also when the program could not be executed: the child tells why through a pipe).
pid_t Spawn(const std::string& path, char* const argv[], int output) {
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) return -1;
  const pid_t caller = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only calls that are safe after fork in a program with threads.
    int error = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != caller) ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) {
      error = errno;
    } else {
      ::execve(path.c_str(), argv, environ);
      error = errno;
    }
    while (::write(told[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(told[1]);
  if (pid < 0) {
    ::close(told[0]);
    errno = fork_error;
    return -1;
  }
  int error = 0;
  ssize_t n;
  while ((n = ::read(told[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(told[0]);
  if (n <= 0) return pid;  // the pipe closed at exec: it runs
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = error;
  return -1;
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
  std::vector<char*> argv;
  std::string name = run.program;
  argv.push_back(name.data());
  std::vector<std::string> arguments = run.arguments;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = Spawn(path, argv.data(), output);
  if (pid < 0) {
    const int error = errno;
    ::close(output);
    return NotStarted("no se pudo ejecutar \"" + run.program + "\": " + std::strerror(error));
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
