// The INI reader and writer on any file content: reading any section and key never fails, and a
// key written (when its names and value are acceptable) reads back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/core/cp1252.h"
#include "runtime/settings/ini.h"
#include "tests/fuzz/fuzz_input.h"

using namespace merix::rt;

namespace {

// What Update accepts (no line breaks, no "]" in a section, no "=" in a key, names not empty) and
// reads back unchanged: UTF-8 text without the blanks and quotes around it that a read removes.
bool Writable(const std::string& section, const std::string& key, const std::string& value) {
  const auto plain = [](const std::string& s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
           merix::core::IsValidUtf8(s);
  };
  const auto trimmed = [](const std::string& s) {
    return s.empty() ||
           (s.front() != ' ' && s.back() != ' ' && s.front() != '\t' && s.back() != '\t' &&
            s.front() != '"' && s.front() != '\'' && s.front() != ';');
  };
  return plain(section) && plain(key) && plain(value) && !section.empty() && !key.empty() &&
         section.find(']') == std::string::npos && key.find('=') == std::string::npos &&
         key.front() != '[' && trimmed(section) && trimmed(key) && trimmed(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  merix::fuzz::Input in(data, size);
  const std::string section = in.Text(16);
  const std::string key = in.Text(16);
  const std::string value = in.Text(32);
  const std::string content = in.Rest();
  (void)FetchFromIniText(content, section, key, "def");
  const std::string written = UpdateIniText(content, section, key, value);
  if (Writable(section, key, value) && FetchFromIniText(written, section, key, "") != value)
    std::abort();
  return 0;
}
