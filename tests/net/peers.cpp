/*
 * Supplies what the network tests need around the client: a Python peer process, a folder of
 * certificates made with openssl, and client overrides that note what happens. A Peer reads its
 * child's standard output through a pipe into one buffer, which the constructor searches for the
 * port and WaitForLine for later lines. The certificates are made once per process, on first use,
 * and their folder goes when that process exits. The client overrides write to a shared record
 * through Note, and those that replace working behaviour also call NetSimple.
 */
#include "peers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "runtime/threads/event_queue.h"

extern char** environ;

namespace merix::net::testing {

namespace {

// The pointers lead into the strings of `args`, so `args` must stay alive and unchanged until the
// spawn. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs a program with its arguments, its output dropped; true when it ended with 0.
bool RunProgram(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = Argv(args);
  pid_t pid;
  // posix_spawn takes argv[0] as a path and does not search PATH, hence the full program paths. It
  // returns an error number, and `pid` is valid only when that is 0.
  const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// ---- the peer ----

Peer::Peer(std::vector<std::string> arguments) {
  std::vector<std::string> args{"/usr/bin/python3", MERIX_NET_PEER};
  args.insert(args.end(), arguments.begin(), arguments.end());
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the pipe; the peer's error output still appears with the test's
  // own.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv = Argv(args);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, read would never report end of file after the peer
  // ended.
  close(pipe_fds[1]);
  out_ = pipe_fds[0];
  // The first line names its port.
  const auto end = std::chrono::steady_clock::now() + kSetUpLimit;
  // The port line may arrive in pieces, so reading goes on until a newline, the peer's end or the
  // time limit.
  while (buffer_.find('\n') == std::string::npos && ReadSome(end)) {
  }
  // "PORT " takes indexes 0 to 4, so the digits start at 5: "PORT 8080\n" gives 8080, as atoi
  // stops at the newline.
  if (buffer_.rfind("PORT ", 0) == 0) port_ = static_cast<std::uint16_t>(std::atoi(&buffer_[5]));
  if (port_ == 0)
    ADD_FAILURE() << "the peer " << arguments.front() << " printed no port within "
                  << kSetUpLimit.count() << " s; it printed: " << buffer_;
  // Drops the port line, so that WaitForLine and Finish see only what came after it. Without a
  // newline the whole buffer goes.
  buffer_.erase(0,
                buffer_.find('\n') == std::string::npos ? buffer_.size() : buffer_.find('\n') + 1);
}

// Reads what the peer printed into `buffer_`; false once the peer ended or `until` passed.
bool Peer::ReadSome(std::chrono::steady_clock::time_point until) {
  while (out_ >= 0 && std::chrono::steady_clock::now() < until) {
    pollfd p{out_, POLLIN, 0};
    // Waiting in slices of 100 ms brings the loop back to check the deadline; a timeout or an
    // interrupted poll just tries again.
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[1024];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

// Matches whole lines only: with "READY" awaited, "REA" or even "READY" does not count until its
// newline arrives. Nothing is consumed, so a line already found is found again by a later call.
bool Peer::WaitForLine(std::string_view prefix) {
  const auto end = std::chrono::steady_clock::now() + kSetUpLimit;
  const auto printed = [&] {
    for (std::size_t at = 0; at < buffer_.size();) {
      const std::size_t line_end = buffer_.find('\n', at);
      if (line_end == std::string::npos) return false;
      if (std::string_view(buffer_).substr(at).starts_with(prefix)) return true;
      at = line_end + 1;
    }
    return false;
  };
  while (!printed())
    if (!ReadSome(end)) return printed();
  return true;
}

// Collects output until the peer closes it or 30 seconds pass, without asking the peer to end. The
// result includes lines WaitForLine has already matched.
std::string Peer::Finish() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadSome(end)) {
  }
  return buffer_;
}

Peer::~Peer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the child, which would otherwise remain as a zombie while the tests run.
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

// ---- certificates ----

namespace {

// Removes the certificates' folder, private keys and all, when the process that made it ends
// (exit or a return from main, failed tests included). A child forked from that process inherits
// the object; the pid keeps the child's exit from removing what its parent still uses.
class FolderOfThisProcess {
 public:
  explicit FolderOfThisProcess(std::filesystem::path folder)
      : folder_(std::move(folder)), maker_(getpid()) {}
  ~FolderOfThisProcess() {
    if (getpid() != maker_) return;
    // The overload with an error code keeps a failed removal from throwing out of a destructor,
    // which would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  FolderOfThisProcess(const FolderOfThisProcess&) = delete;
  FolderOfThisProcess& operator=(const FolderOfThisProcess&) = delete;

 private:
  std::filesystem::path folder_;
  pid_t maker_;
};

}  // namespace

const Certificates& Certificates::Get() {
  static const Certificates made = [] {
    Certificates c;
    // The pid in the name keeps test processes running at the same time out of each other's
    // folders.
    c.folder = std::filesystem::temp_directory_path() / ("merix-net-" + std::to_string(getpid()));
    std::filesystem::create_directories(c.folder);
    // Being static, it outlives this lambda and removes the folder at process exit, not when the
    // set-up returns.
    static const FolderOfThisProcess removal(c.folder);
    const auto at = [&](const char* name) { return (c.folder / name).string(); };
    const std::string openssl = "/usr/bin/openssl";
    auto authority = [&](const char* name, const char* subject) {
      EXPECT_TRUE(RunProgram(
          {openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
           "-nodes", "-keyout", at((std::string(name) + ".key").c_str()), "-out",
           at((std::string(name) + ".pem").c_str()), "-days", "2", "-subj", subject}));
    };
    // Makes a key and a request, then has `issuer` sign it; the issuer's files must exist already,
    // so the authorities come first. The names go in through the extension file given at signing.
    auto issue = [&](const char* name, const char* issuer, const char* subject, const char* names,
                     const char* days = "2") {
      const std::string base = at(name);
      std::ofstream(base + ".ext") << "subjectAltName=" << names << "\n";
      EXPECT_TRUE(RunProgram({openssl, "req", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", base + ".key",
                              "-out", base + ".csr", "-subj", subject}));
      EXPECT_TRUE(RunProgram({openssl, "x509", "-req", "-in", base + ".csr", "-CA",
                              at((std::string(issuer) + ".pem").c_str()), "-CAkey",
                              at((std::string(issuer) + ".key").c_str()), "-CAcreateserial", "-out",
                              base + ".pem", "-days", days, "-extfile", base + ".ext"}));
    };
    authority("ca", "/C=AR/O=Autoridad de Prueba/CN=Raiz de Prueba");
    authority("otra", "/C=AR/O=Otra Autoridad/CN=Otra Raiz");
    issue("localhost", "ca", "/C=AR/O=Servidor de Prueba/CN=localhost",
          "DNS:localhost,IP:127.0.0.1");
    // Signed by the trusted authority but for another host, so a connection to localhost can fail
    // on the name alone.
    issue("otro", "ca", "/C=AR/O=Servidor de Prueba/CN=otro.ejemplo", "DNS:otro.ejemplo");
    // Carries the same names as the localhost certificate but comes from the authority left out of
    // `c.ca`, so only its issuer is wrong.
    issue("extrano", "otra", "/C=AR/O=Servidor Extrano/CN=localhost", "DNS:localhost,IP:127.0.0.1");
    // Valid until a day before it was made.
    issue("vencido", "ca", "/C=AR/O=Servidor de Prueba/CN=localhost", "DNS:localhost,IP:127.0.0.1",
          "-1");
    c.ca = at("ca.pem");
    c.localhost_cert = at("localhost.pem");
    c.localhost_key = at("localhost.key");
    c.other_cert = at("otro.pem");
    c.other_key = at("otro.key");
    c.stranger_cert = at("extrano.pem");
    c.stranger_key = at("extrano.key");
    c.expired_cert = at("vencido.pem");
    c.expired_key = at("vencido.key");
    c.locked_key = at("localhost-clave.key");
    // The same key as `localhost_key`, encrypted, so it still pairs with `localhost_cert`. No
    // shell is involved, so the space in the passphrase needs no quoting.
    EXPECT_TRUE(RunProgram({openssl, "pkey", "-in", c.localhost_key, "-aes256", "-passout",
                            "pass:clave secreta", "-out", c.locked_key}));
    return c;
  }();
  return made;
}

// ---- the client ----

void Cliente::Process() {
  const long type = PACKET.PACKETTYPE;
  const std::string data = type == netio::packet::kData ? std::string(PACKET.Data()) : "";
  // The packet is noted before `on_process` runs, so the hook finds it already in the record.
  seen_.Note([&] {
    seen_.process_types.push_back(type);
    seen_.data += data;
  });
  if (on_process) on_process(*this);
}

void Cliente::ConnectionClosed() {
  seen_.Note([&] { ++seen_.closed; });
}

void Cliente::ErrorTrap(std::string_view text, std::string_view function) {
  // The base handler runs first, so the values noted are those that stand after it. One entry goes
  // into each list, so equal indexes describe the same error.
  NetSimple::ErrorTrap(text, function);
  seen_.Note([&] {
    seen_.errors.push_back(ERROR);
    seen_.error_strings.push_back(ERRORSTRING);
    seen_.ssl_errors.push_back(SSLERROR);
  });
}

void Cliente::Send() {
  // The length is noted before the base Send runs, so the record holds it whatever that call does.
  seen_.Note([&] { seen_.sent_lengths.push_back(PACKET.BINDATALEN); });
  NetSimple::Send();
}

void Cliente::TakeEvent(const rt::Event& event) {
  // Counts the event and still passes it on: with a NOTIFYEVENT of 1000, code 1002 is counted, and
  // other codes are only forwarded.
  if (event.code == CONNECTION_.NOTIFYEVENT + 2) seen_.Note([&] { ++seen_.phase_two; });
  NetSimple::TakeEvent(event);
}

// Checks every 5 ms for an event to the client's notify window and handles none itself; false
// means kSetUpLimit passed without one.
bool WaitForNextNotice(const Cliente& client) {
  const auto end = std::chrono::steady_clock::now() + kSetUpLimit;
  while (!rt::ThreadQueue().HasEventFor(static_cast<int>(client.CONNECTION_.NOTIFYWINDOW))) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace merix::net::testing
