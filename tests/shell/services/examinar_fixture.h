// What the browse tests share: a provinces browse of the tests' own (shaped as the reference
// table's, which masters/ declares and tests/masters tests, with short pages), and a members browse
// of the tests' own (a join to the provinces, an "Inactivo" box, a computed column, two sort
// orders), each with its update form, registered by name and opened on a procedure thread of
// their own as the frame or a lookup opens them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "shell/services/browse.h"
#include "tests/shell/services/formulario_fixture.h"

namespace merix::services {

struct SocioRecord {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
  std::int16_t Cod_Provincia = 0;
  std::uint8_t Inactivo = 0;
};
const rt::FileDeclOf<SocioRecord>& SociosDecl();

const BrowseDecl& BrowseProvincias();
const BrowseDecl& BrowseSocios();
inline constexpr const char* kTituloExaminarProvincias = "Examinando el archivo de Provincias";
inline constexpr const char* kTituloExaminarSocios = "Examinando Socios";
inline constexpr const char* kTituloSocio = "Actualizando un Socio";

class ExaminarTest : public FormularioTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the browse on a thread of its own with `request` in SolicitudGlobal; its answer
  // arrives in respuesta_, and the code in the provinces buffer (select mode) in elegido_.
  int Abrir(const char* procedure, const char* title, int request = 0);
  // The texts of one column of the list, in order.
  std::vector<std::string> Columna(int w, int column);
  std::string Resaltada(int w, int column);  // the highlighted row's text in that column
  void AgregarSocio(std::uint32_t codigo, const char* nombre, std::int16_t provincia,
                    int inactivo = 0);
  std::vector<SocioRecord> Socios();
  // Answers the find window: the column's row, the value, and the button.
  void Buscar(int row, const std::string& value, const char* button);
  int LlamadasFormulario() const { return llamadas_formulario_; }

  std::atomic<int> elegido_{-1};
  std::atomic<int> llamadas_formulario_{0};
  std::atomic<bool> fallar_preparacion_{false};
};

}  // namespace merix::services
