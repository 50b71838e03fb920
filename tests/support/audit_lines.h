// The lines of the audit log as the tests compare them: without the line ends and without the
// date and time of the tests' manual clock (1 January 2026 at noon) that start each line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "dictionary/globales.h"
#include "runtime/data/storage.h"

namespace merix::testing {

inline std::vector<std::string> AuditLines() {
  std::vector<std::string> lines;
  std::ifstream in(rt::ResolveDiskPath(dictionary::NombreArchivoLog.Get()));
  std::string line;
  const std::string stamp = "01/01/2026 12:00:00 - ";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(stamp, 0) == 0) line.erase(0, stamp.size());
    lines.push_back(line);
  }
  return lines;
}

}  // namespace merix::testing
