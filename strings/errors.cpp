// Error reporting and the debug trace of StringValue. Trace lines read
// "[st][<thread number>] <text>" and go to the runtime's debug output.
#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/threads/context.h"
#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

using detail::ClipView;

void StringValue::SetWinErrorCode(int code) {
  win_error_code_ = code;
  win_error_pending_ = code != 0;
}

// The system error line is traced only with the error of the call that set the code: a code left
// by an earlier failure is not repeated under a later, unrelated error.
void StringValue::ReportError(std::string_view method, std::string_view message, bool force) {
  const std::string_view text = ClipView(message);
  last_error_ = text.empty() ? std::string(" ") : std::string(text);
  const bool with_code = win_error_pending_ && win_error_code_ != 0;
  win_error_pending_ = false;
  if (!LOGERRORS && !force) return;
  Trace(std::string(ClipView(method)) + ": " + last_error_, false);
  if (with_code) {
    Trace("  API Error: " + std::to_string(win_error_code_) + ": " + WinErrorText(win_error_code_),
          false);
  }
}

std::string StringValue::WinErrorText(int code) {
  if (code == 0) return {};
  char buffer[256];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  const std::string_view view = ClipView(text);
  if (view.rfind("Unknown error", 0) == 0) return {};
  return std::string(view.substr(0, 255));
}

void StringValue::Trace(std::string_view text, bool use_value) const {
  const int saved_errno = errno;
  std::string line = "[st][" + std::to_string(rt::ThreadNumber()) + "]";
  std::string_view body = ClipView(text);
  if (use_value || body.empty()) body = GetValuePtr();
  if (!body.empty()) {
    line += ' ';
    line += body;
  }
  rt::DebugOutput(line);
  errno = saved_errno;
}

}  // namespace merix::strings
