// A stand-in for the export window that writes at once what a user gets by pressing its output
// buttons without touching the columns: every listed column, in the browse's order, to the files
// "<export folder>/<procedure key>.<ext>" of the formats asked. The tests that compare a browse's
// rows with its exported files register it in place of the window.
//
//   RegistrarExportacionDirecta({services::Salida::kTexto});
//   ... press "?EXPEXPORTAR" on a browse, then read "<folder>/ExaminarVentas5.txt"
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/threads/procedures.h"
#include "shell/services/browse_export.h"
#include "shell/services/exportar_salida.h"
#include "shell/services/ventana_exportar.h"

namespace merix::services {

inline void RegistrarExportacionDirecta(std::vector<Salida> salidas) {
  rt::RegisterProcedure(kVentanaExportar, [salidas](const rt::ProcedureArgs&) {
    ExportRequest* r = ExportacionEnCurso();
    EXPECT_NE(r, nullptr);
    if (!r) return std::string();
    std::vector<int> campos;
    EXPECT_TRUE(LeerCamposExportacion(r->parameters[0], campos)) << r->parameters[0];
    ModeloExportacion modelo;
    modelo.Abrir(campos, r->headers);
    std::filesystem::create_directories(r->folder);
    const std::filesystem::path base = std::filesystem::path(r->folder) / r->identity.procedure;
    r->parameters.resize(24);  // the window adds entry 24 for the spreadsheet writers
    for (Salida s : salidas) {
      ResultadoSalida hecho = EjecutarSalida(s, {*r, campos, modelo, base});
      EXPECT_EQ(hecho.error, "");
    }
    return std::string();
  });
}

}  // namespace merix::services
