// A station killed between priming a new record and OK leaves no blank record behind: the next
// open for writing removes the primed records of processes that have ended, and never one that a
// running station is filling. The stations are this test program started again (ProcesoHijo.Primar
// plays them).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/data/storage.h"
#include "tests/dictionary/carpeta_datos.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"

namespace merix::dictionary {
namespace {

using namespace std::chrono_literals;

// The child's part: primes a new customer, says so, and waits to be killed; or with
// MERIX_PRIMAR_COMPLETAR, completes one primed customer, cancels another and ends.
TEST(ProcesoHijo, Primar) {
  const char* folder = std::getenv("MERIX_PRIMAR_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(rt::ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000}), "");
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  ASSERT_TRUE(cli.PrepareInsert());
  if (std::getenv("MERIX_PRIMAR_COMPLETAR")) {
    cli.Buffer<ClientesRecord>().Nombre_Cliente = "Gómez";
    ASSERT_TRUE(Relations(cli.Decl()).Insert());
    ASSERT_TRUE(cli.PrepareInsert());
    ASSERT_TRUE(cli.CancelInsert());
    cli.Close();
    return;
  }
  merix::testing::Touch(std::string(folder) + "/listo");
  merix::testing::WaitToBeKilled();
}

class PrimedRecordsTest : public testing::CarpetaDatos {
 protected:
  // A station that has primed a customer and not yet pressed OK.
  pid_t StartPriming() {
    std::filesystem::remove(path_ + "/listo");
    pid_t child =
        merix::testing::SpawnTestProcess("ProcesoHijo.Primar", {{"MERIX_PRIMAR_DIR", path_}});
    if (child > 0 && !merix::testing::WaitForFile(path_ + "/listo", 60s)) {
      merix::testing::KillAndReap(child);
      return -1;
    }
    return child;
  }

  // The customers as a new open for writing on a thread of its own finds them.
  std::vector<std::uint32_t> Customers() {
    std::vector<std::uint32_t> codes;
    std::thread([&] {
      {
        rt::File<ClientesRecord> cli(ClientesDecl());
        if (cli.Open()) {
          cli.Set(0);
          while (cli.Next()) codes.push_back(cli.rec.Cod_Cliente);
        }
      }
      rt::CloseThreadConnection();
    }).join();
    return codes;
  }
};

TEST_F(PrimedRecordsTest, AStationKilledBeforeOkLeavesNoBlankRecord) {
  {
    TableAccess& cli = Access(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(cli.PrepareInsert());
    cli.Buffer<ClientesRecord>().Nombre_Cliente = "Pérez";
    ASSERT_TRUE(Relations(cli.Decl()).Insert());
    cli.Close();
  }
  // A station that stays: its primed record is never taken for an abandoned one.
  pid_t alive = StartPriming();
  ASSERT_GT(alive, 0);
  ASSERT_EQ(Customers(), (std::vector<std::uint32_t>{1, 2}));
  for (int round = 0; round < 50; ++round) {
    pid_t child = StartPriming();
    ASSERT_GT(child, 0) << "round " << round;
    ASSERT_TRUE(merix::testing::KillAndReap(child)) << "round " << round;
    ASSERT_EQ(Customers(), (std::vector<std::uint32_t>{1, 2})) << "round " << round;
  }
  ASSERT_TRUE(merix::testing::KillAndReap(alive));
  EXPECT_EQ(Customers(), (std::vector<std::uint32_t>{1}));
}

// A primed record that its station wrote over or cancelled is no longer one to remove, also when
// a later record takes the cancelled one's place.
TEST_F(PrimedRecordsTest, ARecordWrittenOverOrCancelledIsNoLongerPrimed) {
  pid_t child = merix::testing::SpawnTestProcess(
      "ProcesoHijo.Primar", {{"MERIX_PRIMAR_DIR", path_}, {"MERIX_PRIMAR_COMPLETAR", "1"}});
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Customers(), (std::vector<std::uint32_t>{1}));
  {
    rt::File<ClientesRecord> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    cli.rec.Cod_Cliente = 2;
    cli.rec.Nombre_Cliente = "Ruiz";
    ASSERT_TRUE(cli.Add());
  }
  EXPECT_EQ(Customers(), (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace merix::dictionary
