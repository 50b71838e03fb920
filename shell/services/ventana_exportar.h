// The browse export window ("Exp_Export_Source_V2") and the saved column lists window
// ("Exp_SelectGeneracion"). A browse calls the export window by name on its own thread; the
// window takes the browse's ExportRequest (browse_export.h), lets the user choose, order, rename
// and total the columns and a sort order, save or load that choice, and writes the rows with the
// export library (runtime/export) to "<export folder>/<procedure key>.<ext>", then opens or mails
// the file. The rows stream from the browse's view; a sort goes through temporary files, so no
// export holds every row.
//
//   RegistrarExportacion();                      // once, with the shell's procedures
//   rt::CallProcedure(kVentanaExportar);          // from a browse, with ExportacionEnCurso() set
//
// What lives here besides the registration is the window's plain logic, which the tests call
// directly: reading the field list and the column model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/outcome.h"
#include "shell/services/browse_export.h"

namespace merix::services {

inline constexpr const char* kSeleccionListas = "Exp_SelectGeneracion";

// Registers "Exp_Export_Source_V2" and "Exp_SelectGeneracion" (arguments: title, application
// word, procedure key).
void RegistrarExportacion();

// Runs the export window for ExportacionEnCurso() on this thread (what "Exp_Export_Source_V2"
// does); a field list it cannot read gets a message and no window.
void VentanaExportacion();

// The row-field numbers of parameter entry 1, in list order: "1,3,5," gives 1, 3 and 5. Reading
// stops at the first blank; characters other than digits and commas are skipped. A number of
// more than three digits, or 0, is refused with a message instead of being cut.
core::Outcome LeerCamposExportacion(std::string_view lista, std::vector<int>& campos);

// One column of the export: its title, total mark (1 no total, 2 total), row-field number and
// the header and footer settings the browse gave it.
struct ColumnaExportada {
  std::string titulo;
  int marca = 1;
  int campo = 0;
};

// One sort entry: "+" or "-", the column's title (at most 30 characters) and its row field.
struct EntradaOrden {
  std::string signo = "+";
  std::string titulo;
  int campo = 0;
};

// The window's three lists and what the column buttons do to them; each step works on the
// highlighted entry (0-based; -1 none) and does nothing without one.
struct ModeloExportacion {
  std::vector<ColumnaExportada> disponibles, seleccionadas;
  std::vector<EntradaOrden> orden;

  // The selected list at open: each listed field with the column of the same position, those
  // titled "ECNOEXPORT" left out.
  void Abrir(const std::vector<int>& campos, const std::vector<ExportHeader>& cabeceras);
  // Moves and their new highlight (-1 when the list is empty).
  int Seleccionar(int disponible);
  int Deseleccionar(int seleccionada);
  void SeleccionarTodas();
  void DeseleccionarTodas();
  int Bajar(int seleccionada);
  int Subir(int seleccionada);
  // The new mark of the column.
  int Totalizar(int seleccionada);
  // The sort entry's position; an existing one when the column is already in the sort.
  int AgregarOrden(int seleccionada);
  int QuitarOrden(int entrada);
  void InvertirOrden(int entrada);
};

// Saves the selected columns and the sort under `nombre`: a header in exp::SaveC (the
// application word in EProcedure, the procedure key in EAPLICATION) and one detail per column in
// exp::SaveDet, all in one transaction. Nothing is written without selected columns; a failure
// (already shown by the files) leaves nothing behind.
core::Outcome GuardarListaExportacion(const ExportIdentity& identidad, std::string_view nombre,
                                      const ModeloExportacion& modelo);

// Rebuilds the selected columns and the sort from the saved list `id`: every selected column
// goes back to the available ones, then each saved column, in its saved order, is taken from
// them by its row-field number with its saved title and mark (one the browse no longer lists
// is skipped), and the sort entries come back in their saved positions.
void CargarListaExportacion(std::int32_t id, ModeloExportacion& modelo);

// The saved lists window: the lists of `clave` saved under `aplicacion`, one of which the user
// picks (RespuestaGlobal ResponseCompleted, the header in the thread's exp::SaveC buffer).
void ExpSelectGeneracion(std::string_view titulo, std::string_view aplicacion,
                         std::string_view clave);

}  // namespace merix::services
