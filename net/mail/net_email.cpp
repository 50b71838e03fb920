// NetEmail: the message object's life cycle, its packets and buffered replies, and its errors.
// The parser of received mail is in mail_parser.cpp and mail_attachments.cpp.
#include "net/mail/net_email.h"

#include <algorithm>

namespace merix::net {

namespace {

// The most bytes one packet carries here; packet reads, packet writes and the joined reply buffer
// are all cut to it.
constexpr long kPacketCapacity = netio::kMaxBinData;

// Owner and plain pointer go together: the plain one does not own the queue and would dangle after
// the reset. Once it is null, a test such as the parser's `if (ATTACHMENTLISTQ)` skips the queue.
template <class Queue>
void Dispose(std::unique_ptr<Queue>& owner, Queue*& reference) {
  if (owner) owner->clear();
  owner.reset();
  reference = nullptr;
}

}  // namespace

NetEmail::NetEmail()
    : MESSAGETEXTST(std::make_unique<strings::StringValue>()),
      MESSAGEHTMLST(std::make_unique<strings::StringValue>()),
      WHOLEMESSAGEST(std::make_unique<strings::StringValue>()) {}

NetEmail::~NetEmail() {
  MESSAGETEXTST.reset();
  MESSAGEHTMLST.reset();
  WHOLEMESSAGEST.reset();
}

std::string NetEmail::Label(std::string_view operation, bool with_server) const {
  std::string label = "NetEmail." + std::string(operation);
  if (with_server) label += " (" + SERVERDESC_.Text() + ")";
  return label;
}

// ---- life cycle ----

void NetEmail::Init(long mode) {
  Log("Init Called", Label("Init", false), 0);
  // A second Init keeps the queues it finds.
  if (!ATTACHMENTLISTQ_) ATTACHMENTLISTQ_ = std::make_unique<AttachmentQueue>();
  if (!EMBEDLISTQ_) EMBEDLISTQ_ = std::make_unique<AttachmentQueue>();
  if (!EMAILSLISTQ_) EMAILSLISTQ_ = std::make_unique<MailboxListQueue>();
  if (!EMAILSDONEBEFOREQ_) EMAILSDONEBEFOREQ_ = std::make_unique<MailboxDoneQueue>();
  // Set on every call, so an Init after Kill, which nulled these pointers, aims them at the newly
  // made queues.
  ATTACHMENTLISTQ = ATTACHMENTLISTQ_.get();
  EMBEDLISTQ = EMBEDLISTQ_.get();
  EMAILSLISTQ = EMAILSLISTQ_.get();
  EMAILSDONEBEFOREQ = EMAILSDONEBEFOREQ_.get();
  // Unlike the queues, these settings are overwritten by a second Init; values a caller gave them
  // earlier are lost.
  ASYNCOPENUSE = 1;
  ASYNCOPENTIMEOUT = 1200;
  INACTIVETIMEOUT = 9000;
  MAXTRIES = 5;
  NetSimple::Init(mode);
}

void NetEmail::Open(std::string_view server, std::uint16_t port) {
  // An object already in use keeps its connection: the call returns without an error or a log
  // line.
  if (OPENFLAG != 0) return;
  Log("Attempting to open connection to remote " + SERVERDESC_.Text() + " Server",
      Label("Open", true), 0);
  NetSimple::Open(server, port);
}

void NetEmail::Close() {
  Log("Attempting to close the connection to the remote " + SERVERDESC_.Text() + " Server",
      Label("Close", true), 0);
  NetSimple::Close();
  STATE_ = 0;
}

long NetEmail::Kill() {
  Log("Kill called", Label("Kill", true), 0);
  const long result = NetSimple::Kill();
  Dispose(ATTACHMENTLISTQ_, ATTACHMENTLISTQ);
  Dispose(EMBEDLISTQ_, EMBEDLISTQ);
  Dispose(EMAILSLISTQ_, EMAILSLISTQ);
  Dispose(EMAILSDONEBEFOREQ_, EMAILSDONEBEFOREQ);
  Free();
  Log("End of Kill()", Label("Kill", true), 0);
  return result;
}

// Gives up the raw message only; the text and HTML bodies stay readable until FreeStrings.
void NetEmail::Free() {
  Log("Freeing extra memory used by the object.", Label("Free", true), 0);
  if (WHOLEMESSAGEST) WHOLEMESSAGEST->FreeValue(true, true);
  Log("End of free()", Label("Free", true), 0);
}

void NetEmail::FreeStrings() {
  for (auto* text : {MESSAGETEXTST.get(), MESSAGEHTMLST.get(), WHOLEMESSAGEST.get()})
    if (text) text->FreeValue(true, true);
  // With both at 0, the next DecodeHeaderText_ calls SetCodePage again, so one message's encoding
  // does not carry over to the next.
  ENCODING = 0;
  CODEPAGE = 0;
}

void NetEmail::ErrorTrap(std::string_view text, std::string_view function) {
  std::string passed;
  // For a refused connection the caller's text is replaced by one that names the server; any other
  // text is clipped and held to 512 bytes.
  if (ERROR == netio::err::kWsaRefused) {
    passed = "Could not open a connection to the remote " + SERVERDESC_.Text() + " Server";
  } else {
    passed = ClipText(text);
    if (passed.size() > 512) passed.resize(512);
  }
  NetSimple::ErrorTrap(passed, function);
}

long NetEmail::ProcessRaiseError_(std::string_view error) {
  // Holds the server's reply only while ErrorTrap runs, so code reached from there can read it; it
  // is empty again before the connection closes.
  SERVERERRORDESC = error;
  ErrorTrap("The " + SERVERDESC_.Text() + " Server returned error = " + std::string(error),
            "NetEmail._ProcessRaiseError");
  SERVERERRORDESC.Clear();
  Close();
  return 1;
}

// ---- packets ----

std::string NetEmail::ObjectTypeName() {
  switch (OBJECTTYPE_) {
    case 1:
      return "Mail Client";
    case 2:
      return "POP Client";
    case 3:
      return "SMTP Client";
    case 4:
      return "NNTP Client";
    case 5:
      return "IMAP Client";
    default:
      return "Unknown Type";
  }
}

std::string NetEmail::GetPacketData() {
  if (PACKET.BINDATALEN <= 0) return {};
  const long n = std::min(PACKET.BINDATALEN, kPacketCapacity);
  return std::string(PACKET.BINDATA.data(), static_cast<std::size_t>(n));
}

// The count as it stands, without the limits GetPacketData applies, so it can differ from the size
// of that string.
long NetEmail::GetPacketDataLength() {
  return PACKET.BINDATALEN;
}

long NetEmail::SetPacketData(std::string_view data, long length) {
  // Without a positive length the clipped text is measured; to send what clipping would drop, the
  // caller must give the length. A length of 10 with 4 bytes of data sends 4.
  long count = length > 0 ? length : static_cast<long>(ClipText(data).size());
  // Bytes the caller does not have are not sent.
  count = std::min(count, static_cast<long>(data.size()));
  if (count > kPacketCapacity) {
    ErrorTrap("The data passed was too large for a single packet and was truncated! ",
              "NetEmail.SetPacketData");
    count = kPacketCapacity;
  }
  std::copy_n(data.begin(), count, PACKET.BINDATA.begin());
  PACKET.SHAREDMEMORY = nullptr;
  PACKET.BINDATALEN = count;
  return count;
}

void NetEmail::SendBuffer(std::string_view data, long count) {
  // A count that is not positive or exceeds the data means all of it, unclipped, where
  // SetPacketData would clip.
  if (count <= 0 || count > static_cast<long>(data.size())) count = static_cast<long>(data.size());
  if (count == 0) {
    // Nothing to send is the connection's error to report, as an empty packet always is.
    PACKET.SHAREDMEMORY = nullptr;
    PACKET.BINDATALEN = 0;
    Send();
    return;
  }
  SendString(data.substr(0, static_cast<std::size_t>(count)));
}

void NetEmail::BufferData_() {
  const std::string_view packet(
      PACKET.BINDATA.data(),
      static_cast<std::size_t>(std::clamp(PACKET.BINDATALEN, 0L, kPacketCapacity)));
  // The length, not the string, says what is held: GetBufferedData_ empties the buffer by zeroing
  // the length alone, so old text may still be in the string and is overwritten here.
  if (SERVERREPLYBUFFERLEN_ <= 0) {
    SERVERREPLYBUFFER_.assign(packet);
  } else {
    SERVERREPLYBUFFER_.resize(static_cast<std::size_t>(SERVERREPLYBUFFERLEN_));
    SERVERREPLYBUFFER_ += packet;
    // Bytes past the capacity are dropped, since the buffer must later fit back into one packet.
    if (SERVERREPLYBUFFER_.size() > static_cast<std::size_t>(kPacketCapacity))
      SERVERREPLYBUFFER_.resize(static_cast<std::size_t>(kPacketCapacity));
  }
  SERVERREPLYBUFFERLEN_ = static_cast<long>(SERVERREPLYBUFFER_.size());
}

// Puts the held bytes in front of the current packet and makes the result the packet: "+OK 3 mes"
// held and "sages" arriving become "+OK 3 messages". With an empty packet, the held bytes alone
// are put back.
void NetEmail::GetBufferedData_() {
  const std::size_t held = std::min(static_cast<std::size_t>(std::max(SERVERREPLYBUFFERLEN_, 0L)),
                                    SERVERREPLYBUFFER_.size());
  // Joined in a separate string because the copy below overwrites BINDATA, from which
  // GetPacketData still has to read.
  std::string joined = SERVERREPLYBUFFER_.substr(0, held);
  if (PACKET.BINDATALEN > 0) joined += GetPacketData();
  if (joined.size() > static_cast<std::size_t>(kPacketCapacity))
    joined.resize(static_cast<std::size_t>(kPacketCapacity));
  std::copy(joined.begin(), joined.end(), PACKET.BINDATA.begin());
  PACKET.SHAREDMEMORY = nullptr;
  PACKET.BINDATALEN = static_cast<long>(joined.size());
  if (LOGGINGON)
    Log("Okay we put the buffered lines together and got [" + joined + "]",
        Label("_GetBufferedData", true), 0);
  SERVERREPLYBUFFERLEN_ = 0;
}

void NetEmail::ProcessSendIt_() {
  // The length comes from clipping the whole of BINDATA, not from BINDATALEN, so a command must be
  // stored with the rest of the field blanked; leftovers of a longer packet would go out with it.
  const std::string_view command =
      ClipText(std::string_view(PACKET.BINDATA.data(), PACKET.BINDATA.size()));
  if (LOGGINGON) Log("Sending [" + std::string(command) + "]", Label("_ProcessSendIt", true), 0);
  PACKET.SHAREDMEMORY = nullptr;
  PACKET.BINDATALEN = static_cast<long>(command.size());
  Send();
}

std::string NetEmail::GetDelimitedPart(std::string_view text, long n, char separator) {
  return GetDelimitedPart_(text, n, false, separator);
}

// Parts count from 1; an `n` below 1 or past the last part gives "". Text that ends in a separator
// has an empty last part.
std::string NetEmail::GetDelimitedPart_(std::string_view text, long n, bool skip_empty,
                                        char separator) {
  text = ClipText(text);
  long counted = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    const bool empty = end == start;
    // A skipped part must not reach `++counted`, hence the order of the test. With skipping, part
    // 2 of "a,,b" is "b"; without it, "". An empty part at the very start counts either way.
    if (!(skip_empty && empty && start != 0) && ++counted == n)
      return std::string(text.substr(start, end - start));
    start = end + 1;
  }
  return {};
}

}  // namespace merix::net
