// The topics report: the topics the topics browse lists when "Imprimir" is pressed (its filter,
// taken whole when the run starts), by date alone, each with its date, time, subject and whole
// text. A filter no topic passes produces nothing.
#include <string>

#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"

namespace merix::agenda {

namespace rep = rt::report;

namespace {

constexpr int kSubrayadoTemas = 0x2000;
const rt::Font kFuenteEncabezado{"LettrGoth12 BT", 9};
const rt::Font kEtiqueta{"Arial", 9, rt::kNoColor, rt::kFontBold + kSubrayadoTemas};

rep::Control ConFuenteTemas(rep::Control c, rt::Font f) {
  c.font = std::move(f);
  return c;
}

// A text that stops at its box's edge instead of running over the page number or off the page.
rep::Control CortadoTemas(rep::Control c) {
  c.cut = true;
  return c;
}

rep::Layout DisenoTemas(services::ReportRun& run) {
  auto& tem = run.Primary().Buffer<dictionary::TemasRecord>();
  core::DateTime inicio = core::LocalNow();  // the run's, on every page
  rep::Layout l;
  l.font = {"Arial", 9};
  l.area = {521, 323, 7333, 667 + 9656};
  l.header.height = 667;
  l.header.controls = {
      CortadoTemas(ConFuenteTemas(
          rep::Field(
              {0, 0, 5000, 300}, [] { return dictionary::NombreEmpresa.Get(); }, "@s80"),
          {"Arial", 18, rt::kNoColor, rt::kFontBold})),
      // The page and the run's date and time at the right, each box as wide as its text in the
      // header's fixed-pitch font (75 units a character), so that none runs into the next.
      ConFuenteTemas(rep::Label({6146, 0, 400, 156}, "Pag.:"), kFuenteEncabezado),
      ConFuenteTemas(rep::PageNumber({6560, 0, 300, 156}, "@n-7"), kFuenteEncabezado),
      ConFuenteTemas(rep::Label({6880, 0, 170, 156}, "de"), kFuenteEncabezado),
      ConFuenteTemas(rep::PageTotal({7070, 0, 263, 208}), kFuenteEncabezado),
      ConFuenteTemas(rep::Field(
                         {6930, 156, 403, 156}, [inicio] { return inicio.time; }, "@T1"),
                     kFuenteEncabezado),
      ConFuenteTemas(rep::Field(
                         {6146, 156, 770, 208}, [inicio] { return inicio.date; }, "@D17"),
                     kFuenteEncabezado),
      ConFuenteTemas(rep::Label({0, 469, 3542, 208}, "Reporte de Notas - Filtrado por consulta"),
                     {"Arial", 10, rt::kNoColor, rt::kFontBold}),
  };
  l.details = {{573,
                {ConFuenteTemas(rep::Label({104, 0, 450, 156}, "Fecha:"), kEtiqueta),
                 rep::Field(
                     {573, 0, 800, 156}, [&tem] { return tem.Fecha; }, "@d17"),
                 ConFuenteTemas(rep::Label({1406, 0, 350, 156}, "Hora:"), kEtiqueta),
                 rep::Field(
                     {1771, 0, 800, 156}, [&tem] { return tem.Hora; }, "@t7"),
                 ConFuenteTemas(rep::Label({104, 156, 480, 156}, "Asunto:"), kEtiqueta),
                 CortadoTemas(rep::Field(
                     {604, 156, 6094, 208}, [&tem] { return tem.Asunto.Text(); }, "@s120")),
                 ConFuenteTemas(rep::Memo({427, 365, 6667, 156}, [&tem] { return tem.Notas; }),
                                {"LettrGoth12 BT", 10}),
                 rep::Line(52, 521, 52 + 7188, 521)}}};
  return l;
}

}  // namespace

const services::ReportDecl& DeclReporteTemasFiltrado() {
  static const services::ReportDecl d = [] {
    services::ReportDecl r;
    r.procedure = "ReporteTemasFiltrado";
    r.title = "Listado de Temas";
    r.file = &dictionary::TemasDecl();
    r.read_error_file = "Temas";
    r.cancel_text = "Cancelar";
    r.layout = DisenoTemas;
    return r;
  }();
  return d;
}

void ReporteTemasFiltrado() {
  services::EjecutarListado(DeclReporteTemasFiltrado(), "+TEM:Fecha");
}

}  // namespace merix::agenda
