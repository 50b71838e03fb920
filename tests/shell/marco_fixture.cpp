/*
 * Runs the shell's frame window under the headless driver with a fixed clock, and records the
 * procedures the frame calls instead of running them. SetUp registers the shell's procedures and
 * then puts recorders over the listed names. Each recorder adds a Llamada to a list guarded by a
 * mutex, which tests wait on or count from their own thread. AbrirMarco starts the frame and waits
 * for it to publish its window, and TearDown closes it if it is still open, waits for the threads
 * and only then removes the recorders.
 */
#include "tests/shell/marco_fixture.h"

#include <algorithm>

#include "dictionary/globales.h"
#include "dictionary/programa.h"
#include "runtime/core/date.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/procedimientos_shell.h"
#include "shell/services/ventana_mensaje.h"
#include "tests/support/program_folders.h"
#include "tests/support/wait_until.h"

namespace merix::shell {

using namespace std::chrono_literals;

void Llamadas::Anotar(Llamada l) {
  {
    std::lock_guard lock(mutex_);
    llamadas_.push_back(std::move(l));
  }
  // Wakes every waiter, since each may be waiting for a different name, and does so after the lock
  // is released so that they can take it at once.
  cv_.notify_all();
}

// Waits for call number `veces` of `nombre` and returns a copy, or nullopt when the limit passes.
// Calls made before the wait count too, because the predicate recounts the list from the start
// each time: with A, B, A recorded, asking for the second A returns the third entry.
std::optional<Llamada> Llamadas::Esperar(const std::string& nombre, int veces,
                                         std::chrono::milliseconds limite) {
  std::unique_lock lock(mutex_);
  std::optional<Llamada> ultima;
  cv_.wait_for(lock, limite, [&] {
    int n = 0;
    for (const Llamada& l : llamadas_)
      if (l.nombre == nombre && ++n == veces) ultima = l;
    return ultima.has_value();
  });
  return ultima;
}

// Counts what has been recorded up to now, without waiting.
int Llamadas::Veces(const std::string& nombre) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(llamadas_.begin(), llamadas_.end(),
                                        [&](const Llamada& l) { return l.nombre == nombre; }));
}

// One list for SetUp and TearDown, so the names registered and unregistered are the same.
const std::vector<std::string>& MarcoTest::Procedimientos() {
  static const std::vector<std::string> nombres = {"VentanaParametrosSistema",
                                                   "VentanaConfigAspecto",
                                                   "Respaldo",
                                                   "RuntimeFileManager",
                                                   "ExaminarRubrosComerciales",
                                                   "ExaminarCategIVA",
                                                   "ExaminarLocalidades",
                                                   "ExaminarProvincia",
                                                   "ExaminarUsuarios",
                                                   "ExaminarTiposDocumento",
                                                   "ExaminarClientes",
                                                   "ExaminarVentas",
                                                   "LibroIVAVentas",
                                                   "ExaminarProveedores",
                                                   "ExaminarCompras",
                                                   "LibroIVACompras",
                                                   "ProcesoExportacionAFIPComprasVentas",
                                                   "ExaminarTemas",
                                                   "Notas",
                                                   "ExaminarAgenda",
                                                   "ExaminarAgendaDirecciones",
                                                   "Relogin",
                                                   "KVSoporte",
                                                   "VentanaPresentacionLogin",
                                                   "ProcesoAgenda",
                                                   "WhatsNew"};
  return nombres;
}

// The clock stands at noon on 2 March 2026 (the month comes first). The driver receives its
// address, so tests move time through the driver.
MarcoTest::MarcoTest() : reloj_(core::Date(3, 2, 2026), core::TimeValue(12, 0)), ui_(&reloj_) {}

void MarcoTest::SetUp() {
  dictionary::ReiniciaVariablesGlobales();
  dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
  dictionary::EstadoFuentes.store(3);
  RegistrarProcedimientosShell();
  services::InstalarVentanaMensaje();  // as the frame does; some tests run without it
  for (const std::string& nombre : Procedimientos()) {
    // Captures `this`, so no recorder may run once the fixture is gone; TearDown waits for the
    // threads for that reason.
    rt::RegisterProcedure(nombre, [this, nombre](const rt::ProcedureArgs& args) {
      llamadas_.Anotar({nombre, rt::ThreadNumber(), args});
      return std::string();
    });
  }
  // Places and settings left by an earlier test would change how windows open. They are removed
  // before GestorINI opens its file, and a file that does not exist is no error.
  for (const char* archivo : {"plovix.ini", "respaldo.ini", "PRUEBA.INI"})
    std::filesystem::remove(Archivo(archivo));
  dictionary::GestorINI().Init(rt::Identity().ini);  // as the main procedure opens it
}

void MarcoTest::TearDown() {
  // Covers a test that never opened the frame (0) and one that has already closed it.
  if (marco_ && ui_.IsOpen(marco_)) CerrarMarco();
  EXPECT_TRUE(rt::WaitForProcedureThreads(5s));
  for (const std::string& nombre : Procedimientos()) rt::UnregisterProcedure(nombre);
  rt::SetMessageHook(nullptr);
  rt::ForgetPrinter();
  dictionary::GestorINI().Kill();
}

std::filesystem::path MarcoTest::Archivo(const std::string& nombre) const {
  return rt::DataFolder() / nombre;
}

void MarcoTest::ConfiguracionExistente(bool login) {
  rt::IniFile ini(rt::DataFolderText() + "\\plovix.ini");
  ASSERT_TRUE(ini.Update("Usuario", "Usuario", "ACME SA"));
  ASSERT_TRUE(ini.Update("Login", "Login", login ? "1" : "0"));
}

int MarcoTest::AbrirMarco() {
  hilo_marco_ = rt::StartProcedure("Principal");
  // EXPECT lets the function go on and return 0 if the frame never appears; ASSERT cannot be used
  // in a function that returns a value.
  EXPECT_TRUE(merix::testing::WaitUntil([] { return dictionary::VentanaPrincipal.load() != 0; }))
      << "el marco no publicó su ventana";
  marco_ = dictionary::VentanaPrincipal.load();
  EXPECT_NE(marco_, 0);
  if (marco_) {
    EXPECT_TRUE(ui_.Settle(marco_));
  }
  return marco_;
}

void MarcoTest::CerrarMarco() {
  ui_.CloseBox(marco_);
  EXPECT_TRUE(ui_.WaitClosed(marco_));
  EXPECT_TRUE(rt::WaitForProcedureThreads(5s));
}

void MarcoTest::UnTimer() {
  ui_.AdvanceClock(30s);
  // The frame may have closed in answer to the timer, and then there is nothing to settle.
  if (ui_.IsOpen(marco_)) ui_.Settle(marco_);
}

}  // namespace merix::shell
