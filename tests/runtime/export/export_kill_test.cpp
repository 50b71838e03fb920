// Exports killed at random moments: another process (this test program started again) exports
// the same list over and over and is killed with SIGKILL; the next export leaves nothing but its
// file in the folder. And every format's file gets the bits its folder grants, whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "runtime/export/export.h"
#include "tests/support/child_process.h"

namespace merix::rt::exports {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test works in a fresh folder under the system's temporary one, removed whole afterwards.
// The kill test passes that folder to its child process in MERIX_EXPORTA_HIJO, and the two meet
// only through files there: "listo" and "corridas" lie beside the "Exportados" subfolder, so they
// don't count as leftovers of an export. Both sides take the same Layout and Rows. The permissions
// test stays in one process and rebuilds "Exportados" for each case.
class ExportKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "merix-export-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

ExportLayout Layout() {
  return {.title = "Clientes", .columns = {{"Nombre", "@s40"}, {"Importe", "@n-14`2", true}}};
}

// `count` rows of a list.
RowSource Rows(int count) {
  // Copies of the returned source share this counter and go on from one another. A source is used
  // up once it returns false, so every export needs a new Rows call.
  auto next = std::make_shared<int>(0);
  return [next, count](std::vector<std::string>& cells) {
    if (*next >= count) return false;
    ++*next;
    cells = {"Cliente número " + std::to_string(*next), std::to_string(*next) + ",50"};
    return true;
  };
}

constexpr int kRows = 20000;

// The child's part: the export again and again, "listo" said before the first run.
TEST(ExportKillChild, Run) {
  const char* folder = std::getenv("MERIX_EXPORTA_HIJO");
  if (!folder) GTEST_SKIP() << "runs only as another process of the test below";
  const fs::path target = fs::path(folder) / "Exportados" / "ExaminarClientes.xlsx";
  std::ofstream(fs::path(folder) / "listo") << "1\n";
  // The loop has no exit of its own: the kill from the parent ends it, at whatever point the
  // export has reached.
  for (;;) {
    (void)WriteExport(ExportFormat::kXlsx, Layout(), Rows(kRows), target);
    testing::RunDone((fs::path(folder) / "corridas").string());
  }
}

TEST_F(ExportKillTest, KilledExportsLeaveNothingAfterTheNextExport) {
  const fs::path folder = dir_ / "Exportados";
  fs::create_directories(folder);
  const fs::path target = folder / "ExaminarClientes.xlsx";
  ASSERT_TRUE(WriteExport(ExportFormat::kXlsx, Layout(), Rows(kRows), target));
  constexpr int kRounds = 40;
  std::chrono::milliseconds run{0};
  ASSERT_EQ(testing::KillAtRandomMoments(
                "ExportKillChild.Run", {{"MERIX_EXPORTA_HIJO", dir_.string()}},
                (dir_ / "listo").string(), (dir_ / "corridas").string(), kRounds, &run),
            0);
  // Taken before the next export, which is what clears them. The number is only printed, since a
  // kill may also land when no temporary file exists.
  const std::vector<std::string> left =
      testing::OtherNames(folder.string(), {"ExaminarClientes.xlsx"});
  ASSERT_TRUE(WriteExport(ExportFormat::kXlsx, Layout(), Rows(10), target));
  EXPECT_EQ(testing::OtherNames(folder.string(), {"ExaminarClientes.xlsx"}),
            std::vector<std::string>{});
  std::cout << "Exportación: " << kRounds << " procesos cortados, " << left.size()
            << " temporales antes de la siguiente, corrida del hijo " << run.count() << " ms\n";
}

TEST_F(ExportKillTest, EveryFormatGetsWhatItsFolderGrantsWhateverTheUmask) {
  struct Case {
    mode_t umask;
    unsigned folder;
    // The expected bits are the folder's, cut to read and write for owner and group: 0755 & 0660 =
    // 0640, and 02770 & 0660 = 0660.
    unsigned file;
  } cases[] = {{000, 0755, 0640}, {022, 0700, 0600}, {000, 02770, 0660}, {022, 02750, 0640}};
  const ExportFormat formats[] = {ExportFormat::kXlsx, ExportFormat::kOds, ExportFormat::kDocx,
                                  ExportFormat::kHtml, ExportFormat::kXml, ExportFormat::kText};
  const fs::path folder = dir_ / "Exportados";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.folder));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The umask cuts the mode a new folder gets but not chmod, so the exact bits are set here.
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    for (ExportFormat f : formats) {
      const fs::path file = folder / (std::string("ExaminarClientes") + Extension(f));
      // The umask belongs to the whole process, so it is put back before an assertion can leave
      // the test.
      const mode_t before = ::umask(c.umask);
      const core::Outcome o = WriteExport(f, Layout(), Rows(3), file);
      ::umask(before);
      ASSERT_TRUE(o) << o.error;
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0);
      // The mask 07777 keeps the setgid bit in view: a file that took it from an 02770 folder
      // would fail.
      EXPECT_EQ(info.st_mode & 07777, c.file) << file.filename();
    }
  }
}

}  // namespace
}  // namespace merix::rt::exports
