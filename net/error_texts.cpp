// The texts of the networking classes' own error codes, in the order they are looked up.
#include "net/error_texts.h"

namespace merix::net {

namespace {

// Turns the networking classes' own error codes into text, and lists which codes have one. Fixed
// messages sit in a constant table that both functions walk, while two further codes are handled
// in code because their text includes a number supplied by the caller. A lookup tries those two
// first, then scans the table, and gives an empty optional when nothing matches. No state is kept
// between calls, so the functions can be called in any order.
struct ErrorText {
  // Lookup key, unique within the table. The scan stops at the first match, so a second row with
  // the same code would never be reached, yet ObjectErrorCodes would list that code twice.
  long code;
  // Points at a string literal, which lives as long as the program, so the table owns nothing and
  // can be constexpr.
  const char* text;
};

// -91 and -92 carry the lower-level number and are built apart.
constexpr ErrorText kTexts[] = {
    {0, "General Object level error"},
    {2, "File Not Found"},
    {3, "Path not Found"},
    {-1, "Unknown Error (was previously NetKit DLL not actively initiated)"},
    {-2, "NetKit DLL already active. Certain options can't be set once the DLL is loaded."},
    {-3, "Too many NetKit NetAuto Instances on one machine"},
    {-4, "Invalid structure size"},
    {-5, "Main start sequence faile"},
    {-6, "CallBack window timeout"},
    {-7, "Accepted data too short"},
    {-8, "Data is out of topic"},
    {-9, "Unknown packet type received"},
    {-10, "Not all data sent"},
    {-11, "Not all data received"},
    {-12, "You are trying to send data to someone who is not in the receivers (servers) list."},
    {-13, "No request"},
    {-14, "Request not found"},
    {-15, "No servers"},
    {-16, "Server not found"},
    {-17, "Service not supported"},
    {-18, "Bad response address"},
    {-19, "New thread failed"},
    {-20, "Address not found"},
    {-21, "Incorrect WinSock DLL version"},
    {-22, "Bad parameters passed to function"},
    {-23, "Too many listening sockets. The maximum has been reached"},
    {-24, "Socket dead. Could not find socket in listening queue"},
    {-25, "An incompatible packet version was received"},
    {-26, "This machine has no IP address"},
    {-27, "The service is marked as inactive, because a previous error occurred"},
    {-28, "The simple connection was not closed properly"},
    {-29, "Too many sending sockets. The maximum has been reached"},
    {-30,
     "An error occurred while trying to access a memory queue (read or write error). The queue "
     "could be full or there is not enough memory"},
    {-31, "An error occurred while trying to load the NetKit DLL. The DLL could not be loaded."},
    {-32, "Unable to allocate the requested memory"},
    {-33,
     "Host or Socket not specified. Please set the <object>.packet.ToIp and "
     "<object>.packet.OnSocket before sending data."},
    {-34, "Could not find connected client in Simple Connect Client or Server"},
    {-35, "An error occurred while trying to access a file"},
    {-36, "The connection is not open"},
    {-37, "The NetKit object requires more properties to contain valid values"},
    {-38, "This functionality is no longer supported"},
    {-39, "Could not open a connection to the specified host machine"},
    {-40, "Could not send NetSimple Data"},
    {-41, "a General FTP error occurred"},
    {-42, "Invalid String Size"},
    {-43, "No Phone Book Entry. You need a Phone Book Entry before you can dial."},
    {-44, "The Ras Object is not in the DLL queue."},
    {-45, "The Ras Object is busy opening another RAS connection."},
    {-46, "Could Not Load the Dial-Up Networking Windows Procedures. DUN will be disabled."},
    {-47, "Could not load the WinSock DLL. NetKit needs this to be able to work."},
    {-48, "Call Back Window Already Closed"},
    {-49, "Could not create new thread to start NetKit DLL Callback Window"},
    {-50, "Could not load some run-time procedures"},
    {-51, "Received a corrupt packet"},
    {-52, "No Posting allowing"},
    {-53, "Open Timeout or Failure error"},
    {-54, "Ping unsuccessful"},
    {-55, "Connection already open"},
    {-56, "NetKit DLL not actively initiated"},
    {-57, "Connection was closed because it was idle (inactive)"},
    {-58, "Already busy with a command"},
    {-59, "No Data was received"},
    {-60, "Object's Init method not called before the Object was used"},
    {-61, "SSL General Failure"},
    {-62, "SSL Client failed to Connect"},
    {-63, "SSL Server failed to Listen"},
    {-64, "SSL Server failed to Accept New Connection"},
    {-65, "SSL Failed to Load Certificate"},
    {-66, "SSL Failed to Load Private Key"},
    {-67, "SSL Local Certificate or Private Key are Invalid"},
    {-68, "SSL Failed to Load CA Root File"},
    {-69, "The SSL Remote Certificate Failed Verification"},
    {-70, "The SSL Remote Certificate Had Invalid Dates"},
    {-71, "The SSL Remote Certificate Common Name did not match the Server Name"},
    {-72, "SSL Incorrect SSL DLL Version"},
    {-73,
     "SSL Could Not Load TLS DLLs [Could not load the TLS DLLs - libssl-1_1.dll, "
     "libcrypto-1_1.dll, msvcr120.dll]"},
    {-74, "SSL Write Failed"},
    {-75, "SSL Read Failed"},
    {-90, "NetKit Object and DLL versions do not match"},
};

}  // namespace

// The two numbers matter only for -91 and -92; for other codes they are ignored. Zero is an
// ordinary key here: code 0 yields the general error text, not an empty result, so a caller cannot
// read a returned text as proof that something failed.
std::optional<std::string> ObjectErrorText(long code, long winsock_error, long ssl_error) {
  // Only the socket number is used: -91 with 10054 gives a text ending in "(10054)", whatever
  // ssl_error holds.
  if (code == -91) return "NetKit WinSock Error (" + std::to_string(winsock_error) + ")";
  if (code == -92) return "NetKit SSL Error (" + std::to_string(ssl_error) + ")";
  // A linear scan, so rows need no sorting. For example -22, the code NetHttpClient::Refuse sets,
  // finds "Bad parameters passed to function". The text is copied into a string the caller owns.
  for (const ErrorText& t : kTexts)
    if (t.code == code) return std::string(t.text);
  // Reached for gaps in the table such as 1 or -80, and for positive codes above 3.
  return std::nullopt;
}

// Codes come in table order, not numeric order: 0, 2, 3, then -1 downwards.
std::vector<long> ObjectErrorCodes() {
  std::vector<long> codes;
  for (const ErrorText& t : kTexts) codes.push_back(t.code);
  // These two have no table row, so they are added by hand. A new code built apart in
  // ObjectErrorText needs a line here too, or the list would omit it.
  codes.push_back(-91);
  codes.push_back(-92);
  return codes;
}

}  // namespace merix::net
