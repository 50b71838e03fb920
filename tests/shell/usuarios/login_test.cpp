// The login window on a real data folder: closing by itself without users, the remembered login
// name, the refusals, "&Ok" with its globals, "win.ini" and login records, "&Cancelar" after a
// correct password, closing without a valid login, and a password kept as typed.
#include "shell/login.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/text.h"
#include "runtime/data/password.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "shell/principal.h"
#include "tests/shell/usuarios/usuarios_fixture.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

class LoginTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    Agregar(Usuario(1, "Ana Pérez", "ana", "clave1", 9));
    Agregar(Usuario(2, "Beto Gómez", "beto", "clave2", 3, /*inactivo=*/1));
    Agregar(Usuario(3, "Carla Díaz", "carla", "clave3", 5));
  }

  int Abrir() {
    Correr([] { VentanaPresentacionLogin(); });
    int w = ui_.WaitWindow("");
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  void Ingresar(int w, const char* login, const char* clave) {
    ui_.Type(w, "?LOC:LOGIN", login);
    ui_.Settle(w);
    ui_.Type(w, "?LOC:PASSWORD", clave);
    // A right password kept as typed is hashed there and then: slow on a busy machine.
    ui_.Settle(w, std::chrono::seconds(60));
  }

  static std::string UltimoLogin() {
    return rt::DefaultIni().Fetch("Sistema", "Usuario", "<ninguno>");
  }
};

TEST_F(UsuariosTest, WithoutUsersTheWindowClosesByItselfUnrestricted) {
  Correr([] { VentanaPresentacionLogin(); });
  Esperar();
  dic::Usuario u = dic::UsuarioActual.Get();
  EXPECT_EQ(u.nombre, kSinRestriccion);
  EXPECT_EQ(u.nivel, 9);
  EXPECT_EQ(u.codigo, 0);
  EXPECT_FALSE(rt::ProgramEnding());
  std::string titulo = TituloPrincipal();
  EXPECT_TRUE(titulo.ends_with("USUARIO: Sin Restricción <9>")) << titulo;
  EXPECT_TRUE(Logins().empty());
  EXPECT_TRUE(Mensajes().empty());
}

// A data file that cannot be read is not an empty users file: nobody gets in unrestricted.
TEST_F(UsuariosTest, AnUnreadableUsersFileEndsTheProgramInsteadOfRunningUnrestricted) {
  // A users "file" that is no table of records: a view of another shape.
  const std::string orden =
      "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
      "c.execute('CREATE VIEW Usuario AS SELECT 1 AS x'); c.commit()";
  ASSERT_EQ(std::system(
                ("/usr/bin/python3 -c \"" + orden + "\" '" + (Datos() / "prueba.db").string() + "'")
                    .c_str()),
            0);
  // The program's own end of a fatal data-file error is the test's to stand in for.
  dic::ErroresGlobales().SetFatalHandler([](dic::MessageId) {});
  Correr([] { VentanaPresentacionLogin(); });
  Esperar();
  dic::ErroresGlobales().SetFatalHandler(nullptr);
  EXPECT_TRUE(rt::ProgramEnding());
  EXPECT_NE(dic::UsuarioActual.Get().nivel, 9);
  EXPECT_NE(dic::UsuarioActual.Get().nombre, kSinRestriccion);
  bool dicho = false;
  for (const Mensaje& m : Mensajes()) dicho = dicho || m.text == kTextoUsuariosIlegibles;
  EXPECT_TRUE(dicho);
}

TEST_F(LoginTest, RememberedLoginIsFilledWithFocusOnThePassword) {
  ASSERT_TRUE(rt::DefaultIni().Update("Sistema", "Usuario", "carla"));
  int w = Abrir();
  EXPECT_EQ(core::Clip(ui_.Value(w, "?LOC:LOGIN")), "carla");
  EXPECT_EQ(ui_.Value(w, "?NombreUsuarioActual"), "Carla Díaz");
  EXPECT_EQ(ui_.FocusName(w), "?LOC:PASSWORD");
  EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
  EXPECT_TRUE(ui_.Control(w, "?LOC:PASSWORD").password);
  ui_.Type(w, "?LOC:PASSWORD", "clave3");
  ui_.Settle(w);
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  EXPECT_EQ(dic::UsuarioActual.Get().codigo, 3);
}

// A remembered name that no active user has leaves an empty login with the focus, and the
// password of such a user gets nobody in.
TEST_F(LoginTest, RememberedNameWithoutAnActiveUserLeavesAnEmptyLogin) {
  for (const char* recordado : {"nadie", "beto"}) {
    SCOPED_TRACE(recordado);
    ASSERT_TRUE(rt::DefaultIni().Update("Sistema", "Usuario", recordado));
    int w = Abrir();
    EXPECT_EQ(core::Clip(ui_.Value(w, "?LOC:LOGIN")), "");
    EXPECT_EQ(ui_.FocusName(w), "?LOC:LOGIN");
    ui_.Type(w, "?LOC:PASSWORD", "clave2");
    ui_.Settle(w);
    EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
    EXPECT_EQ(dic::UsuarioActual.Get().codigo, 0);
    ui_.Press(w, "?Cancelar");
    ASSERT_TRUE(ui_.WaitClosed(w));
    Esperar();
    rt::ResetProgramEnd();
  }
}

TEST_F(LoginTest, RefusalsSayWhyWithTheHandAndStartOver) {
  struct Case {
    const char* login;
    const char* clave;
    const char* texto;
  } cases[] = {
      {"zoe", "x", kTextoLoginInvalido},
      {"beto", "clave2", kTextoLoginInvalido},  // inactive
      {"eva", "clave5", kTextoLoginInvalido},   // inactive, marked with another value than 1
      {"ana", "clave3", kTextoPasswordInvalido},
      {"ana", "CLAVE1", kTextoPasswordInvalido},
  };
  Agregar(Usuario(5, "Eva Luna", "eva", "clave5", 3, /*inactivo=*/7));
  int w = Abrir();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.login) + "/" + c.clave);
    std::size_t antes = Mensajes().size();
    std::size_t sonidos = ui_.Sounds().size();
    ui_.Type(w, "?LOC:LOGIN", c.login);
    ui_.Settle(w);
    if (c.texto == kTextoPasswordInvalido) {
      EXPECT_EQ(ui_.Value(w, "?NombreUsuarioActual"), "Ana Pérez");
      ui_.Type(w, "?LOC:PASSWORD", c.clave);
      ui_.Settle(w);
    }
    std::vector<Mensaje> m = Mensajes();
    ASSERT_EQ(m.size(), antes + 1);
    EXPECT_EQ(m.back().caption, kTituloErrorAcceso);
    EXPECT_EQ(m.back().text, c.texto);
    EXPECT_EQ(m.back().icon, rt::kIconHand);
    std::vector<rt::Sound> s = ui_.Sounds();
    ASSERT_GT(s.size(), sonidos);
    EXPECT_EQ(s[sonidos], rt::Sound::Hand);
    EXPECT_EQ(core::Clip(ui_.Value(w, "?LOC:LOGIN")), "");
    EXPECT_EQ(ui_.Value(w, "?NombreUsuarioActual"), "");
    EXPECT_EQ(ui_.FocusName(w), "?LOC:LOGIN");
    EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
    EXPECT_EQ(dic::UsuarioActual.Get().codigo, 0);
  }
  // The refused inactive user's password gets nobody in either: the password is checked only
  // against a user the login step accepted.
  ui_.Type(w, "?LOC:LOGIN", "beto");
  ui_.Settle(w);
  ui_.Type(w, "?LOC:PASSWORD", "clave2");
  ui_.Settle(w);
  EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
  EXPECT_EQ(dic::UsuarioActual.Get().codigo, 0);
  EXPECT_EQ(Mensajes().back().text, kTextoPasswordInvalido);
  // And then the right one does.
  Ingresar(w, "ana", "clave1  ");
  EXPECT_TRUE(ui_.Enabled(w, "?Ok"));
  EXPECT_EQ(ui_.FocusName(w), "?Ok");
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  EXPECT_FALSE(rt::ProgramEnding());
}

// The keyboard alone, typed without waiting for the window: Enter after the login, after the
// password and on "&Ok" logs in as "&Ok" does, first time or after a wrong password. Enter's
// move on from the password used to reach "&Cancelar" before the check put the focus on "&Ok",
// so the next Enter cancelled: the user current without a login record, or the program ended.
TEST_F(LoginTest, EnterAloneLogsInAsOkDoes) {
  struct Case {
    const char* mala;  // a wrong password typed first; nullptr for none
  } cases[] = {{nullptr}, {"mala"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mala ? c.mala : "-");
    ASSERT_TRUE(rt::DefaultIni().Update("Sistema", "Usuario", ""));  // the focus on the login
    int w = Abrir();
    if (c.mala) {
      ui_.Keys(w, "ana");
      ui_.Key(w, rt::key::Enter);
      ui_.Keys(w, c.mala);
      ui_.Key(w, rt::key::Enter);
    }
    ui_.Keys(w, "ana");
    ui_.Key(w, rt::key::Enter);
    ui_.Keys(w, "clave1");
    ui_.Key(w, rt::key::Enter);
    ui_.Key(w, rt::key::Enter);
    ASSERT_TRUE(ui_.WaitClosed(w, std::chrono::seconds(60)));
    Esperar();
    EXPECT_FALSE(rt::ProgramEnding());
    EXPECT_EQ(dic::UsuarioActual.Get().codigo, 1);
    EXPECT_EQ(UltimoLogin(), "ana");
    std::vector<dic::LogSistemaRecord> logins = Logins();
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.back().COD_USUARIO, 1);
    EXPECT_EQ(dic::CodLoginActual.load(), logins.back().COD_LOGIN);
    rt::ResetProgramEnd();
  }
}

TEST_F(LoginTest, OkMakesTheUserCurrentRemembersAndRecordsTheLogin) {
  int w = Abrir();
  Ingresar(w, "carla", "clave3");
  // The user is current as soon as the password is right.
  dic::Usuario u = dic::UsuarioActual.Get();
  EXPECT_EQ(u.codigo, 3);
  EXPECT_EQ(u.nivel, 5);
  EXPECT_EQ(u.nombre, "Carla Díaz");
  EXPECT_EQ(dic::NombreArchivoLog.Get(), dic::ArmaNombreArchivoLog());
  EXPECT_NE(dic::NombreArchivoLog.Get().find("LogKV-0003-"), std::string::npos);
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  EXPECT_EQ(UltimoLogin(), "carla");
  std::vector<dic::LogSistemaRecord> logins = Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].COD_USUARIO, 3);
  EXPECT_EQ(logins[0].FECHA_INICIO, core::Today());
  EXPECT_EQ(logins[0].HORA_INICIO, core::Clock());
  EXPECT_EQ(logins[0].FECHA_FINAL, 0);
  EXPECT_FALSE(logins[0].NOMBRE_PC.Empty());
  EXPECT_EQ(dic::CodLoginActual.load(), logins[0].COD_LOGIN);

  // A second login (Relogin) closes the first record and adds its own.
  ui_.AdvanceClock(std::chrono::minutes(5));
  Correr([] { Relogin(); });
  int w2 = ui_.WaitWindow("");
  ASSERT_NE(w2, 0);
  ui_.Settle(w2);
  EXPECT_EQ(dic::UsuarioActual.Get().codigo, 0);
  EXPECT_EQ(dic::UsuarioActual.Get().nivel, 0);
  EXPECT_EQ(dic::UsuarioActual.Get().nombre, "Carla Díaz");  // the remembered login's user
  ui_.Type(w2, "?LOC:LOGIN", "ana");
  ui_.Settle(w2);
  ui_.Type(w2, "?LOC:PASSWORD", "clave1");
  ui_.Settle(w2);
  ui_.Press(w2, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w2));
  Esperar();
  logins = Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].FECHA_FINAL, core::Today());
  EXPECT_EQ(logins[0].HORA_FINAL, core::Clock());
  EXPECT_EQ(logins[1].COD_USUARIO, 1);
  EXPECT_EQ(logins[1].FECHA_FINAL, 0);
  EXPECT_EQ(dic::CodLoginActual.load(), logins[1].COD_LOGIN);
  EXPECT_EQ(UltimoLogin(), "ana");
  EXPECT_EQ(dic::UsuarioActual.Get().nivel, 9);
}

TEST_F(LoginTest, CancelAfterACorrectPasswordKeepsTheUserButWritesNothing) {
  int w = Abrir();
  Ingresar(w, "carla", "clave3");
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  EXPECT_EQ(dic::UsuarioActual.Get().codigo, 3);
  EXPECT_NE(dic::NombreArchivoLog.Get().find("LogKV-0003-"), std::string::npos);
  EXPECT_EQ(UltimoLogin(), "<ninguno>");
  EXPECT_TRUE(Logins().empty());
  EXPECT_FALSE(rt::ProgramEnding());
}

TEST_F(LoginTest, ClosingWithoutAValidLoginEndsTheProgramAndClosesTheRecord) {
  int w = Abrir();
  Ingresar(w, "carla", "clave3");
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  ASSERT_FALSE(rt::ProgramEnding());

  ui_.AdvanceClock(std::chrono::minutes(1));
  Correr([] { Relogin(); });
  w = ui_.WaitWindow("");
  ASSERT_NE(w, 0);
  ui_.Settle(w);
  ui_.Type(w, "?LOC:PASSWORD", "mala");
  ui_.Settle(w);
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  EXPECT_TRUE(rt::ProgramEnding());
  std::vector<dic::LogSistemaRecord> logins = Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].FECHA_FINAL, core::Today());
  EXPECT_EQ(logins[0].HORA_FINAL, core::Clock());
}

TEST_F(LoginTest, PasswordKeptAsTypedLogsInAndIsReplacedByItsHash) {
  Agregar(Usuario(4, "Dora Ruiz", "dora", nullptr, 2, 0, "viejo"));
  int w = Abrir();
  Ingresar(w, "dora", "viejo");
  EXPECT_TRUE(ui_.Enabled(w, "?Ok"));
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  for (const dic::UsuariosRecord& u : Usuarios()) {
    if (u.Cod_Usuario != 4) continue;
    EXPECT_TRUE(rt::IsPasswordHash(u.PASSWORD_USUARIO)) << u.PASSWORD_USUARIO.Text();
    EXPECT_TRUE(rt::VerifyPassword("viejo", u.PASSWORD_USUARIO));
    EXPECT_EQ(u.Nombre_Usuario.Text(), "Dora Ruiz");
  }
}

TEST_F(LoginTest, WrongPasswordOfAPasswordKeptAsTypedLeavesItAlone) {
  Agregar(Usuario(4, "Dora Ruiz", "dora", nullptr, 2, 0, "viejo"));
  int w = Abrir();
  Ingresar(w, "dora", "viej");
  EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
  ui_.Press(w, "?Cancelar");
  ASSERT_TRUE(ui_.WaitClosed(w));
  Esperar();
  for (const dic::UsuariosRecord& u : Usuarios())
    if (u.Cod_Usuario == 4) {
      EXPECT_EQ(u.PASSWORD_USUARIO.Text(), "viejo");
    }
}

// Of two users with one login, the first in the login key's order is the one whose password
// counts.
TEST_F(LoginTest, TheFirstUserOfALoginIsTheOneChecked) {
  Agregar(Usuario(7, "Otra Ana", "ana", "otra", 1));
  int w = Abrir();
  Ingresar(w, "ana", "otra");
  EXPECT_FALSE(ui_.Enabled(w, "?Ok"));
  Ingresar(w, "ana", "clave1");
  EXPECT_TRUE(ui_.Enabled(w, "?Ok"));
  EXPECT_EQ(dic::UsuarioActual.Get().codigo, 1);
  ui_.Press(w, "?Ok");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

}  // namespace
}  // namespace merix::shell
