// The report frame: every report of the program runs it. A report is declared as data (procedure
// name, title, primary file and the files joined to it, order, its layout over the thread's
// record buffers) with hooks only where it departs from the pattern; the frame presets the run's
// own output parameters, asks VentanaParametrosListado for the destination, reads the view in
// batches of 25 under a progress window that can be cancelled, and delivers the pages to the
// preview (and printer), to a PDF file, or to a PDF file that is then mailed, before resetting
// ModoListado to "A". A run with nothing to deliver (no record, no line printed, cancelled, or
// failed in a hook) delivers nothing, mails nothing and leaves ModoListado as it was.
//
//   ReportDecl d;  d.procedure = "Listado_Provincias";  d.title = "Listado de Provincias";
//   d.file = &ProvinciasDecl();  d.layout = [](ReportRun& r) { return ...; };
//   int respuesta = EjecutarListado(d, "+PRV:Provincia");   // also in RespuestaGlobal
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/data/view.h"
#include "runtime/report/layout.h"
#include "runtime/ui/window.h"
#include "shell/services/file_join.h"

namespace merix::services {

class ReportRun;

struct ReportDecl {
  std::string procedure;  // the job's name and the PDF's subject and producer
  std::string title;      // the PDF file's name and the mail subject
  const rt::FileDecl* file = nullptr;
  // Files read by key for each record, in the same pass: their fields are bound for the layout
  // (ReportRun::Joined) and named in the filter ("LOC:Localidad"); a record without a match
  // prints with the joined buffer cleared.
  std::vector<BrowseJoin> joins;
  std::function<rt::report::Layout(ReportRun&)> layout;
  int first_page = 1;
  // Hooks, each optional. A hook given the run may end it with ReportRun::Fail; a
  // core::DecimalError thrown in any hook (or in the layout's fields and sums) ends the run the
  // same way, its text shown. `before_finish` prints on the last pages, after the last record
  // and before the closing band; it is not called when the records printed no line.
  // `after_last_page` is called before the output is delivered; with
  // `after_last_page_once_delivered`, a PDF run (and its mail) calls it only once the file is in
  // place, and a run whose PDF could not be written never calls it (the VAT books keep their last
  // page number there, which must never run ahead of the PDF on disk); the preview still calls it
  // before it opens, since the user may print from there.
  std::function<void()> prepare;                         // before the parameters window
  std::function<void()> bind_names;                      // names the filter may use
  std::function<void(ReportRun&)> each_record;           // default: detail band 0
  std::function<void(ReportRun&)> before_finish;         // totals after the last record
  std::function<void(ReportRun&, int)> after_last_page;  // the last page's number
  bool after_last_page_once_delivered = false;
  std::string read_error_file;  // "" : the primary file's label
  // The progress window's cancel button, as each report words it.
  std::string cancel_text = "Cancel";
  // A wait window ("Aguarde un momento mientras" / "se genera el archivo PDF...") stands while
  // the PDF file is written.
  bool pdf_wait = false;
  // A list report of the reference tables empties the printer's device name when it ends, however
  // it ended: printing goes to the system's default printer again until the printer is set up.
  bool forget_printer = false;
  // The run window of the VAT books: parameter fields above the progress (`fields` adds and
  // places them, in dialog units from the window's top, and answers the height they take), and
  // the start and pause button "?PAUSE"; the run waits for its first press, where `start` takes
  // what the fields say (the first page through ReportRun::SetFirstPage) before the first record
  // is read. Without the button, `start` is called when the window opens.
  std::function<int(rt::Window&)> fields;
  bool start_pause = false;
  std::function<void(ReportRun&)> start;
  // For tests: called with 0 before the view is first read, then before the work of each record
  // (counted from 1), while the run waits on it; when it answers true for a record the progress
  // window's queue is looked at before that record, so whatever was done meanwhile (an Esc, a
  // press of cancel) comes first.
  std::function<bool(std::int64_t)> hold;
  // Range limits on the view's key, set when the run starts (after `start`): the view reads only
  // the rows inside them, its filter still deciding among those, and the progress counts the rows
  // the view lets through instead of every record of the file. False ends the run with nothing
  // printed. Without it the progress counts the primary file's records.
  std::function<bool(rt::View&)> range;
};

// The procedure called by name for "M" with an address: recipient, copy, subject, attachment,
// text and mode.
inline constexpr const char* kProcedimientoMail = "EnvioEmailKVFull";
inline constexpr const char* kMensajeMailListado = "Mensaje Generado Automaticamente";
// The title of the wait window while a report's PDF is written (ReportDecl::pdf_wait).
inline constexpr const char* kTituloEsperaPdf = "Generando PDF";
// Posted to the frame's window when a run puts ModoListado back to "A", so that the frame's
// output-mode button shows the mode in force.
inline constexpr int kEventoModoListado = rt::ev::User + 0x4002;

// Runs the report on the calling thread with the filter FiltroListado() and the order `orden`
// ("" the file's first key). Returns the response, also left in RespuestaGlobal: 1 completed,
// 2 cancelled, empty or failed (a failure's message shown).
int EjecutarListado(const ReportDecl& decl, std::string_view orden = {});

// The full name of a report's PDF for `title`: the data folder's "PDF" (or, with "PDFLocal" of
// "Espera" in the default INI not 0, the local data folder's "PDF", created when missing), the
// title trimmed, ".PDF", every comma removed. A slash, a backslash or ".." in the title becomes
// "-": the file is always in that folder ("IVA Ventas 03/2025" is "IVA Ventas 03-2025.PDF").
std::string NombrePDF(std::string_view title);

// What a run exposes to its hooks.
class ReportRun {
 public:
  virtual ~ReportRun() = default;
  virtual rt::report::ReportEngine& Engine() = 0;
  virtual dictionary::TableAccess& Primary() = 0;
  // The file of ReportDecl::joins[i], its buffer holding the current record's match.
  virtual dictionary::TableAccess& Joined(std::size_t i) = 0;
  virtual dictionary::ParametrosListado& Parametros() = 0;
  // The number of the first page, until the first record is read.
  virtual void SetFirstPage(int first) = 0;
  // Ends the run as failed once the hook returns: `message` (in Spanish) is shown, nothing is
  // previewed, written or mailed, an earlier PDF of the same name stays, and the run answers 2
  // (from an `after_last_page_once_delivered` hook, after its PDF was put in place: that PDF
  // stays, and nothing is mailed).
  virtual void Fail(std::string message) = 0;
};

}  // namespace merix::services
