// Opening record files that the user may only read, or not even read: a database or data folder
// without write permission opens for reading (through a writer's log when there is one, on the
// promise of no writers when there is none, which is then checked), an open for writing is
// denied, and a file the user may not read is denied by name. New databases get the mode their
// folder allows. The opens run as a user without rights (tests/support/unprivileged.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "runtime/core/locale.h"
#include "runtime/data/file.h"
#include "runtime/settings/identity.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/unprivileged.h"

namespace merix::rt::testing {
namespace {

namespace fs = std::filesystem;
using merix::testing::InUnprivilegedChild;
using merix::testing::RunTestUnprivileged;

std::string Variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another program writing the database with the program's text orders.
int CaseFree(void*, int n1, const void* s1, int n2, const void* s2) {
  return core::CompareText(
      std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)),
      std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2)), true);
}
sqlite3* Writer(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_create_collation(db, "MERIX_ES", SQLITE_UTF8, nullptr, CaseFree);
  return db;
}

// Runs in the child without rights: opens the data folder the parent staged and checks what the
// case named in CASO expects.
TEST(SinPermisos, AbreLaCarpetaPreparada) {
  if (!InUnprivilegedChild()) GTEST_SKIP() << "corre sólo como hijo de LecturaSinPermisos";
  SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(ConfigureStorage({Variable("DATOS"), Variable("TRABAJO"), 1000}), "");
  const std::string caso = Variable("CASO");
  File<Cliente> cli(ClientesDecl());
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kAccessDenied) << FileErrorText();
  if (caso == "ilegible") {
    EXPECT_FALSE(cli.Open(kReadOnly | kDenyNone));
    EXPECT_EQ(ErrorCode(), kAccessDenied);
    EXPECT_NE(FileErrorText().find("Acceso denegado"), std::string::npos) << FileErrorText();
    EXPECT_NE(FileErrorText().find(Variable("DATOS") + "/prueba.db"), std::string::npos)
        << FileErrorText();
    return;
  }
  ASSERT_TRUE(cli.Open(kReadOnly | kDenyNone)) << ErrorCode() << " " << FileErrorText();
  EXPECT_EQ(cli.Records(), std::stoi(Variable("REGISTROS")));
  cli.Clear();
  cli.rec.Codigo = 1;
  ASSERT_TRUE(cli.Get(0)) << FileErrorText();
  EXPECT_EQ(cli.rec.Nombre.Text(), "Uno");
  EXPECT_NE(AddCliente(cli, 9, "Nueve"), 0);
  EXPECT_EQ(ErrorCode(), kAccessDenied);
  // The work files stay writable.
  File<Temporal> tmp(TemporalDecl());
  ASSERT_TRUE(tmp.Open()) << FileErrorText();
  tmp.rec.Codigo = 1;
  EXPECT_TRUE(tmp.Add()) << FileErrorText();
}

struct Caso {
  const char* nombre;
  unsigned modo_carpeta;
  unsigned modo_base;
  bool otro_escribe;  // a writer holds its log beside the database, with a third record in it
  int registros;
};

class LecturaSinPermisos : public ::testing::TestWithParam<Caso> {};

TEST_P(LecturaSinPermisos, AbreParaLeerOSeNiegaConElNombre) {
  const Caso& c = GetParam();
  DataFolder folder;
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
    ASSERT_EQ(AddCliente(cli, 2, "Dos"), 0);
  }
  CloseThreadConnection();
  ASSERT_FALSE(fs::exists(folder.DatabasePath() + "-wal"));
  sqlite3* writer = nullptr;
  if (c.otro_escribe) {
    writer = Writer(folder.DatabasePath());
    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO Clientes(Codigo, Nombre) VALUES(3, 'Tres')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    ASSERT_TRUE(fs::exists(folder.DatabasePath() + "-wal"));
  }
  const fs::path trabajo = folder.Root() / "nadie";
  fs::create_directories(trabajo);
  ::chmod(folder.Root().c_str(), 0755);
  ::chmod(trabajo.c_str(), 0777);
  for (const char* suffix : {"", "-wal", "-shm"})
    ::chmod((folder.DatabasePath() + suffix).c_str(), c.modo_base);
  ::chmod(folder.path().c_str(), c.modo_carpeta);
  auto status = RunTestUnprivileged("SinPermisos.AbreLaCarpetaPreparada",
                                    {{"CASO", c.nombre},
                                     {"DATOS", folder.path()},
                                     {"TRABAJO", trabajo.string()},
                                     {"REGISTROS", std::to_string(c.registros)}});
  ::chmod(folder.path().c_str(), 0755);
  if (writer) sqlite3_close(writer);
  if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
  EXPECT_EQ(*status, 0) << c.nombre;
}

INSTANTIATE_TEST_SUITE_P(Casos, LecturaSinPermisos,
                         ::testing::Values(Caso{"base_de_solo_lectura", 0777, 0444, false, 2},
                                           Caso{"carpeta_de_solo_lectura", 0555, 0644, false, 2},
                                           Caso{"carpeta_de_solo_lectura_con_otro_escribiendo",
                                                0555, 0444, true, 3},
                                           Caso{"ilegible", 0755, 0000, false, 0}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// A pipe between the parent (a writer) and the child (a reader without rights).
void Say(int fd, char what) {
  ASSERT_EQ(::write(fd, &what, 1), 1);
}
char Hear(int fd) {
  char what = 0;
  return ::read(fd, &what, 1) == 1 ? what : 0;
}

// The child: reads a folder it may not write, which had no log when it was opened, while the
// parent changes the record.
TEST(SinPermisos, LeeMientrasOtroEscribe) {
  if (!InUnprivilegedChild()) GTEST_SKIP() << "corre sólo como hijo de LecturaSinEscritores";
  SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(ConfigureStorage({Variable("DATOS"), Variable("TRABAJO"), 1000}), "");
  const int to_parent = std::stoi(Variable("AL_PADRE")),
            from_parent = std::stoi(Variable("AL_HIJO"));
  File<Cliente> cli(ClientesDecl());
  ASSERT_TRUE(cli.Open(kReadOnly | kDenyNone)) << FileErrorText();
  auto name = [&] {
    cli.Clear();
    cli.rec.Codigo = 1;
    return cli.Get(0) ? cli.rec.Nombre.Text() : std::string("(negado)");
  };
  EXPECT_EQ(name(), "Uno");
  Say(to_parent, 'l');
  ASSERT_EQ(Hear(from_parent), 'e');  // the parent changed the record and keeps its log open
  const std::string during = name();
  EXPECT_TRUE(during == "Cambiado" || during == "(negado)") << during;
  Say(to_parent, 'l');
  ASSERT_EQ(Hear(from_parent), 'c');  // the parent closed: its log is gone, the file changed
  const std::string after = name();
  EXPECT_TRUE(after == "Cambiado" || after == "(negado)") << after;
  cli.Close();
  ASSERT_TRUE(cli.Open(kReadOnly | kDenyNone)) << FileErrorText();
  EXPECT_EQ(name(), "Cambiado");
}

TEST(LecturaSinEscritores, UnCambioDeOtroSeVeOSeNiegaNuncaSeLeeMal) {
  DataFolder folder;
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  }
  CloseThreadConnection();
  const fs::path trabajo = folder.Root() / "nadie";
  fs::create_directories(trabajo);
  ::chmod(folder.Root().c_str(), 0755);
  ::chmod(trabajo.c_str(), 0777);
  ::chmod(folder.DatabasePath().c_str(), 0644);
  ::chmod(folder.path().c_str(), 0555);
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  std::optional<int> status;
  std::thread parent([&] {
    if (Hear(up[0]) != 'l') return;
    // The writer may write the folder (a test run by its owner, not by root, needs that).
    ::chmod(folder.path().c_str(), 0755);
    sqlite3* writer = Writer(folder.DatabasePath());
    sqlite3_exec(writer, "UPDATE Clientes SET Nombre='Cambiado' WHERE Codigo=1", nullptr, nullptr,
                 nullptr);
    Say(down[1], 'e');
    Hear(up[0]);
    sqlite3_close(writer);
    Say(down[1], 'c');
  });
  status = RunTestUnprivileged("SinPermisos.LeeMientrasOtroEscribe",
                               {{"DATOS", folder.path()},
                                {"TRABAJO", trabajo.string()},
                                {"AL_PADRE", std::to_string(up[1])},
                                {"AL_HIJO", std::to_string(down[0])}});
  // A child that ended early leaves the writer waiting: wake it.
  ::close(up[1]);
  parent.join();
  for (int fd : {up[0], down[0], down[1]}) ::close(fd);
  ::chmod(folder.path().c_str(), 0755);
  if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
  EXPECT_EQ(*status, 0);
}

TEST(ArchivosNuevos, LaBaseYSusRegistrosTienenElModoQueLaCarpetaPermite) {
  // Whatever the umask says, the group gets what the folder gives it, and others nothing.
  const mode_t before = ::umask(022);
  for (unsigned folder_mode : {02770u, 0750u, 0700u}) {
    DataFolder folder;
    ::chmod(folder.path().c_str(), folder_mode);
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open()) << FileErrorText();
    ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
    const unsigned want = 0600 | (folder_mode & 0060);
    for (const char* suffix : {"", "-wal", "-shm"})
      EXPECT_EQ(ModeOf(folder.DatabasePath() + suffix), want)
          << std::oct << folder_mode << " " << suffix;
    cli.Close();
    CloseThreadConnection();
  }
  ::umask(before);
}

}  // namespace
}  // namespace merix::rt::testing
