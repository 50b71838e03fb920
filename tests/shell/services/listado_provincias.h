// The sample list report of the report frame's tests and of the program that shows its windows:
// the provinces with a page header (title, page of pages), one line per province and a closing
// count.
#pragma once

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/report/layout.h"
#include "shell/services/report_frame.h"

namespace merix::services {

// The 24 provinces of the country, in alphabetical order, for sample data.
inline constexpr const char* kNombresProvincias[24] = {"Buenos Aires",
                                                       "Catamarca",
                                                       "Chaco",
                                                       "Chubut",
                                                       "Ciudad de Buenos Aires",
                                                       "Córdoba",
                                                       "Corrientes",
                                                       "Entre Ríos",
                                                       "Formosa",
                                                       "Jujuy",
                                                       "La Pampa",
                                                       "La Rioja",
                                                       "Mendoza",
                                                       "Misiones",
                                                       "Neuquén",
                                                       "Río Negro",
                                                       "Salta",
                                                       "San Juan",
                                                       "San Luis",
                                                       "Santa Cruz",
                                                       "Santa Fe",
                                                       "Santiago del Estero",
                                                       "Tierra del Fuego",
                                                       "Tucumán"};

// Hands out one shared declaration, built on the first call; C++ lets only one thread build it, so
// reports that start together may both call this. It is const, so a test that needs a hold, a
// start button or another printer rule changes a copy.
inline const ReportDecl& ListadoProvincias() {
  namespace rep = rt::report;
  static const ReportDecl d = [] {
    ReportDecl r;
    r.procedure = "Listado_Provincias";
    r.title = "Listado de Provincias";
    r.file = &dictionary::ProvinciasDecl();
    // Called with a run, so the layout is tied to that run's own primary buffer. The fields keep a
    // reference to the buffer and read it when they are evaluated, so the buffer must outlive the
    // layout and hold the record being printed at that moment.
    r.layout = [](ReportRun& run) {
      auto& prv = run.Primary().Buffer<dictionary::ProvinciasRecord>();
      rep::Layout l;
      // The page boxes meet edge to edge: the label runs from 5000 to 5500, the page number to
      // 5900, "de" to 6200 and the total to 6600.
      l.header = {
          400,
          {rep::Label({0, 0, 4000, 200}, "Listado de Provincias"),
           rep::Label({5000, 0, 500, 200}, "Pag.:"), rep::PageNumber({5500, 0, 400, 200}, "@n-7"),
           rep::Label({5900, 0, 300, 200}, "de"), rep::PageTotal({6200, 0, 400, 200})}};
      // "@n02" pads the code with a zero, so 7 prints as "07"; a reader of the PDF can tell a
      // detail line by its two leading digits.
      l.details = {{300,
                    {rep::Field(
                         {0, 0, 600, 200}, [&prv] { return prv.Cod_Provincia; }, "@n02"),
                     rep::Field(
                         {800, 0, 4000, 200}, [&prv] { return prv.Provincia.Text(); }, "@s30")}}};
      // The count starts at 2000, where the label's box ends, and is aligned left, so the text
      // reads "Provincias: 99" once runs of blanks are reduced to one.
      l.closing = {300,
                   {rep::Label({0, 0, 2000, 200}, "Provincias:"),
                    rep::Count({2000, 0, 800, 200}, "@n5", rep::Align::kLeft)}};
      return l;
    };
    return r;
  }();
  return d;
}

}  // namespace merix::services
