/*
 * Turns messages into data that tests can compare, and records what a sender reports while it
 * works. Messages go through files to a Python script, whose tab-separated output is gathered
 * whole and then built up into one Reading per file. The sender's overrides note each event in
 * reports_, and those for errors and logging also call the base class.
 */
#include "mail_send_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/threads/event_queue.h"
#include "runtime/ui/window.h"
#include "strings/string_value.h"

namespace merix::net::testing {

namespace {

std::string FromHex(std::string_view hex) {
  // "-" stands for an empty value. An empty last cell would vanish in Cells, and the line would
  // then fail its cell count.
  if (hex == "-") return {};
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream cut(line);
  for (std::string cell; std::getline(cut, cell, '\t');) cells.push_back(cell);
  return cells;
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  strings::StringValue s;
  s.SetValue(bytes);
  return s.MD5(1);
}

std::vector<Reading> ReadMessages(const std::vector<std::filesystem::path>& files) {
  std::string command = "/usr/bin/python3 " + std::string(MERIX_MAIL_CHECK);
  for (const auto& f : files) command += " '" + f.string() + "'";
  std::vector<Reading> readings;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return readings;
  std::string output;
  char chunk[4096];
  // The output is read to its end before pclose waits for the script, which could otherwise block
  // on a full pipe.
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> c = Cells(line);
    if (c.empty()) continue;
    // A FILE line opens a new Reading, and lines before the first one are skipped. The reference
    // below is taken after emplace_back, which may move the vector's elements.
    if (c[0] == "FILE") readings.emplace_back();
    if (readings.empty()) continue;
    Reading& r = readings.back();
    // A line with an unknown kind or another number of cells is ignored without an error.
    if (c[0] == "LINES" && c.size() == 3) {
      r.bare_line_ends = std::stol(c[1]);
      r.longest_line = std::stol(c[2]);
    } else if (c[0] == "DEFECT" && c.size() == 3) {
      r.defects.push_back(c[1] + ": " + c[2]);
    } else if (c[0] == "HEADER" && c.size() == 3) {
      r.headers[c[1]] = FromHex(c[2]);
    } else if (c[0] == "MULTIPART" && c.size() == 2) {
      r.multiparts.push_back(c[1]);
    } else if (c[0] == "PART" && c.size() == 7) {
      r.parts.push_back({c[1], c[2], FromHex(c[3]), c[4], c[5], std::stol(c[6])});
    } else if (c[0] == "TEXT" && c.size() == 3) {
      r.texts[c[1]] = FromHex(c[2]);
    }
  }
  return readings;
}

Reading ReadMessage(const std::string& message) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("merix-mensaje-" + std::to_string(getpid()) + ".eml");
  // The unnamed stream closes at the end of this statement, so the file is complete before Python
  // opens it. Binary mode keeps the line ends as given.
  std::ofstream(file, std::ios::binary) << message;
  std::vector<Reading> readings = ReadMessages({file});
  std::filesystem::remove(file);
  return readings.empty() ? Reading{} : readings.front();
}

// ---- the sender ----

void Remitente::MessageSent() {
  reports_.Note([&] { ++reports_.sent; });
}

void Remitente::ErrorTrap(std::string_view text, std::string_view function) {
  // Runs first, so ERRORSTRING and ERROR are noted as the base class leaves them.
  NetEmailSend::ErrorTrap(text, function);
  reports_.Note([&] {
    reports_.errors.push_back(ERRORSTRING);
    reports_.error_codes.push_back(ERROR);
    reports_.methods.push_back(std::string(function));
  });
}

void Remitente::Log(std::string_view text, std::string_view label, long level) {
  reports_.Note([&] {
    reports_.log.emplace_back(text);
    constexpr std::string_view kSending = "Sending --> [";
    // "Sending --> [QUIT]" yields "QUIT": 18 characters less 13 for the start and 1 for the
    // bracket. The start alone does not end in "]", so the length cannot go below zero.
    if (text.starts_with(kSending) && text.ends_with("]"))
      reports_.commands.emplace_back(
          text.substr(kSending.size(), text.size() - kSending.size() - 1));
  });
  NetEmailSend::Log(text, label, level);
}

}  // namespace merix::net::testing
