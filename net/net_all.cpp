/*
 * Gives networking objects their logging, error texts, engine lock, time conversions and folder
 * creation, with a few free text functions beside them. The constructor copies the process-wide
 * switches into the object, and Log filters by those copies before a line goes on to Trace_, which
 * puts the thread number in front. The atomic flags are shared by the whole process, while the
 * error numbers and the lock pointer belong to each object. Wait and Release must come in pairs on
 * one thread, and InterpretError must run while the error fields still hold the failure.
 */
#include "net/net_all.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "net/error_texts.h"
#include "runtime/core/clock.h"
#include "runtime/netio/netio.h"
#include "runtime/settings/command_line.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "strings/string_value.h"

namespace merix::net {

namespace {

// Set once per process by the first object's logging setup, then only read.
std::atomic<bool> g_setup_done{false};
std::atomic<bool> g_log_everything{false};
std::atomic<bool> g_errors_only{false};
std::atomic<bool> g_banner_written{false};

constexpr long kUnixEpochDay = 61730;  // 1 January 1970

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string UpperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The result points into the caller's text, so it is valid only as long as that text is. Trailing
// NULs go as well as spaces, while leading blanks stay: " ab " gives " ab".
std::string_view ClipText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::string NetBase64Encode(std::string_view text, long length) {
  if (length > 0 && static_cast<std::size_t>(length) < text.size())
    text = text.substr(0, static_cast<std::size_t>(length));
  strings::StringValue value;
  value.SetValue(text);
  value.Base64Encode(1);
  return value.GetValue();
}

NetAll_::NetAll_() {
  NetAll_::LoggingSetup_();
}

void NetAll_::ReadSwitchesAgain() {
  g_setup_done = false;
  g_log_everything = false;
  g_errors_only = false;
  g_banner_written = false;
}

void NetAll_::LoggingSetup_() {
  if (!g_setup_done.exchange(true)) {
    const netio::LogSwitches s = netio::ReadLogSwitches(rt::CommandLine());
    if (!s.none) {
      g_log_everything = s.everything;
      g_errors_only = s.errors_only;
      // The object's own switches are set early here only so that Log lets this line through; both
      // are overwritten from the shared flags below.
      if (s.errors_only) {
        LOGGINGON = s.everything ? 1 : 0;
        LOGGINGERRORSONLY = 1;
        Log("======== Object Logging : Errors only (/netkitlogerrors) ========", "", 1);
      }
    }
  }
  LOGGINGON = g_log_everything ? 1 : 0;
  LOGGINGERRORSONLY = g_errors_only ? 1 : 0;
  if (LOGGINGON) Log("Initialisation", "_NetAll._LoggingSetup", 0);
}

void NetAll_::Log(std::string_view text, std::string_view label, long level) {
  if (level != 2) {
    if (LOGGINGON == 0 && LOGGINGERRORSONLY == 0) return;
    if (LOGGINGON == 0 && LOGGINGERRORSONLY != 0 && level != 1) return;
  }
  // The flag is set before the call because LogBanner_ writes through Log itself; set afterwards,
  // the two would call each other without end.
  if (!g_banner_written.exchange(true)) LogBanner_();
  std::string line(ClipText(label));
  line += " - ";
  line += text;
  Trace_(line);
}

void NetAll_::Trace_(std::string_view text) {
  std::string line = "[netKit][thread=" + std::to_string(rt::ThreadNumber()) + "] ";
  line += ClipText(text);
  strings::StringValue trace;
  trace.Trace(line, false);
}

void NetAll_::TraceLine(std::string_view text) {
  Trace_(text);
}

void NetAll_::LogBanner_() {
  std::error_code ec;
  const std::string program =
      LowerAscii(std::filesystem::read_symlink("/proc/self/exe", ec).string());
  Log("Using NetKit (Object) version 11.05 in application " + program, "", 0);
  Log("NetKit (Object) Information: Net:MaxBinData = " + std::to_string(netio::kMaxBinData) +
          " Size(Net:PacketType) = 17001 Size(Net:PublicServicesQType) = 596"
          " Size(Net:ServiceType) = 348 Size(Net:RemoteType) = 148",
      "", 0);
  Log("NetKit (Object) built for Linux with OpenSSL 3", "", 0);
}

void NetAll_::Wait(long) {
  if (NOCRITSECTIONPOINTER_) return;
  if (!NETCRITICAL_) {
    NETCRITICAL_ = netio::NetGet_NetCriticalSection();
    if (!NETCRITICAL_) {
      // After one failure Wait and Release both become no-ops for this object, so a pair stays
      // balanced and no unlock comes without its lock.
      NOCRITSECTIONPOINTER_ = 1;
      Log("Error. Could not get address of Critical Section from the NetKit DLL.", "_NetAll.Wait",
          1);
      return;
    }
  }
  NETCRITICAL_->lock();
}

void NetAll_::Release(long) {
  if (NOCRITSECTIONPOINTER_) return;
  if (!NETCRITICAL_) {
    Log("Error. Calling _NetAll._Release() before calling Wait().", "_NetAll.Release", 1);
    return;
  }
  NETCRITICAL_->unlock();
}

std::string NetAll_::InterpretError() {
  if (auto text = ObjectErrorText(ERROR, WINSOCKERROR, SSLERROR)) return *text;
  if (LOGGINGON)
    Log("Not an object level error - need to ask the NetKit DLL (NetErrorStr)",
        "_NetAll.InterpretError", 1);
  std::string text(ClipText(netio::NetErrorStr(ERROR)));
  text += " [listed by NetErrorStr]";
  if (text.size() > 512) text.resize(512);
  if (LOGGINGON)
    Log("Error = " + std::to_string(ERROR) + " NetErrorStr returned : " + text,
        "_NetAll.InterpretError", 1);
  return text;
}

// ---- time ----

long NetAll_::ToUnixTime(long date, long time) {
  // Worked out wide and kept to 32 bits, as the field that receives it holds.
  std::int64_t seconds = time / 100;
  // A date up to the epoch day adds nothing and leaves only the time of day. Date 61731 with time
  // 360001 gives 3600 + 86400 = 90000.
  if (date > kUnixEpochDay) seconds += (std::int64_t{date} - kUnixEpochDay) * 86400;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

long NetAll_::UnixToDate(long seconds) {
  if (seconds < 86400) return 0;
  return seconds / 86400 + kUnixEpochDay;
}

long NetAll_::UnixToTime(long seconds) {
  if (seconds < 0) return 0;
  // Times count hundredths of a second from 1, so midnight is 1 and 0 is left for negative input.
  // 90000 gives 3600 * 100 + 1 = 360001, which ToUnixTime divides back to 3600.
  return (seconds % 86400) * 100 + 1;
}

double NetAll_::MillisecondsSinceDay(long day) {
  const std::int64_t now = core::NowUnixMs();
  const std::int64_t today = now / 86400000 + kUnixEpochDay;
  // Whole days since `day` plus the part of today already gone: 5 ms into day 61732, asked about
  // day 61731, gives 86400000 + 5.
  return static_cast<double>((today - day) * 86400000 + now % 86400000);
}

// ---- folders and code pages ----

long NetAll_::CreateFolder(std::string_view path) {
  const std::string_view clipped = ClipText(path);
  if (clipped.empty()) return 0;
  if (clipped.size() >= 2 && clipped[1] == ':' && clipped.size() <= 3) return 0;
  if (clipped.substr(0, 2) == "\\\\" && clipped.find('\\', 2) == std::string_view::npos) return 0;
  const std::size_t cut = clipped.find_last_of("\\/");
  // Parents are made first: "a\b\c" tries "a", then "a\b", then itself. Their results are ignored
  // because mkdir also fails for a folder that exists; only the last folder's result is returned.
  if (cut != std::string_view::npos && cut > 0) CreateFolder(clipped.substr(0, cut));
  const rt::ResolvedPath resolved = rt::ResolvePath(clipped);
  if (!resolved) return -1;
  return mkdir(resolved.path.c_str(), 0777) == 0 ? 0 : -1;
}

void NetAll_::SetCodePage(long charset, bool from_window) {
  // The windows' font character set is Windows-1252's (charset 0) throughout the program.
  CODEPAGE = strings::StringValue::CharsetToCodePage(charset, from_window);
}

}  // namespace merix::net
