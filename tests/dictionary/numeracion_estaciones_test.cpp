// Several stations numbering sales in one data set at once: each takes the highest number plus one
// and adds its record under the data set's writer lock, so that no two stations take the same
// number and nobody is asked to try again (message 38). The stations are this test program started
// again (ProcesoHijo.Numerar plays them), on the embedded database and on the server.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/data/storage.h"
#include "tests/dictionary/carpeta_datos.h"
#include "tests/support/child_process.h"

namespace merix::dictionary {
namespace {

using namespace std::chrono_literals;

constexpr int kStations = 4;
constexpr int kSalesPerStation = 2000;

// The child's part: waits for the start, then primes and stores its sales as the sales form does,
// answering "no" to every message; at the end it writes how many messages it was shown, how many
// of them were message 38, and how many sales it could not store.
TEST(ProcesoHijo, Numerar) {
  const char* folder = std::getenv("MERIX_NUMERAR_DIR");
  const char* station = std::getenv("MERIX_NUMERAR_ESTACION");
  if (!folder || !station) GTEST_SKIP() << "runs only as another process of the test below";
  const std::string dir = folder;
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  const char* server = std::getenv("MERIX_NUMERAR_SERVIDOR");
  // A long wait for the other writers: the test is about the numbers, not about how long a
  // station waits for the files on a busy machine.
  ASSERT_EQ(rt::ConfigureStorage({dir, dir + "/trabajo", 120000, server ? server : ""}), "");
  int shown = 0, retries = 0, failed = 0;
  std::ofstream texts(dir + "/mensajes-" + station);
  ErroresGlobales().SetMessageHook([&](const rt::MessageArgs& args) {
    ++shown;
    texts << args.caption.value_or("") << ": " << args.text << std::endl;
    if (args.caption.value_or("") == "Error AutoNumeración") ++retries;
    return rt::button::No;
  });
  TableAccess& ven = Access(VentasDecl());
  ASSERT_TRUE(ven.Open());
  merix::testing::Touch(dir + "/listo-" + station);
  ASSERT_TRUE(merix::testing::WaitForFile(dir + "/salida", 60s));
  for (int i = 0; i < kSalesPerStation; ++i) {
    if (!ven.PrepareInsert()) {
      ++failed;
      continue;
    }
    ven.Buffer<VentasRecord>().Descripcion = std::string("Estación ") + station;
    if (!Relations(VentasDecl()).Insert()) ++failed;
  }
  ven.Close();
  ReleaseThreadAccess();
  rt::CloseThreadConnection();
  ErroresGlobales().SetMessageHook(nullptr);
  std::ofstream(dir + "/resultado-" + station) << shown << ' ' << retries << ' ' << failed << '\n';
}

class NumeracionEstacionesTest : public testing::CarpetaDatosEnMotor {};

TEST_P(NumeracionEstacionesTest, FourStationsTakeEveryNumberOnceWithoutAsking) {
  if (IsSkipped()) return;
  const std::string server = rt::CurrentStorageConfig().server;
  {
    // The file exists before the stations start, as it does in a data set in use.
    TableAccess& ven = Access(VentasDecl());
    ASSERT_TRUE(ven.Open());
    ven.Close();
    ReleaseThreadAccess();
    rt::CloseThreadConnection();
  }
  std::vector<pid_t> children;
  for (int s = 1; s <= kStations; ++s) {
    std::vector<std::pair<std::string, std::string>> env = {
        {"MERIX_NUMERAR_DIR", path_}, {"MERIX_NUMERAR_ESTACION", std::to_string(s)}};
    if (!server.empty()) env.emplace_back("MERIX_NUMERAR_SERVIDOR", server);
    pid_t child = merix::testing::SpawnTestProcess("ProcesoHijo.Numerar", env);
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  bool ready = true;
  for (int s = 1; s <= kStations; ++s)
    ready = ready && merix::testing::WaitForFile(path_ + "/listo-" + std::to_string(s), 60s);
  merix::testing::Touch(path_ + "/salida");
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  ASSERT_TRUE(ready);

  int shown = 0, retries = 0, failed = 0;
  for (int s = 1; s <= kStations; ++s) {
    std::ifstream in(path_ + "/resultado-" + std::to_string(s));
    int a = -1, b = -1, c = -1;
    in >> a >> b >> c;
    ASSERT_GE(a, 0) << "station " << s << " wrote no result";
    if (a > 0) {
      std::ifstream messages(path_ + "/mensajes-" + std::to_string(s));
      for (std::string line; std::getline(messages, line);) ADD_FAILURE() << line;
    }
    shown += a;
    retries += b;
    failed += c;
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(retries, 0);
  EXPECT_EQ(failed, 0);

  std::set<std::uint32_t> numbers;
  int sales = 0;
  rt::File<VentasRecord> ven(VentasDecl());
  ASSERT_TRUE(ven.Open());
  ven.Set(0);
  while (ven.Next()) {
    ++sales;
    numbers.insert(ven.rec.Cod_CpteVenta);
  }
  EXPECT_EQ(sales, kStations * kSalesPerStation);
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kStations * kSalesPerStation));
  EXPECT_EQ(*numbers.begin(), 1u);
  EXPECT_EQ(*numbers.rbegin(), static_cast<std::uint32_t>(kStations * kSalesPerStation));
}

MERIX_ON_BOTH_BACKENDS(NumeracionEstacionesTest);

}  // namespace
}  // namespace merix::dictionary
