// What the tests of the login, users and settings windows share: a fresh data folder, the
// headless back end, scripted answers to the message boxes, users seeded with quick password
// hashes, and reading the users and login records back.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dictionary/archivos_sistema.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::shell {

struct Mensaje {
  std::string caption, text, icon;
};

class UsuariosTest : public testing::CarpetaTemporal {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A user with a password hashed at a low count (the count travels with the hash); `clave`
  // given as nullptr stores `guardada` as it stands (a users file from before hashes).
  dictionary::UsuariosRecord Usuario(std::uint16_t codigo, const char* nombre, const char* login,
                                     const char* clave, std::uint8_t nivel,
                                     std::uint8_t inactivo = 0, const char* guardada = "");
  void Agregar(const dictionary::UsuariosRecord& u);
  std::vector<dictionary::UsuariosRecord> Usuarios();
  std::vector<dictionary::LogSistemaRecord> Logins();

  // Runs `procedimiento` on a procedure thread of its own; `Esperar` waits for every such thread.
  void Correr(std::function<void()> procedimiento);
  void Esperar();

  std::vector<Mensaje> Mensajes();

  rt::HeadlessDriver ui_;

 private:
  std::mutex mutex_;
  std::vector<Mensaje> mensajes_;
};

}  // namespace merix::shell
