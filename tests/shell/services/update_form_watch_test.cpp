// A form's record is watched from the read it was opened on: a change made meanwhile by another
// thread or another process is met at OK with "changed by another station", and nothing of it is
// overwritten. The other process is this test program started again (EstacionCambio.Cambiar).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"
#include "tests/support/wait_until.h"

namespace merix::services {
namespace {

using namespace std::chrono_literals;

// Differs both from the stored "Chaco" and from the "Mía" typed in the form, so the value read
// back tells which side wrote last.
constexpr const char* kSuyo = "Otra estación";

// Changes the record through its own file object, not through the table access the form was opened
// from. Get(0) must find the record before Put, since the primed Cod_Provincia is its key. A
// failed ASSERT returns from this function only, so callers have to check the effect themselves.
void CambiarProvincia1() {
  rt::File<dictionary::ProvinciasRecord> prv(dictionary::ProvinciasDecl());
  ASSERT_TRUE(prv.Open());
  prv.rec.Cod_Provincia = 1;
  ASSERT_TRUE(prv.Get(0));
  prv.rec.Provincia = kSuyo;
  ASSERT_TRUE(prv.Put());
}

// The other process's part: changes province 1 and ends.
TEST(EstacionCambio, Cambiar) {
  // The variable is set for the spawned process, so an ordinary run of the whole program skips
  // here and touches no data.
  const char* folder = std::getenv("MERIX_CAMBIO_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  // The folder is the parent test's data folder, which makes both processes work on the same
  // stored records.
  ASSERT_EQ(rt::ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000}), "");
  CambiarProvincia1();
}

class WatchedFormTest : public FormularioTest {};

TEST_F(WatchedFormTest, AChangeMadeElsewhereWhileTheFormIsOpenIsNotOverwritten) {
  struct Caso {
    const char* quien;
    std::function<void()> cambiar;
  };
  const std::string folder = Datos().string();
  const Caso casos[] = {
      {"otro hilo",
       [] {
         // Joined at once, so the change is complete before the form's OK is pressed.
         std::thread([] {
           CambiarProvincia1();
           rt::CloseThreadConnection();
         }).join();
       }},
      {"otro proceso",
       [folder] {
         pid_t child = merix::testing::SpawnTestProcess("EstacionCambio.Cambiar",
                                                        {{"MERIX_CAMBIO_DIR", folder}});
         ASSERT_GT(child, 0);
         int status = 0;
         waitpid(child, &status, 0);
         // A failed assertion in the child shows here only as a nonzero exit status.
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       }},
  };
  // Added once, outside the loop: the second case starts from the "Otra estación" the first one
  // left and stores the same text again, and the notice is expected all the same.
  AgregarProvincia(1, "Chaco");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.quien);
    Llamar(
        [] {
          dictionary::TableAccess& t = dictionary::Access(dictionary::ProvinciasDecl());
          ASSERT_TRUE(t.Open());
          t.Buffer<dictionary::ProvinciasRecord>().Cod_Provincia = 1;
          ASSERT_TRUE(t.FetchByKey(0));
        },
        rt::RequestChange, FormProvincia());
    int w = Ventana(kTituloProvincia);
    c.cambiar();
    ui_.Type(w, "?PRV:Provincia", "Mía");
    // Messages accumulate over the cases, so the count is taken just before OK and the checks
    // below look for exactly one more.
    const std::size_t antes = Mostrados().size();
    ui_.Press(w, "?OK");
    ASSERT_TRUE(merix::testing::WaitUntil([&] { return Mostrados().size() != antes; }))
        << "no se mostró el aviso";
    ASSERT_EQ(Mostrados().size(), antes + 1);
    EXPECT_EQ(Mostrados().back().caption, "Registro no fue Actualizado");
    EXPECT_EQ(Mostrados().back().text,
              "El registro puede haber sido fue modificado por otra estación.");
    EXPECT_EQ(Provincias().at(0).Provincia, kSuyo);
    // The reply is set before Cancel is pressed, while the form still holds the unsaved "Mía". The
    // record must then keep the other side's text and the response must be a cancellation.
    Responder({rt::button::No});
    ui_.Press(w, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    EXPECT_EQ(Provincias().at(0).Provincia, kSuyo);
    EXPECT_EQ(respuesta_, rt::ResponseCancelled);
  }
}

}  // namespace
}  // namespace merix::services
