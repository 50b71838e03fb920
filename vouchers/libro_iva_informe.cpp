// The VAT books' shared run: the period and page numbering from the run window to the system
// INI, the files of the printing pass, and the page header's first lines.
#include "vouchers/libro_iva_informe.h"

#include <cstdlib>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/expression_bindings.h"
#include "runtime/settings/ini.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/message.h"

namespace merix::vouchers::libro {

namespace dic = dictionary;
namespace rep = rt::report;

namespace {
// Carries the state of a VAT book's run from the window to the printed page. DeclLibro hangs its
// hooks on one shared Periodo: Prepara fills it, Campos lets the window edit it, Toma copies month
// and year into mes_run and ano_run, and the range, the filter names and the page header read
// those copies. GuardaPagina closes the circle by storing the last page, from which the next
// Prepara counts on. Archivos, Recorre and Provincia serve the printing pass, and the remaining
// functions build the controls of its layout.
constexpr const char* kSeccionEmpresa = "LibrosIVA";
constexpr const char* kSeccionPaginas = "LibrosIva";
}  // namespace

void Prepara(Periodo& p) {
  const long hoy = core::Today();
  // The run's copies start equal to the window's fields, so the names bound to them already hold
  // the current month before Toma has run.
  p.mes = p.mes_run = core::Month(hoy);
  p.ano = p.ano_run = core::Year(hoy);
  rt::IniFile ini(dic::ArchivoINISistema.Get());
  p.razon_social = ini.Fetch(kSeccionEmpresa, "RazonSocial", "");
  p.cuit = ini.Fetch(kSeccionEmpresa, "CUIT", "");
  // The INI keeps the last page printed, so the next book starts one later: a stored 17 offers 18.
  // A missing entry or one that is not a number reads as 0 and offers page 1.
  p.primera = std::atol(ini.Fetch(kSeccionPaginas, p.clave_pagina, "0").c_str()) + 1;
}

void NombraPeriodo(Periodo& p) {
  // Bound to the run's copies and not to the window's fields, so typing another month after the
  // start does not change which rows the filter passes.
  rt::Bind("Mes", rt::ExprAccessor::Of(&p.mes_run));
  rt::Bind("Ano", rt::ExprAccessor::Of(&p.ano_run));
}

int Campos(rt::Window& w, Periodo& p) {
  struct Campo {
    const char* nombre;
    const char* prompt;
    long* valor;
    const char* picture;
    const char* tip;
  };
  const Campo campos[] = {
      {"?MES", "Mes:", &p.mes, "@n-7", "Mes sobre el cual se quiere obtener el informe"},
      // A year without the thousands' mark: "2026", as the export window shows it.
      {"?ANO", "Año:", &p.ano, "@n_6", "Año sobre el que se desea obtener el reporte"},
      {"?NUMEROINICIAL", "Nro. de la 1º página:", &p.primera, "@n6",
       "Nro. de la primer página a imprimir"},
  };
  // Rows advance by 15: the entries stand at 6, 21 and 36, the check box at 51, and the height
  // answered is 67.
  int y = 6;
  auto lugar = [&w](int id, int x, int yy, int ancho, int alto) {
    rt::ControlState& c = w.Control(id);
    c.x = x, c.y = yy, c.width = ancho, c.height = alto;
  };
  for (const Campo& c : campos) {
    // The + 1 skips the question mark of the entry's name, so "?MES" gets the prompt
    // "?Prompt:MES".
    int prompt = w.Add(rt::ControlType::Prompt, std::string("?Prompt:") + (c.nombre + 1), c.prompt);
    int entrada = w.Add(rt::ControlType::Entry, c.nombre);
    w.Control(entrada).tip = c.tip;
    w.Bind(entrada, *c.valor, c.picture);
    lugar(prompt, 8, y + 2, 70, 10);
    lugar(entrada, 80, y, 50, 12);
    y += 15;
  }
  int definitivo = w.Add(rt::ControlType::Check, "?DEFINITIVO", "Definitivo:");
  w.Control(definitivo).tip =
      "Indica que el listado es definitivo, y se debe guardar el Nº de página";
  w.Bind(definitivo, rt::BindCheck(p.definitivo));
  lugar(definitivo, 8, y, 100, 12);
  return y + 16;
}

void Toma(Periodo& p, services::ReportRun& run) {
  p.mes_run = p.mes;
  p.ano_run = p.ano;
  run.SetFirstPage(static_cast<int>(p.primera));
}

void GuardaPagina(const Periodo& p, int ultima) {
  // A trial listing leaves the INI as it was, so the next run offers the same first page again.
  if (p.definitivo == 0) return;
  core::Outcome o = rt::IniFile(dic::ArchivoINISistema.Get())
                        .Update(kSeccionPaginas, p.clave_pagina, std::to_string(ultima));
  // A failed write is only reported; the run is not marked as failed for it.
  if (!o)
    rt::Message("No se pudo guardar el número de la última página (" + std::to_string(ultima) +
                    "):|" + o.error,
                "Listado", rt::kIconExclamation);
}

bool RangoDelPeriodo(rt::View& view, const Periodo& p) {
  const long primero = core::Date(p.mes_run, 1, p.ano_run);
  // Taking the date apart again rejects any month or year that core::Date did not keep as given,
  // not just those it answers with 0. The range from 1 to 0 holds no day, so such a period reads
  // no rows.
  if (primero == 0 || core::Month(primero) != p.mes_run || core::Year(primero) != p.ano_run)
    return view.SetRange({}, std::int64_t{1}, std::int64_t{0});
  // The first day already counts, hence the - 1: in a month of 30 days the last is primero + 29.
  const long ultimo =
      primero + core::DaysInMonth(static_cast<int>(p.ano_run), static_cast<int>(p.mes_run)) - 1;
  return view.SetRange({}, std::int64_t{primero}, std::int64_t{ultimo});
}

services::ReportDecl DeclLibro(const char* procedure, const char* title, const rt::FileDecl& file,
                               const char* read_error_file, std::shared_ptr<Periodo> periodo,
                               std::function<void()> prepara) {
  // The hooks below hold the shared pointer by value, which keeps the Periodo alive after this
  // function returns. The sales book passes a pointer that shares ownership of its whole state, so
  // that state lives on with them.
  services::ReportDecl d;
  d.procedure = procedure;
  d.title = title;
  d.file = &file;
  d.read_error_file = read_error_file;
  d.bind_names = [periodo] {
    NombraPeriodo(*periodo);
    dic::Access(dic::LocalidadesDecl()).BindFields();
    dic::Access(dic::ProvinciasDecl()).BindFields();
  };
  d.prepare = [periodo, prepara = std::move(prepara)] {
    Prepara(*periodo);
    prepara();
  };
  d.fields = [periodo](rt::Window& w) { return Campos(w, *periodo); };
  d.start_pause = true;
  d.cancel_text = "&Cancelar";
  d.start = [periodo](services::ReportRun& run) { Toma(*periodo, run); };
  // The book prints from a reading of its own (Recorre): of each row the view passes it reads
  // only what its order and filter name.
  d.range = [periodo](rt::View& view) {
    return view.Project({}) && RangoDelPeriodo(view, *periodo);
  };
  d.after_last_page = [periodo](services::ReportRun&, int ultima) {
    GuardaPagina(*periodo, ultima);
  };
  d.after_last_page_once_delivered = true;
  return d;
}

bool Recorre(services::ReportRun& run, rt::DataFile& archivo, const char* nombre,
             const std::function<bool()>& cada, const std::function<std::string()>& comprobante) {
  // Next answers false both at the end of the file and on a read error; the code read after the
  // loop tells them apart.
  while (archivo.Next()) {
    try {
      // The end of the period is a normal end, so the answer is true and the caller goes on to the
      // totals.
      if (!cada()) return true;
    } catch (const core::DecimalError& fallo) {
      // comprobante() reads the buffer, which still holds the row that failed because Next has not
      // been called again.
      run.Fail("No se pudo imprimir el comprobante " + comprobante() + ":|" + fallo.what() +
               "|No se imprimió el libro.");
      return false;
    }
  }
  const int error = rt::ErrorCode();
  // Codes 0 and 33 both count as the end of the rows; any other code stops the book.
  if (error == 0 || error == 33) return true;
  rt::Message(std::string("Error al leer el archivo ") + nombre + ": " + rt::Error() +
                  "|No se imprimió el libro.",
              "Record Retrieval Error", rt::kIconHand);
  // The text is empty because the message above has already told the user.
  run.Fail("");
  return false;
}

Archivos::~Archivos() {
  for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) (*it)->Close();
}

dic::TableAccess* Archivos::Abre(const rt::FileDecl& decl) {
  dic::TableAccess& a = dic::Access(decl);
  if (!a.Open()) return nullptr;
  // Recorded after a successful open, so the destructor closes just what was opened here. The
  // pointer is borrowed from the dictionary and is not deleted.
  abiertos_.push_back(&a);
  return &a;
}

std::string Provincia(dic::TableAccess& loc, dic::TableAccess& prv, std::uint32_t cod_postal) {
  auto& l = loc.Buffer<dic::LocalidadesRecord>();
  auto& p = prv.Buffer<dic::ProvinciasRecord>();
  loc.File().Clear();
  prv.File().Clear();
  // Comes after the two clears, so a voucher without a customer, for which the sales book passes
  // 0, also leaves both buffers blank.
  if (cod_postal == 0) return "";
  l.Cod_Postal = cod_postal;
  if (!loc.FetchOrClear("LOC:LOC01")) return "";
  // The locality holds its province code as text while the province's key is a 16-bit number: "07"
  // looks up 7, and text that is no number looks up 0.
  p.Cod_Provincia = static_cast<std::int16_t>(std::atoi(l.COD_PROVINCIA.Text().c_str()));
  if (!prv.FetchOrClear("PRV:PRV01")) return "";
  return p.Provincia.Text();
}

const rt::Font& FuenteDetalle() {
  static const rt::Font f{"Arial", 5};
  return f;
}

rep::Layout Hoja() {
  rep::Layout l;
  // Height and width change places to lay the sheet across; the area leaves 400 on each side,
  // hence the 800 taken from both measures.
  l.page_width = rep::kA4Height;
  l.page_height = rep::kA4Width;
  l.area = {400, 400, rep::kA4Height - 800, rep::kA4Width - 800};
  l.font = FuenteDetalle();
  return l;
}

rep::Control Texto(rep::Rect r, std::function<std::string()> f, rep::Align a, bool cortar) {
  // The text is asked for through f by the field itself, so one control can show a different value
  // for each record; Rotulo takes a text fixed when the layout is built.
  rep::Control c = rep::Field(
      r, [f = std::move(f)] { return core::PictureValue(f()); }, "@S", a);
  c.cut = cortar;
  return c;
}

rep::Control Rotulo(rep::Rect r, std::string texto, rep::Align a) {
  return rep::Label(r, std::move(texto), a);
}

// The controls keep a reference to `p`, so the Periodo must outlive the layout. The boxes at the
// left end at ancho / 2 - 2040, 40 short of the title's.
std::vector<rep::Control> Membrete(const Periodo& p, const std::string& titulo,
                                   const std::string& rotulo_cuit, int ancho) {
  // The company's names at the left up to the title's box, cut there.
  std::vector<rep::Control> c = {
      Texto(
          {0, 0, ancho / 2 - 2040, 160}, [] { return dic::NombreEmpresa.Get(); }, rep::Align::kLeft,
          true),
      Texto(
          {0, 170, ancho / 2 - 2040, 160}, [&p] { return p.razon_social; }, rep::Align::kLeft,
          true),
      Rotulo({ancho / 2 - 2000, 60, 4000, 260}, titulo, rep::Align::kCenter),
      // The caption and the number apart, so that they never print as one word.
      Rotulo({0, 340, 440, 160}, std::string(core::TrimBlanks(rotulo_cuit))),
      Texto(
          {480, 340, ancho / 2 - 2520, 160}, [&p] { return p.cuit; }, rep::Align::kLeft, true),
      Rotulo({ancho - 2400, 0, 600, 160}, "Periodo:"),
      Texto({ancho - 1800, 0, 600, 160},
            [&p] {
              return core::FormatPicture(p.mes_run, "@n02") + "/" +
                     core::FormatPicture(p.ano_run, "@n04");
            }),
      Rotulo({ancho - 1000, 0, 400, 160}, "Pag.:"),
      rep::PageNumber({ancho - 600, 0, 600, 160}, "@n-7"),
  };
  // Sets every control first; the title's larger font must come after it or would be overwritten.
  for (rep::Control& t : c) t.font = rt::Font{"Arial", 7};
  // The title is found by its place, third in the list above; a control inserted before it moves
  // this index.
  c[2].font = rt::Font{"Arial", 12, rt::kNoColor, rt::kFontBold};
  return c;
}

namespace {
// Where each text of a voucher's rows begins: the date's "dd/mm/yyyy" and the voucher's
// "WW W 9999-99999999" (the tax number under it) at the detail font, each with a gap.
constexpr int kXComprobante = 400, kXNombre = 1180, kEspacio = 40;
}  // namespace

void Identifica(std::vector<rep::Control>& c, int x_importes, Identificacion i) {
  // The name takes what is left before the amounts: with x_importes at 5000 it gets 5000 - 1180 -
  // 40 = 3780.
  const int ancho_nombre = x_importes - kXNombre - kEspacio;
  const int ancho_comprobante = kXNombre - kXComprobante - kEspacio;
  c.push_back(rep::Field({0, 0, kXComprobante - kEspacio, kAltoFila}, std::move(i.fecha), "@d6"));
  c.push_back(Texto({kXComprobante, 0, ancho_comprobante, kAltoFila}, std::move(i.comprobante)));
  c.push_back(
      Texto({kXNombre, 0, ancho_nombre, kAltoFila}, std::move(i.nombre), rep::Align::kLeft, true));
  c.push_back(Texto({kXComprobante, kAltoFila, ancho_comprobante, kAltoFila}, std::move(i.cuit)));
  c.push_back(Texto({kXNombre, kAltoFila, ancho_nombre, kAltoFila}, std::move(i.categoria),
                    rep::Align::kLeft, true));
}

// Uses the same left edges as Identifica, so both must change together for captions to stay over
// their values. The second row goes 100 lower: from 840 in the sales book, the captions stand at
// 840 and 940.
void RotulosIdentificacion(std::vector<rep::Control>& c, int y, int x_importes) {
  const int ancho = x_importes - kXNombre - kEspacio;
  c.push_back(Rotulo({0, y, kXComprobante - kEspacio, 100}, "Fecha:"));
  c.push_back(Rotulo({kXComprobante, y, kXNombre - kXComprobante - kEspacio, 100}, "Comprobante"));
  c.push_back(Rotulo({kXNombre, y, ancho, 100}, "Razón Social"));
  c.push_back(
      Rotulo({kXComprobante, y + 100, kXNombre - kXComprobante - kEspacio, 100}, "C.U.I.T."));
  c.push_back(Rotulo({kXNombre, y + 100, ancho, 100}, "Cond. I.V.A."));
}

}  // namespace merix::vouchers::libro
