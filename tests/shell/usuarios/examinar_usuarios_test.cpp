// The users browse: insert and delete by level, the change of one's own record below level 9,
// the active-only box, and an export that holds no password.
#include <gtest/gtest.h>

#include <mutex>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/browse_export.h"
#include "shell/usuarios.h"
#include "tests/shell/usuarios/usuarios_fixture.h"
#include "tests/support/list_texts.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

class ExaminarUsuariosTest : public UsuariosTest {
 protected:
  // One administrator, one inactive user and one active user below level 9, so that level,
  // ownership and the active-only box can each be told apart.
  void SetUp() override {
    UsuariosTest::SetUp();
    Agregar(Usuario(1, "Ana Pérez", "ana", "clave1", 9));
    Agregar(Usuario(2, "Beto Gómez", "beto", "clave2", 3, /*inactivo=*/1));
    Agregar(Usuario(3, "Carla Díaz", "carla", "clave3", 5));
    rt::RegisterProcedure("FormularioUsuario", [](const rt::ProcedureArgs&) {
      FormularioUsuario();
      return std::string();
    });
  }
  void TearDown() override {
    UsuariosTest::TearDown();
    rt::UnregisterProcedure("FormularioUsuario");
    // The export procedure is removed here and not in its test, so it goes away even when an
    // assertion ends that test early.
    rt::UnregisterProcedure(services::kVentanaExportar);
  }

  int Abrir() {
    Correr([] {
      // The request is cleared on the browse's own thread just before the call, so an earlier one
      // is not carried in.
      dic::SolicitudGlobal() = 0;
      ExaminarUsuarios();
    });
    int w = ui_.WaitWindow(kTituloExaminarUsuarios);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  void Cerrar(int w) {
    ui_.Press(w, "?CLOSE");
    ASSERT_TRUE(ui_.WaitClosed(w));
    Esperar();
  }

  std::vector<std::string> Columna(int w, std::size_t columna) {
    return testing::ColumnTexts(ui_.Control(w, "?List"), columna);
  }
};

TEST_F(ExaminarUsuariosTest, InsertAndDeleteOnlyForLevelNine) {
  // Level 8 is the nearest value below the limit, so the cases show that exactly 9 is needed.
  struct Case {
    std::uint8_t nivel;
    bool edita;
  } cases[] = {{9, true}, {8, false}, {5, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.nivel));
    dic::UsuarioActual.Set({3, "Carla Díaz", c.nivel});
    int w = Abrir();
    for (const char* b : {"?INSERT", "?DELETE"}) {
      EXPECT_EQ(ui_.Control(w, b).hidden, !c.edita) << b;
      EXPECT_EQ(ui_.Enabled(w, b), c.edita) << b;
    }
    EXPECT_TRUE(ui_.Enabled(w, "?CHANGE"));
    // A level read after the opening changes nothing in the open browse.
    dic::UsuarioActual.Set({3, "Carla Díaz", static_cast<std::uint8_t>(c.edita ? 0 : 9)});
    // Moving to a row makes the browse react after the level has changed; the buttons must still
    // follow the level read at the opening.
    ui_.PickRow(w, "?List", 1);
    ui_.Settle(w);
    EXPECT_EQ(ui_.Enabled(w, "?INSERT"), c.edita);
    Cerrar(w);
  }
}

TEST_F(ExaminarUsuariosTest, BelowLevelNineOnlyOnesOwnRowIsEditable) {
  dic::UsuarioActual.Set({3, "Carla Díaz", 5});
  int w = Abrir();
  // Active users only, by name: Ana, Carla.
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Ana Pérez", "Carla Díaz"}));
  // Row 2 is Carla, code 3, the current user; row 1 is Ana, whose record opens but cannot be
  // edited.
  struct Case {
    int fila;
    bool editable;
  } cases[] = {{2, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fila);
    ui_.PickRow(w, "?List", c.fila);
    ui_.Settle(w);
    ui_.Press(w, "?CHANGE");
    int f = ui_.WaitWindow(kTituloFormularioUsuario);
    ASSERT_NE(f, 0);
    ui_.Settle(f);
    EXPECT_EQ(ui_.Enabled(f, "?USU:Nombre_Usuario"), c.editable);
    EXPECT_EQ(ui_.Enabled(f, "?USU:PASSWORD_USUARIO"), c.editable);
    // The level stays locked even on one's own record, so users below 9 cannot raise themselves.
    EXPECT_FALSE(ui_.Enabled(f, "?USU:NIVELACCESO"));
    ui_.Press(f, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(f));
    ui_.Settle(w);
  }
  // Pressing the box turns the filter off, and the inactive Beto appears in his place by name.
  ui_.Press(w, "?SoloActivos");
  ui_.Settle(w);
  EXPECT_EQ(Columna(w, 1), (std::vector<std::string>{"Ana Pérez", "Beto Gómez", "Carla Díaz"}));
  Cerrar(w);
}

TEST_F(ExaminarUsuariosTest, TheExportHoldsCodeNameAndLoginOnly) {
  struct Exportado {
    std::vector<std::string> parametros, cabeceras, campos;
  };
  // The procedure stays registered until TearDown, after this test's locals are gone, so it shares
  // ownership of the results and does not refer to a local.
  auto exportado = std::make_shared<Exportado>();
  rt::RegisterProcedure(services::kVentanaExportar, [exportado](const rt::ProcedureArgs&) {
    services::ExportRequest* r = services::ExportacionEnCurso();
    if (!r) return std::string();
    exportado->parametros = r->parameters;
    for (const services::ExportHeader& h : r->headers)
      exportado->cabeceras.push_back(h.nombre + " " + h.pict);
    // Every row is read to field 40, far past the three headers, so a value the headers do not
    // announce would be caught as well.
    services::BrowseRow row;
    while (r->rows->Next(row))
      for (int n = 1; n <= 40; ++n) exportado->campos.push_back(r->rows->Field(row, n));
    return std::string();
  });
  dic::UsuarioActual.Set({1, "Ana Pérez", 9});
  int w = Abrir();
  // With the filter off the inactive user is exported too, which gives the codes "1,2,3,", each
  // followed by a comma.
  ui_.Press(w, "?SoloActivos");
  ui_.Settle(w);
  ui_.Press(w, "?EXPEXPORTAR");
  ui_.Settle(w);
  Cerrar(w);
  ASSERT_FALSE(exportado->parametros.empty());
  EXPECT_EQ(exportado->parametros[0], "1,2,3,");
  EXPECT_EQ(exportado->cabeceras,
            (std::vector<std::string>{"Cod @n6", "Nombre @s60", "Login @s20"}));
  // Without any fields the loop below would check nothing and still pass.
  ASSERT_FALSE(exportado->campos.empty());
  bool ana = false;
  for (const std::string& campo : exportado->campos) {
    // The first text appears in a stored hash and the second in every password set up above, so
    // both forms of a password are looked for.
    EXPECT_EQ(campo.find("pbkdf2"), std::string::npos) << campo;
    EXPECT_EQ(campo.find("clave"), std::string::npos) << campo;
    // Finding the login "ana", blanks removed, shows that real rows were read and that the login
    // is meant to be there.
    ana = ana || core::TrimBlanks(campo) == "ana";
  }
  EXPECT_TRUE(ana);
}

}  // namespace
}  // namespace merix::shell
