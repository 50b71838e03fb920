// The storage check of a data folder: sound databases pass table by table, a key index that is
// not in the collation's order is named under its table, and a missing or damaged database is
// reported instead of checked. A data set on a database server is checked there, read-only: its
// sort keys against the program's collation, and a server that cannot be reached is one line.
#include "runtime/data/verify.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/data/file.h"
#include "runtime/settings/identity.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/unprivileged.h"

namespace merix::rt::testing {
namespace {

// The pointer leads into `checks` and lasts only as long as that vector. It is null when there is
// no such line, so tests use it both to look for a line and to read one.
const StorageCheck* Find(const std::vector<StorageCheck>& checks, const std::string& database,
                         const std::string& table) {
  auto it = std::find_if(checks.begin(), checks.end(), [&](const StorageCheck& c) {
    return c.database == database && c.table == table;
  });
  return it == checks.end() ? nullptr : &*it;
}

// An order that is not the program's: the reverse of plain byte order.
int Reversed(void*, int n1, const void* s1, int n2, const void* s2) {
  // The operands are swapped: for "a" and "b" this compares "b" with "a" and returns a positive
  // number, so "a" sorts after "b". The lengths are used because SQLite does not promise a
  // terminating zero.
  return std::string_view(static_cast<const char*>(s2), static_cast<std::size_t>(n2))
      .compare(std::string_view(static_cast<const char*>(s1), static_cast<std::size_t>(n1)));
}

// Each test starts with thirty customers in the data file and one record in the work file, so both
// databases exist. This thread's connection is closed at the end of SetUp, so a test may alter the
// database through another connection.
class VerifyTest : public ::testing::Test {
 protected:
  DataFolder folder;
  void SetUp() override {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    // The multiplier scatters the names so that their order is not that of the codes: codes 1, 2
    // and 3 give 41, 82 and 22. As 101 is prime and the codes stay below it, no name repeats.
    for (std::uint32_t i = 1; i <= 30; ++i)
      ASSERT_EQ(AddCliente(cli, i, "Cliente " + std::to_string(i * 7919 % 101)), 0);
    File<Temporal> tmp(TemporalDecl());
    ASSERT_TRUE(tmp.Open());
    tmp.rec.Codigo = 1;
    ASSERT_TRUE(tmp.Add());
    CloseThreadConnection();
  }
};

TEST_F(VerifyTest, SoundDatabasesPassTableByTable) {
  const auto checks = VerifyStorage(CurrentStorageConfig());
  for (const auto& c : checks) {
    EXPECT_TRUE(c.exists) << c.database;
    // The streamed text is evaluated only when the expectation fails, so `front()` is not called
    // on the empty list of a sound table.
    EXPECT_TRUE(c.ok()) << c.database << " " << c.table << ": " << c.problems.front();
  }
  // The loop above would also pass on an empty list, so the expected lines are looked up by name.
  EXPECT_TRUE(Find(checks, "prueba.db", "Clientes"));
  EXPECT_TRUE(Find(checks, "prueba.db", ""));
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", "Temporal"));
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", ""));
}

// Another program rebuilds the names' index under an order of its own.
void ReindexOutOfOrder(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The database stores only the collation's name; the function belongs to the connection.
  // Registering another order under the same name lets REINDEX write an index that the program's
  // own function later finds out of order.
  sqlite3_create_collation(db, "MERIX_ES", SQLITE_UTF8, nullptr, Reversed);
  // Only this index is rebuilt, so the table's records stay as they were and the damage has a
  // single place to be reported.
  EXPECT_EQ(sqlite3_exec(db, "REINDEX \"Clientes_CLI02\"", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(VerifyTest, AKeyIndexOutOfTheCollationsOrderIsNamedUnderItsTable) {
  ReindexOutOfOrder(folder.DatabasePath());

  const auto checks = VerifyStorage(CurrentStorageConfig());
  const StorageCheck* clientes = Find(checks, "prueba.db", "Clientes");
  ASSERT_TRUE(clientes);
  ASSERT_FALSE(clientes->ok());
  EXPECT_NE(clientes->problems.front().find("Clientes_CLI02"), std::string::npos)
      << clientes->problems.front();
  // Named once, under the table, not again for the database.
  EXPECT_TRUE(Find(checks, "prueba.db", "")->ok());
  EXPECT_TRUE(Find(checks, "prueba-trabajo.db", "Temporal")->ok());
}

TEST_F(VerifyTest, AMissingOrDamagedDatabaseIsReportedNotChecked) {
  // A folder apart from the fixture's, so that the sound databases made in SetUp play no part. The
  // work folder `vacia` is never created.
  const std::string other = folder.path() + "/otra";
  std::filesystem::create_directories(other);
  std::ofstream(other + "/prueba.db") << std::string(8192, 'x');
  StorageConfig config{other, other + "/vacia", 1000};
  const auto checks = VerifyStorage(config);
  // Neither database can be listed table by table, so each gives exactly one line.
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].database, "prueba.db");
  EXPECT_TRUE(checks[0].exists);
  EXPECT_FALSE(checks[0].ok());
  EXPECT_EQ(checks[1].database, "prueba-trabajo.db");
  EXPECT_FALSE(checks[1].exists);
  // A missing database has no problems and is therefore `ok()`. A caller that must tell it from a
  // sound one has to look at `exists` as well.
  EXPECT_TRUE(checks[1].ok());
}

TEST_F(VerifyTest, ADamagedDatabaseIsOneLineAndTheEnginesReportOnlyWhenAskedFor) {
  ReindexOutOfOrder(folder.DatabasePath());
  const auto checks = VerifyStorage(CurrentStorageConfig());
  int status = 0;
  const auto short_report = VerificationLines(checks, false, status);
  EXPECT_EQ(status, 1);
  // Without the detail there is one line for each database, however many problems the check found.
  ASSERT_EQ(short_report.size(), 2u);
  // `rfind` with position 0 can match only at the start, so a result of 0 means the line begins
  // with this text.
  EXPECT_EQ(short_report[0].rfind("prueba.db: dañado: ", 0), 0u) << short_report[0];
  EXPECT_NE(short_report[0].find("; el primero, en la tabla Clientes: el índice Clientes_CLI02"),
            std::string::npos)
      << short_report[0];
  EXPECT_EQ(short_report[1], "prueba-trabajo.db: correcto");
  // The detailed report keeps the same first line and puts the indented problems, headed by their
  // table, right below it.
  const auto full = VerificationLines(checks, true, status);
  ASSERT_GT(full.size(), 2u);
  EXPECT_EQ(full[0], short_report[0]);
  EXPECT_EQ(full[1].rfind("  Clientes: ", 0), 0u) << full[1];
}

std::string Variable(const char* name) {
  // `getenv` gives null for a variable that is not set, and a std::string must not be built from
  // null.
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The child without rights: checks the staged folder and compares the database's line.
TEST(SinPermisos, VerificaLaCarpeta) {
  // The test is registered like the others and so also turns up in an ordinary run, where the
  // variables it reads have not been prepared.
  if (!merix::testing::InUnprivilegedChild()) GTEST_SKIP() << "corre sólo como hijo de Verificar";
  // The database's file name comes from the program's identity, and this test makes no DataFolder,
  // so the identity is set before the check looks for files.
  SetProgramIdentity(merix::testing::TestIdentity());
  const std::string datos = Variable("DATOS");
  // Neither expected status is -1, so a status left unset cannot pass for a result.
  int status = -1;
  const auto lines =
      VerificationLines(VerifyStorage({datos, datos + "/vacia", 1000}), false, status);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(Variable("PRINCIPIO"), 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(Variable("CONTIENE")), std::string::npos) << lines[0];
  EXPECT_EQ(std::to_string(status), Variable("ESTADO"));
}

// What stands at the database's path before the check: a sound database, one with a misordered
// index, bytes that are no database, a file without read permission, a pipe, a folder or an empty
// file.
enum class Preparacion { kSana, kDanada, kBasura, kIlegible, kTuberia, kCarpeta, kVacia };

// `principio` is how the database's line must begin, `contiene` a text found anywhere in it, and
// `estado` the status expected from VerificationLines. `nombre` becomes part of the test's name,
// so it must be unique and use only ASCII letters, digits and underscores.
struct CasoVerificar {
  const char* nombre;
  Preparacion preparacion;
  const char* principio;
  const char* contiene;
  int estado;
};

class Verificar : public ::testing::TestWithParam<CasoVerificar> {};

// The parent stages the path and a child process without rights does the check, because a
// superuser would read the file whatever its mode. The expectations travel to the child as
// environment variables, and its exit status brings back the result.
TEST_P(Verificar, UnaLineaPorBaseYNadaQuedaAlLado) {
  const CasoVerificar& c = GetParam();
  DataFolder folder;
  const std::string db = folder.DatabasePath();
  if (c.preparacion == Preparacion::kSana || c.preparacion == Preparacion::kDanada) {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    for (std::uint32_t i = 1; i <= 20; ++i)
      ASSERT_EQ(AddCliente(cli, i, "Cliente " + std::to_string(i * 7919 % 101)), 0);
    // The file and then its connection are closed, so that no log is left beside the database when
    // the check begins.
    cli.Close();
    CloseThreadConnection();
    if (c.preparacion == Preparacion::kDanada) ReindexOutOfOrder(db);
    ::chmod(db.c_str(), 0644);  // others may read it, as the check runs as another user
  } else if (c.preparacion == Preparacion::kBasura) {
    std::ofstream(db) << std::string(8192, 'x');
    ::chmod(db.c_str(), 0644);
  } else if (c.preparacion == Preparacion::kIlegible) {
    std::ofstream(db) << "x";
    ::chmod(db.c_str(), 0000);
  } else if (c.preparacion == Preparacion::kTuberia) {
    // Opening a pipe to read normally waits for a writer, and none ever comes here. The check has
    // to recognise the pipe and refuse it instead of hanging.
    ASSERT_EQ(::mkfifo(db.c_str(), 0666), 0);
  } else if (c.preparacion == Preparacion::kCarpeta) {
    std::filesystem::create_directories(db);
  } else {
    // The braces matter: with parentheses this statement would declare a new variable called `db`
    // and create no file.
    std::ofstream{db};
  }
  // Without this, a log left over from the staging could be mistaken below for one left by the
  // check.
  ASSERT_FALSE(std::filesystem::exists(db + "-wal"));
  // The folder may be written: whatever is left beside the database, the check left.
  ::chmod(folder.Root().c_str(), 0755);
  ::chmod(folder.path().c_str(), 0777);
  auto status = merix::testing::RunTestUnprivileged("SinPermisos.VerificaLaCarpeta",
                                                    {{"DATOS", folder.path()},
                                                     {"PRINCIPIO", c.principio},
                                                     {"CONTIENE", c.contiene},
                                                     {"ESTADO", std::to_string(c.estado)}});
  // An empty result means the child could not be run at all, which says nothing about the check.
  if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
  EXPECT_EQ(*status, 0) << c.nombre;
  EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
  // SQLite keeps these two files beside a database in WAL mode, and even a reader may create them.
  EXPECT_FALSE(std::filesystem::exists(db + "-shm"));
}

// Only the sound and the empty database give status 0. Damage and a path that cannot be opened
// both give 1, and the text tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Casos, Verificar,
    ::testing::Values(
        CasoVerificar{"sana", Preparacion::kSana, "prueba.db: correcto", "", 0},
        CasoVerificar{"danada", Preparacion::kDanada, "prueba.db: dañado: ",
                      "el primero, en la tabla Clientes: el índice Clientes_CLI02", 1},
        CasoVerificar{"no_es_una_base", Preparacion::kBasura,
                      "prueba.db: dañado: 1 problema; el primero: no es una base de datos", "", 1},
        CasoVerificar{"ilegible", Preparacion::kIlegible,
                      "prueba.db: no se puede abrir: Acceso denegado", "", 1},
        CasoVerificar{"tuberia", Preparacion::kTuberia,
                      "prueba.db: no se puede abrir: no es un archivo común", "", 1},
        CasoVerificar{"carpeta", Preparacion::kCarpeta,
                      "prueba.db: no se puede abrir: es una carpeta", "", 1},
        CasoVerificar{"vacia", Preparacion::kVacia, "prueba.db: vacío (no tiene tablas)", "", 1}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// --- A data set on the database server ---

// Runs `sql` on the server's database as the test cluster's superuser; the first value, "" when
// there is none.
std::string ServerSql(const std::string& server, const std::string& sql) {
  // A failed connection needs no branch of its own: PQexec then gives no usable result, its status
  // is an error, and the expectation below prints the connection's message.
  PGconn* conn = PQconnectdb(server.c_str());
  PGresult* r = PQexec(conn, sql.c_str());
  const auto s = PQresultStatus(r);
  EXPECT_TRUE(s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn);
  // Copied into a string before PQclear, which frees the memory PQgetvalue points into.
  std::string value = s == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  PQfinish(conn);
  return value;
}

// What the check must leave as it was: the records with their sort keys, the bookkeeping and the
// database's extensions.
std::string ServerState(const std::string& server) {
  // Rows are joined in a fixed order, so equal contents give equal text. Casting the whole row
  // takes in the sort key columns too. The customer table needs at least one record: the digest of
  // no rows is null, and `||` with a null makes the whole value null.
  return ServerSql(
      server,
      "SELECT (SELECT md5(string_agg(t::text, ',' ORDER BY \"_pos\")) FROM "
      "merix.\"Clientes\" t) || (SELECT md5(string_agg(m::text, ',' ORDER BY tabla)) "
      "FROM merix.merix_tablas m) || (SELECT string_agg(extname, ',' ORDER BY extname) "
      "FROM pg_extension)");
}

// `kSano` and `kConAmcheck` are sound. The next two alter what the server holds, and the last two
// change only the connection setting handed to the check.
enum class EnServidor {
  kSano,
  kConAmcheck,
  kClaveAlterada,
  kOtraVersion,
  kInalcanzable,
  kConClave
};

struct CasoServidor {
  const char* nombre;
  EnServidor caso;
  const char* principio;
  const char* contiene;
  int estado;
};

class VerificarServidor : public ::testing::TestWithParam<CasoServidor> {};

// The case is staged first, then the server's state is read before and after the check. Any
// difference between the two readings is the check's doing.
TEST_P(VerificarServidor, UnaLineaParaElServidorSinCambiarNadaEnEl) {
  if (merix::testing::PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
  const CasoServidor& c = GetParam();
  DataFolder folder(Backend::kPostgres);
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
    // Accents, ñ and mixed case make the program's order differ from byte order: in UTF-8 "Álamo"
    // and "Ñandú" would come after "Zeta".
    const char* nombres[] = {"Ñandú", "ñandu sur", "Álamo", "ana", "Pérez", "Zeta", "Oso"};
    for (std::uint32_t i = 0; i < std::size(nombres); ++i)
      ASSERT_EQ(AddCliente(cli, i + 1, nombres[i]), 0);
    cli.Close();
    // The work file stays in a local database even with this backend, which is why a second line
    // is expected below.
    File<Temporal> tmp(TemporalDecl());
    ASSERT_TRUE(tmp.Open());
    tmp.rec.Codigo = 1;
    ASSERT_TRUE(tmp.Add());
    tmp.Close();
    CloseThreadConnection();
  }
  StorageConfig config = CurrentStorageConfig();
  // Kept apart because two cases replace `config.server`, while the state must still be read from
  // the real server.
  const std::string server = config.server;
  switch (c.caso) {
    case EnServidor::kConAmcheck:
      // The extension ships separately from the server's core, so it may not be available. The
      // count arrives as text, hence the comparison with "1".
      if (ServerSql(server,
                    "SELECT count(*) FROM pg_available_extensions WHERE name = "
                    "'amcheck'") != "1")
        GTEST_SKIP() << "el servidor de prueba no trae amcheck";
      ServerSql(server, "CREATE EXTENSION amcheck");
      break;
    case EnServidor::kClaveAlterada:  // written past the program: the text's key is another
      // Only the sort key changes and the name stays, so the check can notice it only by working
      // out the key again from the text.
      ServerSql(server,
                "UPDATE merix.\"Clientes\" SET \"_kc_Nombre\" = '\\x0001'::bytea WHERE "
                "\"_pos\" = 3");
      break;
    case EnServidor::kOtraVersion:
      // The keys themselves remain right; just the recorded collation version differs, and that
      // alone must be reported.
      ServerSql(server,
                "UPDATE merix.merix_tablas SET colacion = 'vieja' WHERE tabla = 'Clientes'");
      break;
    case EnServidor::kInalcanzable:
      // libpq takes a host that begins with a slash as a socket folder. This one is never created,
      // so connecting fails without any network.
      config.server = "host=" + folder.Root().string() + "/sin-servidor dbname=merix";
      break;
    case EnServidor::kConClave:
      // The setting itself must be refused: the expected line speaks of the password, not of a
      // failed connection.
      config.server = "host=/tmp dbname=merix password=secreta";
      break;
    case EnServidor::kSano:
      break;
  }
  // Read after the staging, so the extension or the altered row already counts as the state to
  // preserve.
  const std::string antes = ServerState(server);
  int status = -1;
  const auto lines = VerificationLines(VerifyStorage(config), false, status);
  // The work database is still checked when the server cannot be, so there are two lines in every
  // case.
  ASSERT_EQ(lines.size(), 2u) << lines.front();
  // Messages from the server library can span several lines, and the report must fold them into
  // one.
  EXPECT_EQ(lines[0].find_first_of("\n\t"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].rfind(c.principio, 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(c.contiene), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "prueba-trabajo.db: correcto");
  EXPECT_EQ(status, c.estado);
  EXPECT_EQ(ServerState(server), antes);
}

// A server that could not be checked gives status 1 just as a damaged one does; only the two sound
// cases give 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificarServidor,
    ::testing::Values(
        CasoServidor{"sano", EnServidor::kSano, "servidor: correcto", "", 0},
        CasoServidor{"sano_con_amcheck", EnServidor::kConAmcheck, "servidor: correcto", "", 0},
        CasoServidor{"clave_alterada", EnServidor::kClaveAlterada,
                     "servidor: dañado: 1 problema; el primero, en la tabla Clientes: ",
                     "la clave de orden del campo Nombre del registro 3 no corresponde a su texto",
                     1},
        CasoServidor{
            "otra_version", EnServidor::kOtraVersion,
            "servidor: dañado: 1 problema; el primero, en la tabla Clientes: las claves de "
            "orden se calcularon con otro orden de textos (versión vieja",
            "reconstruya las claves de Clientes", 1},
        CasoServidor{
            "inalcanzable", EnServidor::kInalcanzable,
            "servidor: no se puede verificar: No se pudo conectar con el servidor de datos",
            "sin-servidor", 1},
        CasoServidor{
            "ajuste_con_clave", EnServidor::kConClave,
            "servidor: no se puede verificar: La contraseña del servidor de datos no puede "
            "figurar",
            "", 1}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

}  // namespace
}  // namespace merix::rt::testing
