// The engine's connections and its I/O thread. One mutex guards every connection and inbound
// queue; the I/O thread holds it except while it waits in poll, and the owners' calls hold it
// briefly. Owners are told through their thread's event queue, never called back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/netio/engine.h"
#include "runtime/netio/netio.h"
#include "runtime/netio/tls.h"
#include "runtime/threads/event_queue.h"

namespace merix::netio {

namespace {

using RealClock = std::chrono::steady_clock;

// Reading stops while this many packets wait for the owner.
constexpr std::size_t kPauseAt = 64;
// How long a local close waits for the peer's end after sending its own.
constexpr auto kCloseGrace = std::chrono::seconds(2);
// How long an open that the caller waits for may take.
constexpr auto kSyncOpenLimit = std::chrono::seconds(30);

// One packet waiting for its owner. The engine's side fills it and Post queues it under the
// owner's event number; Receive later copies it field by field into the caller's Packet. Fields
// left at zero mean "no error" or, for the socket, "let Post fill it in".
struct Inbound {
  long type = 0;
  long socket = 0;
  long sockid = 0;
  std::string from_ip;
  std::string data;
  long net_error = 0;
  long winsock_error = 0;
  long ssl_error = 0;
  long verify_error = 0;
  long number = 0;
};

// An outgoing open moves Resolving, Connecting, Handshaking (if TLS starts on open), Open,
// Closing. SwitchToTls takes an Open connection back to Handshaking. A listener is Listening until
// Close with how 3 makes it Stopped; a waited-for open that failed is also Stopped until its
// caller releases it.
enum class State { Resolving, Connecting, Handshaking, Open, Closing, Listening, Stopped };

// Everything known about one listener, outgoing connection or accepted client. It lives on the
// heap inside conns_, so its address stays fixed while the map changes, until Release erases it.
// All fields are guarded by the engine's mutex once it is in the map.
struct Conn {
  long socket = 0;
  // Checked together with the handle by Find, so both numbers must match the same connection.
  long sockid = 0;
  int fd = -1;
  // Key of the inbound queue and code of the posted event. 0 means the owner has gone: nothing
  // more is posted.
  long event = 0;
  long thread = 0;
  long window = 0;
  bool listener = false;
  long parent = 0;  // the listener's handle, for a server's client
  State state = State::Resolving;
  std::string host;
  std::uint16_t port = 0;
  std::vector<sockaddr_storage> addresses;
  std::vector<socklen_t> address_sizes;
  // The next address to try; it survives between calls to Connect, so a failed attempt goes on
  // with the following one.
  std::size_t next_address = 0;
  std::string remote_ip;
  std::uint16_t remote_port = 0;
  std::string local_ip;
  std::deque<std::string> out;
  // Bytes of out.front() that have already been sent.
  std::size_t out_pos = 0;
  // TLS
  detail::TlsConfig tls;
  // Clients of a listener share its context, each holding a reference of its own.
  detail::CtxPtr ctx;
  SSL* ssl = nullptr;
  bool tls_on_open = false;
  // Set when TLS starts on a connection that was already open, which changes how the handshake's
  // result is reported.
  bool switching = false;
  // The TLS library needs the socket to be writable before it can go on, even if nothing is queued
  // in out.
  bool want_write = false;
  // The certificate from the handshake, kept after the peer has left so that CheckHost can still
  // answer.
  detail::X509Ptr peer;
  // opening
  bool async = false;
  // Set for asynchronous opens; a waited-for open is limited by kSyncOpenLimit in Open instead.
  bool has_deadline = false;
  core::SteadyTime deadline{};
  // True while a caller is blocked in Open. Results then go to sync_result rather than into a
  // packet, and Open clears it on success so that later events are posted as usual.
  bool sync = false;
  bool sync_done = false;
  long sync_result = 0;
  std::string second_name;  // also accepted by the host-name check of a waited-for open
  long max_clients = 0;
  // idle time
  long inactive = 0;  // hundredths
  // Moved by bytes in either direction and by Send; the idle timer measures from here.
  core::SteadyTime last_activity{};
  // a limit the owner set that bytes arriving do not move (NetSimpleSetDeadline)
  bool has_owner_deadline = false;
  core::SteadyTime owner_deadline{};
  // closing
  bool peer_gone = false;
  // The owner has closed: data still arriving is read and dropped, and the peer's end finishes the
  // close instead of being reported.
  bool closing = false;
  bool phase_two = false;  // post E+2 when the close has finished
  // Our end has been shut after the queue ran empty; from then on only the peer's end or the grace
  // time is awaited.
  bool write_shut = false;
  RealClock::time_point grace{};
};

// Holds copies and a handle instead of a pointer, because the lookup runs without the lock and the
// connection may be gone when it ends.
struct ResolveJob {
  long socket = 0;
  long sockid = 0;
  std::string host;
  std::uint16_t port = 0;
};

// For a family other than IPv4 and IPv6 the text is empty and the port is left as it was. A null
// port means the caller does not want it.
std::string AddressText(const sockaddr* a, std::uint16_t* port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    if (port) *port = ntohs(in->sin_port);
  } else if (a->sa_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(a);
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    if (port) *port = ntohs(in->sin6_port);
  }
  return text;
}

// On failure both outputs keep their earlier values.
void LocalAddress(int fd, std::string& ip, std::uint16_t& port) {
  sockaddr_storage a{};
  socklen_t n = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    ip = AddressText(reinterpret_cast<sockaddr*>(&a), &port);
}

// The public calls take mu themselves. The private functions expect it to be held already, except
// Loop and ResolverLoop, which take it as they start. Several private functions can end in
// Release, which destroys the Conn they were given, so a caller that goes on afterwards must look
// the connection up again by its handle.
class Engine {
 public:
  std::mutex mu;
  std::condition_variable changed;  // sync opens wait on it

  long Open(ConnectionRecord& c);
  long Receive(const ConnectionRecord& c, Packet& p);
  long Send(const ConnectionRecord& c, const Packet& p);
  long Close(const ConnectionRecord& c, long socket, long sockid, long how);
  long SwitchToTls(const ConnectionRecord& c, long socket, long sockid);
  long RemoteCertificate(const ConnectionRecord& c, long socket, long sockid, long& closing);
  bool CheckHost(const ConnectionRecord& c, std::string_view name);
  bool IsSecure(const ConnectionRecord& c);
  long SetDeadline(const ConnectionRecord& c, long hundredths);
  long Clients(const ConnectionRecord& c, std::vector<ServerConnectionRecord>& out);
  long Pending(long socket, long sockid, long& packets, long& bytes);
  void FreeEvent(long event);
  void Stop();
  std::size_t Count() {
    std::lock_guard lock(mu);
    return conns_.size();
  }
  void AwaitTimerRound();

 private:
  void StartLocked();
  void Wake();
  void Loop();
  void ResolverLoop();
  void Resolved(const ResolveJob& job, addrinfo* list, int status);

  Conn* Find(long socket, long sockid);
  Conn* Target(const ConnectionRecord& c, long socket, long sockid);
  void Post(Conn& c, Inbound in);
  void PostPhaseTwo(const Conn& c);
  void DropInbound(long event, long socket, long sockid);
  void Release(Conn& c, bool reset);
  void ReleaseListener(Conn& l, bool reset);
  void BeginClose(Conn& c, bool phase_two);
  void FinishClose(Conn& c);
  void Fail(Conn& c, long net_error, long winsock_error, long ssl_error);
  void Opened(Conn& c);
  void Connect(Conn& c);
  void Connected(Conn& c);
  void StartTls(Conn& c, bool switching);
  void Handshake(Conn& c);
  void Accept(Conn& l);
  void Read(Conn& c);
  void Write(Conn& c);
  void LostPeer(Conn& c, long winsock_error);
  void Timers();
  std::size_t Waiting(long event) const;

  // Owns the connections: erasing an entry destroys its Conn.
  std::map<long, std::unique_ptr<Conn>> conns_;  // by socket handle
  // A listener and its clients share one event number and so one queue, which means that the
  // kPauseAt limit is shared by them too.
  std::map<long, std::deque<Inbound>> inbound_;  // by event number
  std::deque<ResolveJob> jobs_;
  std::condition_variable jobs_cv_;
  std::thread io_;
  std::thread resolver_;
  // An eventfd in the loop's poll set; -1 while the threads are not running, which makes Wake do
  // nothing.
  int wake_fd_ = -1;
  bool running_ = false;
  bool stopping_ = false;
  std::uint64_t timer_rounds_ = 0;  // the loop's rounds through Timers
  std::condition_variable timers_done_;
  // Raised by 4 before use, so the first handle is 104. No handle is ever 0, which leaves 0 free
  // to mean "the record's own connection" in Target and "not set" in Post.
  long next_handle_ = 100;
  long next_sockid_ = 1;
  long next_packet_ = 1;
};

// The exit handler is registered inside the one-time initializer, so it is registered once, when
// the engine is first asked for.
Engine& TheEngine() {
  // Never destroyed: the process ends it through NetCloseCallBackWindow (or at exit).
  static Engine* engine = [] {
    auto* e = new Engine();
    std::atexit([] { NetCloseCallBackWindow(); });
    return e;
  }();
  return *engine;
}

// ---- life of the threads ----

void Engine::StartLocked() {
  // Every open comes through here, so a second one finds the threads running. After Stop has
  // cleared running_, the next open starts them again.
  if (running_) return;
  OPENSSL_init_ssl(0, nullptr);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stopping_ = false;
  running_ = true;
  // Both threads begin by locking mu, which the caller holds, so neither looks at the engine's
  // state until that caller lets go.
  io_ = std::thread([this] { Loop(); });
  resolver_ = std::thread([this] { ResolverLoop(); });
}

// Ends the loop's poll early so that it builds its poll set anew. Needed after a change made
// outside the loop, which would otherwise wait for the poll to time out.
void Engine::Wake() {
  if (wake_fd_ < 0) return;
  const std::uint64_t one = 1;
  // The result may be ignored: the write can fail when the counter is full, and then the loop is
  // due to wake anyway.
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

void Engine::Stop() {
  std::unique_lock lock(mu);
  if (!running_) return;
  stopping_ = true;
  // The loop sleeps in poll, the resolver on jobs_cv_ and AwaitTimerRound on timers_done_; each
  // needs its own signal to notice stopping_.
  Wake();
  jobs_cv_.notify_all();
  timers_done_.notify_all();
  // Both threads need the lock to see stopping_ and leave, so joining them while holding it would
  // deadlock. A lookup in progress is waited out.
  lock.unlock();
  if (io_.joinable()) io_.join();
  if (resolver_.joinable()) resolver_.join();
  lock.lock();
  while (!conns_.empty()) Release(*conns_.begin()->second, true);
  inbound_.clear();
  jobs_.clear();
  // Closed only after the loop has been joined, since the loop polls and reads it.
  close(wake_fd_);
  wake_fd_ = -1;
  running_ = false;
  // An open still waiting wakes, no longer finds its connection and returns kOpenTimeout.
  changed.notify_all();
}

// ---- bookkeeping ----

Conn* Engine::Find(long socket, long sockid) {
  auto it = conns_.find(socket);
  if (it == conns_.end() || it->second->sockid != sockid) return nullptr;
  return it->second.get();
}

// Two zeros stand for the record's own connection; anything else names one explicitly, such as a
// client of a listener.
Conn* Engine::Target(const ConnectionRecord& c, long socket, long sockid) {
  if (socket == 0 && sockid == 0) return Find(c.SOCKET, c.SOCKID);
  return Find(socket, sockid);
}

std::size_t Engine::Waiting(long event) const {
  auto it = inbound_.find(event);
  return it == inbound_.end() ? 0 : it->second.size();
}

// Queues the packet first and then posts one event for it, with mu held throughout. The owner
// answers the event by calling Receive. If DropInbound has removed the packet meanwhile, that
// Receive finds less than was announced and may return kNoRequest.
void Engine::Post(Conn& c, Inbound in) {
  if (c.event == 0) return;  // its owner has gone
  in.number = next_packet_++;
  // Packets are about the connection itself unless the maker named another socket.
  if (in.socket == 0) {
    in.socket = c.socket;
    in.sockid = c.sockid;
  }
  if (in.from_ip.empty()) in.from_ip = c.remote_ip;
  inbound_[c.event].push_back(std::move(in));
  rt::Event e;
  e.code = static_cast<int>(c.event);
  e.window = static_cast<int>(c.window);
  rt::PostToThread(static_cast<int>(c.thread), e);
}

// Tells the owner that its close has finished. Unlike Post it queues no packet: the event code
// says it all, for example 1002 for an owner whose event number is 1000.
void Engine::PostPhaseTwo(const Conn& c) {
  if (c.event == 0) return;
  rt::Event e;
  e.code = static_cast<int>(c.event + 2);
  e.window = static_cast<int>(c.window);
  rt::PostToThread(static_cast<int>(c.thread), e);
}

// Removes what one connection has queued and leaves the packets of others under the same event in
// their order.
void Engine::DropInbound(long event, long socket, long sockid) {
  auto it = inbound_.find(event);
  if (it == inbound_.end()) return;
  auto& q = it->second;
  q.erase(
      std::remove_if(q.begin(), q.end(),
                     [&](const Inbound& in) { return in.socket == socket && in.sockid == sockid; }),
      q.end());
}

// Ends a connection at once and erases it; c is destroyed when this returns and must not be
// touched again. Nothing is told to the owner, and whatever is still in c.out is lost. Callers who
// want either must see to it first.
void Engine::Release(Conn& c, bool reset) {
  if (c.ssl) {
    // Freeing the TLS object does not close the socket, because SSL_set_fd leaves the descriptor
    // with its caller. It is closed separately below.
    SSL_free(c.ssl);
    c.ssl = nullptr;
  }
  if (c.fd >= 0) {
    if (reset) {
      // Linger on with zero seconds makes close send a reset and discard unsent data, instead of
      // ending the connection in the orderly way.
      linger l{1, 0};
      setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(c.fd);
    c.fd = -1;
  }
  if (c.sync && !c.sync_done) {
    c.sync_done = true;
    if (c.sync_result == 0) c.sync_result = err::kOpenTimeout;
  }
  changed.notify_all();
  conns_.erase(c.socket);
}

// Ends a listener together with its clients. Their waiting packets are dropped; with reset they
// are cut off, otherwise they close gracefully and stay in conns_ for a while after the listener
// itself has gone.
void Engine::ReleaseListener(Conn& l, bool reset) {
  // Handles are collected first because releasing a client erases from conns_, which the loop
  // above the releases is walking.
  std::vector<long> children;
  for (auto& [handle, conn] : conns_)
    if (conn->parent == l.socket) children.push_back(handle);
  for (long h : children) {
    auto it = conns_.find(h);
    if (it == conns_.end()) continue;
    DropInbound(it->second->event, it->second->socket, it->second->sockid);
    if (reset)
      Release(*it->second, true);
    else
      BeginClose(*it->second, false);
  }
  Release(l, reset);
}

// A local close: what is queued goes out, then our end is shut and the peer's awaited.
void Engine::BeginClose(Conn& c, bool phase_two) {
  c.phase_two = phase_two;
  // Before it is open there is nothing to send and no peer to wait for, so the connection is cut
  // at once and the owner is told right away if it asked for that.
  if (c.state != State::Open && c.state != State::Closing) {
    if (phase_two) PostPhaseTwo(c);
    Release(c, true);
    return;
  }
  c.closing = true;
  c.state = State::Closing;
  // The time runs from the close itself, so a peer that stops reading cannot hold the queue open
  // for good. Write starts it again once everything is out.
  c.grace = RealClock::now() + kCloseGrace;
  Wake();
}

// The event must be posted before Release, which destroys the event number and thread it needs.
void Engine::FinishClose(Conn& c) {
  if (c.phase_two) PostPhaseTwo(c);
  Release(c, false);
}

// ---- opening ----

long Engine::Open(ConnectionRecord& record) {
  if (record.UDPMODE) return -17;  // datagram connections are not offered
  if (record.MODE == 1) {
    std::unique_lock lock(mu);
    StartLocked();
    // The listener stays local until all steps have worked. An early return destroys it and
    // nothing is left in conns_.
    auto conn = std::make_unique<Conn>();
    Conn& c = *conn;
    c.listener = true;
    c.state = State::Listening;
    c.event = record.NOTIFYEVENT;
    c.thread = record.NOTIFYTHREAD;
    c.window = record.NOTIFYWINDOW;
    c.max_clients = record.MAXSERVERCONNECTIONS;
    if (record.SSL) {
      c.tls = detail::ConfigFrom(record.SSL_CERTIFICATEOPTIONSPOINTER_, true);
      if (long r = detail::MakeContext(c.tls, c.ctx)) return r;
      c.tls_on_open = record.SSL_DONTCONNECTONOPEN == 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(record.PORT);
    // An empty server name becomes a null host, which with AI_PASSIVE means every local interface.
    const std::string host = record.SERVER;
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list) != 0 ||
        !list)
      return err::kWsaHostNotFound;
    int fd = socket(list->ai_family, list->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      freeaddrinfo(list);
      return detail::WsaFromErrno(errno);
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool ok = bind(fd, list->ai_addr, list->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    // errno is saved at once, because freeaddrinfo and close may change it before it is
    // translated.
    const int error = errno;
    freeaddrinfo(list);
    if (!ok) {
      close(fd);
      return detail::WsaFromErrno(error);
    }
    c.fd = fd;
    c.socket = next_handle_ += 4;
    c.sockid = next_sockid_++;
    std::uint16_t local_port = 0;
    // Asked from the socket, so a record with port 0 learns which port the system chose.
    LocalAddress(fd, c.local_ip, local_port);
    record.SOCKET = c.socket;
    record.SOCKID = c.sockid;
    record.LOCALIP = c.local_ip;
    record.LOCALPORT = local_port;
    conns_[c.socket] = std::move(conn);
    Wake();
    return 0;
  }

  auto conn = std::make_unique<Conn>();
  Conn& c = *conn;
  c.host = record.SERVER;
  while (!c.host.empty() && c.host.back() == ' ') c.host.pop_back();
  c.port = record.PORT;
  // Refused before anything is queued or any thread is started.
  if (c.host.empty() || c.port == 0) return err::kBadParameters;
  if (record.SSL) {
    c.tls = detail::ConfigFrom(record.SSL_CERTIFICATEOPTIONSPOINTER_, false);
    if (long r = detail::MakeContext(c.tls, c.ctx)) return r;
    c.tls_on_open = record.SSL_DONTCONNECTONOPEN == 0;
    if (record.SSL_CERTIFICATEOPTIONSPOINTER_)
      c.second_name = record.SSL_CERTIFICATEOPTIONSPOINTER_->SERVERNAME;
  }
  c.event = record.NOTIFYEVENT;
  c.thread = record.NOTIFYTHREAD;
  c.window = record.NOTIFYWINDOW;
  c.inactive = record.INACTIVETIMEOUT;
  // A positive timeout makes the open asynchronous: the call returns at once and the result comes
  // as a packet. Zero or less makes the caller wait here.
  c.async = record.ASYNCOPENTIMEOUT > 0;
  c.sync = !c.async;
  if (c.async) {
    c.has_deadline = true;
    // The record counts in hundredths of a second: 500 becomes 5000 ms.
    c.deadline = core::SteadyNow() + std::chrono::milliseconds(record.ASYNCOPENTIMEOUT * 10);
  }

  std::unique_lock lock(mu);
  StartLocked();
  c.socket = next_handle_ += 4;
  c.sockid = next_sockid_++;
  record.SOCKET = c.socket;
  record.SOCKID = c.sockid;
  record.LOCALIP.clear();
  const long handle = c.socket;
  const long sockid = c.sockid;
  // From here the resolver thread carries on with Resolved and Connect, and the I/O thread with
  // the rest.
  jobs_.push_back({handle, sockid, c.host, c.port});
  conns_[handle] = std::move(conn);
  jobs_cv_.notify_all();
  if (!c.sync) return 0;

  // The caller waits for the open, the handshake and the name check.
  const auto limit = std::chrono::steady_clock::now() + kSyncOpenLimit;
  // Looked up again after each wait: the wait gives up the lock, and the connection may have been
  // released in the meantime.
  Conn* waiting = nullptr;
  while (true) {
    waiting = Find(handle, sockid);
    if (!waiting || waiting->sync_done) break;
    if (changed.wait_until(lock, limit) == std::cv_status::timeout) break;
  }
  // One more look after a timeout, so that a result which arrived at the last moment still counts.
  waiting = Find(handle, sockid);
  if (!waiting) return err::kOpenTimeout;
  if (!waiting->sync_done) {
    Release(*waiting, true);
    return err::kWsaTimedOut;
  }
  // From now on the connection reports through packets like any other, including a later switch to
  // TLS.
  waiting->sync = false;
  const long result = waiting->sync_result;
  if (result != 0) {
    Release(*waiting, true);
    return result;
  }
  record.LOCALIP = waiting->local_ip;
  return 0;
}

// Takes one name at a time, in the order of the opens. The lock is held except while waiting for a
// job and during the lookup itself.
void Engine::ResolverLoop() {
  std::unique_lock lock(mu);
  while (true) {
    jobs_cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    ResolveJob job = jobs_.front();
    jobs_.pop_front();
    // A lookup may take seconds; holding the lock would stall the I/O thread and the owners'
    // calls.
    lock.unlock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_NUMERICHOST an address in digits is only parsed and does not reach a name server.
    hints.ai_flags = AI_NUMERICSERV | (IsNumericAddress(job.host) ? AI_NUMERICHOST : 0);
    addrinfo* list = nullptr;
    const int status =
        getaddrinfo(job.host.c_str(), std::to_string(job.port).c_str(), &hints, &list);
    lock.lock();
    if (!stopping_) Resolved(job, list, status);
    if (list) freeaddrinfo(list);
  }
}

void Engine::Resolved(const ResolveJob& job, addrinfo* list, int status) {
  Conn* c = Find(job.socket, job.sockid);
  // The owner may have closed, or the deadline passed, while the lookup ran; the result is then
  // dropped.
  if (!c || c->state != State::Resolving) return;
  if (status != 0 || !list) {
    Fail(*c, err::kWsaHostNotFound, err::kWsaHostNotFound, 0);
    return;
  }
  for (addrinfo* a = list; a; a = a->ai_next) {
    // The addresses are copied because the caller frees the list as soon as this returns.
    sockaddr_storage s{};
    std::memcpy(&s, a->ai_addr, a->ai_addrlen);
    c->addresses.push_back(s);
    c->address_sizes.push_back(a->ai_addrlen);
  }
  Connect(*c);
  Wake();
}

// Tries the remaining addresses until one connects or is under way. Loop calls it again when an
// attempt under way fails, and only after the last address does the open fail, with the error of
// the last attempt made here.
void Engine::Connect(Conn& c) {
  int last_error = ECONNREFUSED;
  while (c.next_address < c.addresses.size()) {
    const std::size_t i = c.next_address++;
    const auto* a = reinterpret_cast<const sockaddr*>(&c.addresses[i]);
    // The socket of the previous attempt goes first; a new address may even need another family.
    if (c.fd >= 0) {
      close(c.fd);
      c.fd = -1;
    }
    c.fd = socket(a->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) {
      last_error = errno;
      continue;
    }
    int one = 1;
    // Small writes go out at once instead of being held back to be joined with later ones.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c.remote_ip = AddressText(a, &c.remote_port);
    if (connect(c.fd, a, c.address_sizes[i]) == 0) {
      Connected(c);
      return;
    }
    // The usual result on a non-blocking socket: Loop waits for it to become writable and then
    // asks for the outcome.
    if (errno == EINPROGRESS) {
      c.state = State::Connecting;
      return;
    }
    last_error = errno;
  }
  const long wsa = detail::WsaFromErrno(last_error);
  Fail(c, wsa, wsa, 0);
}

void Engine::Connected(Conn& c) {
  std::uint16_t port = 0;
  LocalAddress(c.fd, c.local_ip, port);
  if (c.tls_on_open)
    StartTls(c, false);
  else
    Opened(c);
}

// The common end of a successful outgoing open, with or without TLS. Clearing the deadline keeps
// the open's time limit from applying to a later handshake.
void Engine::Opened(Conn& c) {
  c.state = State::Open;
  c.has_deadline = false;
  c.last_activity = core::SteadyNow();
  // The caller blocked in Open gets its result directly; no packet is queued for it.
  if (c.sync) {
    c.sync_done = true;
    c.sync_result = 0;
    changed.notify_all();
    return;
  }
  Inbound in;
  in.type = packet::kOpened;
  Post(c, std::move(in));
}

// An open that did not come about: the owner hears of it (type 8, or the waiting caller's
// result) and the socket is released.
void Engine::Fail(Conn& c, long net_error, long winsock_error, long ssl_error) {
  // Only the socket is closed here. The Conn must stay for the waiting caller, who reads
  // sync_result and then releases it.
  if (c.sync) {
    c.sync_done = true;
    // Zero would read as success, so a failure without a code of its own becomes kOpenTimeout.
    c.sync_result = net_error != 0 ? net_error : err::kOpenTimeout;
    changed.notify_all();
    if (c.fd >= 0) {
      close(c.fd);
      c.fd = -1;
    }
    c.state = State::Stopped;
    return;  // the caller releases it
  }
  Inbound in;
  in.type = packet::kOpenFailed;
  in.net_error = net_error;
  in.winsock_error = winsock_error;
  in.ssl_error = ssl_error;
  Post(c, std::move(in));
  Release(c, true);
}

// ---- TLS ----

void Engine::StartTls(Conn& c, bool switching) {
  c.ssl = SSL_new(c.ctx.get());
  if (!c.ssl || SSL_set_fd(c.ssl, c.fd) != 1) {
    detail::TakeTlsReason();
    // A connection that was already open is reported as lost; one still opening is reported as a
    // failed open.
    if (switching)
      LostPeer(c, 0);
    else
      Fail(c, err::kTlsGeneral, 0, 0);
    return;
  }
  c.switching = switching;
  if (c.tls.server) {
    SSL_set_accept_state(c.ssl);
  } else {
    // The server name extension carries host names, not addresses in digits.
    if (!IsNumericAddress(c.host))
      SSL_ctrl(c.ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
               const_cast<char*>(c.host.c_str()));
    SSL_set_connect_state(c.ssl);
  }
  c.state = State::Handshaking;
  Handshake(c);
}

// Moves the handshake on as far as it can go without blocking. Loop calls it again whenever the
// socket is ready, until it succeeds or fails. Who is told, and how, depends on whether this is a
// listener's client, a switch on an open connection, or an open that someone waits for.
void Engine::Handshake(Conn& c) {
  // SSL_get_error also looks at the thread's error queue, so an entry left by another connection
  // would be taken for a failure of this one.
  ERR_clear_error();
  const int r = SSL_do_handshake(c.ssl);
  c.want_write = false;
  if (r == 1) {
    c.peer.reset(SSL_get1_peer_certificate(c.ssl));
    if (c.parent != 0) {  // a server's client
      c.state = State::Open;
      c.last_activity = core::SteadyNow();
      Inbound in;
      in.type = c.switching ? packet::kOpened : packet::kClientConnected;
      Post(c, std::move(in));
      return;
    }
    if (c.switching) {
      c.state = State::Open;
      c.switching = false;
      Inbound in;
      in.type = packet::kOpened;
      Post(c, std::move(in));
      return;
    }
    // Just the waited-for open checks the name here, and either name will do. Other owners are
    // told of the open and can ask through CheckHost.
    if (c.sync && !detail::CertificateMatchesHost(c.peer.get(), c.host) &&
        !detail::CertificateMatchesHost(c.peer.get(), c.second_name)) {
      Fail(c, err::kTlsNameMismatch, 0, 0);
      return;
    }
    Opened(c);
    return;
  }
  const int e = SSL_get_error(c.ssl, r);
  // Not a failure: the state stays Handshaking and Loop already polls for input.
  if (e == SSL_ERROR_WANT_READ) return;
  if (e == SSL_ERROR_WANT_WRITE) {
    c.want_write = true;
    return;
  }
  const int reason = detail::TakeTlsReason();
  const long verify_error = c.tls.server ? X509_V_OK : SSL_get_verify_result(c.ssl);
  // On the client's side a bad certificate chain is told apart from other failures, by the reason
  // or by the verify result.
  const bool chain =
      !c.tls.server && (reason == err::kTlsVerifyFailedReason || verify_error != X509_V_OK);
  if (c.parent != 0) {  // a client of ours that failed its handshake: it never existed
    Release(c, true);
    return;
  }
  if (c.sync) {
    Fail(c, chain ? -69 : err::kTlsConnect, 0, reason);
    return;
  }
  if (chain) {
    // The chain did not verify: told as a close carrying the TLS error.
    Inbound in;
    in.type = packet::kClosedRemotely;
    in.net_error = err::kTls;
    in.ssl_error = err::kTlsVerifyFailedReason;
    in.verify_error = verify_error;
    Post(c, std::move(in));
    Release(c, true);
    return;
  }
  if (c.switching) {
    Inbound in;
    in.type = packet::kClosedRemotely;
    in.net_error = err::kTlsConnect;
    in.ssl_error = reason;
    Post(c, std::move(in));
    Release(c, true);
    return;
  }
  // The reason is kept from being 0, so the packet shows a TLS failure even when the library gave
  // no reason.
  Fail(c, 0, 0, reason != 0 ? reason : 1);
}

// ---- reading and writing ----

void Engine::Accept(Conn& l) {
  while (true) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    int fd = accept4(l.fd, reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::uint16_t port = 0;
    const std::string ip = AddressText(reinterpret_cast<sockaddr*>(&a), &port);
    std::size_t clients = 0;
    for (auto& [h, conn] : conns_)
      if (conn->parent == l.socket) ++clients;
    // With max_clients 2 and two clients in the map, a third is reset without its owner hearing of
    // it; 0 means no limit. Clients that are still closing are counted too.
    if (detail::IsBanned(ip) ||
        (l.max_clients > 0 && clients >= static_cast<std::size_t>(l.max_clients))) {
      linger lg{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
      close(fd);
      continue;
    }
    auto conn = std::make_unique<Conn>();
    Conn& c = *conn;
    c.fd = fd;
    c.parent = l.socket;
    c.socket = next_handle_ += 4;
    c.sockid = next_sockid_++;
    c.event = l.event;
    c.thread = l.thread;
    c.window = l.window;
    c.remote_ip = ip;
    c.remote_port = port;
    std::uint16_t local_port = 0;
    LocalAddress(fd, c.local_ip, local_port);
    c.tls = l.tls;
    if (l.ctx) {
      // Two smart pointers will each give up a reference to the same context, so a second one is
      // taken first.
      SSL_CTX_up_ref(l.ctx.get());
      c.ctx.reset(l.ctx.get());
    }
    // In the map before TLS starts, because a handshake that fails at once goes through Release,
    // which removes the client by its handle.
    conns_[c.socket] = std::move(conn);
    if (l.ctx && l.tls_on_open) {
      StartTls(c, false);
    } else {
      c.state = State::Open;
      c.last_activity = core::SteadyNow();
      Inbound in;
      in.type = packet::kClientConnected;
      Post(c, std::move(in));
    }
  }
}

// The peer is gone (its end came, or the connection broke): the owner hears it once.
void Engine::LostPeer(Conn& c, long winsock_error) {
  if (c.closing) {
    FinishClose(c);
    return;
  }
  if (c.peer_gone) return;
  c.peer_gone = true;
  // What was queued can no longer be delivered. The connection itself stays, with its waiting
  // packets, until the owner closes it.
  c.out.clear();
  c.out_pos = 0;
  Inbound in;
  in.type = packet::kClosedRemotely;
  in.winsock_error = winsock_error;
  Post(c, std::move(in));
}

// Reads until the socket is drained, the owner's queue is full or the round limit is reached,
// making one packet of each piece.
void Engine::Read(Conn& c) {
  char buffer[kMaxBinData];
  // The limit keeps one busy peer from holding the lock and the loop. What is left over is picked
  // up in the next round.
  for (int rounds = 0; rounds < 16; ++rounds) {
    // Unread bytes stay with the system, which in time slows the sender. A closing connection
    // reads on regardless, since it must get to the peer's end.
    if (!c.closing && Waiting(c.event) >= kPauseAt) return;
    long n;
    if (c.ssl) {
      ERR_clear_error();
      const int r = SSL_read(c.ssl, buffer, sizeof buffer);
      if (r <= 0) {
        const int e = SSL_get_error(c.ssl, r);
        if (e == SSL_ERROR_WANT_READ) return;
        if (e == SSL_ERROR_WANT_WRITE) {
          c.want_write = true;
          return;
        }
        detail::TakeTlsReason();
        // A proper TLS goodbye is an orderly end with code 0; anything else counts as a reset.
        LostPeer(c, e == SSL_ERROR_ZERO_RETURN ? 0 : err::kWsaConnectionReset);
        return;
      }
      n = r;
    } else {
      n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        LostPeer(c, detail::WsaFromErrno(errno));
        return;
      }
      // Zero bytes from recv is the peer's orderly end of sending.
      if (n == 0) {
        LostPeer(c, 0);
        return;
      }
    }
    c.last_activity = core::SteadyNow();
    if (c.closing) continue;  // after a local close nothing more reaches the owner
    Inbound in;
    in.type = packet::kData;
    in.data.assign(buffer, static_cast<std::size_t>(n));
    Post(c, std::move(in));
  }
}

// Sends the queue in order until it is empty or the socket takes no more. Loop also calls it with
// an empty queue on a closing connection, so that the end part runs.
void Engine::Write(Conn& c) {
  c.want_write = false;
  while (!c.out.empty()) {
    // After a want-read or want-write, SSL_write expects the same bytes again. Appending to a
    // deque does not move its existing elements, so Send cannot disturb a piece that is half sent.
    const std::string& front = c.out.front();
    const char* data = front.data() + c.out_pos;
    const std::size_t left = front.size() - c.out_pos;
    long n;
    if (c.ssl) {
      ERR_clear_error();
      const int r = SSL_write(c.ssl, data, static_cast<int>(left));
      if (r <= 0) {
        const int e = SSL_get_error(c.ssl, r);
        if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
          c.want_write = e == SSL_ERROR_WANT_WRITE;
          return;
        }
        detail::TakeTlsReason();
        LostPeer(c, err::kWsaConnectionReset);
        return;
      }
      n = r;
    } else {
      // MSG_NOSIGNAL turns a broken pipe into an error code instead of a signal that would end the
      // process.
      n = send(c.fd, data, left, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        LostPeer(c, detail::WsaFromErrno(errno));
        return;
      }
    }
    c.last_activity = core::SteadyNow();
    // Of 1000 bytes with 600 taken, out_pos becomes 600 and the next turn offers the last 400.
    c.out_pos += static_cast<std::size_t>(n);
    if (c.out_pos >= front.size()) {
      c.out.pop_front();
      c.out_pos = 0;
    }
  }
  // Reached only with an empty queue. The TLS goodbye goes first, since nothing can be sent once
  // the socket's sending side is shut.
  if (c.closing && !c.write_shut) {
    c.write_shut = true;
    if (c.ssl) {
      ERR_clear_error();
      SSL_shutdown(c.ssl);
      detail::TakeTlsReason();
    }
    shutdown(c.fd, SHUT_WR);
    c.grace = RealClock::now() + kCloseGrace;
  }
}

// Runs once per round of the loop and handles at most one expiry per connection: open deadline,
// close grace, owner's deadline, then idle time.
void Engine::Timers() {
  const core::SteadyTime now = core::SteadyNow();
  // Fail and FinishClose erase from conns_, so the walk goes over a copy of the handles and looks
  // each one up.
  std::vector<long> handles;
  for (auto& [h, c] : conns_) handles.push_back(h);
  for (long h : handles) {
    auto it = conns_.find(h);
    if (it == conns_.end()) continue;
    Conn& c = *it->second;
    if (c.has_deadline && now >= c.deadline &&
        (c.state == State::Resolving || c.state == State::Connecting ||
         c.state == State::Handshaking)) {
      // A handshake that never ends (a silent peer, a record that never completes) is a TLS
      // failure, and says so.
      Fail(c, 0, 0, c.state == State::Handshaking ? err::kTlsHandshakeTimedOut : 0);
      continue;
    }
    // The peer has not ended its side in time; the close finishes without it.
    if (c.state == State::Closing && RealClock::now() >= c.grace) {
      FinishClose(c);
      continue;
    }
    if (c.state == State::Open && c.has_owner_deadline && !c.peer_gone && now >= c.owner_deadline) {
      // Fires once; the owner has to set a new one. Moving last_activity as well keeps the idle
      // timer from firing right behind it.
      c.has_owner_deadline = false;
      c.last_activity = now;
      Inbound in;
      in.type = packet::kIdle;
      Post(c, std::move(in));
      continue;
    }
    // Both limits are in hundredths, so 3000 is 30 seconds. Resetting last_activity makes the
    // packet repeat after each further idle period.
    if (c.state == State::Open && c.inactive > 0 && !c.peer_gone &&
        now - c.last_activity >= std::chrono::milliseconds(c.inactive * 10)) {
      c.last_activity = now;
      Inbound in;
      in.type = packet::kIdle;
      Post(c, std::move(in));
    }
  }
}

// Each round builds the poll set from the current states, waits without the lock, serves the
// sockets that are ready and then runs the timers.
void Engine::Loop() {
  std::unique_lock lock(mu);
  std::vector<pollfd> fds;
  std::vector<long> handles;
  while (!stopping_) {
    fds.clear();
    handles.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    // A filler for the wake descriptor, so that handles[i] belongs to fds[i].
    handles.push_back(0);
    // In milliseconds: bounds how late Timers can notice an expiry when no socket stirs.
    int timeout = 100;
    for (auto& [h, c] : conns_) {
      if (c->fd < 0) continue;
      short events = 0;
      switch (c->state) {
        case State::Connecting:
          events = POLLOUT;
          break;
        case State::Handshaking:
          events = static_cast<short>(POLLIN | (c->want_write ? POLLOUT : 0));
          break;
        case State::Open: {
          const bool paused = Waiting(c->event) >= kPauseAt;
          if (!paused && !c->peer_gone) {
            events |= POLLIN;
            // Bytes the TLS library has already decrypted are invisible to poll, so it must not
            // sleep while some are left.
            if (c->ssl && SSL_pending(c->ssl) > 0) timeout = 0;
          }
          if (!c->out.empty() || c->want_write) events |= POLLOUT;
          break;
        }
        case State::Closing:
          // A socket with room reports writable even with an empty queue, which brings Write to
          // the point where it shuts our end.
          events = static_cast<short>(POLLIN | (!c->write_shut ? POLLOUT : 0));
          break;
        case State::Listening:
          events = POLLIN;
          break;
        default:
          break;
      }
      if (events == 0) continue;
      fds.push_back({c->fd, events, 0});
      handles.push_back(h);
    }
    lock.unlock();
    poll(fds.data(), fds.size(), timeout);
    lock.lock();
    if (stopping_) break;
    if (fds[0].revents) {
      // Reading sets the counter back to zero; otherwise poll would return at once from then on.
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      // Between poll and here, or earlier in this pass, the connection may have been released. The
      // handle shows that where a pointer would dangle. The state is read afresh for the same
      // reason.
      auto it = conns_.find(handles[i]);
      if (it == conns_.end()) continue;
      Conn& c = *it->second;
      const short r = fds[i].revents;
      const bool pending_tls = c.ssl && c.state == State::Open && SSL_pending(c.ssl) > 0;
      if (!r && !pending_tls) continue;
      switch (c.state) {
        case State::Connecting: {
          int error = 0;
          socklen_t len = sizeof error;
          // The outcome of a non-blocking connect is kept in SO_ERROR; being writable alone does
          // not mean success.
          getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
          if (error == 0 && (r & POLLOUT)) {
            Connected(c);
          } else if (error != 0 || (r & (POLLERR | POLLHUP))) {
            if (c.next_address < c.addresses.size()) {
              Connect(c);
            } else {
              const long wsa = detail::WsaFromErrno(error ? error : ECONNREFUSED);
              Fail(c, wsa, wsa, 0);
            }
          }
          break;
        }
        case State::Handshaking:
          Handshake(c);
          break;
        case State::Listening:
          Accept(c);
          break;
        case State::Open:
        case State::Closing: {
          // Copied because Write can finish a close and destroy c; the count below then skips the
          // read.
          const long handle = c.socket;
          if (r & POLLOUT || c.want_write) Write(c);
          if (!conns_.count(handle)) break;
          if (r & (POLLIN | POLLERR | POLLHUP) || pending_tls) Read(c);
          break;
        }
        default:
          break;
      }
    }
    Timers();
    ++timer_rounds_;
    timers_done_.notify_all();
  }
}

// Returns after one complete pass of Timers that began after the call. With 41 rounds done it
// waits for the 42nd. It returns at once when the threads are not running, and early when Stop is
// called.
void Engine::AwaitTimerRound() {
  std::unique_lock lock(mu);
  if (!running_) return;
  // The loop holds the lock from its reads through its timers: no round is under way now, and the
  // next one reads the clock after this call.
  const std::uint64_t next = timer_rounds_ + 1;
  Wake();
  timers_done_.wait(lock, [&] { return stopping_ || timer_rounds_ >= next; });
}

// ---- the owners' calls ----

long Engine::Receive(const ConnectionRecord& record, Packet& p) {
  std::lock_guard lock(mu);
  auto it = inbound_.find(record.NOTIFYEVENT);
  if (it == inbound_.end() || it->second.empty()) return err::kNoRequest;
  Inbound in = std::move(it->second.front());
  it->second.pop_front();
  // Reading was paused at 64 waiting packets. The step from 64 to 63 is the one that allows it
  // again, so the loop is woken just then.
  if (it->second.size() + 1 == kPauseAt) Wake();
  p.ONSOCKET = in.socket;
  p.SOCKID = in.sockid;
  p.FROMIP = in.from_ip;
  p.SHAREDMEMORY = nullptr;
  p.BINDATALEN = static_cast<long>(in.data.size());
  // The data came through Read's buffer, so it is at most kMaxBinData bytes.
  std::memcpy(p.BINDATA.data(), in.data.data(), in.data.size());
  p.PACKETTYPE = in.type;
  p.DEBUGPACKETNUMBER_ = in.number;
  p.NETERROR = in.net_error;
  p.WINSOCKERROR = in.winsock_error;
  p.SSLERROR = in.ssl_error;
  p.SSLVERIFYERROR = in.verify_error;
  return 0;
}

// Queues a copy and returns; 0 means accepted, not sent. Before the open has finished the data
// simply waits, since Loop writes only in the Open and Closing states.
long Engine::Send(const ConnectionRecord& record, const Packet& p) {
  if (p.BINDATALEN <= 0) return err::kBadSize;
  if (!p.SHAREDMEMORY && p.BINDATALEN > kMaxBinData) return err::kBadSize;
  std::lock_guard lock(mu);
  // A listener's owner names the client in the packet; others send on their own connection.
  Conn* c = record.MODE == 1 ? Find(p.ONSOCKET, p.SOCKID) : Find(record.SOCKET, record.SOCKID);
  if (!c || c->listener || c->peer_gone || c->state == State::Stopped) return err::kNoClient;
  if (c->closing) return err::kNotOpen;
  c->out.emplace_back(p.Data());
  c->last_activity = core::SteadyNow();
  Wake();
  return 0;
}

// The values of how: 1 closes gracefully, 2 releases without a finishing event, 3 stops a listener
// from accepting but keeps its clients, and -1 resets and drops waiting packets. With 2, a
// connection already gone is no error.
long Engine::Close(const ConnectionRecord& record, long socket, long sockid, long how) {
  std::lock_guard lock(mu);
  Conn* c = Target(record, socket, sockid);
  if (!c) return how == 2 ? 0 : err::kNoClient;
  const bool own = socket == 0 && sockid == 0;
  switch (how) {
    case 1:
      DropInbound(c->event, c->socket, c->sockid);
      if (c->listener) {
        // ReleaseListener destroys c, so what the finishing event needs is saved first and carried
        // by a temporary Conn that is not in the map.
        const long event = c->event;
        const long thread = c->thread;
        const long window = c->window;
        ReleaseListener(*c, false);
        Conn note;
        note.event = event;
        note.thread = thread;
        note.window = window;
        PostPhaseTwo(note);
      } else {
        // The finishing event is for a close of the record's own connection; closing a single
        // client of a listener brings none.
        BeginClose(*c, own);
      }
      return 0;
    case 2:
      if (c->state == State::Closing) return 0;  // ends by itself once sent
      if (c->listener)
        ReleaseListener(*c, false);
      else
        Release(*c, false);
      return 0;
    case 3:
      if (!c->listener) return err::kBadParameters;
      if (c->fd >= 0) {
        close(c->fd);
        c->fd = -1;
      }
      c->state = State::Stopped;
      return 0;
    case -1:
      DropInbound(c->event, c->socket, c->sockid);
      if (c->listener) {
        for (auto& [h, conn] : conns_)
          if (conn->parent == c->socket) DropInbound(conn->event, conn->socket, conn->sockid);
        ReleaseListener(*c, true);
      } else {
        Release(*c, true);
      }
      return 0;
    default:
      return err::kBadParameters;
  }
}

// Starts TLS on an open connection. A return of 0 means that the handshake has begun; its success
// comes as a kOpened packet.
long Engine::SwitchToTls(const ConnectionRecord& record, long socket, long sockid) {
  std::lock_guard lock(mu);
  Conn* c = Target(record, socket, sockid);
  if (!c || c->listener || c->peer_gone || c->closing || c->state != State::Open)
    return err::kNotOpen;
  if (c->ssl) return err::kAlreadyOpen;
  if (!c->ctx) {
    const bool server = c->parent != 0;
    if (server) {
      // A client that has no context borrows its listener's, so the listener must still exist and
      // have been opened with TLS.
      auto it = conns_.find(c->parent);
      if (it == conns_.end() || !it->second->ctx) return err::kTlsListen;
      SSL_CTX_up_ref(it->second->ctx.get());
      c->ctx.reset(it->second->ctx.get());
      c->tls = it->second->tls;
    } else {
      c->tls = detail::ConfigFrom(record.SSL_CERTIFICATEOPTIONSPOINTER_, false);
      if (long r = detail::MakeContext(c->tls, c->ctx)) return r;
    }
  }
  // Whatever arrived in plain text before the switch is not part of the secure conversation:
  // neither what waits for the owner nor what the system holds unread.
  DropInbound(c->event, c->socket, c->sockid);
  char scrap[4096];
  while (recv(c->fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
  }
  // May release the connection if the first step fails, so c is not used below.
  StartTls(*c, true);
  Wake();
  return 0;
}

long Engine::RemoteCertificate(const ConnectionRecord& record, long socket, long sockid,
                               long& closing) {
  closing = 0;
  std::lock_guard lock(mu);
  Conn* c = Target(record, socket, sockid);
  CertificateOptions* options = record.SSL_CERTIFICATEOPTIONSPOINTER_;
  // A missing or ending connection is not an error: the call returns 0, sets closing and clears
  // the details.
  if (!c || c->closing || c->peer_gone) {
    closing = 1;
    if (options) detail::ClearDetails(*options);
    return 0;
  }
  if (options) detail::FillDetails(c->peer.get(), *options);
  return 0;
}

bool Engine::CheckHost(const ConnectionRecord& record, std::string_view name) {
  std::lock_guard lock(mu);
  Conn* c = Find(record.SOCKET, record.SOCKID);
  // A peer that has just left still showed this certificate: the answer holds.
  return c && c->peer && !c->closing && detail::CertificateMatchesHost(c->peer.get(), name);
}

bool Engine::IsSecure(const ConnectionRecord& record) {
  std::lock_guard lock(mu);
  Conn* c = Find(record.SOCKET, record.SOCKID);
  // Having a TLS object is not enough, since it exists from the start of the handshake.
  return c && c->ssl && c->state != State::Handshaking;
}

long Engine::SetDeadline(const ConnectionRecord& record, long hundredths) {
  std::lock_guard lock(mu);
  Conn* c = Find(record.SOCKET, record.SOCKID);
  if (!c || c->listener) return err::kNotOpen;
  // Zero or less removes the deadline; 250 puts it 2500 ms from now, replacing an earlier one.
  c->has_owner_deadline = hundredths > 0;
  c->owner_deadline = core::SteadyNow() + std::chrono::milliseconds(hundredths * 10);
  return 0;
}

long Engine::Clients(const ConnectionRecord& record, std::vector<ServerConnectionRecord>& out) {
  std::lock_guard lock(mu);
  Conn* l = Find(record.SOCKET, record.SOCKID);
  if (!l || !l->listener) return err::kNotOpen;
  // Adds to out without clearing it. Clients still in their handshake, closing or left by the peer
  // are passed over.
  for (auto& [h, c] : conns_) {
    if (c->parent != l->socket || c->closing || c->peer_gone) continue;
    if (c->state != State::Open) continue;
    ServerConnectionRecord r;
    r.REMOTEIP = c->remote_ip;
    r.SOCKET = c->socket;
    r.SOCKID = c->sockid;
    r.REMOTEPORT = c->remote_port;
    r.LOCALIP = c->local_ip;
    out.push_back(std::move(r));
  }
  return 0;
}

long Engine::Pending(long socket, long sockid, long& packets, long& bytes) {
  std::lock_guard lock(mu);
  packets = 0;
  bytes = 0;
  Conn* c = Find(socket, sockid);
  if (!c) return err::kNoClient;
  packets = static_cast<long>(c->out.size());
  for (const std::string& s : c->out) bytes += static_cast<long>(s.size());
  // The front piece counts in full above, so its sent part comes off: pieces of 1000 and 200 with
  // 600 sent give 2 packets and 600 bytes.
  bytes -= static_cast<long>(c->out_pos);
  return 0;
}

// The owner is gone: its connections end (what they queued still goes out) and its packets
// are dropped.
void Engine::FreeEvent(long event) {
  std::lock_guard lock(mu);
  inbound_.erase(event);
  std::vector<long> mine;
  // Clients are left out, as ReleaseListener takes care of them. Handles are collected because the
  // releases below change the map.
  for (auto& [h, c] : conns_)
    if (c->event == event && c->parent == 0) mine.push_back(h);
  for (long h : mine) {
    auto it = conns_.find(h);
    if (it == conns_.end()) continue;
    Conn& c = *it->second;
    // Cleared first, so that nothing on the way down posts to an owner that has gone.
    c.event = 0;
    if (c.listener)
      ReleaseListener(c, false);
    else if (c.state == State::Open && !c.peer_gone)
      BeginClose(c, false);
    else if (c.state != State::Closing)
      Release(c, true);
  }
  // Clients that are still closing keep their entries for a while and must forget the owner too.
  for (auto& [h, c] : conns_)
    if (c->event == event) c->event = 0;
}

}  // namespace

// ---- the interface ----

bool IsNumericAddress(std::string_view host) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string h(host);
  unsigned char buffer[16];
  return inet_pton(AF_INET, h.c_str(), buffer) == 1 || inet_pton(AF_INET6, h.c_str(), buffer) == 1;
}

long NetSimpleOpen(ConnectionRecord& connection) {
  return TheEngine().Open(connection);
}
long NetSimpleReceive(const ConnectionRecord& connection, Packet& packet) {
  return TheEngine().Receive(connection, packet);
}
long NetSimpleSend(const ConnectionRecord& connection, const Packet& packet) {
  return TheEngine().Send(connection, packet);
}
long NetSimpleClose(const ConnectionRecord& connection, long socket, long sockid, long how) {
  return TheEngine().Close(connection, socket, sockid, how);
}
long NetSimpleSSLSwitchToSSL(const ConnectionRecord& connection, long socket, long sockid) {
  return TheEngine().SwitchToTls(connection, socket, sockid);
}
long NetSimpleSSLGetRemoteCerticate(const ConnectionRecord& connection, long socket, long sockid,
                                    long& closing) {
  return TheEngine().RemoteCertificate(connection, socket, sockid, closing);
}
bool NetSimpleSSLCheckHostName(const ConnectionRecord& connection, std::string_view name) {
  return TheEngine().CheckHost(connection, name);
}
bool NetSimpleIsSecure(const ConnectionRecord& connection) {
  return TheEngine().IsSecure(connection);
}
long NetSimpleSetDeadline(const ConnectionRecord& connection, long hundredths) {
  return TheEngine().SetDeadline(connection, hundredths);
}
long NetSimpleGetServerConnections(const ConnectionRecord& connection,
                                   std::vector<ServerConnectionRecord>& queue) {
  return TheEngine().Clients(connection, queue);
}
void NetCloseCallBackWindow() {
  TheEngine().Stop();
}
std::size_t OpenConnectionCount() {
  return TheEngine().Count();
}

void AwaitTimerRound() {
  TheEngine().AwaitTimerRound();
}

namespace detail {
long PendingOutgoing(long socket, long sockid, long& packets, long& bytes) {
  return TheEngine().Pending(socket, sockid, packets, bytes);
}
void ReleaseEvent(long event) {
  TheEngine().FreeEvent(event);
}
}  // namespace detail

}  // namespace merix::netio
