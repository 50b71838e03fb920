// The data folder's server setting: reading it from the program INI, the checks of the connection
// string (no password, verified TLS over the network, keepalives added) and the folders that must
// stay on a local disk when a server holds the data files.
#include "runtime/data/pg_settings.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/temporary_folders.h"
#include "tests/support/unprivileged.h"

namespace merix::rt {
namespace {

using merix::testing::TemporaryFolders;
using merix::testing::WriteFile;
using OptionMap = std::map<std::string, std::string>;

// The options that libpq reads back from `conninfo`; {"!": reason} when it does not parse.
OptionMap ParsedBack(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (!options) {
    OptionMap failed{{"!", error ? error : ""}};
    PQfreemem(error);
    return failed;
  }
  OptionMap out;
  for (const PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val) out[o->keyword] = o->val;
  PQconninfoFree(options);
  return out;
}

// The options added to every accepted string, with `given` over them.
OptionMap WithKeepalives(OptionMap given) {
  OptionMap out{{"keepalives", "1"},
                {"keepalives_idle", "30"},
                {"keepalives_interval", "10"},
                {"keepalives_count", "3"},
                {"connect_timeout", "10"}};
  for (auto& [key, value] : given) out[key] = value;
  return out;
}

// Replaces "{ca}" by the path of the test's CA file.
std::string WithCa(std::string text, const std::string& ca) {
  for (auto at = text.find("{ca}"); at != text.npos; at = text.find("{ca}"))
    text.replace(at, 4, ca);
  return text;
}

class ServerSettingTest : public ::testing::Test {
 protected:
  TemporaryFolders folders;
  std::string ca = (folders.Root() / "ca.crt").string();
  void SetUp() override { WriteFile(ca, "-----BEGIN CERTIFICATE-----\n"); }
};

TEST_F(ServerSettingTest, AcceptedStringsAreRebuiltWithKeepalivesUnlessGiven) {
  struct Case {
    const char* given;
    OptionMap expected;  // without the added keepalives
  };
  const Case cases[] = {
      {"host=/run/postgresql dbname=libros", {{"host", "/run/postgresql"}, {"dbname", "libros"}}},
      {"dbname=libros", {{"dbname", "libros"}}},  // libpq's default socket
      {"host=/tmp keepalives=0 keepalives_idle=5 connect_timeout=2",
       {{"host", "/tmp"}, {"keepalives", "0"}, {"keepalives_idle", "5"}, {"connect_timeout", "2"}}},
      {"postgresql:///libros?host=/run/postgresql&user=ana",
       {{"host", "/run/postgresql"}, {"dbname", "libros"}, {"user", "ana"}}},
      {"host=/tmp,@abstracto dbname='a b\\'c\\\\d'",
       {{"host", "/tmp,@abstracto"}, {"dbname", "a b'c\\d"}}},
      {"host=/tmp password=", {{"host", "/tmp"}, {"password", ""}}},  // empty: ~/.pgpass is read
      {"host=db.oficina sslmode=verify-full sslrootcert={ca}",
       {{"host", "db.oficina"}, {"sslmode", "verify-full"}, {"sslrootcert", "{ca}"}}},
      {"host=/tmp,db.oficina hostaddr=,10.0.0.5 sslmode=verify-full sslrootcert={ca}",
       {{"host", "/tmp,db.oficina"},
        {"hostaddr", ",10.0.0.5"},
        {"sslmode", "verify-full"},
        {"sslrootcert", "{ca}"}}},
      {"postgresql://ana@db.oficina:5433/libros?sslmode=verify-full&sslrootcert={ca}",
       {{"host", "db.oficina"},
        {"port", "5433"},
        {"user", "ana"},
        {"dbname", "libros"},
        {"sslmode", "verify-full"},
        {"sslrootcert", "{ca}"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CheckedServer checked = CheckServerSetting(WithCa(c.given, ca));
    ASSERT_TRUE(checked) << checked.error;
    OptionMap expected;
    for (const auto& [key, value] : c.expected) expected[key] = WithCa(value, ca);
    EXPECT_EQ(ParsedBack(checked.conninfo), WithKeepalives(expected)) << checked.conninfo;
  }
}

TEST_F(ServerSettingTest, RefusedStringsSayWhyNamingTheIni) {
  struct Case {
    const char* given;
    std::string reason;  // a part of the refusal
  };
  const std::string no_password =
      "La contraseña del servidor de datos no puede figurar en PRUEBA.INI; va en ~/.pgpass";
  const std::string unverified =
      "se alcanza por la red: la conexión de PRUEBA.INI debe pedir "
      "sslmode=verify-full y nombrar en sslrootcert";
  const Case cases[] = {
      {"", "No se indicó el servidor de datos."},
      {"   ", "No se indicó el servidor de datos."},
      {"host=/tmp dbname='sin cierre",
       "indica (sección Datos, clave Servidor) no es válida: unterminated quoted string"},
      {"host=/tmp clave=1", "no es válida: invalid connection option \"clave\""},
      {"postgresql://[::1/libros", "no es válida: "},
      {"host=/tmp password=secreto", no_password},
      {"postgresql://ana:secreto@/libros?host=/tmp", no_password},
      {"postgresql://ana:secreto@db.oficina/libros?sslmode=verify-full&sslrootcert={ca}",
       no_password},
      {"postgresql:///libros?host=/tmp&password=secreto", no_password},
      {"host=db.oficina dbname=libros", "\"db.oficina\" " + unverified},
      {"host=db.oficina sslmode=require sslrootcert={ca}", "\"db.oficina\" " + unverified},
      {"host=db.oficina sslmode=verify-full", "\"db.oficina\" " + unverified},
      {"host=/tmp,db.oficina sslmode=verify-ca sslrootcert={ca}", "\"db.oficina\" " + unverified},
      {"host=/tmp hostaddr=10.0.0.5", "\"10.0.0.5\" " + unverified},
      {"postgresql://db.oficina/libros", "\"db.oficina\" " + unverified},
      {"host=db.oficina sslmode=verify-full sslrootcert=/no/existe/ca.crt",
       "No existe el certificado de autoridad \"/no/existe/ca.crt\" que la conexión de PRUEBA.INI "
       "nombra en sslrootcert."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CheckedServer checked = CheckServerSetting(WithCa(c.given, ca));
    EXPECT_FALSE(checked);
    EXPECT_EQ(checked.conninfo, "");
    EXPECT_NE(checked.error.find(c.reason), std::string::npos) << checked.error;
  }
}

TEST_F(ServerSettingTest, ReadFromTheDataFoldersIniAndNoneWhenAbsentOrBlank) {
  struct Case {
    const char* ini;  // nullptr: no file
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"[Principal]\nxpos=1\n", std::nullopt},
      {"[Datos]\nServidor=\n", std::nullopt},
      {"[Datos]\nServidor=   \n", std::nullopt},
      {"[Datos]\r\nServidor=host=/tmp dbname=libros\r\n", "host=/tmp dbname=libros"},
      {"[datos]\nSERVIDOR = postgresql:///libros \n", "postgresql:///libros"},
  };
  const auto ini = folders.Data() / "PRUEBA.INI";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(sin archivo)");
    std::filesystem::remove(ini);
    if (c.ini) WriteFile(ini, c.ini);
    std::string error;
    EXPECT_EQ(ServerSetting(folders.DataText(), &error), c.expected);
    EXPECT_EQ(error, "");
    EXPECT_EQ(DefaultStorageConfig().server, c.expected.value_or(""));
  }
  // The folder asked about, not the process's data folder; its INI's name in any case.
  const auto other = folders.Root() / "otra";
  std::filesystem::create_directories(other);
  WriteFile(other / "prueba.ini", "[Datos]\nServidor=dbname=otra\n");
  std::string error;
  EXPECT_EQ(ServerSetting(other.string(), &error), "dbname=otra");
  EXPECT_EQ(error, "");
}

TEST_F(ServerSettingTest, ConfigureStorageUsesTheCheckedStringAndRefusesABadOne) {
  StorageConfig config{folders.DataText(), folders.Work().string(), 5000, "host=/tmp dbname=x"};
  ASSERT_EQ(ConfigureStorage(config), "");
  EXPECT_EQ(ParsedBack(CurrentStorageConfig().server),
            WithKeepalives({{"host", "/tmp"}, {"dbname", "x"}}));

  config.server = "host=/tmp password=secreto";
  EXPECT_EQ(ConfigureStorage(config), CheckServerSetting(config.server).error);
  EXPECT_NE(CurrentStorageConfig().server.find("dbname='x'"), std::string::npos);  // unchanged

  // With a server the data folder holds no database, but it still has to be there.
  config = {(folders.Root() / "no-existe").string(), folders.Work().string(), 5000, "host=/tmp"};
  EXPECT_NE(ConfigureStorage(config).find("No se puede acceder a la carpeta de datos"),
            std::string::npos);
  ASSERT_EQ(ConfigureStorage({folders.DataText(), folders.Work().string(), 5000}), "");
}

// Root reads any file: as root the test runs itself again as a user without rights.
TEST(UnreadableIni, RefusesStorageRatherThanGoingLocal) {
  if (geteuid() == 0) {
    auto status =
        merix::testing::RunTestUnprivileged("UnreadableIni.RefusesStorageRatherThanGoingLocal", {});
    if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
    EXPECT_EQ(*status, 0);
    return;
  }
  TemporaryFolders folders;
  const auto ini = folders.Data() / "PRUEBA.INI";
  WriteFile(ini, "[Datos]\nServidor=host=/tmp\n");
  std::filesystem::permissions(ini, std::filesystem::perms::none);
  std::string error;
  EXPECT_EQ(ServerSetting(folders.DataText(), &error), std::nullopt);
  EXPECT_NE(error.find("No se puede leer"), std::string::npos) << error;
  EXPECT_EQ(ConfigureStorage(DefaultStorageConfig()), error);
}

TEST(StorageFolders, OnlyTheWorkFolderMustBeLocalWhenAServerHoldsTheData) {
  struct Case {
    const char* server;
    const char* work;
    const char* folder;
    bool local;
  };
  const Case cases[] = {
      {"", "/local/trabajo", "/red/datos", true},  // the embedded database is there
      {"", "/local/trabajo", "/local/trabajo", true},
      {"host=/tmp", "/local/trabajo", "/red/datos", false},  // the data files are on the server
      {"host=/tmp", "/local/trabajo", "/local/trabajo", true},
      {"host=/tmp", "", "/red/datos", true},  // the work files are in it
      {"host=/tmp", "/red/datos", "/red/datos", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " | " + c.work + " | " + c.folder);
    StorageConfig config{"/red/datos", c.work, 5000, c.server};
    EXPECT_EQ(FolderMustBeLocal(config, c.folder), c.local);
  }
}

}  // namespace
}  // namespace merix::rt
