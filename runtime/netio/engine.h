// Inside the networking engine: what its parts share.
#pragma once

#include <string>
#include <string_view>

namespace merix::netio::detail {

// A Windows socket error number for a system error number.
long WsaFromErrno(int error);
// True while `address` is on the ban list.
bool IsBanned(std::string_view address);
// Outgoing packets and bytes still queued on a connection.
long PendingOutgoing(long socket, long sockid, long& packets, long& bytes);
// An owner gave its event number back: its connections end and its packets are dropped.
void ReleaseEvent(long event);

}  // namespace merix::netio::detail
