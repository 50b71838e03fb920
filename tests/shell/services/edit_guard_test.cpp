// The edit guard with its holder: taken on an insert too, refused while its holder runs, taken
// over once its holder has been killed, and the question a browse asks of a row answered for a
// live and a dead holder. The killed station is this test program started again
// (EstacionGuardia.Tomar plays it).
#include "shell/services/edit_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"

namespace merix::services {
namespace {

using namespace std::chrono_literals;

// The other station's part: takes the guard of contact 1, says so, and waits to be killed.
TEST(EstacionGuardia, Tomar) {
  const char* folder = std::getenv("MERIX_GUARDIA_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(rt::ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000}), "");
  EditGuardHold guard(ContactosDecl(), "CON:EnEdicion");
  {
    rt::Transaction t;
    ContactoRecord rec;
    rec.Codigo = 1;
    ASSERT_EQ(guard.Take(&rec), EditGuardHold::TakeResult::kTaken);
    ASSERT_TRUE(t.Commit());
  }
  merix::testing::Touch(std::string(folder) + "/listo");
  merix::testing::WaitToBeKilled();
}

class EditGuardHolderTest : public FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    AgregarProvincia(1, "Chaco");  // a new contact's province
    ContactoRecord c;
    c.Codigo = 1;
    c.Nombre = "Ana";
    AgregarContacto(c);
  }

  // Another station holding the guard of contact 1.
  pid_t OtraEstacion() {
    const std::string folder = Datos().string();
    std::filesystem::remove(folder + "/listo");
    pid_t child =
        merix::testing::SpawnTestProcess("EstacionGuardia.Tomar", {{"MERIX_GUARDIA_DIR", folder}});
    if (child > 0 && !merix::testing::WaitForFile(folder + "/listo", 60s)) {
      merix::testing::KillAndReap(child);
      return -1;
    }
    return child;
  }

  // The browse's question about contact 1, asked from a thread of its own.
  bool RetenidoPorEstacionViva() {
    bool held = false;
    std::thread([&] {
      ContactoRecord rec = Contactos().at(0);
      held = GuardHeldByLiveStation(ContactosDecl(), "CON:EnEdicion", &rec);
      rt::CloseThreadConnection();
    }).join();
    return held;
  }

  void Leer1() {
    dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
    ASSERT_TRUE(t.Open());
    t.Buffer<ContactoRecord>().Codigo = 1;
    ASSERT_TRUE(t.FetchByKey(0));
  }
};

TEST_F(EditGuardHolderTest, AnInsertTakesTheGuardOfItsPrimedRecord) {
  Llamar(
      [] {
        dictionary::TableAccess& t = dictionary::Access(ContactosDecl());
        ASSERT_TRUE(t.Open());
        ASSERT_TRUE(t.PrepareInsert());
      },
      rt::RequestInsert, FormContacto());
  int w = Ventana(kTituloContacto);
  ASSERT_EQ(Contactos().size(), 2u);
  EXPECT_EQ(Contactos().at(1).EnEdicion, 1);
  ui_.Type(w, "?CON:Nombre", "Beto");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  ASSERT_EQ(Contactos().size(), 2u);
  EXPECT_EQ(Contactos().at(1).Nombre, "Beto");
  EXPECT_EQ(Contactos().at(1).EnEdicion, 0);
  EXPECT_TRUE(Mostrados().empty());
}

// A form open on another thread holds the guard for a live station; a killed station's does not.
TEST_F(EditGuardHolderTest, TheBrowsesQuestionTellsALiveHolderFromADeadOne) {
  EXPECT_FALSE(RetenidoPorEstacionViva());  // nobody edits it
  Llamar([this] { Leer1(); }, rt::RequestChange, FormContacto());
  int w = Ventana(kTituloContacto);
  EXPECT_TRUE(RetenidoPorEstacionViva());
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_FALSE(RetenidoPorEstacionViva());

  pid_t estacion = OtraEstacion();
  ASSERT_GT(estacion, 0);
  EXPECT_TRUE(RetenidoPorEstacionViva());
  ASSERT_TRUE(merix::testing::KillAndReap(estacion));
  EXPECT_EQ(Contactos().at(0).EnEdicion, 1);  // the flag as the killed station left it
  EXPECT_FALSE(RetenidoPorEstacionViva());
}

// The guard of a killed station is taken over at once, without waiting for any recovery time;
// while that station runs the form is refused.
TEST_F(EditGuardHolderTest, AKilledHoldersGuardIsTakenOverAndALiveOnesRefused) {
  pid_t estacion = OtraEstacion();
  ASSERT_GT(estacion, 0);
  Llamar([this] { Leer1(); }, rt::RequestChange, FormContacto());
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  ASSERT_EQ(Mostrados().size(), 1u);
  EXPECT_EQ(Mostrados()[0].caption, "Registro en Edición");

  ASSERT_TRUE(merix::testing::KillAndReap(estacion));
  Llamar([this] { Leer1(); }, rt::RequestChange, FormContacto());
  int w = Ventana(kTituloContacto);
  EXPECT_TRUE(RetenidoPorEstacionViva());
  ui_.Type(w, "?CON:Nombre", "Ana María");
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  EXPECT_EQ(Contactos().at(0).Nombre, "Ana María");
  EXPECT_EQ(Contactos().at(0).EnEdicion, 0);
  EXPECT_EQ(Mostrados().size(), 1u);
}

}  // namespace
}  // namespace merix::services
