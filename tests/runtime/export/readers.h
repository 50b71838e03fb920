// Reading exported files back with the readers their users have: Debian's Python with openpyxl,
// odfpy, python-docx, html5lib (strict), xml.etree and csv, and LibreOffice converting a file.
// Every reader gives the file's rows the same way, one line per row, a JSON list of cells:
// text as it is, numbers as "n:<value with two decimals>", dates as "d:<yyyy-mm-dd>", empty
// cells as "".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace merix::rt::exports::testing {

struct ProgramRun {
  int status = -1;  // the exit status, -1 when it could not run
  std::string out, err;
};

// Runs `args` (args[0] a full path), its output collected.
ProgramRun Run(const std::vector<std::string>& args);

// The rows of `file` as read by the reader of `format` ("xlsx", "ods", "docx", "html", "xml",
// "txt"); a reader's complaint (not strict HTML, a bad zip, an entry missing) ends in `err`.
ProgramRun ReadBack(const std::string& format, const std::filesystem::path& file);

}  // namespace merix::rt::exports::testing
