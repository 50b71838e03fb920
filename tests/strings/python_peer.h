// Runs a Python script over a list of byte strings and reads back one list per script: the
// independent implementation the codec tests compare against. Each input goes to the script as a
// line of hexadecimal text in a temporary file (its path is sys.argv[1]); the script prints one
// line of hexadecimal text per result. Debian's Python is used, which sees the packages
// scripts/install-deps installs.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace merix::strings::testing {

inline std::string ToHexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

inline std::string FromHexText(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// The script's results, one per line it printed; empty when Python could not run it.
inline std::vector<std::string> RunPython(const std::string& body,
                                          const std::vector<std::string>& inputs) {
  char path[] = "/tmp/merix-python-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream file(path);
    for (const std::string& input : inputs) file << ToHexText(input) << '\n';
  }
  char script_path[] = "/tmp/merix-script-XXXXXX";
  const int script_fd = mkstemp(script_path);
  if (script_fd < 0) return {};
  close(script_fd);
  {
    std::ofstream script(script_path);
    script << "import sys\n"
              "inputs = [bytes.fromhex(l.strip()) for l in open(sys.argv[1])]\n"
              "def emit(b): print(b.hex())\n"
           << body << '\n';
  }
  const std::string command =
      std::string("/usr/bin/python3 ") + script_path + ' ' + path + " 2>/dev/null";
  std::vector<std::string> results;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
      if (c == '\n') {
        results.push_back(FromHexText(line));
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    if (pclose(pipe) != 0) results.clear();
  }
  std::remove(path);
  std::remove(script_path);
  return results;
}

// Random byte strings of 0 to `max` bytes, the same on every run.
inline std::vector<std::string> RandomInputs(int count, int max, unsigned seed) {
  std::vector<std::string> inputs;
  unsigned x = seed;
  const auto next = [&] {
    x = x * 1103515245u + 12345u;
    return (x >> 16) & 0x7FFF;
  };
  for (int i = 0; i < count; ++i) {
    std::string s(static_cast<std::size_t>(next() % (max + 1)), '\0');
    // Some inputs favour blanks and zero bytes, which the encoders write in short forms.
    const bool groups = next() % 4 == 0;
    for (std::size_t at = 0; at < s.size(); at += 4) {
      const unsigned kind = groups ? next() % 3 : 2;
      for (std::size_t j = at; j < at + 4 && j < s.size(); ++j)
        s[j] = static_cast<char>(kind == 0 ? ' ' : kind == 1 ? 0 : next() & 0xFF);
    }
    inputs.push_back(std::move(s));
  }
  return inputs;
}

}  // namespace merix::strings::testing
