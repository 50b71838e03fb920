// The export window's output: what each output button deletes, writes and takes as the exported
// file, and what follows a file export (the mail window or the desktop). Details of
// ventana_exportar.cpp, apart so that the window reads as its controls and steps.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shell/services/ventana_exportar.h"

namespace merix::services {

enum class Salida { kImprimir, kOds, kExcel, kWord, kTexto, kHtml, kXml };

struct PedidoSalida {
  ExportRequest& pedido;  // entries 6 and 24 are written here
  const std::vector<int>& campos;
  const ModeloExportacion& modelo;
  const std::filesystem::path& base;  // "<export folder>/<procedure key>"
};

struct ResultadoSalida {
  std::filesystem::path archivo;  // the file of this export; empty when there is none
  std::string error;              // why the export failed, in Spanish
};

// Writes the selected columns of every row (sorted by the sort list) to the button's file, which
// replaces the previous export only once whole, then deletes the button's older candidate files
// (".xls" beside ".xlsx"); a failed export changes no file.
ResultadoSalida EjecutarSalida(Salida salida, const PedidoSalida& p);

// "EnvioEmailKVFull" with the system INI's [Email] "Listados" as recipient, or a notice when
// the mail window is not there.
void EnviarPorMail(const std::filesystem::path& archivo);
// Opens the file with the desktop; a failure shows its message with caption "ERROR".
void AbrirArchivo(const std::filesystem::path& archivo);

}  // namespace merix::services
