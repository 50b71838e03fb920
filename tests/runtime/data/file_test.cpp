// Record-file operations on one thread: open and create, key orders, reads and writes with their
// error codes.
#include "runtime/data/file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/data/sqlite_internal.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

// Runs the operations of a record file against the backend given as the test's parameter. The
// fixture makes a data folder and opens one Cliente file in it; tests fill it through AddCliente,
// which returns 0 or an error code, and read it back by key order or by key value. A failed call
// returns false and leaves its reason in ErrorCode(), so the checks of codes come straight after
// the call. Later suites damage a SQLite database with raw SQL, or declare small records of their
// own for exact case, decimals, arrays and strings.
class FileTest : public BackendTest {
 protected:
  // Declared before cli, so it is built first and destroyed last: the file object is gone before
  // its folder.
  DataFolder folder{GetParam()};
  File<Cliente> cli{ClientesDecl()};

  void SetUp() override {
    BackendTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so without this check the file
    // would be opened on a backend that cannot run.
    if (IsSkipped()) return;
    ASSERT_TRUE(cli.Open()) << ErrorCode() << " " << FileErrorText();
  }

  // The names read by NEXT (or PREVIOUS) from a SET on `key`.
  std::vector<std::string> Names(int key, bool backward = false) {
    // Key 0 orders by Codigo, 1 by Nombre, 2 by Saldo from the highest, and 3 by Letra and then
    // Fecha.
    std::vector<std::string> out;
    cli.Set(key);
    while (backward ? cli.Previous() : cli.Next()) out.push_back(cli.rec.Nombre.Text());
    // The loop stops at any failed read, so this tells the end of the records from a real error.
    EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
    return out;
  }
};
MERIX_ON_BOTH_BACKENDS(FileTest);

TEST_P(FileTest, OpenCreatesTheMissingFileAndCountsItsRecords) {
  if (GetParam() == Backend::kSqlite) {
    EXPECT_TRUE(std::filesystem::exists(folder.DatabasePath()));
  }
  EXPECT_EQ(cli.Records(), 0);
  EXPECT_EQ(AddCliente(cli, 1, "Uno"), 0);
  EXPECT_EQ(AddCliente(cli, 2, "Dos"), 0);
  EXPECT_EQ(cli.Records(), 2);
  cli.Close();
  // A second file object, opened after the first is closed, shows that the count comes from the
  // stored file and not from the object that wrote it.
  File<Cliente> again(ClientesDecl());
  ASSERT_TRUE(again.Open());
  EXPECT_EQ(again.Records(), 2);
}

TEST_P(FileTest, StatusCodesOfMisuse) {
  // Set reports nothing that is checked here; the read that follows it is what must fail on a file
  // never opened.
  File<Cliente> closed(ClientesDecl());
  closed.Set(0);
  EXPECT_FALSE(closed.Next());
  EXPECT_EQ(ErrorCode(), kFileNotOpen);
  EXPECT_EQ(Error(), "El archivo no esta abierto");
  // SetUp has already opened cli. Nothing has been read or added through it yet, so Put and Delete
  // below have no current record to act on.
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kFileAlreadyOpen);
  EXPECT_FALSE(cli.Put());
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
  EXPECT_FALSE(cli.Delete());
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
  EXPECT_FALSE(cli.Next());  // no SET yet
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);

  // Opens beside cli, which stays open, because the mode denies nothing to others. Reading is
  // allowed and only the write is refused.
  File<Cliente> reader(ClientesDecl());
  ASSERT_TRUE(reader.Open(kReadOnly | kDenyNone));
  EXPECT_NE(AddCliente(reader, 9, "Nueve"), 0);
  EXPECT_EQ(ErrorCode(), kAccessDenied);
}

TEST_P(FileTest, TextKeyListsInSpanishOrderWithoutRegardToCase) {
  std::uint32_t code = 0;
  // The codes follow the order of adding, and the names mix capitals, accents and Ñ, so neither
  // the code order nor plain byte order would give the expected list.
  for (const char* n : {"Ñandú", "nube", "Oso", "Álamo", "ana", "Bote", "Zapata", "chico"})
    ASSERT_EQ(AddCliente(cli, ++code, n), 0) << n;
  std::vector<std::string> spanish = {"ana",  "Álamo", "Bote", "chico",
                                      "nube", "Ñandú", "Oso",  "Zapata"};
  EXPECT_EQ(Names(1), spanish);
  std::vector<std::string> reversed(spanish.rbegin(), spanish.rend());
  EXPECT_EQ(Names(1, true), reversed);
}

TEST_P(FileTest, TextsThatDifferOnlyInCaseCollideOnAUniqueKey) {
  ASSERT_EQ(AddCliente(cli, 1, "Pérez"), 0);
  EXPECT_EQ(AddCliente(cli, 2, "PÉREZ"), kDuplicateKey);
  EXPECT_EQ(Error(), "Crea índice duplicado");
  EXPECT_EQ(AddCliente(cli, 3, "Pérez   "), kDuplicateKey);  // trailing blanks do not count
  EXPECT_EQ(AddCliente(cli, 4, "Perez"), 0);                 // an accent does
  EXPECT_EQ(cli.Records(), 2);
}

// A write refused for a duplicate inside a transaction leaves the transaction's other writes to
// be committed, whichever unique key the refused record meets.
TEST_P(FileTest, ADuplicateInsideATransactionLeavesTheOtherWritesToCommit) {
  // Committed on its own before the transaction starts, so the refused records below meet both a
  // record from outside the transaction and one written inside it.
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  ASSERT_TRUE(Logout(1, {&cli}));
  ASSERT_EQ(AddCliente(cli, 2, "Dos"), 0);
  struct Case {
    std::uint32_t codigo;
    const char* nombre;
  } duplicates[] = {{1, "Otro"}, {3, "UNO"}, {2, "dos"}, {2, "Uno"}};
  for (const auto& d : duplicates)
    EXPECT_EQ(AddCliente(cli, d.codigo, d.nombre), kDuplicateKey) << d.codigo << " " << d.nombre;
  // Code 3 was in one of the refused records. It must be free, or the refused write has left
  // something behind.
  ASSERT_EQ(AddCliente(cli, 3, "Tres"), 0);
  cli.Clear();
  cli.rec.Codigo = 2;
  ASSERT_TRUE(cli.Get(0));
  cli.rec.Nombre = "Uno";
  EXPECT_FALSE(cli.Put());
  EXPECT_EQ(ErrorCode(), kDuplicateKey);
  // There is no new Get: the refused Put must leave record 2 as the current record, so that a
  // corrected name can be put at once.
  cli.rec.Nombre = "Dos bis";
  ASSERT_TRUE(cli.Put()) << FileErrorText();
  ASSERT_TRUE(Commit()) << FileErrorText();
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Uno", "Dos bis", "Tres"}));
}

TEST_P(FileTest, DescendingComponentOrdersHighestFirstAndKeepsDuplicatesInAddOrder) {
  ASSERT_EQ(AddCliente(cli, 1, "a", 500), 0);
  ASSERT_EQ(AddCliente(cli, 2, "b", 2000), 0);
  ASSERT_EQ(AddCliente(cli, 3, "c", 1000), 0);
  ASSERT_EQ(AddCliente(cli, 4, "d", 2000), 0);
  // b and d share 2000 and b was added first. Reading backward is the exact mirror, so there d
  // comes before b.
  EXPECT_EQ(Names(2), (std::vector<std::string>{"b", "d", "c", "a"}));
  EXPECT_EQ(Names(2, true), (std::vector<std::string>{"a", "c", "d", "b"}));
}

TEST_P(FileTest, SetAtKeyValuesStartsAtOrPastThem) {
  for (int i = 1; i <= 5; ++i)
    ASSERT_EQ(AddCliente(cli, static_cast<std::uint32_t>(i * 10), "n" + std::to_string(i)), 0);
  // When no record has the value, the start falls on the next one in the direction of reading:
  // from 31, Next gives 40 and Previous gives 30. Before the first record or past the last there
  // is nothing to read that way.
  struct Case {
    std::uint32_t at;
    bool backward;
    std::uint32_t first;  // 0: nothing
  } cases[] = {{30, false, 30}, {31, false, 40}, {30, true, 30}, {31, true, 30},
               {5, true, 0},    {51, false, 0},  {5, false, 10}};
  for (const auto& c : cases) {
    cli.Clear();
    cli.rec.Codigo = c.at;
    cli.SetAt(0);
    bool read = c.backward ? cli.Previous() : cli.Next();
    EXPECT_EQ(read, c.first != 0) << c.at;
    if (read) {
      EXPECT_EQ(cli.rec.Codigo, c.first) << c.at;
    }
  }
  // Two components: letter and date, and the buffer's values pick the start.
  ASSERT_EQ(AddCliente(cli, 100, "x1", 0, "B", 20), 0);
  ASSERT_EQ(AddCliente(cli, 101, "x2", 0, "B", 10), 0);
  ASSERT_EQ(AddCliente(cli, 102, "x3", 0, "C", 5), 0);
  cli.Clear();
  // The start is the pair (b, 15), and the letter matches B without regard to case. (B, 10) lies
  // before it, so x1 at (B, 20) is read first. x3 at (C, 5) follows although 5 is less than 15,
  // because the date only counts between equal letters.
  cli.rec.Letra = "b";
  cli.rec.Fecha = 15;
  cli.SetAt(3);
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Nombre, "x1");
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Nombre, "x3");
}

TEST_P(FileTest, GetPutAndDeleteByKey) {
  ASSERT_EQ(AddCliente(cli, 7, "Siete", 1234), 0);
  ASSERT_EQ(AddCliente(cli, 8, "Ocho"), 0);
  cli.Clear();
  // The key holds "Siete" and is found from another case; Get then fills the other fields from the
  // stored record.
  cli.rec.Nombre = "siete";
  ASSERT_TRUE(cli.Get(1));
  EXPECT_EQ(cli.rec.Codigo, 7u);
  EXPECT_EQ(cli.rec.Saldo, 1234);
  cli.rec.Notas = "línea uno\nlínea dos";
  cli.rec.Cuit = 20123456789.0;
  ASSERT_TRUE(cli.Put());
  cli.Clear();
  cli.rec.Codigo = 7;
  ASSERT_TRUE(cli.Get(0));
  EXPECT_EQ(cli.rec.Notas, "línea uno\nlínea dos");
  EXPECT_EQ(cli.rec.Cuit, 20123456789.0);
  cli.rec.Nombre = "Ocho";
  EXPECT_FALSE(cli.Put());
  EXPECT_EQ(ErrorCode(), kDuplicateKey);
  // The Put refused just above does not lose the current record, so Delete still removes record 7.
  // After that there is no current record, and a second Delete fails.
  ASSERT_TRUE(cli.Delete());
  EXPECT_FALSE(cli.Delete());
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
  cli.Clear();
  cli.rec.Codigo = 7;
  EXPECT_FALSE(cli.Get(0));
  EXPECT_EQ(ErrorCode(), kRecordNotFound);
  EXPECT_EQ(Error(), "Registro no encontrado");
  EXPECT_EQ(cli.Records(), 1);
}

// A memo holds at most its size in characters (a letter with an accent is one), all of them in
// Windows-1252. A longer text, or one with another character, is refused whole, by ADD and by
// PUT, with a reason; neither the file nor the buffer changes.
TEST_P(FileTest, AMemoThatItsFieldCannotHoldIsRefusedNotCut) {
  // Repeats a whole string because a letter such as ñ takes two bytes in UTF-8, which
  // std::string(n, c) cannot repeat.
  auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* what;
    std::string notas;
    bool fits;
    const char* reason = "CLI:Notas admite 1000";
  };
  // The limit counts characters and not bytes: 1000 times ñ is 2000 bytes and fits. A text that is
  // too long gives the default reason, while a character that cannot be stored is named by its
  // code point.
  const Case cases[] = {
      {"vacía", "", true},
      {"justa", std::string(1000, 'a'), true},
      {"justa con acentos", times("ñ", 1000), true},
      {"de Windows-1252", "€ ü ñ «» \u2014", true},
      {"un carácter de más", std::string(1001, 'a'), false},
      {"de más con acentos", times("é", 1001), false},
      {"una tilde de verificación", "listo \u2713", false,
       "CLI:Notas no puede guardar el carácter U+2713"},
      {"un emoji", "ok \U0001F600", false, "CLI:Notas no puede guardar el carácter U+1F600"},
      {"un ideograma", "\u4E2D", false, "CLI:Notas no puede guardar el carácter U+4E2D"},
  };
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  std::string stored;  // the notes of record 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cli.Clear();
    cli.rec.Codigo = 10;
    cli.rec.Nombre = "Diez";
    cli.rec.Notas = c.notas;
    EXPECT_EQ(cli.Add(), c.fits);
    EXPECT_EQ(ErrorCode(), c.fits ? 0 : kDriverError);
    // The buffer keeps the full text after a refusal, so the caller still has what the user wrote.
    EXPECT_EQ(cli.rec.Notas, c.notas);
    if (!c.fits) {
      EXPECT_NE(FileErrorText().find(c.reason), std::string::npos) << FileErrorText();
    }
    // A refused Add must leave no record 10. An accepted one is read back and deleted, so that the
    // next case can use the same code.
    cli.Clear();
    cli.rec.Codigo = 10;
    EXPECT_EQ(cli.Get(0), c.fits);
    if (c.fits) {
      EXPECT_EQ(cli.rec.Notas, c.notas);
      ASSERT_TRUE(cli.Delete());
    }

    cli.Clear();
    // The same text is now tried by Put on record 1, which stays for all the cases.
    cli.rec.Codigo = 1;
    ASSERT_TRUE(cli.Get(0));
    cli.rec.Notas = c.notas;
    EXPECT_EQ(cli.Put(), c.fits);
    EXPECT_EQ(ErrorCode(), c.fits ? 0 : kDriverError);
    // Only an accepted text replaces the expected one, so after a refusal the notes read back must
    // be those of the last case that fitted.
    if (c.fits) stored = c.notas;
    cli.Clear();
    cli.rec.Codigo = 1;
    ASSERT_TRUE(cli.Get(0));
    EXPECT_EQ(cli.rec.Notas, stored);
  }
  EXPECT_EQ(cli.Records(), 1);
}

TEST_P(FileTest, PositionResetAndReget) {
  for (int i = 1; i <= 4; ++i)
    ASSERT_EQ(AddCliente(cli, static_cast<std::uint32_t>(i), "n" + std::to_string(i)), 0);
  cli.Set(0);
  ASSERT_TRUE(cli.Next());
  ASSERT_TRUE(cli.Next());
  // Taken with record 2 just read. After a Reset to it, the next read gives record 2 itself in
  // either direction, not its neighbour, and reading goes on from there.
  FilePosition at2 = cli.Position();
  ASSERT_TRUE(cli.Next());
  cli.Reset(at2);
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Codigo, 2u);
  cli.Reset(at2);
  ASSERT_TRUE(cli.Previous());
  EXPECT_EQ(cli.rec.Codigo, 2u);
  ASSERT_TRUE(cli.Previous());
  EXPECT_EQ(cli.rec.Codigo, 1u);
  // Emptied first, so that the name can only have come from Reget.
  cli.Clear();
  ASSERT_TRUE(cli.Reget(at2));
  EXPECT_EQ(cli.rec.Nombre, "n2");
  ASSERT_TRUE(cli.Delete());
  EXPECT_FALSE(cli.Reget(at2));
  EXPECT_EQ(ErrorCode(), kRecordNotFound);
}

TEST_P(FileTest, ReadingGoesOnInOrderAcrossWritesThatMoveRecords) {
  // Each record read is changed so that it moves to the end of the order; a reader that went on
  // from a stale place would meet records twice or skip them.
  for (int i = 1; i <= 50; ++i)
    ASSERT_EQ(AddCliente(cli, static_cast<std::uint32_t>(i), "n" + std::to_string(i), i), 0);
  File<Cliente> other(ClientesDecl());
  ASSERT_TRUE(other.Open());
  std::vector<std::int64_t> seen;
  cli.Set(2);  // highest balance first
  while (cli.Next()) {
    seen.push_back(cli.rec.Saldo);
    // The moved balances are even too, so meeting -2 later turns it back into 2. That puts the
    // record behind the reader, which does not meet it a third time, and so the loop ends.
    if (cli.rec.Saldo % 2 == 0) {
      cli.rec.Saldo = -cli.rec.Saldo;  // now at the end
      ASSERT_TRUE(cli.Put());
    } else {
      other.Clear();
      // Records were added with Codigo equal to Saldo, and an odd balance is never changed, so the
      // balance just read is also the code.
      other.rec.Codigo = static_cast<std::uint32_t>(cli.rec.Saldo);
      ASSERT_TRUE(other.Get(0));
      ASSERT_TRUE(other.Delete());  // the same record deleted through another file object
    }
  }
  ASSERT_EQ(seen.size(), 75u);  // 50 read once, the 25 moved read again at the end
  // The first pass must give 50, 49 and so on down to 1 with no gap or repeat, although every
  // record already read has been moved or deleted.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], 50 - i);
  for (int i = 50; i < 75; ++i) EXPECT_LT(seen[static_cast<std::size_t>(i)], 0);
  // The 25 odd records were deleted, and the even ones remain.
  EXPECT_EQ(cli.Records(), 25);
}

TEST_P(FileTest, AddingDuringAReadNeitherMovesNorSkipsIt) {
  for (std::uint32_t c : {10u, 20u, 30u}) ASSERT_EQ(AddCliente(cli, c, "n" + std::to_string(c)), 0);
  cli.Set(0);
  ASSERT_TRUE(cli.Next());
  EXPECT_EQ(cli.rec.Codigo, 10u);
  ASSERT_EQ(AddCliente(cli, 25, "veinticinco"), 0);
  cli.rec.Nombre = "veinticinco bis";
  ASSERT_TRUE(cli.Put());  // PUT acts on the record just added
  std::vector<std::uint32_t> rest;
  while (cli.Next()) rest.push_back(cli.rec.Codigo);
  // The read goes on from 10, where it was before the Add. Record 25 is met in its place because
  // it lies ahead of the reader, and not because it was the last one written.
  EXPECT_EQ(rest, (std::vector<std::uint32_t>{20, 25, 30}));
  cli.Clear();
  cli.rec.Codigo = 25;
  ASSERT_TRUE(cli.Get(0));
  EXPECT_EQ(cli.rec.Nombre, "veinticinco bis");
}

TEST_P(FileTest, CreateReplacesTheFileAndIsRefusedWhileItIsOpen) {
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  File<Cliente> maker(ClientesDecl());
  // The refusal comes from cli being open, although maker is another file object and has not
  // opened anything.
  EXPECT_FALSE(maker.Create());
  EXPECT_EQ(ErrorCode(), kAccessDenied);
  cli.Close();
  ASSERT_TRUE(maker.Create());
  ASSERT_TRUE(cli.Open());
  // The record added before is gone: Create leaves an empty file in place of the old one.
  EXPECT_EQ(cli.Records(), 0);
}

TEST_P(FileTest, DriverCommandsAreAccepted) {
  EXPECT_EQ(cli.Send("Recover=3"), "10");
  EXPECT_EQ(cli.RecoverySeconds(), 3);
  for (const char* c :
       {"QUICKSCAN=on", "QUICKSCAN=off", "FULLBUILD=on", "IGNORESTATUS=ON", "IGNORESTATUS=OFF"}) {
    // The answers to these are not checked, only that none of them leaves an error.
    cli.Send(c);
    EXPECT_EQ(ErrorCode(), 0) << c;
  }
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  EXPECT_EQ(cli.Send("HELD"), "OFF");
}

// Damage staged with SQL in the SQLite database.
class SqliteFileTest : public FileTest {};
MERIX_ON_SQLITE_ONLY(SqliteFileTest);

TEST_P(SqliteFileTest, ChangedCollationAsksForKeysToBeRebuilt) {
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  cli.Close();
  // The file and then this thread's connection are closed before the raw SQL runs, so that the
  // next Open works from a new connection and sees the changed database.
  CloseThreadConnection();
  RawSql(folder.DatabasePath(), "UPDATE merix_tablas SET colacion='es-viejo'");
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kRebuildKeys);
  EXPECT_EQ(Error(), "El archivo índice tiene que ser reconstruido");
  // Build must also bring the recorded collation up to date, or the Open that follows would be
  // refused again. The record itself is kept.
  ASSERT_TRUE(cli.Build());
  ASSERT_TRUE(cli.Open());
  EXPECT_EQ(cli.Records(), 1);
}

TEST_P(SqliteFileTest, MissingIndexAsksForKeysToBeRebuilt) {
  cli.Close();
  CloseThreadConnection();
  RawSql(folder.DatabasePath(), "DROP INDEX \"Clientes_CLI03\"");
  // The table and its records are whole. The lack of one declared index is enough to refuse the
  // Open, and Build creates it again.
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kRebuildKeys);
  ASSERT_TRUE(cli.Build());
  EXPECT_TRUE(cli.Open());
}

TEST_P(SqliteFileTest, RebuildFindsDuplicatesThatTheKeyForbids) {
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  ASSERT_EQ(AddCliente(cli, 2, "Dos"), 0);
  cli.Close();
  CloseThreadConnection();
  // The index goes first because it would refuse the UPDATE: "UNO" and "Uno" are the same name to
  // the unique key. The clash is then met only when Build makes the index again.
  RawSql(folder.DatabasePath(),
         "DROP INDEX \"Clientes_CLI02\"; UPDATE Clientes SET Nombre='UNO' WHERE Codigo=2");
  EXPECT_FALSE(cli.Build());
  EXPECT_EQ(ErrorCode(), kDuplicateKey);
}

// Opening and closing a file lists it without waiting for the disk; a data write still waits, on
// its own and in a transaction that opens a file too.
TEST_P(SqliteFileTest, DataWritesStillWaitForTheDiskWhereFilesOpenAndClose) {
  Status status;
  // The setting belongs to a connection, so it has to be read on the one this thread's file
  // objects use; a connection opened for the test would show its own value.
  auto* c = dynamic_cast<sqlite::SqliteConnection*>(ThreadConnection(status));
  ASSERT_NE(c, nullptr);
  auto synchronous = [&](const char* schema) {
    sqlite3_stmt* q = nullptr;
    const std::string sql = std::string("PRAGMA ") + schema + ".synchronous";
    int level = -1;
    if (sqlite3_prepare_v2(c->db(), sql.c_str(), -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
      level = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    return level;
  };
  auto expect_full = [&](const char* when) {
    // SQLite keeps this level separately for each attached database, so both are checked.
    for (const char* schema : {"main", "trabajo"})
      EXPECT_EQ(synchronous(schema), 2) << schema << ", " << when;  // FULL
  };
  File<Cliente> otro{ClientesDecl()};
  ASSERT_TRUE(otro.Open());
  expect_full("abierto");
  otro.Close();
  expect_full("cerrado");
  ASSERT_TRUE(Logout(1, {&cli}));
  // Opening a file here happens inside the transaction begun above. The level must already be full
  // again before the Add and the Commit that depend on it.
  ASSERT_TRUE(otro.Open());
  expect_full("abierto en la transacción");
  ASSERT_EQ(AddCliente(cli, 1, "Uno"), 0);
  ASSERT_TRUE(Commit()) << FileErrorText();
  expect_full("tras la transacción");
  otro.Close();
  // Both opens were listed and their ends too: a handle that denies others opens alone.
  File<Cliente> solo{ClientesDecl()};
  // otro is closed already and cli is closed here. An entry left behind by either of them would
  // make the exclusive Open fail.
  cli.Close();
  ASSERT_TRUE(solo.Open(kExclusive)) << FileErrorText();
  EXPECT_EQ(solo.Records(), 1);
}

struct Otro {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
};

// SetUp has already created Clientes with all its fields. This declaration names the same stored
// file with only two fields, so Open must refuse it instead of reading part of each record.
TEST_P(FileTest, RecordDeclarationThatDoesNotMatchTheStoredFileIsRefused) {
  static const FileDecl otro = RecordDecl<Otro>("Otro", "OTR", "Clientes")
                                   .Field("OTR:Codigo", &Otro::Codigo)
                                   .Field("OTR:Nombre", &Otro::Nombre)
                                   .Build();
  File<Otro> f(otro);
  EXPECT_FALSE(f.Open());
  EXPECT_EQ(ErrorCode(), kRecordMismatch);
  EXPECT_EQ(Error(), "Declaración del registro no válida");
}

TEST(Storage, NetworkFileSystemsAreRefused) {
  struct Case {
    long magic;
    // The casts let constants above the range of a 32-bit long stand inside braces, where a
    // narrowing conversion does not compile.
    bool network;
  } cases[] = {{0x6969, true},
               {0x517B, true},
               {static_cast<long>(0xFF534D42), true},
               {static_cast<long>(0xFE534D42), true},
               {0x01021997, true},
               {0xEF53, false},
               {0x01021994, false},
               {0x9123683E, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsNetworkFileSystem(c.magic), c.network) << std::hex << c.magic;
  EXPECT_EQ(NetworkFolderRefusal(std::filesystem::temp_directory_path().string()), "");
  // A folder that does not exist cannot be shown to be local, so it is refused with a reason too.
  EXPECT_NE(NetworkFolderRefusal("/no/existe/esta/carpeta"), "");
}

struct Tipo {
  core::FixedString<2> Codigo;
};

class ExactCaseKey : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(ExactCaseKey);

TEST_P(ExactCaseKey, TellsLettersOfDifferentCaseApartAndOrdersCapitalsFirst) {
  DataFolder folder{GetParam()};
  // Static, so the declaration is built once and shared by the runs on both backends.
  static const FileDecl decl = RecordDecl<Tipo>("Tipos", "TIP", "Tipos")
                                   .Field("TIP:Codigo", &Tipo::Codigo)
                                   .Key("TIP:TIP01", "Codigo", {"TIP:Codigo"}, kUnique | kExactCase)
                                   .Build();
  File<Tipo> f(decl);
  ASSERT_TRUE(f.Open());
  for (const char* c : {"fc", "FC", "Fc", "nc"}) {
    f.rec.Codigo = c;
    ASSERT_TRUE(f.Add()) << c;
  }
  // The exact code is still a duplicate; only a difference in case makes the key another one.
  f.rec.Codigo = "FC";
  EXPECT_FALSE(f.Add());
  EXPECT_EQ(ErrorCode(), kDuplicateKey);
  std::vector<std::string> order;
  f.Set(0);
  while (f.Next()) order.push_back(f.rec.Codigo.Text());
  EXPECT_EQ(order, (std::vector<std::string>{"FC", "Fc", "fc", "nc"}));
  // "FC" and "Fc" come earlier in this order. A start that ignored case could stop at one of them.
  f.rec.Codigo = "fc";
  f.SetAt(0);
  ASSERT_TRUE(f.Next());
  EXPECT_EQ(f.rec.Codigo, "fc");
}

struct Importe {
  std::uint32_t Codigo = 0;
  core::Decimal Monto;
  core::Decimal Tasa;
};

class DecimalField : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(DecimalField);

TEST_P(DecimalField, StoresRoundedHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  DataFolder folder{GetParam()};
  static const FileDecl decl = RecordDecl<Importe>("Importes", "IMP", "Importes")
                                   .Field("IMP:Codigo", &Importe::Codigo)
                                   .Decimal("IMP:Monto", &Importe::Monto, 7, 2)
                                   .Decimal("IMP:Tasa", &Importe::Tasa, 3, 2)
                                   .Key("IMP:IMP01", "Codigo", {"IMP:Codigo"}, kPrimary)
                                   .Build();
  File<Importe> f(decl);
  ASSERT_TRUE(f.Open());
  // A half goes away from zero on both sides: 1234.565 becomes 1234.57 and -0.005 becomes -0.01.
  // Eleven digits before the point fit in Monto, and twelve do not.
  struct Case {
    const char* monto;
    const char* stored;  // nullptr: refused
  } cases[] = {{"1234.565", "1234.57"},
               {"-1234.565", "-1234.57"},
               {"0.004", "0.00"},
               {"99999999999.99", "99999999999.99"},
               {"100000000000.00", nullptr},
               {"-0.005", "-0.01"}};
  std::uint32_t code = 0;
  for (const auto& c : cases) {
    // The code advances for a refused case as well, so each case has its own record.
    f.rec.Codigo = ++code;
    f.rec.Monto = *core::Decimal::Parse(c.monto);
    f.rec.Tasa = *core::Decimal::Parse("21");
    bool added = f.Add();
    EXPECT_EQ(added, c.stored != nullptr) << c.monto;
    if (!added) {
      EXPECT_EQ(ErrorCode(), kDriverError);
      EXPECT_NE(FileErrorText(), "");
      continue;
    }
    f.Clear();
    f.rec.Codigo = code;
    ASSERT_TRUE(f.Get(0));
    EXPECT_EQ(f.rec.Monto.ToString(2), c.stored) << c.monto;
    EXPECT_EQ(f.rec.Tasa.ToString(2), "21.00");
  }
  // Six cases less the refused one.
  EXPECT_EQ(f.Records(), 5);
}

TEST(KeysOfTheDeclaration, AnIndexNoLongerDeclaredAsksForKeysToBeRebuilt) {
  DataFolder folder;
  {
    File<Cliente> cli(ClientesDecl());
    ASSERT_TRUE(cli.Open());
  }
  CloseThreadConnection();
  // Stages an index that the declaration does not name. Open refuses it just as it refuses a
  // missing one, because a unique index left in place would go on rejecting records that the
  // declared keys allow.
  RawSql(folder.DatabasePath(), "CREATE UNIQUE INDEX \"Clientes_VIEJA\" ON Clientes(Cuit)");
  File<Cliente> cli(ClientesDecl());
  EXPECT_FALSE(cli.Open());
  EXPECT_EQ(ErrorCode(), kRebuildKeys);
  ASSERT_TRUE(cli.Build());
  ASSERT_TRUE(cli.Open());
  EXPECT_EQ(AddCliente(cli, 1, "Uno"), 0);
  EXPECT_EQ(AddCliente(cli, 2, "Dos"), 0);  // the same CUIT: the old key is gone
}

struct Planilla {
  std::uint16_t Codigo = 0;
  std::array<std::int16_t, 3> Cantidades{};
  std::array<core::FixedString<4>, 2> Marcas;
  std::string Clave;  // CSTRING keeps its blanks
  std::int32_t Hora = 0;
};

class ArrayAndCStringFields : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(ArrayAndCStringFields);

TEST_P(ArrayAndCStringFields, GoAndComeBackWhole) {
  DataFolder folder{GetParam()};
  static const FileDecl decl = RecordDecl<Planilla>("Planillas", "PLA", "Planilla")
                                   .Field("PLA:Codigo", &Planilla::Codigo)
                                   .Field("PLA:Cantidades", &Planilla::Cantidades)
                                   .Field("PLA:Marcas", &Planilla::Marcas)
                                   .CString("PLA:Clave", &Planilla::Clave, 20)
                                   .Time("PLA:Hora", &Planilla::Hora)
                                   .Key("PLA:PLA01", "Codigo", {"PLA:Codigo"}, kPrimary)
                                   .Build();
  File<Planilla> f(decl);
  ASSERT_TRUE(f.Open());
  f.rec.Codigo = 1;
  f.rec.Cantidades = {-5, 0, 32767};
  f.rec.Marcas = {core::FixedString<4>("ab"), core::FixedString<4>("Ñu")};
  f.rec.Clave = "  dos  ";
  f.rec.Hora = 4500001;
  ASSERT_TRUE(f.Add());
  // The buffer is emptied so that the values compared below come from the file.
  f.Clear();
  f.rec.Codigo = 1;
  ASSERT_TRUE(f.Get(0));
  EXPECT_EQ(f.rec.Cantidades, (std::array<std::int16_t, 3>{-5, 0, 32767}));
  EXPECT_EQ(f.rec.Marcas[0], "ab");
  EXPECT_EQ(f.rec.Marcas[1], "Ñu");
  EXPECT_EQ(f.rec.Clave, "  dos  ");
  EXPECT_EQ(f.rec.Hora, 4500001);
  // A CSTRING holds its size in characters, like a memo; more is refused, not cut.
  f.rec.Clave = "ñandú " + std::string(14, ' ');
  // "ñandú " is 6 characters and the 14 blanks make 20, the declared size, although the text takes
  // 22 bytes in UTF-8. The x added next is the 21st character.
  EXPECT_TRUE(f.Put());
  f.rec.Clave += "x";
  EXPECT_FALSE(f.Put());
  EXPECT_EQ(ErrorCode(), kDriverError);
  EXPECT_NE(FileErrorText().find("PLA:Clave admite 20"), std::string::npos);
  f.Clear();
  f.rec.Codigo = 1;
  ASSERT_TRUE(f.Get(0));
  // The stored text is still that of the accepted Put, with its trailing blanks, which a
  // FixedString would not count in a comparison.
  EXPECT_EQ(f.rec.Clave, "ñandú " + std::string(14, ' '));
}

}  // namespace
}  // namespace merix::rt::testing
