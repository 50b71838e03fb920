/*
 * Runs the windows under test on procedure threads while the test's own thread drives them, and
 * gives access to the tables they read and write. A message hook answers each box with Ok and
 * keeps its texts in a list shared by those threads, so a mutex guards it. A test seeds users
 * first, starts a window with `Correr`, closes it, and calls `Esperar` before reading what the
 * window left behind.
 */
#include "tests/shell/usuarios/usuarios_fixture.h"

#include <chrono>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/password.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/support/table_records.h"

namespace merix::shell {
namespace {

constexpr int kRapido = 1000;

}  // namespace

void UsuariosTest::SetUp() {
  CarpetaTemporal::SetUp();
  dictionary::InstallThreadSetup();
  rt::SetMessageHook([this](const rt::MessageArgs& a) {
    std::lock_guard lock(mutex_);
    mensajes_.push_back({a.caption.value_or(""), a.text, a.icon.value_or("")});
    return rt::button::Ok;
  });
}

void UsuariosTest::TearDown() {
  // Threads still running could call the hook, which holds `this`, so they are waited for before
  // it is removed.
  Esperar();
  rt::SetMessageHook(nullptr);
  rt::UnregisterProcedure("ProcedimientoPrueba");
  CarpetaTemporal::TearDown();
}

dictionary::UsuariosRecord UsuariosTest::Usuario(std::uint16_t codigo, const char* nombre,
                                                 const char* login, const char* clave,
                                                 std::uint8_t nivel, std::uint8_t inactivo,
                                                 const char* guardada) {
  dictionary::UsuariosRecord u;
  u.Cod_Usuario = codigo;
  u.Nombre_Usuario = nombre;
  u.Login_Usuario = login;
  // Only a null `clave` selects `guardada`; an empty one is still hashed.
  u.PASSWORD_USUARIO = clave ? rt::HashPassword(clave, kRapido) : std::string(guardada);
  u.NIVELACCESO = nivel;
  u.Inactivo = inactivo;
  return u;
}

void UsuariosTest::Agregar(const dictionary::UsuariosRecord& u) {
  testing::AddRecord(dictionary::UsuariosDecl(), u);
}

std::vector<dictionary::UsuariosRecord> UsuariosTest::Usuarios() {
  return testing::AllRecords<dictionary::UsuariosRecord>(dictionary::UsuariosDecl());
}

std::vector<dictionary::LogSistemaRecord> UsuariosTest::Logins() {
  return testing::AllRecords<dictionary::LogSistemaRecord>(dictionary::LogSistemaDecl());
}

void UsuariosTest::Correr(std::function<void()> procedimiento) {
  // The lambda keeps its own copy of `procedimiento`, since the thread may outlive this call.
  // Every run uses the same name, so call `Esperar` before starting another.
  rt::RegisterProcedure("ProcedimientoPrueba", [procedimiento](const rt::ProcedureArgs&) {
    procedimiento();
    return std::string();
  });
  rt::StartProcedure("ProcedimientoPrueba");
}

void UsuariosTest::Esperar() {
  EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(10)));
}

std::vector<Mensaje> UsuariosTest::Mensajes() {
  // Returns a copy taken under the lock, so callers can walk it while a window adds more.
  std::lock_guard lock(mutex_);
  return mensajes_;
}

}  // namespace merix::shell
