// The users form: the access rule by level and own record, the audit lines, the password entry
// that never shows the stored hash and stores what is typed as a hash, and the level's range.
#include <gtest/gtest.h>

#include <chrono>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/password.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/procedure_window.h"
#include "shell/usuarios.h"
#include "tests/shell/usuarios/usuarios_fixture.h"
#include "tests/support/audit_lines.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

class FormularioUsuarioTest : public UsuariosTest {
 protected:
  void SetUp() override {
    UsuariosTest::SetUp();
    Agregar(Usuario(1, "Ana Pérez", "ana", "clave1", 9));
    Agregar(Usuario(3, "Carla Díaz", "carla", "clave3", 5));
    dic::NombreArchivoLog.Set(dic::ArmaNombreArchivoLog());
  }

  // Runs the form as the browse calls it: on the record of user `codigo` (0: a new record primed
  // and held), with `solicitud`.
  int Abrir(std::uint16_t codigo, int solicitud) {
    Correr([codigo, solicitud] {
      dic::TableAccess& t = dic::Access(dic::UsuariosDecl());
      ASSERT_TRUE(t.Open());
      if (codigo == 0) {
        ASSERT_TRUE(t.PrepareInsert());
      } else {
        t.Buffer<dic::UsuariosRecord>().Cod_Usuario = codigo;
        ASSERT_TRUE(t.FetchByKey("USU:USU01"));
      }
      dic::SolicitudGlobal() = static_cast<std::uint8_t>(solicitud);
      FormularioUsuario();
      t.Close();
    });
    int w = ui_.WaitWindow(kTituloFormularioUsuario);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  void Cerrar(int w, const char* boton) {
    ui_.Press(w, boton);
    // "OK" hashes a typed password before the window closes: slow on a busy machine.
    ASSERT_TRUE(ui_.WaitClosed(w, std::chrono::seconds(60)));
    Esperar();
  }

  dic::UsuariosRecord Leido(std::uint16_t codigo) {
    for (const dic::UsuariosRecord& u : Usuarios())
      if (u.Cod_Usuario == codigo) return u;
    ADD_FAILURE() << "no hay usuario " << codigo;
    return {};
  }

  std::vector<std::string> Auditoria() const { return testing::AuditLines(); }
};

TEST_F(FormularioUsuarioTest, AccessRuleByLevelAndOwnRecord) {
  struct Case {
    std::uint16_t actual;
    std::uint8_t nivel;
    bool datos, nivel_acceso, inactivo;
  } cases[] = {
      {1, 9, true, true, true},     // the administrator on another user's record
      {3, 9, true, true, true},     // level 9 on one's own
      {0, 9, true, true, true},     // logins off
      {3, 5, true, false, true},    // one's own record below level 9
      {2, 5, false, false, false},  // another user's record below level 9
      {2, 8, false, false, false}, {2, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.actual) + "/" + std::to_string(c.nivel));
    dic::UsuarioActual.Set({c.actual, "x", c.nivel});
    int w = Abrir(3, rt::RequestChange);
    EXPECT_EQ(ui_.Enabled(w, "?USU:Nombre_Usuario"), c.datos);
    EXPECT_EQ(ui_.Enabled(w, "?USU:Login_Usuario"), c.datos);
    EXPECT_EQ(ui_.Enabled(w, "?USU:PASSWORD_USUARIO"), c.datos);
    EXPECT_EQ(ui_.Enabled(w, "?USU:NIVELACCESO"), c.nivel_acceso);
    EXPECT_EQ(ui_.Enabled(w, "?USU:Inactivo"), c.inactivo);
    EXPECT_TRUE(ui_.Enabled(w, "?USU:Notas"));
    Cerrar(w, "?CANCEL");
  }
}

// The form keeps the rule itself, whoever calls it: below level 9 a request to add or delete is
// refused with a message, and nothing is added or deleted (the administrator stays).
TEST_F(FormularioUsuarioTest, BelowLevelNineTheFormRefusesToAddOrDelete) {
  struct Case {
    std::uint16_t codigo;  // 0: a new record primed and held
    int solicitud;
  } cases[] = {{1, rt::RequestDelete}, {0, rt::RequestInsert}};
  dic::UsuarioActual.Set({3, "Carla Díaz", 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solicitud);
    std::size_t antes = Mensajes().size();
    Correr([c] {
      dic::TableAccess& t = dic::Access(dic::UsuariosDecl());
      ASSERT_TRUE(t.Open());
      if (c.codigo == 0) {
        ASSERT_TRUE(t.PrepareInsert());
      } else {
        t.Buffer<dic::UsuariosRecord>().Cod_Usuario = c.codigo;
        ASSERT_TRUE(t.FetchByKey("USU:USU01"));
      }
      dic::SolicitudGlobal() = static_cast<std::uint8_t>(c.solicitud);
      FormularioUsuario();
      EXPECT_EQ(dic::RespuestaGlobal(), rt::ResponseCancelled);
      t.Close();
    });
    Esperar();
    std::vector<Mensaje> m = Mensajes();
    ASSERT_EQ(m.size(), antes + 1);
    EXPECT_EQ(m.back().text, kTextoSoloAdministrador);
    std::vector<dic::UsuariosRecord> usuarios = Usuarios();
    ASSERT_EQ(usuarios.size(), 2u);
    EXPECT_EQ(usuarios[0].Cod_Usuario, 1);
    EXPECT_EQ(usuarios[1].Cod_Usuario, 3);
  }
}

TEST_F(FormularioUsuarioTest, AuditLinesAndAPasswordTypedOnChangeIsStoredAsItsHash) {
  dic::UsuarioActual.Set({3, "Carla Díaz", 5});
  dic::NombreArchivoLog.Set(dic::ArmaNombreArchivoLog());
  int w = Abrir(3, rt::RequestChange);
  // The entry never shows what is stored.
  EXPECT_EQ(ui_.Value(w, "?USU:PASSWORD_USUARIO"), "");
  EXPECT_TRUE(ui_.Control(w, "?USU:PASSWORD_USUARIO").password);
  ui_.Type(w, "?USU:PASSWORD_USUARIO", "nueva");
  ui_.Settle(w);
  Cerrar(w, "?OK");
  dic::UsuariosRecord u = Leido(3);
  EXPECT_TRUE(rt::IsPasswordHash(u.PASSWORD_USUARIO));
  EXPECT_NE(u.PASSWORD_USUARIO.Text(), "nueva");
  EXPECT_TRUE(rt::VerifyPassword("nueva", u.PASSWORD_USUARIO));
  EXPECT_FALSE(rt::VerifyPassword("clave3", u.PASSWORD_USUARIO));
  EXPECT_EQ(Auditoria(),
            (std::vector<std::string>{"FORMULARIOUSUARIO - Modificar - Cod. 3 - Ingreso",
                                      "FORMULARIOUSUARIO - Aceptado - Cod. 3 - Salida"}));
}

TEST_F(FormularioUsuarioTest, AnUntouchedPasswordKeepsTheStoredHash) {
  dic::UsuarioActual.Set({1, "Ana Pérez", 9});
  std::string antes = Leido(3).PASSWORD_USUARIO.Text();
  int w = Abrir(3, rt::RequestChange);
  ui_.Type(w, "?USU:Nombre_Usuario", "Carla Díaz de Paz");
  ui_.Settle(w);
  Cerrar(w, "?OK");
  dic::UsuariosRecord u = Leido(3);
  EXPECT_EQ(u.Nombre_Usuario.Text(), "Carla Díaz de Paz");
  EXPECT_EQ(u.PASSWORD_USUARIO.Text(), antes);
  EXPECT_TRUE(rt::VerifyPassword("clave3", u.PASSWORD_USUARIO));
}

TEST_F(FormularioUsuarioTest, AnInsertStoresTheHashOfWhatWasTypedOrOfTheEmptyText) {
  dic::UsuarioActual.Set({1, "Ana Pérez", 9});
  struct Case {
    const char* login;
    const char* clave;  // nullptr: nothing typed
  } cases[] = {{"dora", "secreta"}, {"eva", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    int w = Abrir(0, rt::RequestInsert);
    ui_.Type(w, "?USU:Nombre_Usuario", c.login);
    ui_.Type(w, "?USU:Login_Usuario", c.login);
    if (c.clave) ui_.Type(w, "?USU:PASSWORD_USUARIO", c.clave);
    ui_.Settle(w);
    Cerrar(w, "?OK");
    bool visto = false;
    for (const dic::UsuariosRecord& u : Usuarios()) {
      if (u.Login_Usuario.Text() != c.login) continue;
      visto = true;
      EXPECT_TRUE(rt::IsPasswordHash(u.PASSWORD_USUARIO));
      EXPECT_TRUE(rt::VerifyPassword(c.clave ? c.clave : "", u.PASSWORD_USUARIO));
    }
    EXPECT_TRUE(visto);
  }
}

TEST_F(FormularioUsuarioTest, ALevelOutsideZeroToNineIsRefused) {
  dic::UsuarioActual.Set({1, "Ana Pérez", 9});
  int w = Abrir(3, rt::RequestChange);
  ui_.Type(w, "?USU:NIVELACCESO", "12");
  ui_.Settle(w);
  ui_.Press(w, "?OK");
  ui_.Settle(w);
  EXPECT_TRUE(ui_.IsOpen(w));
  ASSERT_FALSE(Mensajes().empty());
  EXPECT_EQ(Mensajes().back().caption, "Error de Rango");
  ui_.Type(w, "?USU:NIVELACCESO", "9");
  ui_.Settle(w);
  Cerrar(w, "?OK");
  EXPECT_EQ(Leido(3).NIVELACCESO, 9);
}

}  // namespace
}  // namespace merix::shell
