// Temporary names and the sweep: a name of a process that is gone goes, also when its id now
// belongs to a newer process; the names of live processes and every name of another shape stay.
#include "runtime/settings/leftovers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {
namespace {

namespace fs = std::filesystem;

using LeftoversTest = SettingsTest;

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string Mark(pid_t pid, unsigned long long start) {
  return std::to_string(pid) + "-" + std::to_string(start) + "-7";
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LeftoversTest, NamesCarryTheProcessAndNeverRepeat) {
  const std::string mine = std::to_string(::getpid()) + "-" + std::to_string(ProcessStartTime());
  const std::string a = TemporaryName(kReplacement, "Libro de IVA Ventas.PDF");
  const std::string b = TemporaryName(kReplacement, "Libro de IVA Ventas.PDF");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(".Libro de IVA Ventas.PDF.tmp-" + mine + "-")) << a;
  EXPECT_TRUE(ProcessAlive(::getpid(), ProcessStartTime()));
  EXPECT_FALSE(ProcessAlive(::getpid(), ProcessStartTime() + 1));
  EXPECT_NE(ProcessStartTime(), 0u);
}

TEST_F(LeftoversTest, TheSweepRemovesOnlyTheNamesOfItsKindWhoseProcessIsGone) {
  const pid_t ended = EndedProcess();
  const unsigned long long start = ProcessStartTime();
  struct Case {
    std::string name;
    bool folder;
    bool stays;
  } cases[] = {
      {".Libro.PDF.tmp-" + Mark(ended, start), false, false},             // its process ended
      {".ACME-03.txt.tmp-" + Mark(::getpid(), start + 1), false, false},  // id reused since
      {".Libro.PDF.tmp-" + Mark(::getpid(), start), false, true},         // this process's own
      {".Libro.PDF.tmp-" + Mark(::getppid(), 0), false, false},  // the parent's id, other start
      {"Libro.PDF.tmp-" + Mark(ended, start), false, true},      // not hidden
      {".Libro.PDF.XXabcd", false, true},                        // another shape
      {".Libro.PDF.tmp-" + Mark(ended, start) + "x", false, true},
      {".ACME-03.txt." + std::to_string(ended) + "-3", false, true},  // no start time
      {".notas.2024-03-15", false, true},                             // a user's dated file
      {".Carpeta.tmp-" + Mark(ended, start), true, true},             // a folder of that shape
      {".MERIX-respaldo-" + Mark(ended, start), true, true},          // another kind
  };
  for (const Case& c : cases) {
    if (c.folder)
      fs::create_directories(data_ / c.name / "dentro");
    else
      WriteFile(data_ / c.name, "x");
  }
  EXPECT_EQ(SweepLeftovers(data_, kReplacement), 3);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(data_ / c.name), c.stays) << c.name;

  // The folders of a kind that keeps folders, with what they hold.
  constexpr LeftoverKind kRespaldo{".MERIX-respaldo", "-", true};
  const fs::path own = MakeTemporaryFolder(data_, kRespaldo);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
  EXPECT_EQ(SweepLeftovers(data_, kRespaldo), 1);
  EXPECT_FALSE(fs::exists(data_ / (".MERIX-respaldo-" + Mark(ended, start))));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_TRUE(fs::exists(data_ / (".Carpeta.tmp-" + Mark(ended, start))));  // not of the kind
}

TEST_F(LeftoversTest, ATemporaryBesideItsTargetIsNewAndOwnerOnly) {
  const std::size_t before = Names(data_).size();
  fs::path first, second;
  const int a = OpenTemporaryBeside(data_ / "Libro.PDF", first);
  const int b = OpenTemporaryBeside(data_ / "Libro.PDF", second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), data_);
  EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(data_).size(), before + 2);
  EXPECT_EQ(SweepLeftovers(data_, kReplacement), 0);  // this process is alive
  fs::path none;
  EXPECT_LT(OpenTemporaryBeside(data_ / "falta" / "x.txt", none), 0);
}

}  // namespace
}  // namespace merix::rt
