// The mail message object: its fields' widths, its queues' life, its packets, its buffered replies,
// its delimited parts and its errors; SendBuffer against a peer on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "net/mail/net_email.h"
#include "peers.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/window.h"

namespace merix::net::testing {
namespace {

using namespace std::chrono_literals;

// NetEmail is never made itself; this is the least a derived class can be.
class Correo : public NetEmail {
 public:
  // With SUPPRESSERRORMSG at 0 an error opens a message box, and nothing in these tests would
  // answer it.
  Correo() { SUPPRESSERRORMSG = 1; }
  std::vector<std::string> traps;      // "function: ERRORSTRING"
  std::vector<long> sent;              // BINDATALEN at each Send
  std::vector<std::string> desc_seen;  // SERVERERRORDESC while the trap ran
  bool closed_called = false;
  bool send_for_real = false;

  // The base goes first because ERRORSTRING is read after it. SERVERERRORDESC is copied here
  // because ProcessRaiseError_ has emptied it by the time it returns.
  void ErrorTrap(std::string_view text, std::string_view function) override {
    NetEmail::ErrorTrap(text, function);
    traps.push_back(std::string(function) + ": " + ERRORSTRING);
    desc_seen.push_back(SERVERERRORDESC.Text());
  }
  // Lengths are recorded before anything goes out, so tests that need only the cutting into
  // packets run without a connection; send_for_real adds the real sending.
  void Send() override {
    sent.push_back(PACKET.BINDATALEN);
    if (send_for_real) NetEmail::Send();
  }
  void Close() override {
    closed_called = true;
    NetEmail::Close();
  }
};

TEST(NetEmailFields, EachFieldKeepsAtMostItsWidthWithoutTrailingBlanks) {
  Correo c;
  c.SUBJECT = std::string(2000, 's');
  c.FROM = "ana@ejemplo.com   ";
  c.MIMEVERSION = "1.0 extra";
  c.SERVERDESC_ = std::string(100, 'd');
  EXPECT_EQ(c.SUBJECT.Text().size(), 1024u);
  EXPECT_EQ(c.FROM.Text(), "ana@ejemplo.com");
  EXPECT_EQ(c.MIMEVERSION.Text(), "1.0 e");
  EXPECT_EQ(c.SERVERDESC_.Text().size(), 79u);
  // UTF-8 text is never cut inside a character: "ñ" is two bytes, the fifth and sixth.
  c.MIMEVERSION = "abcdñ";
  EXPECT_EQ(c.MIMEVERSION.Text(), "abcd");
  // Windows-1252 bytes are bytes.
  c.MIMEVERSION = "abcd\xF1x";
  // The byte F1 could begin a UTF-8 character, but the x after it cannot continue one, so the text
  // is cut as plain bytes and the fifth one stays.
  EXPECT_EQ(c.MIMEVERSION.Text(), "abcd\xF1");
}

class NetEmailTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so the callback window closes while
  // the headless driver still exists.
  void TearDown() override { netio::NetCloseCallBackWindow(); }
  rt::HeadlessDriver ui;
};

// Each queue has two fields: the one ending in an underscore owns it and the other is a plain
// pointer to the same queue. Kill has to clear both, or the plain one would be left pointing at
// freed memory.
TEST_F(NetEmailTest, InitMakesTheQueuesAndDefaultsKillFreesThemOnce) {
  Correo c;
  c.WHOLEMESSAGEST->SetValue("mensaje");
  EXPECT_EQ(c.ATTACHMENTLISTQ, nullptr);
  c.Init(0);
  ASSERT_NE(c.ATTACHMENTLISTQ, nullptr);
  EXPECT_EQ(c.ATTACHMENTLISTQ, c.ATTACHMENTLISTQ_.get());
  EXPECT_EQ(c.EMBEDLISTQ, c.EMBEDLISTQ_.get());
  EXPECT_EQ(c.EMAILSLISTQ, c.EMAILSLISTQ_.get());
  EXPECT_EQ(c.EMAILSDONEBEFOREQ, c.EMAILSDONEBEFOREQ_.get());
  EXPECT_EQ(c.MAXTRIES, 5);
  EXPECT_EQ(c.INACTIVETIMEOUT, 9000);
  EXPECT_EQ(c.ASYNCOPENUSE, 1);
  EXPECT_EQ(c.ASYNCOPENTIMEOUT, 1200);
  // This entry gives the check after the second Init its meaning: a queue carried over from the
  // first life would not be empty.
  c.ATTACHMENTLISTQ->push_back({});
  c.OPENFLAG = 1;  // as if connected: a second Open does nothing and says nothing
  c.Open("127.0.0.1", 1);
  EXPECT_TRUE(c.traps.empty());
  // The port is still 0 although Open was given 1, so Open returned before it stored its
  // arguments.
  EXPECT_EQ(c.CONNECTION_.PORT, 0);
  // No connection stands behind the flag, so it is put back before Kill runs.
  c.OPENFLAG = 0;

  c.Kill();
  EXPECT_EQ(c.ATTACHMENTLISTQ, nullptr);
  EXPECT_EQ(c.ATTACHMENTLISTQ_, nullptr);
  EXPECT_EQ(c.EMBEDLISTQ, nullptr);
  EXPECT_EQ(c.EMAILSLISTQ, nullptr);
  EXPECT_EQ(c.EMAILSDONEBEFOREQ, nullptr);
  EXPECT_EQ(c.WHOLEMESSAGEST->Length(), 0);  // Kill ends with Free
  ASSERT_NE(c.MESSAGETEXTST, nullptr);       // the bodies live as long as the object
  c.Kill();                                  // finds nothing to free
  EXPECT_EQ(c.ATTACHMENTLISTQ, nullptr);
  EXPECT_TRUE(c.traps.empty());

  c.Init(0);  // a new life with new, empty queues
  ASSERT_NE(c.ATTACHMENTLISTQ, nullptr);
  EXPECT_TRUE(c.ATTACHMENTLISTQ->empty());
  c.Kill();
}

TEST_F(NetEmailTest, FreeStringsEmptiesTheBodiesAndTheirEncoding) {
  Correo c;
  c.MESSAGETEXTST->SetValue("texto");
  c.MESSAGEHTMLST->SetValue("<p>html</p>");
  c.WHOLEMESSAGEST->SetValue("todo");
  c.ENCODING = 1;
  c.CODEPAGE = 1251;
  c.FreeStrings();
  // Lengths are not negative, so one sum of 0 proves all three bodies empty.
  EXPECT_EQ(c.MESSAGETEXTST->Length() + c.MESSAGEHTMLST->Length() + c.WHOLEMESSAGEST->Length(), 0);
  EXPECT_EQ(c.ENCODING, 0);
  EXPECT_EQ(c.CODEPAGE, 0);
}

TEST(NetEmailPackets, ObjectTypeNames) {
  // Only 1 to 5 have names; 0, 6 and -1 test both sides of that range.
  const std::vector<std::pair<long, std::string>> cases = {
      {0, "Unknown Type"}, {1, "Mail Client"}, {2, "POP Client"},   {3, "SMTP Client"},
      {4, "NNTP Client"},  {5, "IMAP Client"}, {6, "Unknown Type"}, {-1, "Unknown Type"}};
  Correo c;
  for (const auto& [type, name] : cases) {
    c.OBJECTTYPE_ = type;
    EXPECT_EQ(c.ObjectTypeName(), name) << type;
  }
}

// The count kept is the smallest of the length asked for, the bytes the caller has and 16384. Only
// the packet limit raises an error: "abc" with length 10 quietly keeps 3, while 16385 of 20000
// bytes is reported.
TEST(NetEmailPackets, SetPacketDataKeepsWhatFitsAndReportsWhatDoesNot) {
  struct Case {
    std::string data;
    long length;
    long expected;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"HELO x   ", 0, 6, false},  // no length: the text without trailing blanks
      {"HELO x   ", 8, 8, false},  // a length keeps the blanks it covers
      {"abc", 10, 3, false},       // never more than the caller has
      {std::string(16384, 'a'), 0, 16384, false},
      {std::string(16385, 'b'), 0, 16384, true},
      {std::string(20000, 'c'), 16385, 16384, true},
  };
  for (const Case& k : cases) {
    // A new object for each row keeps the count of traps to that row alone.
    Correo c;
    EXPECT_EQ(c.SetPacketData(k.data, k.length), k.expected) << k.data.substr(0, 10);
    EXPECT_EQ(c.GetPacketDataLength(), k.expected);
    EXPECT_EQ(c.GetPacketData(), k.data.substr(0, static_cast<std::size_t>(k.expected)));
    ASSERT_EQ(c.traps.size(), k.reported ? 1u : 0u);
    if (k.reported) {
      EXPECT_EQ(c.traps[0],
                "NetEmail.SetPacketData: The data passed was too large for a single packet and "
                "was truncated!.");
    }
  }
  Correo empty;
  // A negative length has to read as no data; converted unchecked to an unsigned size it would be
  // enormous.
  empty.PACKET.BINDATALEN = -3;
  EXPECT_EQ(empty.GetPacketData(), "");
}

TEST(NetEmailPackets, BufferedRepliesAreJoinedAndKeptToOnePacket) {
  struct Step {
    char op;  // 'b' BufferData_ after putting `data` in the packet, 'g' GetBufferedData_
    std::string data;
    long buffered;    // SERVERREPLYBUFFERLEN_ after the step
    std::string got;  // the packet after a 'g' step
  };
  // Together the two texts exceed a packet of 16384 bytes, so 10000 bytes of the first and 6384 of
  // the second are kept.
  const std::string ten_a(10000, 'a'), ten_b(10000, 'b');
  const std::vector<std::vector<Step>> scripts = {
      {{'b', "250-uno\r\n", 9, ""}, {'g', "250 dos\r\n", 0, "250-uno\r\n250 dos\r\n"}},
      {{'b', ten_a, 10000, ""},
       {'b', ten_b, 16384, ""},
       {'g', "", 0, ten_a + ten_b.substr(0, 6384)}},
      {{'b', "x", 1, ""}, {'g', std::string(16384, 'y'), 0, "x" + std::string(16383, 'y')}},
      // What was taken once is not given again; the next reply starts a new buffer.
      {{'b', "uno", 3, ""}, {'g', "", 0, "uno"}, {'b', "dos", 3, ""}, {'g', "!", 0, "dos!"}},
  };
  for (const auto& script : scripts) {
    // The object lasts for the whole script, because the buffer has to survive from one step to
    // the next.
    Correo c;
    for (const Step& s : script) {
      // Without this, a 'g' step with no data would find the previous step's packet still there
      // and join it again: "uno" would come back as "unouno".
      c.PACKET.BINDATALEN = 0;
      if (!s.data.empty()) c.SetPacketData(s.data, static_cast<long>(s.data.size()));
      if (s.op == 'b') {
        c.BufferData_();
      } else {
        c.GetBufferedData_();
        EXPECT_EQ(c.GetPacketData(), s.got);
      }
      EXPECT_EQ(c.SERVERREPLYBUFFERLEN_, s.buffered);
    }
  }
}

TEST(NetEmailPackets, DelimitedParts) {
  struct Case {
    std::string text;
    long n;
    bool skip_empty;
    std::string expected;
  };
  // Parts are counted from 1. Skipping treats a run of delimiters as one, so part 2 of "a,,,b" is
  // "b". An empty part at the very start still counts: "a" is part 2 of ",a" even when skipping.
  const std::vector<Case> cases = {
      {"a,b,c", 1, false, "a"},  {"a,b,c", 3, false, "c"}, {"a,b,c", 4, false, ""},
      {"a,,b", 2, false, ""},    {"a,,b", 2, true, "b"},   {"a,,b", 3, false, "b"},
      {",a", 1, false, ""},      {",a", 1, true, ""},      {",a", 2, true, "a"},
      {"a,b,", 3, false, ""},    {"", 1, false, ""},       {"a,b", 0, false, ""},
      {"uno ", 1, false, "uno"}, {"a,,,b", 2, true, "b"},  {"a;b", 2, false, ""},
  };
  Correo c;
  for (const Case& k : cases) {
    EXPECT_EQ(c.GetDelimitedPart_(k.text, k.n, k.skip_empty, ','), k.expected)
        << '"' << k.text << "\" " << k.n << ' ' << k.skip_empty;
    // The public form has no argument for skipping and must behave as the other does with false.
    if (!k.skip_empty) {
      EXPECT_EQ(c.GetDelimitedPart(k.text, k.n, ','), k.expected);
    }
  }
}

TEST_F(NetEmailTest, ErrorTrapNamesTheServerOfARefusedConnection) {
  Correo c;
  c.SERVERDESC_ = "Email (SMTP)";
  c.ERROR = netio::err::kWsaRefused;
  c.ErrorTrap("lo que sea", "NetEmailSend.Open");
  ASSERT_EQ(c.traps.size(), 1u);
  // The text passed in gives way to a sentence built from SERVERDESC_. The comparison stops before
  // " The error", where the number and its meaning begin.
  EXPECT_EQ(c.traps[0].substr(0, c.traps[0].find(" The error")),
            "NetEmailSend.Open: Could not open a connection to the remote Email (SMTP) Server.");

  c.ERROR = 0;
  c.ErrorTrap(std::string(600, 'x') + "   ", "f");
  // The text is cut to 512 characters before the closing period is added, so the result has 513.
  EXPECT_EQ(c.ERRORSTRING, std::string(512, 'x') + ".");
}

TEST_F(NetEmailTest, ARaisedServerErrorIsShownWhileTheTrapRunsAndTheConnectionCloses) {
  Correo c;
  c.SERVERDESC_ = "Email (SMTP)";
  c.STATE_ = 7;
  // The old text lets the test see that the trap already finds the new description, and that
  // afterwards the field is emptied, not restored.
  c.SERVERERRORDESC = "previo";
  EXPECT_EQ(c.ProcessRaiseError_("550 mailbox unavailable  "), 1);
  ASSERT_EQ(c.traps.size(), 1u);
  EXPECT_EQ(c.traps[0],
            "NetEmail._ProcessRaiseError: The Email (SMTP) Server returned error = 550 mailbox "
            "unavailable.");
  EXPECT_EQ(c.desc_seen[0], "550 mailbox unavailable");
  EXPECT_EQ(c.SERVERERRORDESC.Text(), "");
  EXPECT_TRUE(c.closed_called);
  EXPECT_EQ(c.STATE_, 0);
}

TEST_F(NetEmailTest, SendBufferCutsPacketsAndProcessSendItSendsTheCommand) {
  struct Case {
    // A count of 0 sends the whole text, and a count beyond its end sends what there is. 40000
    // bytes make 16384 + 16384 + 7232; 32768 make exactly two packets, with no empty third.
    long size;
    long count;
    std::vector<long> packets;
  };
  const std::vector<Case> cases = {
      {40000, 0, {16384, 16384, 7232}},
      {32768, 0, {16384, 16384}},
      {16384, 0, {16384}},
      {100, 0, {100}},
      {40000, 16385, {16384, 1}},
      {10, 50, {10}},
  };
  for (const Case& k : cases) {
    Correo c;
    c.SendBuffer(std::string(static_cast<std::size_t>(k.size), 'z'), k.count);
    EXPECT_EQ(c.sent, k.packets) << k.size << " " << k.count;
  }

  Correo c;
  c.SetPacketData("QUIT\r\n   ", 0);
  c.ProcessSendIt_();
  // The trailing blanks are dropped but the line end stays: "QUIT" and its two bytes make 6.
  EXPECT_EQ(c.sent, std::vector<long>{6});
  EXPECT_EQ(c.GetPacketData(), "QUIT\r\n");
}

// SendBuffer of 40,000 bytes over a real connection: three packets in order, all bytes arrive.
TEST_F(NetEmailTest, SendBufferDeliversEveryByteToAPeer) {
  Peer peer({"echo"});
  ASSERT_NE(peer.Port(), 0);
  std::string big;
  for (int i = 0; big.size() < 40000; ++i) big += std::to_string(i) + ",";
  big.resize(40000);

  std::mutex mutex;
  std::vector<long> sent;
  std::atomic<int> window_id{0};
  std::atomic<bool> done{false};
  constexpr int kStop = rt::ev::User + 21;
  // The window and the mail object are made, used and ended on this thread; the test thread
  // reaches them only by posting to the window.
  std::thread thread([&] {
    rt::Window window(rt::WindowKind::Dialog, "Correo");
    window.Open();
    Correo c;
    c.send_for_real = true;
    c.Init(0);
    c.Open("127.0.0.1", peer.Port());
    window_id = window.Id();
    while (auto e = window.Accept()) {
      if (e->code == kStop) break;
      c.TakeEvent(*e);
      // The done flag lets the sending run once, although further events may arrive before the
      // stop.
      if (c.OPENFLAG == 1 && c.PACKET.PACKETTYPE == netio::packet::kOpened && !done) {
        c.SendBuffer(big, 0);
        {
          std::lock_guard lock(mutex);
          // The lengths are copied before done is set, because the test thread may go on from that
          // moment.
          sent = c.sent;
        }
        c.Close();
        done = true;
      }
    }
    c.Kill();
    window.Close();
  });
  const auto end = std::chrono::steady_clock::now() + kSetUpLimit;
  while (!done && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  const std::string report = peer.Finish();
  while (window_id == 0) std::this_thread::sleep_for(5ms);
  rt::Event stop;
  stop.code = kStop;
  rt::PostToWindow(window_id, stop);
  thread.join();
  // Failure is judged only after the join: leaving the test earlier would destroy a thread that
  // can still be joined, and that ends the process.
  ASSERT_TRUE(done);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, (std::vector<long>{16384, 16384, 7232}));
  }
  EXPECT_NE(report.find("RECEIVED 40000 "), std::string::npos) << report;
  EXPECT_NE(report.find("TEXT b'0,1,2,3,"), std::string::npos) << report;
}

}  // namespace
}  // namespace merix::net::testing
