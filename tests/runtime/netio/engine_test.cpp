// The engine on loopback: a listening server of the engine and clients of it on the same test
// thread, which takes the notifications from its own event queue.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/netio/netio.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"
#include "tests/runtime/netio/refusing_port.h"

namespace merix::netio {
namespace {

using namespace std::chrono_literals;

// Each count includes the descriptor the iterator itself holds on the folder, so a count means
// something only against another one taken the same way.
std::size_t OpenFileDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// One owner: an event number, its connection record, and the packets it took.
struct Owner {
  ConnectionRecord record;
  // The events go to the thread that constructs the owner, so an owner must be made on the thread
  // whose queue the pump reads.
  Owner() {
    record.NOTIFYEVENT = NetGetUniqueEvent();
    record.NOTIFYTHREAD = rt::ThreadNumber();
  }
  // Gives back the event number only; closing the connection is left to the test or to `TearDown`.
  ~Owner() { NetFreeUniqueEvent(record.NOTIFYEVENT); }
  // An owner answers to three codes in a row from its own number. `SmallServices` checks that two
  // numbers handed out are at least 3 apart, so the ranges of two owners do not overlap.
  bool Mine(int code) const { return code >= record.NOTIFYEVENT && code <= record.NOTIFYEVENT + 2; }
};

// Takes the test thread's events until `done` holds, handing each to the owner it belongs to.
struct Pump {
  // Declared first on purpose: the other two vectors take their size from this member, after the
  // constructor's argument was moved from. The owners are only pointed to and must outlive the
  // pump; index i means the same owner in all three.
  std::vector<Owner*> owners;
  // Packets by owner, in arrival order; phase-two notices counted apart.
  std::vector<std::vector<Packet>> packets;
  std::vector<int> phase_two;
  explicit Pump(std::vector<Owner*> o)
      : owners(std::move(o)), packets(owners.size()), phase_two(owners.size()) {}

  // `done` is asked before each take, so events behind the one that fulfils it stay queued for the
  // next call. The limit runs on the real steady clock, which a test's manual clock does not move.
  // With a `done` that is always false it simply handles events for the given time, which is how
  // tests show that something does not happen.
  template <class Done>
  bool Until(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      auto e = rt::ThreadQueue().Take(0, 50ms);
      // Nothing came in this wait; the loop goes round to ask `done` and the limit again.
      if (!e) continue;
      for (std::size_t i = 0; i < owners.size(); ++i) {
        // An event that belongs to none of the owners is taken from the queue and dropped.
        if (!owners[i]->Mine(e->code)) continue;
        if (e->code == owners[i]->record.NOTIFYEVENT) {
          Packet p;
          // A notice only says that something may be waiting. When the receive gives no packet, as
          // after an abort, nothing is recorded.
          if (NetSimpleReceive(owners[i]->record, p) == 0) packets[i].push_back(p);
        } else if (e->code == owners[i]->record.NOTIFYEVENT + 2) {
          ++phase_two[i];
        }
      }
    }
    return true;
  }
  std::size_t Count(std::size_t owner, long type) const {
    std::size_t n = 0;
    for (const Packet& p : packets[owner])
      if (p.PACKETTYPE == type) ++n;
    return n;
  }
  // Joins the data packets by their stated length, so a message that arrived in several pieces
  // compares equal to the one sent.
  std::string Data(std::size_t owner) const {
    std::string out;
    for (const Packet& p : packets[owner])
      if (p.PACKETTYPE == packet::kData) out.append(p.BINDATA.data(), p.BINDATALEN);
    return out;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  // Touches this thread's queue before any connection is opened that will notify it.
  void SetUp() override { (void)rt::ThreadQueue(); }
  void TearDown() override { NetCloseCallBackWindow(); }

  // A listening server of the engine on a free loopback port.
  void Listen(Owner& server) {
    server.record.MODE = 1;
    server.record.SERVER = "127.0.0.1";
    // Port 0 lets the system choose; the port really taken is read from `LOCALPORT` after the
    // open.
    server.record.PORT = 0;
    ASSERT_EQ(NetSimpleOpen(server.record), 0);
    ASSERT_GT(server.record.LOCALPORT, 0);
  }
  // The time-out is in hundredths of a second, so 1200 is 12 s. A zero result means only that the
  // open has started: its outcome comes later as a `kOpened` or `kOpenFailed` packet.
  void OpenClient(Owner& client, std::uint16_t port, long timeout = 1200) {
    client.record.SERVER = "127.0.0.1";
    client.record.PORT = port;
    client.record.ASYNCOPENTIMEOUT = timeout;
    ASSERT_EQ(NetSimpleOpen(client.record), 0);
  }
  // A client sends with both numbers at zero; a server names its client with the `ONSOCKET` and
  // `SOCKID` of the packet that announced it. The data is copied with no length check, so a caller
  // cuts longer data into pieces of `kMaxBinData`.
  static long Send(const ConnectionRecord& c, std::string_view data, long socket = 0,
                   long sockid = 0) {
    Packet p;
    p.ONSOCKET = socket;
    p.SOCKID = sockid;
    std::memcpy(p.BINDATA.data(), data.data(), data.size());
    p.BINDATALEN = static_cast<long>(data.size());
    return NetSimpleSend(c, p);
  }
};

TEST_F(EngineTest, DataArrivesWholeAndInOrderAndCloseEndsInTwoPhases) {
  Owner server, client;
  Listen(server);
  OpenClient(client, static_cast<std::uint16_t>(server.record.LOCALPORT));
  Pump pump({&server, &client});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Count(0, packet::kClientConnected) == 1 && pump.Count(1, packet::kOpened) == 1;
  }));
  // A copy, since later calls of `Until` add to the vector and may move its packets.
  const Packet accepted = pump.packets[0].front();
  std::vector<ServerConnectionRecord> clients;
  ASSERT_EQ(NetSimpleGetServerConnections(server.record, clients), 0);
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_EQ(clients[0].REMOTEIP, "127.0.0.1");

  std::string sent;
  // Running numbers rather than one repeated letter, so that a lost, doubled or swapped piece
  // changes the text.
  for (int i = 0; sent.size() < 40000; ++i) sent += std::to_string(i) + ",";
  sent.resize(40000);
  for (std::size_t at = 0; at < sent.size(); at += kMaxBinData)
    ASSERT_EQ(Send(client.record, std::string_view(sent).substr(at, kMaxBinData)), 0);
  // Waits for at least the full size, so surplus bytes already received show up in the comparison
  // instead of hanging the wait.
  ASSERT_TRUE(pump.Until([&] { return pump.Data(0).size() >= sent.size(); }));
  EXPECT_EQ(pump.Data(0), sent);
  for (const Packet& p : pump.packets[0]) EXPECT_LE(p.BINDATALEN, kMaxBinData);

  // The server answers, then the client closes: what it queued still goes out, the server
  // hears the close once, and the client's second phase follows.
  ASSERT_EQ(Send(server.record, "bye", accepted.ONSOCKET, accepted.SOCKID), 0);
  ASSERT_TRUE(pump.Until([&] { return pump.Data(1) == "bye"; }));
  ASSERT_EQ(Send(client.record, "last words"), 0);
  ASSERT_EQ(NetSimpleClose(client.record, 0, 0, 1), 0);
  // The connection refuses new data as soon as phase one is asked for, even while queued data is
  // still going out.
  EXPECT_EQ(Send(client.record, "too late"), err::kNotOpen);
  ASSERT_TRUE(pump.Until([&] { return pump.Count(0, packet::kClosedRemotely) == 1; }));
  EXPECT_EQ(pump.Data(0), sent + "last words");
  // A reference is enough here because it is used before the next `Until` can move the packets.
  const Packet& closed = pump.packets[0].back();
  EXPECT_EQ(NetSimpleClose(server.record, closed.ONSOCKET, closed.SOCKID, 2), 0);
  ASSERT_TRUE(pump.Until([&] { return pump.phase_two[1] == 1; }));
  EXPECT_EQ(NetSimpleClose(client.record, 0, 0, 2), 0);
  // The server itself is still listening, so the error is about the client it names, not about a
  // connection that is not open.
  EXPECT_EQ(Send(server.record, "gone", accepted.ONSOCKET, accepted.SOCKID), err::kNoClient);
  EXPECT_EQ(pump.Count(0, packet::kClosedRemotely), 1u);
}

TEST_F(EngineTest, NoDataReachesTheOwnerAfterItsClose) {
  Owner server, client;
  Listen(server);
  OpenClient(client, static_cast<std::uint16_t>(server.record.LOCALPORT));
  Pump pump({&server, &client});
  ASSERT_TRUE(pump.Until([&] { return pump.Count(0, packet::kClientConnected) == 1; }));
  const Packet accepted = pump.packets[0].front();
  ASSERT_TRUE(pump.Until([&] { return pump.Count(1, packet::kOpened) == 1; }));
  ASSERT_EQ(Send(server.record, "late data", accepted.ONSOCKET, accepted.SOCKID), 0);
  // The data waits for the client (its notice is queued, nothing else is due); its abort drops it.
  const auto end = std::chrono::steady_clock::now() + 60s;
  // Looks at the queue without taking from it: pumping here would deliver the data before the
  // abort.
  while (!rt::ThreadQueue().HasEventFor(0) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(rt::ThreadQueue().HasEventFor(0)) << "the data never reached the client";
  ASSERT_EQ(NetSimpleClose(client.record, 0, 0, -1), 0);
  // The notice queued before the abort is handled now, and must yield no packet.
  pump.Until([] { return false; }, 300ms);
  EXPECT_EQ(pump.Data(1), "");
}

TEST_F(EngineTest, ARefusedPortFailsTheOpenWithTheSocketError) {
  testing::RefusingPort refusing;
  const std::uint16_t port = refusing.port;
  Owner client;
  // The open itself succeeds; the refusal arrives afterwards as a packet.
  OpenClient(client, port);
  Pump pump({&client});
  ASSERT_TRUE(pump.Until([&] { return pump.Count(0, packet::kOpenFailed) == 1; }));
  EXPECT_EQ(pump.packets[0][0].NETERROR, err::kWsaRefused);
  EXPECT_EQ(NetErrorStr(err::kWsaRefused),
            "No connection could be made because the target machine actively refused it");

  // With `ASYNCOPENTIMEOUT` left alone the open waits for its outcome and returns the socket error
  // itself, so no pump is needed.
  Owner waited;
  waited.record.SERVER = "127.0.0.1";
  waited.record.PORT = port;
  EXPECT_EQ(NetSimpleOpen(waited.record), err::kWsaRefused);
}

// Time-outs read the program's clock: the test moves it.
TEST_F(EngineTest, OpenAndIdleTimeOutsFollowTheProgramClock) {
  core::ManualTimeSource clock(core::Date(3, 1, 2026), 1);
  core::ScopedTimeSource use(clock);
  Owner server, silent, tls;
  Listen(server);
  const auto port = static_cast<std::uint16_t>(server.record.LOCALPORT);
  // Also in hundredths: 5 s of silence.
  silent.record.INACTIVETIMEOUT = 500;
  OpenClient(silent, port);
  // A TLS client to a server that never answers the handshake.
  tls.record.SSL = 1;
  CertificateOptions options;
  tls.record.SSL_CERTIFICATEOPTIONSPOINTER_ = &options;
  OpenClient(tls, port, 300);
  Pump pump({&server, &silent, &tls});
  // The server counts both clients as connected, since the TLS one has its TCP connection; only
  // its handshake stays unanswered.
  ASSERT_TRUE(pump.Until([&] {
    return pump.Count(0, packet::kClientConnected) == 2 && pump.Count(1, packet::kOpened) == 1;
  }));
  // Real time passes while the program's clock stands still, so no time-out may fire.
  pump.Until([] { return false; }, 300ms);
  EXPECT_EQ(pump.Count(2, packet::kOpenFailed), 0u);
  EXPECT_EQ(pump.Count(1, packet::kIdle), 0u);

  // 3.1 s is past the TLS client's 3 s but short of the silent client's 5 s; the next step brings
  // the total to 5.1 s.
  clock.Advance(3100ms);
  ASSERT_TRUE(pump.Until([&] { return pump.Count(2, packet::kOpenFailed) == 1; }));
  EXPECT_EQ(pump.packets[2].back().NETERROR, 0);
  EXPECT_EQ(pump.packets[2].back().SSLERROR, err::kTlsHandshakeTimedOut);  // a TLS failure
  EXPECT_EQ(pump.Count(1, packet::kIdle), 0u);
  clock.Advance(2000ms);
  ASSERT_TRUE(pump.Until([&] { return pump.Count(1, packet::kIdle) == 1; }));
}

// The owner's deadline: bytes arriving move the idle time but not the deadline; it is told once,
// as idle, and a deadline removed is never told.
TEST_F(EngineTest, AnOwnersDeadlineIsNotMovedByBytes) {
  core::ManualTimeSource clock(core::Date(3, 1, 2026), 1);
  core::ScopedTimeSource use(clock);
  Owner server, client;
  Listen(server);
  client.record.INACTIVETIMEOUT = 300;
  OpenClient(client, static_cast<std::uint16_t>(server.record.LOCALPORT));
  Pump pump({&server, &client});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Count(0, packet::kClientConnected) == 1 && pump.Count(1, packet::kOpened) == 1;
  }));
  const Packet accepted = pump.packets[0].front();
  // `bytes` is the total expected so far, not how many to send. Waiting for the byte before the
  // clock moves fixes the time at which it arrived.
  const auto drip = [&](std::size_t bytes) {
    ASSERT_EQ(Send(server.record, "x", accepted.ONSOCKET, accepted.SOCKID), 0);
    ASSERT_TRUE(pump.Until([&] { return pump.Data(1).size() == bytes; }));
  };
  ASSERT_EQ(NetSimpleSetDeadline(client.record, 500), 0);
  // A byte every second of the program's clock: the idle time (3 s) never passes.
  for (std::size_t i = 1; i <= 4; ++i) {
    drip(i);
    clock.Advance(1s);
  }
  pump.Until([] { return false; }, 300ms);
  EXPECT_EQ(pump.Count(1, packet::kIdle), 0u);
  clock.Advance(1100ms);  // 5.1 s since the deadline was set, 2.1 s since the last byte
  ASSERT_TRUE(pump.Until([&] { return pump.Count(1, packet::kIdle) == 1; }));
  pump.Until([] { return false; }, 300ms);
  EXPECT_EQ(pump.Count(1, packet::kIdle), 1u);

  ASSERT_EQ(NetSimpleSetDeadline(client.record, 200), 0);
  ASSERT_EQ(NetSimpleSetDeadline(client.record, 0), 0);
  // The fifth byte restarts the idle time, so the 2.5 s that follow exceed the removed 2 s
  // deadline but not the 3 s of idleness. A second idle notice could come only from the deadline.
  drip(5);
  clock.Advance(2500ms);
  pump.Until([] { return false; }, 300ms);
  EXPECT_EQ(pump.Count(1, packet::kIdle), 1u);
  EXPECT_EQ(NetSimpleSetDeadline(ConnectionRecord{}, 100), err::kNotOpen);
}

TEST_F(EngineTest, ABannedAddressIsRefusedOnAccept) {
  Owner server, client;
  Listen(server);
  ASSERT_EQ(NetBan("127.0.0.1"), 0);
  // The ban outlives the connections, so it is lifted even when a failed assertion leaves the test
  // early.
  struct Unban {
    ~Unban() { NetUnBan("127.0.0.1"); }
  } unban;
  EXPECT_EQ(NetIsBanned(" 127.0.0.1 "), 1);
  // Banned addresses are numbered from 1, and a number past the last gives an empty text.
  EXPECT_EQ(NetGetBanned(1), "127.0.0.1");
  EXPECT_EQ(NetGetBanned(2), "");
  OpenClient(client, static_cast<std::uint16_t>(server.record.LOCALPORT));
  Pump pump({&server, &client});
  // The refusal may meet the client while it still opens, or just after.
  ASSERT_TRUE(pump.Until([&] {
    return pump.Count(1, packet::kOpenFailed) + pump.Count(1, packet::kClosedRemotely) == 1;
  }));
  pump.Until([] { return false; }, 200ms);
  EXPECT_EQ(pump.Count(0, packet::kClientConnected), 0u);
  ASSERT_EQ(NetUnBan("127.0.0.1"), 0);
  EXPECT_EQ(NetIsBanned("127.0.0.1"), 0);
}

TEST_F(EngineTest, ManyConnectionsLeaveNoDescriptorBehind) {
  Owner server;
  Listen(server);
  const auto port = static_cast<std::uint16_t>(server.record.LOCALPORT);
  // Counted once the server listens, so its own descriptors are in both counts.
  const std::size_t before = OpenFileDescriptors();
  for (int round = 0; round < 20; ++round) {
    // Held by pointer because the pump keeps their addresses, and a growing vector of owners would
    // copy them and free their event numbers.
    std::vector<std::unique_ptr<Owner>> clients;
    std::vector<Owner*> owners{&server};
    for (int i = 0; i < 10; ++i) {
      clients.push_back(std::make_unique<Owner>());
      OpenClient(*clients.back(), port);
      owners.push_back(clients.back().get());
    }
    Pump pump(owners);
    ASSERT_TRUE(pump.Until([&] {
      for (std::size_t i = 1; i < owners.size(); ++i)
        if (pump.Count(i, packet::kOpened) != 1) return false;
      return pump.Count(0, packet::kClientConnected) == 10;
    }));
    for (std::size_t i = 1; i < owners.size(); ++i)
      ASSERT_EQ(NetSimpleClose(owners[i]->record, 0, 0, 1), 0);
    // The condition also does the server's part: it answers each remote close with phase two, then
    // removes those packets so the next pass does not close the same client again. The round ends
    // when every client has had its own phase-two notice and one connection, the listening server,
    // remains.
    ASSERT_TRUE(pump.Until([&] {
      for (const Packet& p : pump.packets[0])
        if (p.PACKETTYPE == packet::kClosedRemotely)
          NetSimpleClose(server.record, p.ONSOCKET, p.SOCKID, 2);
      pump.packets[0].erase(
          std::remove_if(pump.packets[0].begin(), pump.packets[0].end(),
                         [](const Packet& p) { return p.PACKETTYPE == packet::kClosedRemotely; }),
          pump.packets[0].end());
      for (std::size_t i = 1; i < owners.size(); ++i)
        if (pump.phase_two[i] != 1) return false;
      return OpenConnectionCount() == 1;
    }));
  }
  EXPECT_EQ(OpenFileDescriptors(), before);
}

TEST_F(EngineTest, SmallServices) {
  EXPECT_EQ(NetSimpleOpen(*std::make_unique<ConnectionRecord>()), err::kBadParameters);
  char name[32];
  ASSERT_EQ(NetOptions(kOptionHostName, sizeof name, name), 0);
  // The name is padded with spaces to the buffer's last byte, with no terminating null; this holds
  // for host names shorter than 32 characters.
  EXPECT_EQ(name[sizeof name - 1], ' ');

  core::ManualTimeSource argentina(core::Date(3, 1, 2026), 1, -3h);
  {
    core::ScopedTimeSource use(argentina);
    EXPECT_EQ(NetGetTimeZone(), "-0300");
  }
  // The last two digits are minutes, not a fraction: five and a half hours give 0530.
  core::ManualTimeSource india(core::Date(3, 1, 2026), 1, 5h + 30min);
  core::ScopedTimeSource use(india);
  EXPECT_EQ(NetGetTimeZone(), "+0530");

  const long a = NetGetUniqueEvent();
  const long b = NetGetUniqueEvent();
  EXPECT_GT(a, 1044);
  EXPECT_GE(b, a + 3);
  NetFreeUniqueEvent(a);
  // A number just freed is not the next one handed out, so an event still queued for its old owner
  // is not taken for a new one's.
  EXPECT_NE(NetGetUniqueEvent(), a);
}

TEST(LogSwitches, TheCommandLineIsReadOnce) {
  struct Case {
    std::vector<std::string> args;
    bool none, everything, errors;
  } cases[] = {
      {{}, false, false, false},
      {{"/netall"}, false, true, false},
      {{"/NetKitLog"}, false, true, false},
      {{"/neterrors"}, false, false, true},
      {{"/netkitlogerrors", "/netall"}, false, true, true},
      {{"/netall", "/netnolog"}, true, false, false},
  };
  // Case does not matter in a switch. `/netnolog` turns off the full log even when `/netall` is
  // there too, while the errors switch and the full one can both be on.
  for (const Case& c : cases) {
    const LogSwitches s = ReadLogSwitches(c.args);
    EXPECT_EQ(s.none, c.none);
    EXPECT_EQ(s.everything, c.everything);
    EXPECT_EQ(s.errors_only, c.errors);
  }
}

}  // namespace
}  // namespace merix::netio
