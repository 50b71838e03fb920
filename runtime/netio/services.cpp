// The engine's smaller services: the process-wide lock, event numbers, error texts, options, the
// time zone, the trace, the ban list, ping and the log switches of the command line.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/netio/engine.h"
#include "runtime/netio/netio.h"
#include "runtime/settings/environment.h"
#include "runtime/threads/context.h"
#include "runtime/threads/events.h"

namespace merix::netio {

// ---- the lock and event numbers ----

std::recursive_mutex* NetGet_NetCriticalSection() {
  // Created on the first call and never freed by hand; C++ makes that first initialisation
  // thread-safe. Because the mutex is recursive, a thread that already holds it can lock it again,
  // provided it unlocks as many times.
  static std::recursive_mutex lock;
  return &lock;
}

namespace {

// Event numbers come from a range the program's own events never reach; each owner holds three.
constexpr long kFirstEvent = rt::ev::User + 0x8000;
// Two less than the top of what an owner may use: the last start handed out also covers the two
// numbers after it, which still fit a 32-bit long.
constexpr long kLastEvent = 0x3FFFFFF0;

// The members are read and changed only under the mutex. A number is either in in_use or in
// returned, so it cannot have two owners.
struct EventNumbers {
  std::mutex mutex;
  long next = kFirstEvent;
  std::deque<long> returned;  // handed out again only when the range is spent
  std::set<long> in_use;
};

// A function-local static, so the state exists before its first use even when that use comes from
// another file's static initialiser.
EventNumbers& Events() {
  static EventNumbers numbers;
  return numbers;
}

}  // namespace

// Returns the first of three consecutive numbers, or 0 when the range is spent and nothing has
// been given back. Fresh numbers go first, so a freed one rests as long as possible before it gets
// a new owner.
long NetGetUniqueEvent() {
  EventNumbers& e = Events();
  std::lock_guard lock(e.mutex);
  long event = 0;
  if (e.next <= kLastEvent) {
    event = e.next;
    // Steps over the owner's other two numbers: an owner given n holds n, n + 1 and n + 2, and the
    // next one starts at n + 3.
    e.next += 3;
  } else if (!e.returned.empty()) {
    event = e.returned.front();
    e.returned.pop_front();
  }
  if (event != 0) e.in_use.insert(event);
  return event;
}

// Takes the number NetGetUniqueEvent returned, not one of the two after it. Zero, an unknown
// number and a second free of the same number do nothing.
void NetFreeUniqueEvent(long event) {
  if (event == 0) return;
  {
    EventNumbers& e = Events();
    std::lock_guard lock(e.mutex);
    // Erasing doubles as the ownership test. Without it a double free would put the number in the
    // queue twice and later give it to two owners.
    if (!e.in_use.erase(event)) return;
    e.returned.push_back(event);
  }
  // Called after the inner block has ended, so this mutex is not held while the other code runs.
  detail::ReleaseEvent(event);
}

// ---- error texts ----

namespace detail {

// Turns a POSIX errno into the Windows socket error numbers that callers and NetErrorStr work
// with. Several errno values share one number, so the mapping cannot be reversed.
long WsaFromErrno(int error) {
  switch (error) {
    case ECONNREFUSED:
      return err::kWsaRefused;
    case ETIMEDOUT:
      return err::kWsaTimedOut;
    case ECONNRESET:
    case EPIPE:
      return err::kWsaConnectionReset;
    case ECONNABORTED:
      return err::kWsaConnectionAborted;
    case EHOSTUNREACH:
      return err::kWsaHostUnreachable;
    case ENETUNREACH:
      return err::kWsaNetUnreachable;
    case EADDRINUSE:
      return err::kWsaAddressInUse;
    case EADDRNOTAVAIL:
      return 10049;
    case EACCES:
      return 10013;
    case EMFILE:
    case ENFILE:
      return 10024;
    case ENOBUFS:
    case ENOMEM:
      return 10055;
    case EAFNOSUPPORT:
      return 10047;
    default:
      return 10022;  // invalid argument
  }
}

}  // namespace detail

// A linear search of a small table, with no state and no lock. A number not listed still gives a
// usable text: 12345 becomes "Unknown error (12345)".
std::string NetErrorStr(long code) {
  struct Text {
    long code;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {10004, "A blocking operation was interrupted"},
      {10013,
       "An attempt was made to access a socket in a way forbidden by its access permissions"},
      {10022, "An invalid argument was supplied"},
      {10024, "Too many open sockets"},
      {10038, "An operation was attempted on something that is not a socket"},
      {10047, "An address incompatible with the requested protocol was used"},
      {10048,
       "Only one usage of each socket address (protocol/network address/port) is normally "
       "permitted"},
      {10049, "The requested address is not valid in its context"},
      {10050, "A socket operation encountered a dead network"},
      {10051, "A socket operation was attempted to an unreachable network"},
      {10053, "An established connection was aborted by the software in your host machine"},
      {10054, "An existing connection was forcibly closed by the remote host"},
      {10055,
       "An operation on a socket could not be performed because the system lacked "
       "sufficient buffer space or because a queue was full"},
      {10057,
       "A request to send or receive data was disallowed because the socket is not "
       "connected"},
      {10058,
       "A request to send or receive data was disallowed because the socket had already "
       "been shut down"},
      {10060,
       "A connection attempt failed because the connected party did not properly respond "
       "after a period of time, or established connection failed because connected host "
       "has failed to respond"},
      {10061, "No connection could be made because the target machine actively refused it"},
      {10064, "A socket operation failed because the destination host was down"},
      {10065, "A socket operation was attempted to an unreachable host"},
      {11001, "No such host is known"},
      {11002, "This is usually a temporary error during hostname resolution"},
      {11004, "The requested name is valid, but no data of the requested type was found"},
  };
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return "Unknown error (" + std::to_string(code) + ")";
}

// ---- options, time zone, trace ----

long NetOptions(long option, long size, void* buffer) {
  // The size is signed, so zero and negative values must be refused here, before the casts to
  // std::size_t below would make them huge.
  if (!buffer || size <= 0) return err::kBadParameters;
  if (option == kOptionHostName) {
    auto* out = static_cast<char*>(buffer);
    // The caller gets a blank-padded field without a terminating NUL. A five-letter name in an
    // eight-byte buffer ends in three blanks; a longer name is cut at the buffer's size.
    std::memset(out, ' ', static_cast<std::size_t>(size));
    const std::string name = rt::ComputerName();
    std::memcpy(out, name.data(), std::min<std::size_t>(name.size(), std::size_t(size)));
    return 0;
  }
  if (option == kOptionPendingPackets || option == kOptionPendingPacketsAndBytes) {
    if (size < static_cast<long>(2 * sizeof(long))) return err::kBadSize;
    // The record is both input and output: its two longs select what to count, and are then
    // overwritten with the answer.
    auto* record = static_cast<long*>(buffer);
    long packets = 0;
    long bytes = 0;
    // Both inputs are passed before either slot is written. Afterwards record[1] holds the
    // packets, while record[0] holds the bytes only for the option that asks for them and
    // otherwise keeps its input.
    const long r = detail::PendingOutgoing(record[0], record[1], packets, bytes);
    record[1] = packets;
    record[0] = option == kOptionPendingPacketsAndBytes ? bytes : record[0];
    return r;
  }
  return err::kBadParameters;
}

// Gives the offset from UTC as sign, hours and minutes: -10800 seconds is 180 minutes and gives
// "-0300", 19800 gives "+0530".
std::string NetGetTimeZone() {
  const long seconds = static_cast<long>(core::LocalOffsetNow().count());
  // The sign is taken off before dividing, so the hours and minutes are both non-negative and only
  // the format's first character carries it.
  const long minutes = (seconds < 0 ? -seconds : seconds) / 60;
  char text[8];
  std::snprintf(text, sizeof text, "%c%02ld%02ld", seconds < 0 ? '-' : '+', (minutes / 60) % 100,
                minutes % 60);
  return text;
}

void NetDebugTrace(std::string_view text) {
  rt::DebugOutput(text);
}

// ---- the ban list ----

namespace {

// Addresses are kept as trimmed text and compared exactly, so two spellings of one address are two
// entries.
struct BanList {
  std::mutex mutex;
  std::vector<std::string> addresses;  // in the order they were banned
};

BanList& Bans() {
  static BanList list;
  return list;
}

// Trims blanks and tabs at both ends, and also NULs at the back, as a fixed-size buffer may leave
// them. The ban functions all pass through it, so an address padded differently still finds its
// entry.
std::string Address(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\0'))
    text.remove_suffix(1);
  return std::string(text);
}

// Changes only A to Z, so the result does not depend on the locale and the bytes of UTF-8 letters
// stay as they are.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

namespace detail {
bool IsBanned(std::string_view address) {
  return NetIsBanned(address) != 0;
}
}  // namespace detail

long NetBan(std::string_view address) {
  const std::string a = Address(address);
  if (a.empty()) return err::kBadParameters;
  BanList& b = Bans();
  std::lock_guard lock(b.mutex);
  // Banning an address twice succeeds but keeps one entry, so a single NetUnBan is enough to lift
  // the ban.
  if (std::find(b.addresses.begin(), b.addresses.end(), a) == b.addresses.end())
    b.addresses.push_back(a);
  return 0;
}

long NetUnBan(std::string_view address) {
  const std::string a = Address(address);
  BanList& b = Bans();
  std::lock_guard lock(b.mutex);
  auto it = std::find(b.addresses.begin(), b.addresses.end(), a);
  // A blank address ends here too, since NetBan never stores one.
  if (it == b.addresses.end()) return err::kBadParameters;
  // Erasing keeps the order, and later entries move down by one in NetGetBanned's numbering.
  b.addresses.erase(it);
  return 0;
}

long NetIsBanned(std::string_view address) {
  const std::string a = Address(address);
  BanList& b = Bans();
  std::lock_guard lock(b.mutex);
  return std::find(b.addresses.begin(), b.addresses.end(), a) != b.addresses.end() ? 1 : 0;
}

// Numbers start at 1, and an empty string marks the end, so a caller can count up until it gets
// one. Each call locks separately: if entry 2 is lifted during such a walk, the old entry 3
// becomes 2 and is passed over.
std::string NetGetBanned(long n) {
  BanList& b = Bans();
  std::lock_guard lock(b.mutex);
  if (n < 1 || n > static_cast<long>(b.addresses.size())) return {};
  return b.addresses[static_cast<std::size_t>(n - 1)];
}

// ---- ping ----

long NetPing(std::string_view host, long count) {
  // Succeeds with 0 at the first echo reply and otherwise tries up to count times. Each try waits
  // at most a second, so the call can block for about count seconds besides the name lookup.
  const std::string name = Address(host);
  if (name.empty() || count < 1) return err::kPingFailed;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return err::kPingFailed;
  sockaddr_in target{};
  // The hints allow only IPv4, so the first result is a sockaddr_in. It is copied because the list
  // is freed next.
  std::memcpy(&target, list->ai_addr, sizeof target);
  freeaddrinfo(list);
  // An ICMP datagram socket needs no privilege where the system allows it; elsewhere ping fails.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return err::kPingFailed;
  long result = err::kPingFailed;
  for (long i = 0; i < count && result != 0; ++i) {
    icmphdr request{};
    request.type = ICMP_ECHO;
    // Sequences start at 1 and go out in network byte order. Identifier and checksum stay zero, as
    // Linux fills them in for this kind of socket.
    request.un.echo.sequence = htons(static_cast<std::uint16_t>(i + 1));
    if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target) < 0)
      break;
    pollfd p{fd, POLLIN, 0};
    // A time-out uses up this try and goes on to the next, whereas a failed send above ends the
    // loop at once.
    if (poll(&p, 1, 1000) <= 0) continue;
    char reply[256];
    const ssize_t n = recv(fd, reply, sizeof reply, 0);
    // On Linux such a socket delivers the message from the ICMP header on, without the IP header,
    // so the type can be read at the start.
    if (n >= static_cast<ssize_t>(sizeof(icmphdr))) {
      icmphdr header;
      std::memcpy(&header, reply, sizeof header);
      if (header.type == ICMP_ECHOREPLY) result = 0;
    }
  }
  close(fd);
  return result;
}

// ---- the log switches ----

LogSwitches ReadLogSwitches(const std::vector<std::string>& arguments) {
  // Arguments are trimmed and lower-cased but the name is not, so the names passed in must be
  // lower case. "/NetAll " matches "/netall".
  auto has = [&](std::string_view name) {
    for (const std::string& a : arguments)
      if (AsciiLower(Address(a)) == name) return true;
    return false;
  };
  LogSwitches s;
  // This switch wins over the others, whatever their order on the command line: the result returns
  // before they are looked at.
  if (has("/netnolog")) {
    s.none = true;
    return s;
  }
  s.everything = has("/netkitlog") || has("/netall");
  s.errors_only = has("/netkitlogerrors") || has("/neterrors");
  return s;
}

}  // namespace merix::netio
