// A text made safe as a file name: every byte that is neither a letter or digit of Windows-1252
// nor harmless punctuation becomes a replacement character. Received attachments are saved under
// names cleaned this way.
#include <string>

#include "strings/bytes.h"
#include "strings/string_value.h"

namespace merix::strings {

namespace {
constexpr std::string_view kKeptPunctuation = ".,=+-_!@ #$%(){}[]^~;'";
}  // namespace

// CleanFileName("c:\\a?b.txt", "", true) == "c:\\a_b.txt"; without allow_path the backslash and
// the drive's colon go too: "c__a_b.txt".
std::string StringValue::CleanFileName(std::string_view name, std::string_view replacement,
                                       bool allow_path) {
  std::string kept(kKeptPunctuation);
  if (allow_path) kept += '\\';
  const std::string_view with =
      replacement.empty() ? std::string_view("_") : replacement.substr(0, 1);
  if (name.empty()) {
    KeepChars(kept, with, true);
    return GetValue();
  }
  const bool drive = allow_path && name.size() > 1 && name[1] == ':';
  std::string cleaned(name);
  KeepCharsIn(cleaned, kept, with, true);
  if (drive) cleaned[1] = ':';
  return std::string(detail::ClipView(cleaned));
}

}  // namespace merix::strings
