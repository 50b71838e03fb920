// The notes list: one note, or every note, in description order, each as its description over
// its whole text, which flows over as many lines and pages as it needs. The whole file is read
// and counted even when one note is printed; a number no note has prints nothing.
#include <atomic>
#include <string>

#include "agenda/notas_temas.h"
#include "dictionary/globales.h"
#include "dictionary/table_access.h"

namespace merix::agenda {

namespace rep = rt::report;

namespace {

constexpr int kSubrayado = 0x2000;
const rt::Font kFuenteNumeros{"Arial Monospaced 02", 10};
// The note the run prints (0: every note); each thread runs one list at a time.
thread_local long codigo_listado = 0;

rep::Control ConFuente(rep::Control c, rt::Font f) {
  c.font = std::move(f);
  return c;
}

// A text that stops at its box's edge instead of running over the page number or off the page.
rep::Control Cortado(rep::Control c) {
  c.cut = true;
  return c;
}

rep::Layout DisenoNotas(services::ReportRun& run) {
  auto& tex = run.Primary().Buffer<dictionary::NotasRecord>();
  rep::Layout l;
  l.font = {"Arial", 10};
  l.area = {1000, 1000, 6969, 9354 + 635};
  l.header.height = 635;
  l.header.controls = {
      Cortado(
          ConFuente(rep::Field(
                        {0, 0, 5300, 300}, [] { return dictionary::NombreEmpresa.Get(); }, "@s80"),
                    {"Arial", 18, rt::kNoColor, rt::kFontBold})),
      // Wide enough for "Pag." in the numbers' font, which ran into the page number.
      ConFuente(rep::Label({5360, 52, 350, 208}, "Pag."), kFuenteNumeros),
      ConFuente(rep::PageNumber({5729, 52, 500, 208}, "@n-7"), kFuenteNumeros),
      ConFuente(rep::Label({6250, 52, 200, 208}, "de"), kFuenteNumeros),
      ConFuente(rep::PageTotal({6458, 52, 375, 208}), kFuenteNumeros),
      ConFuente(rep::Label({0, 365, 4000, 250}, "Listado de Notas"),
                {"Arial", 12, rt::kNoColor, rt::kFontBold + kSubrayado}),
  };
  l.details = {
      {500,
       {Cortado(ConFuente(rep::Field(
                              {0, 0, 4583, 260}, [&tex] { return tex.DESCRIPCION.Text(); }, "@s60"),
                          {"Arial Monospaced 02", 11, rt::kNoColor, rt::kFontBold + kSubrayado})),
        ConFuente(rep::Memo({208, 208, 6719, 200}, [&tex] { return tex.Nota; }),
                  {"Arial Monospaced 02", 10}),
        rep::Line(208, 469, 208 + 6719, 469)}}};
  return l;
}

}  // namespace

const services::ReportDecl& DeclListadoDeNotas() {
  static const services::ReportDecl d = [] {
    services::ReportDecl r;
    r.procedure = "ListadoDeNotas";
    r.title = "Listado de Notas";
    r.file = &dictionary::NotasDecl();
    r.read_error_file = "Notas";
    r.layout = DisenoNotas;
    r.each_record = [](services::ReportRun& run) {
      auto& tex = run.Primary().Buffer<dictionary::NotasRecord>();
      if (codigo_listado == 0 || codigo_listado == tex.CODIGOINTERNO) run.Engine().Detail();
    };
    return r;
  }();
  return d;
}

void ListadoDeNotas(long codigo) {
  codigo_listado = codigo;
  dictionary::FiltroListado().clear();
  services::EjecutarListado(DeclListadoDeNotas(), "+TEX:DESCRIPCION");
}

}  // namespace merix::agenda
