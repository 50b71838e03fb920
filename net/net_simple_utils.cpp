// NetSimple's smaller operations: header fields, hexadecimal numbers, the server's clients, the
// engine's pending packets, ping and the ban list.
#include <cstdint>

#include "net/net_simple.h"
#include "strings/string_value.h"

namespace merix::net {

namespace {

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Positions count from 1 and include both ends; an end below 1 or past the text means the whole
// text. The result is "" when the field is absent or the range is empty.
std::string NetSimple::GetHeaderField(std::string_view name, std::string_view text, long start,
                                      long end, long no_case) {
  const long length = static_cast<long>(ClipText(text).size());
  if (start < 1) start = 1;
  if (end < 1 || end > length) end = length;
  if (start > end) return {};
  std::string key(ClipText(name));
  // The colon keeps "To" from finding a line such as "Topic: x".
  if (!key.ends_with(':')) key += ':';
  const std::size_t blank_line = text.find("\r\n\r\n");
  if (blank_line != std::string_view::npos) {
    // The header stops before the first blank line: in "A: 1\r\n\r\nbody" the break is found at
    // offset 4, so p is 5 and end becomes 4.
    const long p = static_cast<long>(blank_line) + 1;
    if (p > 0 && p < end) end = p - 1;
  }
  // Tested again because the cut may leave end before start, as when the text opens with a blank
  // line or start lies in the body.
  if (start > end) return {};

  strings::StringValue lines;
  lines.SetValue(
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1)));
  lines.Split("\r\n", "", "", "", true, false, false, false, false, false, false);
  // A line without a colon continues the one before it.
  for (long n = lines.LineCount(); n >= 2; --n) {
    const std::string line = lines.GetLine(n);
    if (line.find(':') != std::string::npos) continue;
    lines.SetLine(n - 1, lines.GetLine(n - 1) + line);
    lines.DeleteLine(n);
  }
  const long found = lines.FindLine(key, 1, 1, 0, false, 1, false, no_case != 0);
  if (found == 0) return {};
  const std::string line = lines.GetLine(found);
  return std::string(Trim(std::string_view(line).substr(key.size())));
}

std::string NetSimple::GetHeaderFieldFromObject(std::string_view name,
                                                const strings::StringValue& object, long start,
                                                long end, long no_case) {
  return GetHeaderField(name, object.GetValuePtr(), start, end, no_case);
}

// Stops at the first character that is no hexadecimal digit: "1F" gives 31, "0x1F" gives 0 and an
// empty text gives 0.
long NetSimple::HexToLong(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::uint32_t value = 0;  // wraps as the 32-bit result does
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // The top bit becomes the sign, so "FFFFFFFF" gives -1.
  return static_cast<std::int32_t>(value);
}

// Gives eight lower-case digits from the low 32 bits: 255 becomes "000000ff" and -1 becomes
// "ffffffff", which HexToLong turns back into the same numbers.
std::string NetSimple::LongToHex(long value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto v = static_cast<std::uint32_t>(value);
  std::string out(8, '0');
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = kDigits[(v >> (28 - 4 * i)) & 15];
  return out;
}

// Leaves its answer in OUTGOINGDLLPACKETS and OUTGOINGDLLPACKETSBYTES; an illegal option leaves
// both as they were.
void NetSimple::GetInfo(long option, long socket, long sockid) {
  if (option != 1 && option != 2) {
    Log("Illegal p_Options = " + std::to_string(option), "NetSimple.GetInfo", 1);
    return;
  }
  if (CONNECTION_.MODE != 0) UpdateServerConnections_(0);
  // Two zeros stand for the object's own connection.
  if (socket == 0 && sockid == 0) {
    socket = CONNECTION_.SOCKET;
    sockid = CONNECTION_.SOCKID;
  }
  // The record goes both ways: it carries the socket and its id in, and is read afterwards as
  // bytes in [0] and packets in [1].
  long record[2] = {socket, sockid};
  netio::NetOptions(
      option == 1 ? netio::kOptionPendingPackets : netio::kOptionPendingPacketsAndBytes,
      sizeof record, record);
  OUTGOINGDLLPACKETS = record[1];
  // Option 1 asks for packets alone, so record[0] is not taken as a byte count.
  OUTGOINGDLLPACKETSBYTES = option == 1 ? 0 : record[0];
}

// A nonzero only_clear empties the list without asking the engine for a new one. With no list
// attached nothing happens.
void NetSimple::UpdateServerConnections_(long only_clear) {
  if (!QSERVERCONNECTIONS_) return;
  QSERVERCONNECTIONS_->clear();
  if (!only_clear) netio::NetSimpleGetServerConnections(CONNECTION_, *QSERVERCONNECTIONS_);
}

long NetSimple::Ping(std::string_view host, long count) {
  return netio::NetPing(host, count);
}
void NetSimple::Ban(std::string_view address) {
  netio::NetBan(address);
}
void NetSimple::UnBan(std::string_view address) {
  netio::NetUnBan(address);
}
long NetSimple::IsBanned(std::string_view address) {
  return netio::NetIsBanned(address);
}
std::string NetSimple::GetBanned(long n) {
  return netio::NetGetBanned(n);
}

}  // namespace merix::net
