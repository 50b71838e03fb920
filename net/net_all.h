// NetAll_: the root of the networking classes. Every networking object carries its error fields,
// its logging switches and its access to the engine's process-wide lock; the class also gives
// the error texts, the Unix-time conversions, folder creation and the choice of code page.
//
// Log lines read "[st][<thread>] [netKit][thread=<thread>] <label> - <text>". Which of them are
// written follows the command line's switches, read once per process by the first object:
// "/netnolog" (nothing, and nothing more is read), "/netkitlog" or "/netall" (everything),
// "/netkitlogerrors" or "/neterrors" (errors only). Level 2 lines are always written.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace merix::net {

class NetAll_ {
 public:
  NetAll_();
  virtual ~NetAll_() = default;
  NetAll_(const NetAll_&) = delete;
  NetAll_& operator=(const NetAll_&) = delete;

  long ERROR = 0;
  long WINSOCKERROR = 0;
  long SSLERROR = 0;
  std::string ERRORSTRING;
  long LOGGINGON = 0;
  long LOGGINGERRORSONLY = 0;
  long USETHISTHREAD = 0;  // the thread that takes the object's events; 0: the one calling Init
  long NOCRITSECTIONPOINTER_ = 0;
  long CODEPAGE = 0;
  std::recursive_mutex* NETCRITICAL_ = nullptr;

  // 0 when made; -1 when it failed (for example because it exists); 0 without trying for an
  // empty path, a drive or a bare server name.
  virtual long CreateFolder(std::string_view path);
  virtual double MillisecondsSinceDay(long day);
  virtual long ToUnixTime(long date, long time);
  virtual long UnixToDate(long seconds);
  virtual long UnixToTime(long seconds);
  virtual std::string InterpretError();
  // Level 0 information, 1 error, 2 always written.
  virtual void Log(std::string_view text, std::string_view label, long level);
  virtual void FreeStrings() {}
  virtual void Trace_(std::string_view text);
  virtual void SetCodePage(long charset, bool from_window);
  virtual void LogBanner_();
  virtual void LoggingSetup_();
  virtual void Release(long tag);
  virtual void TraceLine(std::string_view text);
  virtual void Wait(long tag);

  // For tests: the next object reads the command line's switches again.
  static void ReadSwitchesAgain();
};

// Text without its trailing blanks.
std::string_view ClipText(std::string_view text);
// Only the letters A to Z change case: header and parameter names, protocol words.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// Standard Base64 of the first `length` bytes of `text` on one line, padded (AUTH LOGIN's
// encoding); a length below 1 or past the text takes the whole text.
std::string NetBase64Encode(std::string_view text, long length);

}  // namespace merix::net
