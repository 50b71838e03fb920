// A PDF writer killed at random moments: another process (this test program started again) writes
// the same report over and over and is killed with SIGKILL; the next run leaves nothing but the
// report in its folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "runtime/report/output.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::report {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PdfKillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_runtime_report";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  // Enough pages that writing them takes a while.
  static void Fill(PageSpool& spool) {
    for (int p = 0; p < 60; ++p) {
      Page page;
      for (int line = 0; line < 60; ++line)
        page.items.push_back(TextItem{{500, 500 + line * 170, 7000, 160},
                                      "Página " + std::to_string(p) + " línea " +
                                          std::to_string(line) + " Libro de IVA Ventas",
                                      Font{"Arial", 9}});
      spool.Add(page);
    }
  }
  static PdfInfo Info() { return {"Libro de IVA Ventas", "MERIX", "MERIX", "Libro"}; }
};

// The child's part: the report again and again, "listo" said before the first run and each run
// counted in "corridas".
TEST_F(PdfKillTest, Child) {
  const char* folder = std::getenv("MERIX_PDF_HIJO");
  if (!folder) GTEST_SKIP() << "runs only as another process of the test below";
  PageSpool spool;
  Fill(spool);
  testing::Touch(std::string(folder) + "/listo");
  for (;;) {
    (void)WritePdf(spool, fs::path(folder) / "PDF" / "Libro de IVA Ventas.PDF", Info());
    testing::RunDone(std::string(folder) + "/corridas");
  }
}

TEST_F(PdfKillTest, KilledRunsLeaveNothingAfterTheNextRun) {
  testing::TemporaryFolders folders;
  const fs::path folder = folders.Root() / "PDF";
  fs::create_directories(folder);
  const fs::path pdf = folder / "Libro de IVA Ventas.PDF";
  PageSpool spool;
  Fill(spool);
  ASSERT_TRUE(WritePdf(spool, pdf, Info()));
  constexpr int kRounds = 40;
  std::chrono::milliseconds run{0};
  ASSERT_EQ(testing::KillAtRandomMoments("PdfKillTest.Child",
                                         {{"MERIX_PDF_HIJO", folders.Root().string()}},
                                         (folders.Root() / "listo").string(),
                                         (folders.Root() / "corridas").string(), kRounds, &run),
            0);
  const std::vector<std::string> left =
      testing::OtherNames(folder.string(), {"Libro de IVA Ventas.PDF"});
  ASSERT_TRUE(WritePdf(spool, pdf, Info()));
  EXPECT_EQ(testing::OtherNames(folder.string(), {"Libro de IVA Ventas.PDF"}),
            std::vector<std::string>{});
  std::cout << "PDF: " << kRounds << " procesos cortados, " << left.size()
            << " temporales antes de la siguiente corrida, corrida del hijo " << run.count()
            << " ms\n";
}

}  // namespace
}  // namespace merix::rt::report
