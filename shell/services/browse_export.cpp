// The browse's export: its row source, its parameter entries and its call of the export window,
// with the small wait window shown while the request is prepared.
#include "shell/services/browse_export.h"

#include <optional>
#include <utility>

#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/browse.h"

namespace merix::services {
namespace {
// Set only while ExportarLista calls the export window, and null on every other thread. It does
// not own the request, which is a local of ExportarLista.
thread_local ExportRequest* en_curso = nullptr;
}

ExportRequest* ExportacionEnCurso() {
  return en_curso;
}

ExportRowSource::ExportRowSource(RecordBrowse& list, rt::View& view, const rt::ListFormat& format,
                                 int page)
    : list_(list), view_(view), format_(format), page_(page) {}

// Leaves the view where it stands: with started_ false, the following Next restarts it before
// reading.
void ExportRowSource::Restart() {
  buffer_.clear();
  next_ = 0;
  last_.clear();
  last_record_ = 0;
  started_ = ended_ = false;
}

// Hands out rows from buffer_ and refills it when it runs out. With pages of 200, a view of 450
// rows is read as 200, 200 and 50, and the short third page sets ended_.
bool ExportRowSource::Next(BrowseRow& row) {
  // A loop, because a page holding nothing but the repeated row leaves next_ at the buffer's end,
  // so the end test or another read must follow.
  while (next_ >= buffer_.size()) {
    if (ended_) return false;
    buffer_.clear();
    next_ = 0;
    if (!started_) {
      view_.Restart();
      started_ = true;
    } else if (!view_.ResetPast(last_)) {
      ended_ = true;
      return false;
    }
    view_.ReadPage(page_, false, [&] { buffer_.push_back(list_.MakeRow()); });
    if (static_cast<int>(buffer_.size()) < page_) ended_ = true;
    if (buffer_.empty()) return false;
    // A row that moved just past its old place in between is not written twice.
    if (buffer_.front().record == last_record_) next_ = 1;
    // Copied while the page is whole, since handing out a row below moves its contents away.
    last_ = buffer_.back().position;
    last_record_ = buffer_.back().record;
  }
  row = std::move(buffer_[next_++]);  // each row is handed out once
  return true;
}

// Finds the column whose range of fields holds n, then counts k down past each part the column
// has. For a column starting at field 3 with colours, an icon and a tip, field 3 is the text, 4 to
// 7 the colours, 8 the icon and 9 the tip: k starts at 6, drops to 2 past the colours and to 1
// past the icon.
std::string ExportRowSource::Field(const BrowseRow& row, int n) const {
  for (std::size_t c = 0; c < format_.columns.size(); ++c) {
    const rt::ListColumn& col = format_.columns[c];
    if (n < col.field || n >= col.field + col.FieldCount()) continue;
    if (c >= row.cells.size()) return {};
    const rt::ListCell& cell = row.cells[c];
    int k = n - col.field;
    if (k == 0) return cell.text;
    if (col.colors) {
      if (k <= 4) {
        const rt::Color v[] = {cell.colors.fg, cell.colors.bg, cell.colors.selected_fg,
                               cell.colors.selected_bg};
        return std::to_string(v[k - 1]);
      }
      k -= 4;
    }
    if (col.icon || col.transparent_icon) {
      if (k == 1) return std::to_string(cell.icon);
      --k;
    }
    // Tree and style fields take up a number each but come out as empty text.
    if (col.tree) --k;
    if (col.style) --k;
    return col.tip && k == 1 ? cell.tip : std::string();
  }
  // Hidden fields follow the columns' own: if those take 9, field 10 is hidden entry 0.
  int hidden = n - format_.RowFields() - 1;
  if (hidden >= 0 && hidden < static_cast<int>(row.hidden.size()))
    return row.hidden[static_cast<std::size_t>(hidden)];
  return {};
}

// The position in the list is the entry's number, so the order must stay; the folder is entry 4.
std::vector<std::string> ParametrosExportacion(std::string_view row_fields, std::string folder) {
  return {std::string(row_fields),
          ";",
          "Spanish",
          std::move(folder),
          "1",
          "",
          "1",
          "HTML|EXCEL|WORD|ASCII|XML|PRT|",
          "All",
          " 0",
          "0",
          "1",
          "",
          "",
          "",
          "16",
          "1",
          "2",
          "2",
          "12",
          "0",
          "0",
          ""};
}

// ---- the browse's routines ------------------------------------------------------------------

void BrowseWindow::ExportarLista() {
  Update();
  rt::Window& w = GetWindow();
  // The wait window while the request is put together; the rows themselves stream later.
  std::optional<VentanaEspera> espera(std::in_place, "Exportando", "clock.ico",
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"?Preparando", "Preparando datos para Exportacion"},
                                          {"?Aguarde", "Aguarde un instante por Favor..."}});

  const rt::ListFormat& format = w.Format(list_control_);
  // Holds references to the list, the view and the format, and reads nothing until the export
  // window asks for a row.
  ExportRowSource rows(*list_, *view_, format);
  ExportRequest request;
  request.folder = dictionary::CarpetaExportados.Get();
  request.parameters = ParametrosExportacion(decl_.export_fields, request.folder);
  // The number keeps apart the saved lists of browses that share a procedure.
  request.identity.procedure =
      dictionary::ErroresGlobales().CurrentProcedure() + std::to_string(decl_.export_number);
  // One header per list column, even past the end of export_columns; those extra ones keep an
  // empty name and picture and no total.
  for (std::size_t c = 0; c < format.columns.size(); ++c) {
    ExportHeader h;
    h.id = static_cast<int>(c) + 1;
    if (c < decl_.export_columns.size()) {
      h.nombre = decl_.export_columns[c].header;
      h.pict = decl_.export_columns[c].picture;
      h.tot = decl_.export_columns[c].total ? 1 : 0;
    }
    h.longitud = format.columns[c].width / 2;
    request.headers.push_back(std::move(h));
  }
  // Cut at 100 characters in UTF-32, so that an accented letter is never split into broken UTF-8.
  request.title = core::ToUtf8([&] {
    std::u32string t = core::ToU32(w.State().title);
    if (t.size() > 100) t.resize(100);
    return t;
  }());
  request.rows = &rows;
  // Takes the wait window down before the export window or the message appears.
  espera.reset();

  // Our own export window serves both settings of ExportacionPropia: there is no outside
  // export library here.
  if (!rt::HasProcedure(kVentanaExportar)) {
    rt::Message("La exportación no está disponible en esta versión.", "Exportar",
                rt::kIconExclamation);
  } else {
    // Saved and put back, so an export started inside another on this thread leaves the outer
    // request current.
    ExportRequest* before = en_curso;
    en_curso = &request;
    rt::CallProcedure(kVentanaExportar);
    en_curso = before;
  }
  // Reading the export rows moved the view that the list also uses, so the list is loaded again.
  list_->Reload();
  AfterLoad();
  w.Select(list_control_);
}

void BrowseWindow::IniciarListado() {
  Update();
  // Filter and order are stored before the report is looked up, so they change even when it is
  // missing.
  dictionary::FiltroListado() = view_->Filter();
  dictionary::OrdenListado() = view_->Order();
  if (!rt::HasProcedure(decl_.list_report)) {
    rt::Message("El listado " + decl_.list_report + " no está disponible en esta versión.", "Aviso",
                rt::kIconExclamation);
    return;
  }
  rt::ProcedureArgs args;
  if (decl_.list_report_takes_order) args.push_back(view_->Order());
  rt::CallProcedure(decl_.list_report, args);
  list_->Reload();
  AfterLoad();
}

}  // namespace merix::services
