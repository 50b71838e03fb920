// What the update-form tests share: a fresh data folder and audit log, scripted answers to every
// message box, a stand-in for the province browse, and a caller that runs a form on a procedure
// thread of its own as a browse would. The reference tables' tests stand on this harness too.
//
// The frame's tests also declare forms of their own (formulario_fixture_decls.cpp, linked only
// into them): a contacts form over a file of the tests' own (a lookup of the province with its
// description, a required name, an e-mail field, a multi-line text and an edit-guard flag), and a
// provinces and a localities form shaped as the reference tables' are. They are fixtures of the
// frame, not the program's declarations: those live in masters/ and are tested in tests/masters.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "runtime/core/clock.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "shell/services/update_form.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::services {

struct ContactoRecord {
  std::uint16_t Codigo = 0;
  core::FixedString<30> Nombre;
  std::int16_t Cod_Provincia = 0;
  core::FixedString<60> Email;
  std::string Notas;
  std::uint8_t EnEdicion = 0;
};
// ---- the frame tests' own declarations (formulario_fixture_decls.cpp) ----
const rt::FileDeclOf<ContactoRecord>& ContactosDecl();
const FormDecl& FormProvincia();
const FormDecl& FormContacto();
// A localities form, whose province code is text looked up among the numbered provinces; with
// `busqueda` false the code is a plain entry that only the file's rule checks.
const FormDecl& FormLocalidad(bool busqueda);
inline constexpr const char* kTituloLocalidad = "Actualizando un registro de Localidades";
inline constexpr const char* kTituloProvincia = "Actualizando un registro de Provincias";
inline constexpr const char* kTituloContacto = "Actualizando un Contacto";

struct Mostrado {
  std::string caption, text;
};

class FormularioTest : public testing::CarpetaTemporal {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `form` on a new procedure thread as a browse calls it: `before` prepares the record
  // buffer (reads it, or primes and holds a new one), then the request goes into SolicitudGlobal.
  // The form's answer arrives in respuesta_.
  void Llamar(std::function<void()> before, int request, const FormDecl& form);
  // The window the form opened.
  int Ventana(const char* titulo);
  void EsperarFin();

  // Message boxes: what they showed, and the buttons to answer, in order (OK when none is left).
  void Responder(std::vector<unsigned> botones);
  std::vector<Mostrado> Mostrados();

  std::vector<std::string> Auditoria() const;  // the audit lines, without their date and time
  std::vector<dictionary::ProvinciasRecord> Provincias();
  std::vector<ContactoRecord> Contactos();  // these two in formulario_fixture_decls.cpp
  std::vector<dictionary::LocalidadesRecord> Localidades();
  void AgregarProvincia(std::int16_t codigo, const char* nombre);
  void AgregarContacto(const ContactoRecord& c);

  rt::HeadlessDriver ui_;
  std::atomic<int> respuesta_{-1};
  std::atomic<int> navegacion_{0};

  // The province browse stand-in: when set, it answers with this code (reading that province);
  // 0 cancels. Its calls are counted.
  std::atomic<int> elegir_provincia_{0};
  std::atomic<int> llamadas_examinar_{0};

 private:
  std::mutex mutex_;
  std::deque<unsigned> botones_;
  std::vector<Mostrado> mostrados_;
};

}  // namespace merix::services
