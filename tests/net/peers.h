// What the connection tests share: a Python peer on loopback, a certificate authority made at
// run time with the openssl command, and a client object that runs on a procedure thread of its
// own with a window, as the mail windows run theirs.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/net_simple.h"
#include "owner_thread.h"
#include "runtime/ui/window.h"
#include "tests/runtime/netio/refusing_port.h"
#include "tests/support/notice_board.h"

namespace merix::net::testing {

// Runs /usr/bin/python3 on the peer script; reads what it prints.
class Peer {
 public:
  // Returns once the peer printed its port; a peer that prints none within kSetUpLimit fails the
  // test and leaves Port() 0.
  explicit Peer(std::vector<std::string> arguments);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  std::uint16_t Port() const { return port_; }
  // Waits until the peer printed a line that starts with `prefix` (at most kSetUpLimit); the
  // lines stay for Finish.
  bool WaitForLine(std::string_view prefix);
  // The lines it printed until it ended (waits for it, at most 30 s).
  std::string Finish();

 private:
  bool ReadSome(std::chrono::steady_clock::time_point until);
  int pid_ = -1;
  int out_ = -1;
  std::uint16_t port_ = 0;
  std::string buffer_;
};

// Certificates made once per test program in a temporary folder, removed when the program ends.
struct Certificates {
  std::filesystem::path folder;
  std::string ca;              // the authority the client trusts
  std::string localhost_cert;  // DNS localhost, IP 127.0.0.1
  std::string localhost_key;
  std::string other_cert;  // DNS otro.ejemplo only
  std::string other_key;
  std::string stranger_cert;  // localhost, from an authority the client does not trust
  std::string stranger_key;
  std::string expired_cert;  // localhost, from the trusted authority, out of date
  std::string expired_key;
  std::string locked_key;  // localhost's key under the pass phrase "clave secreta"
  static const Certificates& Get();
};

// What the client saw, read by the test thread.
struct Seen : merix::testing::NoticeBoard<kSetUpLimit.count()> {
  std::vector<long> process_types;
  std::string data;
  int closed = 0;
  int phase_two = 0;
  std::vector<long> sent_lengths;
  std::vector<long> errors;
  std::vector<std::string> error_strings;
  std::vector<long> ssl_errors;
};

class Cliente : public NetSimple {
 public:
  explicit Cliente(Seen& seen) : seen_(seen) { SUPPRESSERRORMSG = 1; }
  std::function<void(Cliente&)> on_process;
  void Process() override;
  void ConnectionClosed() override;
  void ErrorTrap(std::string_view text, std::string_view function) override;
  void Send() override;
  void TakeEvent(const rt::Event& event) override;

 private:
  Seen& seen_;
};

// Polls a condition that no notice board announces (the engine's count of connections, say) until
// it holds, at most `limit`.
template <class Done>
bool Eventually(Done done, std::chrono::milliseconds limit = kSetUpLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// On the client's thread: waits until another notification for it is queued (at most
// kSetUpLimit).
bool WaitForNextNotice(const Cliente& client);

// A procedure thread with a window that passes every event to its client.
class ClientThread : public OwnerThread<Cliente, Seen> {
 public:
  ClientThread(Seen& seen, std::function<void(Cliente&)> setup)
      : OwnerThread(seen, "Cliente de red", std::move(setup)) {}
};

}  // namespace merix::net::testing
