// The SMTP client's reading of what a server answers: any bytes, cut into packets at any points,
// go through the putting together of split and multi-line replies, the reading of the reply code
// and the dialogue, with mails queued. Besides crashes and reads past a buffer, it stops on:
// - bytes held back for an unfinished reply that outgrow one packet;
// - a reply code read from anything but the three digits the server sent;
// - a mail reported as sent on a reply other than 250;
// - a reply that ended (its packet closed with CR LF) and still leaves the held bytes full, so
//   that no later reply could ever be read;
// - a mail that leaves the queue neither sent nor named in an error report.
//
// The input: one byte of options, one byte saying how the stream is cut (bit 0: after every LF
// as well; the rest: how many cut points follow), the cut points as 16-bit little-endian
// offsets, three bytes that stretch the stream (a count of 128-byte runs, one byte that says
// where they go, the byte they repeat), and then the server's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "net/mail/net_email_send.h"
#include "runtime/netio/netio.h"

namespace {

using merix::net::NetEmailSend;
namespace smtp = merix::net::smtp;
namespace netio = merix::netio;

constexpr std::size_t kCapacity = netio::kMaxBinData;

// A sender whose commands go nowhere and whose connection opens at once.
class Dialogo : public NetEmailSend {
 public:
  Dialogo() { SUPPRESSERRORMSG = 1; }
  long sent = 0, dropped = 0;

  void Log(std::string_view text, std::string_view, long) override {
    constexpr std::string_view kReplyRead = "<-- Data : ";
    constexpr std::string_view kDropped = "Correo no enviado: ";
    if (text.starts_with(kDropped)) ++dropped;
    if (!text.starts_with(kReplyRead)) return;
    // The code read is the server's three digits, or 0 when it sent no such three.
    const long code = std::strtol(std::string(text.substr(kReplyRead.size())).c_str(), nullptr, 10);
    const std::string_view reply = PACKET.Data();
    const bool digits =
        reply.size() >= 3 &&
        std::all_of(reply.begin(), reply.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    if (code != (digits ? std::strtol(std::string(reply.substr(0, 3)).c_str(), nullptr, 10) : 0))
      std::abort();
  }
  void MessageSent() override {
    if (!PACKET.Data().starts_with("250")) std::abort();
    ++sent;
  }
  void Send() override {
    if (PACKET.BINDATALEN < 0 || PACKET.BINDATALEN > static_cast<long>(kCapacity)) std::abort();
  }
  void SSLSwitchToSSL_(long, long) override { SSL = 1; }
  long VerifyCommonName_() override { return 0; }
  void TryOpen_() override {
    OPENFLAG = 1;
    SERVERREPLYBUFFER_.clear();
    SERVERREPLYBUFFERLEN_ = 0;
    STATE_ = smtp::kWaitWelcome;
  }
  void Abort() override {
    OPENFLAG = 0;
    NetEmailSend::Abort();
  }
  void Close() override {
    OPENFLAG = 0;
    NetEmailSend::Close();
  }

  void Event(long type) {
    PACKET.PACKETTYPE = type;
    PACKET.SHAREDMEMORY = nullptr;
    PACKET.BINDATALEN = 0;
    Process();
  }
  // One packet as the connection hands it over: never more than a packet holds.
  void Packet(std::string_view data) {
    PACKET.PACKETTYPE = netio::packet::kData;
    std::copy(data.begin(), data.end(), PACKET.BINDATA.begin());
    PACKET.SHAREDMEMORY = nullptr;
    PACKET.BINDATALEN = static_cast<long>(data.size());
    ERROR = 0;
    Process();
    if (SERVERREPLYBUFFERLEN_ < 0 || SERVERREPLYBUFFERLEN_ > static_cast<long>(kCapacity) ||
        SERVERREPLYBUFFER_.size() > kCapacity)
      std::abort();
    if (data.size() > 1 && data.ends_with("\r\n") &&
        SERVERREPLYBUFFERLEN_ >= static_cast<long>(kCapacity))
      std::abort();
    if (STATE_ == smtp::kSwitchingToSsl) Event(netio::packet::kOpened);
  }
};

// The mail every run queues, built once.
const merix::net::DataQueueRecord& Mail() {
  static const merix::net::DataQueueRecord mail = [] {
    Dialogo builder;
    builder.Init(0);
    builder.FROM = "Ana <ana@ejemplo.com>";
    builder.TOLIST = "luis@ejemplo.com";
    builder.CCLIST = "\"Perez, Eva\" <eva@ejemplo.com>";
    builder.BCCLIST = "juan@ejemplo.com";
    builder.SUBJECT = "Libro IVA";
    builder.MESSAGETEXTST->SetValue("Hola\r\n.\r\nfin");
    if (builder.BuildMail(2) != 1) std::abort();
    merix::net::DataQueueRecord record = builder.DATAQUEUE->front();
    builder.DATAQUEUE->clear();
    builder.Kill();
    return record;
  }();
  return mail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t options = data[0];
  const bool cut_at_lines = data[1] & 1;
  const std::size_t points = data[1] >> 1;
  std::size_t at = 2;
  std::set<std::size_t> cuts;
  for (std::size_t i = 0; i < points && at + 1 < size; ++i, at += 2)
    cuts.insert(data[at] | static_cast<std::size_t>(data[at + 1]) << 8);
  if (at + 3 > size) return 0;
  const std::size_t runs = data[at], where = data[at + 1];
  const char filler = static_cast<char>(data[at + 2]);
  at += 3;
  std::string stream(reinterpret_cast<const char*>(data) + at, size - at);
  stream.insert(stream.size() * where / 256, runs * 128, filler);

  Dialogo mail;
  mail.Init(0);
  mail.HELO = "pc";
  mail.SECUREEMAILSTARTTLS = options & 1;
  if (options & 2) mail.AUTHUSER = "usuario";
  if (options & 4) mail.AUTHPASSWORD = "clave";
  mail.ALLOWPLAINTEXTAUTH = (options >> 3) & 1;
  mail.OPTIONSKEEPCONNECTIONOPEN = (options >> 4) & 1;
  mail.RECONNECTAFTERXMSGS = (options >> 5) & 1;
  const long queued = 1 + (options >> 6) % 3;
  for (long i = 0; i < queued; ++i) mail.DATAQUEUE->push_back(Mail());
  mail.TryOpen_();
  mail.Event(netio::packet::kOpened);

  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const bool cut = i + 1 == stream.size() || cuts.contains(i + 1) ||
                     (cut_at_lines && stream[i] == '\n') || i + 1 - start == kCapacity;
    if (!cut) continue;
    mail.Packet(std::string_view(stream).substr(start, i + 1 - start));
    start = i + 1;
    if (static_cast<long>(mail.DATAQUEUE->size()) > queued) std::abort();
  }
  mail.Event(netio::packet::kIdle);
  mail.ConnectionClosed();
  mail.OPENFLAG = 0;
  mail.Kill();
  // Every mail was sent or named as dropped, once.
  if (mail.sent + mail.dropped != queued) std::abort();
  return 0;
}
