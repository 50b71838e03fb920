// What the reference-table tests share: the update-form tests' data folder, message answers and
// audit log, with this subsystem's procedures registered by name, a caller that opens a browse
// on a procedure thread of its own as the frame or a lookup does, and small file helpers.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/table_records.h"

namespace merix::masters {

class MaestrosTest : public services::FormularioTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens `procedure` (with `args`) on a thread of its own with `request` in SolicitudGlobal and
  // waits for the window titled `title`. After the browse ends its answer is in respuesta_ and
  // `after` has run on that thread (it reads what a select left in the buffers).
  int Abrir(const std::string& procedure, const char* title, int request = 0,
            std::vector<std::string> args = {}, std::function<void()> after = {});
  void Cerrar(int w);
  // The trimmed texts of one column of the list, in order; the highlighted row's text.
  std::vector<std::string> Columna(int w, int column);
  std::string Resaltada(int w, int column);
  // Answers the find window: the column's row, the value, and the button.
  void Buscar(int row, const std::string& value, const char* button);

  // Adds a record to a file as it stands, on a thread of its own.
  template <class Rec>
  void Agregar(const rt::FileDecl& decl, const Rec& r) {
    testing::AddRecord(decl, r);
  }
  template <class Rec>
  std::vector<Rec> Todos(const rt::FileDecl& decl) {
    return testing::AllRecords<Rec>(decl);
  }
  // The eight VAT categories a first run adds.
  void PrimerArranque();
  void AgregarLocalidad(std::uint32_t postal, const char* nombre, const char* provincia);
};

}  // namespace merix::masters
