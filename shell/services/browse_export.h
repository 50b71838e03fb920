// What a browse hands to the export window: the export column list, the parameter entries, the
// identity of the browse's saved lists, its title, the export folder, and a source of rows that
// reads the browse's view (its filters and order) a page at a time and fills each row as the
// list does, so that an export of any size never holds every row. The export window is called by
// name ("Exp_Export_Source_V2") and finds the request through ExportacionEnCurso() on its thread.
//
//   ExportRequest* r = ExportacionEnCurso();   // inside the export window's procedure
//   BrowseRow row;
//   while (r->rows->Next(row)) write(r->rows->Field(row, 1), ...);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/services/record_browse.h"

namespace merix::services {

// One column of the export column list: its number in the list, header, width (the list's width
// divided by 2), picture and total flag.
struct ExportHeader {
  int id = 0;
  std::string nombre;
  int longitud = 0;
  std::string pict;
  std::uint8_t tot = 0;
};

// The browse's saved lists are kept under the procedure's name followed by its export number.
struct ExportIdentity {
  std::string procedure;
  std::string app = "MERIX";
  std::int32_t nropage = 0;
};

// The rows of the view, read a page at a time from its start.
class ExportRowSource {
 public:
  ExportRowSource(RecordBrowse& list, rt::View& view, const rt::ListFormat& format, int page = 200);
  // From the first row again.
  void Restart();
  // The next row; false after the last.
  bool Next(BrowseRow& row);
  // The text of row field `n` (1-based, as the list's format numbers its fields: each column's
  // value, colours, icon and tip, then the hidden fields); "" for a field the row has not.
  std::string Field(const BrowseRow& row, int n) const;

 private:
  RecordBrowse& list_;
  rt::View& view_;
  const rt::ListFormat& format_;
  int page_;
  std::vector<BrowseRow> buffer_;
  std::size_t next_ = 0;
  std::string last_;  // the last row read, the next page starts past it
  std::int64_t last_record_ = 0;
  bool started_ = false, ended_ = false;
};

struct ExportRequest {
  std::vector<std::string> parameters;  // FIELDPAR entries 1 to 23
  std::vector<ExportHeader> headers;
  ExportIdentity identity;
  std::string title;
  std::string folder;  // where the files go; no thread's current folder changes
  ExportRowSource* rows = nullptr;
};

// The export being served on the calling thread, nullptr outside one.
ExportRequest* ExportacionEnCurso();

// The parameter entries every browse passes, entry 1 its row fields.
std::vector<std::string> ParametrosExportacion(std::string_view row_fields, std::string folder);

inline constexpr const char* kVentanaExportar = "Exp_Export_Source_V2";

}  // namespace merix::services
