// The export library against direct writing: 100,000 customer rows read in name order and written
// to each format. Ours reads them through a record view, formats each cell through its picture
// and streams the rows into WriteExport (typed cells, cleaned text, totals, temporary file and
// rename). The reference reads the same rows with a raw SQLite statement, formats the same cells
// and writes them, the dates as dates and the balances' total under them, with the same library
// (libxlsxwriter, minizip) or stdio directly. The sides take turns, the first changing round by
// round (bench/rounds.h). Both sides
// open what they read from before the rounds, as the browse's export reads the view the browse
// holds open: our file and view, the reference's connection and prepared statement. A round of
// either starts the read over from the first row and writes a new file. Then the peak resident
// size of our exports at 100,000 rows against 10,000 rows, each measured in a child process of
// its own that opens the file: the export streams, so the larger run should not need much more
// memory.
//
//   ratio export-<format> <ours / reference>      (target: at most 1.5)
//   ratio export-memory <peak at 100,000 / peak at 10,000>   (target: at most 1.5)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/clientes_bench.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/data/storage.h"
#include "runtime/data/view.h"
#include "runtime/export/export.h"

namespace {

using namespace merix;
using namespace merix::bench;
namespace ex = rt::exports;

constexpr int kRows = 100000;
const char* const kPictures[] = {"@n7", "@s30", "@n12.2", "@d6"};
const char* const kTitles[] = {"Código", "Nombre", "Saldo", "Fecha"};

std::string g_folder;

struct Format {
  const char* name;
  ex::ExportFormat format;
};
const Format kFormats[] = {{"txt", ex::ExportFormat::kText}, {"html", ex::ExportFormat::kHtml},
                           {"xml", ex::ExportFormat::kXml},  {"xlsx", ex::ExportFormat::kXlsx},
                           {"ods", ex::ExportFormat::kOds},  {"docx", ex::ExportFormat::kDocx}};

// ---- ours -----------------------------------------------------------------------------------

ex::ExportLayout Layout() {
  ex::ExportLayout l;
  l.title = "Clientes";
  for (int c = 0; c < 4; ++c) l.columns.push_back({kTitles[c], kPictures[c], c == 2});
  return l;
}

// The customers in name order, as a browse shows them: the browse's export reads the view the
// browse holds open, so no round of ours opens the file (nor does the reference's open its
// connection: RawRows).
struct OpenClientes {
  rt::File<Cliente> f{ClientesDecl()};
  rt::View v{f};
  bool Open() { return f.Open() && v.SetOrder(1); }
};

// Exports the first `rows` customers of `open` in name order; false when it failed.
bool ExportOurs(ex::ExportFormat format, const std::filesystem::path& file, int rows,
                OpenClientes& open) {
  rt::File<Cliente>& f = open.f;
  rt::View& v = open.v;
  v.Restart();
  // A page of rows as their cells' texts, handed to the export cell by cell as the browse's
  // export source does: each text is moved into the export's own cells.
  std::vector<std::array<std::string, 4>> page;
  page.reserve(200);
  int served = 0;
  bool ended = false;
  std::size_t next = 0;
  std::string last;
  auto source = [&](std::vector<std::string>& cells) {
    if (served >= rows) return false;
    if (next >= page.size()) {
      if (ended) return false;
      page.clear();
      next = 0;
      if (served > 0 && !v.ResetPast(last)) return false;
      v.ReadPage(200, false, [&] {
        std::array<std::string, 4>& row = page.emplace_back();
        row[0] = core::FormatPicture(f.rec.Codigo, kPictures[0]);
        row[1] = core::FormatPicture(f.rec.Nombre.Text(), kPictures[1]);
        row[2] = core::FormatPicture(core::Decimal::FromUnits(f.rec.Saldo, 2), kPictures[2]);
        row[3] = core::FormatPicture(f.rec.Fecha, kPictures[3]);
        last = v.Position();
      });
      if (page.size() < 200) ended = true;
      if (page.empty()) return false;
    }
    cells.resize(4);
    for (std::size_t c = 0; c < 4; ++c) cells[c] = std::move(page[next][c]);
    ++next;
    ++served;
    return true;
  };
  return static_cast<bool>(ex::WriteExport(format, Layout(), source, file));
}

// The same, opening the file for it.
bool ExportOurs(ex::ExportFormat format, const std::filesystem::path& file, int rows) {
  OpenClientes open;
  return open.Open() && ExportOurs(format, file, rows, open);
}

// The view the timed rounds of ours read, open for all of them.
OpenClientes* g_clientes = nullptr;

// Each side writes a new file every round, the last round's removed before the clock starts. Over
// an old file the file system writes the new one out as it is closed (when it is cut to nothing
// and written again, as the reference's writers do) or renamed into place (as ours is), and how
// long that takes depends on the disk's other work, not on the export.
void RemoveOutput(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

void Ours(benchmark::State& state, Format format, int turn) {
  std::filesystem::path file =
      std::filesystem::path(g_folder) / (std::string("ours.") + format.name);
  for (auto _ : state) {
    RemoveOutput(file);
    auto start = std::chrono::steady_clock::now();
    if (!ExportOurs(format.format, file, kRows, *g_clientes)) std::abort();
    Keep(KeptAs(std::string("export-") + format.name + "/ours", turn), start);
  }
}

// ---- reference: raw SQLite and the writers used directly ----------------------------------

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The customers in name order through a raw connection, opened once for every round of the
// reference; Restart reads them from the first again.
struct RawRows {
  sqlite3* db = OpenRawConnection(g_folder);
  sqlite3_stmt* q = nullptr;
  RawRows() {
    sqlite3_prepare_v2(db,
                       "SELECT \"Codigo\", \"Nombre\", \"Saldo\", \"Fecha\" FROM \"Clientes\" "
                       "ORDER BY \"Nombre\" COLLATE MERIX_ES, rowid",
                       -1, &q, nullptr);
    if (!q) std::abort();
  }
  ~RawRows() {
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
  RawRows(const RawRows&) = delete;
  RawRows& operator=(const RawRows&) = delete;
  void Restart() { sqlite3_reset(q); }
  bool Next(std::string (&cells)[4], std::int64_t& saldo, std::int64_t& fecha) {
    if (sqlite3_step(q) != SQLITE_ROW) return false;
    saldo = sqlite3_column_int64(q, 2);
    fecha = sqlite3_column_int64(q, 3);
    cells[0] = core::FormatPicture(sqlite3_column_int64(q, 0), kPictures[0]);
    cells[1] = core::FormatPicture(
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)),
                         static_cast<std::size_t>(sqlite3_column_bytes(q, 1))),
        kPictures[1]);
    cells[2] = core::FormatPicture(core::Decimal::FromUnits(saldo, 2), kPictures[2]);
    cells[3] = core::FormatPicture(fecha, kPictures[3]);
    return true;
  }
};

void ReferenceText(RawRows& rows, const std::string& file, const char* kind) {
  rows.Restart();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  std::string k = kind;
  std::string c[4];
  std::int64_t saldo, fecha, total = 0;
  if (k == "html") std::fputs("<!DOCTYPE html><html><body><table>\n", f);
  if (k == "xml") std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<exportacion>\n", f);
  while (rows.Next(c, saldo, fecha)) {
    total += saldo;
    if (k == "txt") {
      std::fprintf(f, "%s;%s;%s;%s\r\n", c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str());
    } else {
      const char* open = k == "html" ? "<td>" : "<valor>";
      const char* close = k == "html" ? "</td>" : "</valor>";
      std::string line = k == "html" ? "<tr>" : "<fila>";
      for (const std::string& s : c) line += open + Escape(s) + close;
      line += k == "html" ? "</tr>\n" : "</fila>\n";
      std::fputs(line.c_str(), f);
    }
  }
  std::fprintf(f, "%s\n", core::Decimal::FromUnits(total, 2).ToString().c_str());
  if (k == "html") std::fputs("</table></body></html>\n", f);
  if (k == "xml") std::fputs("</exportacion>\n", f);
  std::fclose(f);
}

void ReferenceXlsx(RawRows& rows, const std::string& file) {
  rows.Restart();
  lxw_workbook_options o{};
  o.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &o);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Clientes");
  lxw_format* num = workbook_add_format(wb);
  format_set_num_format(num, "#,##0.00");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd/mm/yyyy");
  for (int c = 0; c < 4; ++c)
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), kTitles[c], nullptr);
  std::string c[4];
  std::int64_t saldo, fecha, total = 0;
  lxw_row_t r = 1;
  while (rows.Next(c, saldo, fecha)) {
    total += saldo;
    worksheet_write_number(ws, r, 0, std::stod(c[0]), nullptr);
    worksheet_write_string(ws, r, 1, c[1].c_str(), nullptr);
    worksheet_write_number(ws, r, 2, static_cast<double>(saldo) / 100, num);
    worksheet_write_number(ws, r, 3, static_cast<double>(fecha - 36161), date);
    ++r;
  }
  worksheet_write_number(ws, r, 2, static_cast<double>(total) / 100, num);
  if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

// A date as ODF writes it: 2024-03-15.
std::string IsoDate(std::int64_t day) {
  const core::CivilDate d = core::ToCivil(static_cast<long>(day));
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// An ODS cell of type `type` ("float", "date" or "string") holding `text`, its value `value`.
std::string OdsCell(const char* type, const std::string& value, const std::string& text) {
  std::string cell = std::string("<table:table-cell office:value-type=\"") + type + "\"";
  if (std::string_view(type) == "float") cell += " office:value=\"" + value + "\"";
  if (std::string_view(type) == "date") cell += " office:date-value=\"" + value + "\"";
  return cell + "><text:p>" + Escape(text) + "</text:p></table:table-cell>";
}

// A DOCX cell holding `text`, right-aligned for a number, bold for a title or a total.
std::string DocxCell(const std::string& text, bool right, bool bold) {
  return std::string("<w:tc><w:p>") + (right ? "<w:pPr><w:jc w:val=\"right\"/></w:pPr>" : "") +
         "<w:r>" + (bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" +
         Escape(text) + "</w:t></w:r></w:p></w:tc>";
}

// The titles' row, the rows with each customer's date as a date, and the balances' total under
// them, as ours writes.
void ReferenceZip(RawRows& rows, const std::string& file, bool ods) {
  rows.Restart();
  zipFile z = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  auto entry = [&](const char* name, const std::string& text, bool compress) {
    zipOpenNewFileInZip64(z, name, &info, nullptr, 0, nullptr, 0, nullptr,
                          compress ? Z_DEFLATED : 0, compress ? 6 : 0, 0);
    zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size()));
    zipCloseFileInZip(z);
  };
  if (ods) {
    entry("mimetype", "application/vnd.oasis.opendocument.spreadsheet", false);
    entry("META-INF/manifest.xml", "<manifest/>", true);
  } else {
    entry("[Content_Types].xml", "<Types/>", true);
    entry("_rels/.rels", "<Relationships/>", true);
  }
  zipOpenNewFileInZip64(z, ods ? "content.xml" : "word/document.xml", &info, nullptr, 0, nullptr, 0,
                        nullptr, Z_DEFLATED, 6, 1);
  auto write = [&](const std::string& text) {
    zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size()));
  };
  std::string line = ods ? "<table:table table:name=\"Clientes\"><table:table-row>"
                         : "<w:p><w:r><w:t>Clientes</w:t></w:r></w:p><w:tbl><w:tr>";
  for (const char* title : kTitles)
    line += ods ? OdsCell("string", "", title) : DocxCell(title, false, true);
  write(line + (ods ? "</table:table-row>\n" : "</w:tr>\n"));
  std::string c[4];
  std::int64_t saldo, fecha, total = 0;
  while (rows.Next(c, saldo, fecha)) {
    total += saldo;
    if (ods) {
      line = "<table:table-row>";
      line += OdsCell("float", c[0], c[0]);
      line += OdsCell("string", "", c[1]);
      line += OdsCell("float", core::Decimal::FromUnits(saldo, 2).ToString(), c[2]);
      line += OdsCell("date", IsoDate(fecha), c[3]) + "</table:table-row>\n";
    } else {
      line = "<w:tr>";
      for (int k = 0; k < 4; ++k) line += DocxCell(c[k], k == 0 || k == 2, false);
      line += "</w:tr>\n";
    }
    write(line);
  }
  const core::Decimal sum = core::Decimal::FromUnits(total, 2);
  const std::string shown = core::FormatPicture(sum, kPictures[2]);
  if (ods) {
    write("<table:table-row>" + OdsCell("string", "", "Totales") + "<table:table-cell/>" +
          OdsCell("float", sum.ToString(), shown) +
          "<table:table-cell/></table:table-row>\n</table:table>\n");
  } else {
    write("<w:tr>" + DocxCell("Totales", false, true) + DocxCell("", false, true) +
          DocxCell(shown, true, true) + DocxCell("", false, true) + "</w:tr>\n</w:tbl>\n");
  }
  zipCloseFileInZip(z);
  if (zipClose(z, nullptr) != ZIP_OK) std::abort();
}

// The statement the timed rounds of the reference read, prepared for all of them.
RawRows* g_filas = nullptr;

void Reference(benchmark::State& state, Format format, int turn) {
  std::string file = g_folder + "/reference." + format.name;
  std::string n = format.name;
  for (auto _ : state) {
    RemoveOutput(file);
    auto start = std::chrono::steady_clock::now();
    if (n == "xlsx")
      ReferenceXlsx(*g_filas, file);
    else if (n == "ods" || n == "docx")
      ReferenceZip(*g_filas, file, n == "ods");
    else
      ReferenceText(*g_filas, file, format.name);
    Keep(KeptAs("export-" + n + "/raw", turn), start);
  }
}

// ---- memory ---------------------------------------------------------------------------------

// The peak resident size (kB) of a child that exports `rows` rows to every format.
long PeakOfChild(int rows) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const Format& f : kFormats)
      if (!ExportOurs(f.format, std::filesystem::path(g_folder) / (std::string("m.") + f.name),
                      rows))
        _exit(1);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  g_folder = MakeTempFolder();
  if (!rt::ConfigureStorage({g_folder, g_folder, 5000}).empty()) return 1;
  {
    rt::File<Cliente> f(ClientesDecl());
    if (!f.Open()) std::abort();
    AddClientes(f, 10000, kRows);
  }
  rt::CloseThreadConnection();
  // Each size in a child of its own, before this process has grown.
  long small = PeakOfChild(10000), large = PeakOfChild(kRows);
  // A warm-up round first, thrown away: no export ran in this process yet (the children's
  // runs left its pages shared, so the first writes to each copy them), and neither side's first
  // round should pay for that.
  // The plain-text formats' rounds are short (0.15 to 0.25 s a side), and one busy moment of
  // the machine moves a round's ratio by a fifth (from 1.1 to 1.5 within one run): they run
  // twice as many rounds, which adds about 11 s.
  for (int turn = 0; turn < kWarmupRounds + 2 * Rounds(); ++turn)
    for (const Format& f : kFormats) {
      if (turn >= Turns() && f.format != ex::ExportFormat::kText &&
          f.format != ex::ExportFormat::kHtml && f.format != ex::ExportFormat::kXml)
        continue;
      const std::string name = std::string("export-") + f.name;
      RegisterTurn(
          KeptAs(name, turn), turn, [f, turn](benchmark::State& s) { Ours(s, f, turn); },
          [f, turn](benchmark::State& s) { Reference(s, f, turn); });
    }
  benchmark::Initialize(&argc, argv);
  {
    OpenClientes clientes;
    if (!clientes.Open()) std::abort();
    RawRows filas;
    g_clientes = &clientes;
    g_filas = &filas;
    benchmark::RunSpecifiedBenchmarks();
    g_clientes = nullptr;
    g_filas = nullptr;
  }
  rt::CloseThreadConnection();
  PrintRatios(
      {"export-txt", "export-html", "export-xml", "export-xlsx", "export-ods", "export-docx"});
  PrintRatio("export-memory", small > 0 ? static_cast<double>(large) / small : 0.0);
  std::filesystem::remove_all(g_folder);
  return 0;
}
