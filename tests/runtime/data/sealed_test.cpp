// Files with an owner password: records sealed one by one, keys evaluated in memory.
#include "runtime/data/sealed.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <thread>

#include "runtime/data/file.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

const std::string kOwner = "tirsu7391";

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

std::vector<std::string> Names(File<Cliente>& f, int key, bool backward = false) {
  std::vector<std::string> out;
  f.Set(key);
  while (backward ? f.Previous() : f.Next()) out.push_back(f.rec.Nombre.Text());
  return out;
}

class SealedFile : public BackendTest {};
MERIX_ON_BOTH_BACKENDS(SealedFile);

// Damage staged with SQL in the SQLite database.
class SqliteSealedFile : public SealedFile {};
MERIX_ON_SQLITE_ONLY(SqliteSealedFile);

TEST_P(SealedFile, KeepsRecordsUnreadableWithoutItsPassword) {
  DataFolder folder{GetParam()};
  {
    File<Cliente> f(SealedClientesDecl(kOwner));
    ASSERT_TRUE(f.Open()) << FileErrorText();
    ASSERT_EQ(AddCliente(f, 1, "Secreto Uno", 300), 0);
    ASSERT_EQ(AddCliente(f, 2, "secreto dos", 100), 0);
    ASSERT_EQ(AddCliente(f, 3, "Ábaco", 200), 0);
    EXPECT_EQ(AddCliente(f, 4, "SECRETO UNO"), kDuplicateKey);
    EXPECT_EQ(f.Records(), 3);
    EXPECT_EQ(Names(f, 1), (std::vector<std::string>{"Ábaco", "secreto dos", "Secreto Uno"}));
    EXPECT_EQ(Names(f, 2), (std::vector<std::string>{"Secreto Uno", "Ábaco", "secreto dos"}));
    EXPECT_EQ(Names(f, 2, true), (std::vector<std::string>{"secreto dos", "Ábaco", "Secreto Uno"}));
    f.Clear();
    f.rec.Nombre = "SECRETO DOS";
    ASSERT_TRUE(f.Get(1));
    EXPECT_EQ(f.rec.Codigo, 2u);
    f.rec.Saldo = 999;
    ASSERT_TRUE(f.Put());
    f.Clear();
    f.rec.Codigo = 2;
    ASSERT_TRUE(f.Get(0));
    EXPECT_EQ(f.rec.Saldo, 999);
    f.Clear();
    f.rec.Codigo = 2;
    f.SetAt(0);
    ASSERT_TRUE(f.Next());
    EXPECT_EQ(f.rec.Codigo, 2u);
    ASSERT_TRUE(f.Next());
    EXPECT_EQ(f.rec.Codigo, 3u);
    ASSERT_TRUE(f.Delete());
    EXPECT_EQ(f.Records(), 2);
  }
  CloseThreadConnection();
  // Neither the names nor the database file show the records.
  if (GetParam() == Backend::kSqlite) {
    std::string bytes = ReadAll(folder.DatabasePath()) + ReadAll(folder.DatabasePath() + "-wal");
    EXPECT_EQ(bytes.find("Secreto"), std::string::npos);
    EXPECT_EQ(bytes.find("secreto"), std::string::npos);
  }

  File<Cliente> wrong(SealedClientesDecl("otra7391"));
  EXPECT_FALSE(wrong.Open());
  EXPECT_EQ(ErrorCode(), kAccessDenied);
  EXPECT_NE(FileErrorText(), "");
  File<Cliente> right(SealedClientesDecl(kOwner));
  ASSERT_TRUE(right.Open());
  EXPECT_EQ(right.Records(), 2);
}

TEST_P(SqliteSealedFile, TamperedRecordIsReportedNotRead) {
  DataFolder folder{GetParam()};
  {
    File<Cliente> f(SealedClientesDecl(kOwner));
    ASSERT_TRUE(f.Open());
    ASSERT_EQ(AddCliente(f, 1, "Uno"), 0);
  }
  CloseThreadConnection();
  RawSql(folder.DatabasePath(), "UPDATE config SET _sello = 'QUJD' || substr(_sello, 5)");
  File<Cliente> f(SealedClientesDecl(kOwner));
  ASSERT_TRUE(f.Open());
  f.Set(0);
  EXPECT_FALSE(f.Next());
  EXPECT_EQ(ErrorCode(), kInvalidDataFile);
}

// Records sealed under one declaration and opened under another: fewer fields, or a field of
// another kind in the same place. The file is refused as it opens instead of being read wrongly.
struct Corto {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
};
struct Cambiado {
  std::uint32_t Codigo = 0;
  std::int32_t Nombre = 0;  // a text in the sealed records
  core::FixedString<2> Letra;
  std::int64_t Saldo = 0;
  std::int32_t Fecha = 0;
  double Cuit = 0;
  std::string Notas;
};

FileDecl Sealed(FileDecl d) {
  d.disk_name = "config.dat";
  d.owner = kOwner;
  return d;
}

TEST_P(SealedFile, RecordsOfAnotherDeclarationAreRefusedWhenTheFileOpens) {
  DataFolder folder{GetParam()};
  {
    File<Cliente> f(SealedClientesDecl(kOwner));
    ASSERT_TRUE(f.Open());
    ASSERT_EQ(AddCliente(f, 1, "Uno"), 0);
  }
  static const FileDecl corto = Sealed(RecordDecl<Corto>("Sellado", "CLI", "x")
                                           .Field("CLI:Codigo", &Corto::Codigo)
                                           .Field("CLI:Nombre", &Corto::Nombre)
                                           .Build());
  static const FileDecl cambiado = Sealed(RecordDecl<Cambiado>("Sellado", "CLI", "x")
                                              .Field("CLI:Codigo", &Cambiado::Codigo)
                                              .Field("CLI:Nombre", &Cambiado::Nombre)
                                              .Field("CLI:Letra", &Cambiado::Letra)
                                              .Decimal("CLI:Saldo", &Cambiado::Saldo, 7, 2)
                                              .Date("CLI:Fecha", &Cambiado::Fecha)
                                              .Field("CLI:Cuit", &Cambiado::Cuit)
                                              .Memo("CLI:Notas", &Cambiado::Notas, 1000)
                                              .Build());
  File<Corto> menos(corto);
  EXPECT_FALSE(menos.Open());
  EXPECT_EQ(ErrorCode(), kRecordMismatch);
  File<Cambiado> otro_tipo(cambiado);
  EXPECT_FALSE(otro_tipo.Open());
  EXPECT_EQ(ErrorCode(), kRecordMismatch);
  // Its own declaration still reads it.
  File<Cliente> f(SealedClientesDecl(kOwner));
  ASSERT_TRUE(f.Open());
  f.Set(0);
  ASSERT_TRUE(f.Next());
  EXPECT_EQ(f.rec.Nombre.Text(), "Uno");
}

// The unique keys of a sealed file are checked in memory, so two writers that store the same
// value at once must not both find it free: one write stores it, the other gets the duplicate
// key. Each round both writers give one name, by ADD of the same code or by PUT of a record of
// their own.
TEST_P(SealedFile, ConcurrentWritesOfOneUniqueValueStoreItOnce) {
  constexpr int kSealedRounds = 25;
  for (bool by_put : {false, true}) {
    SCOPED_TRACE(by_put ? "PUT" : "ADD");
    DataFolder folder{GetParam()};
    {
      File<Cliente> f(SealedClientesDecl(kOwner));
      ASSERT_TRUE(f.Open());
      ASSERT_EQ(AddCliente(f, 1001, "Propio 0"), 0);
      ASSERT_EQ(AddCliente(f, 1002, "Propio 1"), 0);
    }
    std::barrier start(2);
    int codes[2][kSealedRounds] = {};
    auto writer = [&](int w) {
      File<Cliente> f(SealedClientesDecl(kOwner));
      if (!f.Open()) return;
      for (int i = 0; i < kSealedRounds; ++i) {
        std::string name = "Cliente " + std::to_string(i);
        if (by_put) {
          f.Clear();
          f.rec.Codigo = static_cast<std::uint32_t>(1001 + w);
          if (!f.Get(0)) return;
        }
        start.arrive_and_wait();
        if (by_put) {
          f.rec.Nombre = name;
          codes[w][i] = f.Put() ? 0 : ErrorCode();
        } else {
          codes[w][i] = AddCliente(f, static_cast<std::uint32_t>(i + 1), name);
        }
      }
      CloseThreadConnection();
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    for (int i = 0; i < kSealedRounds; ++i) {
      std::vector<int> got = {codes[0][i], codes[1][i]};
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, (std::vector<int>{0, kDuplicateKey})) << "round " << i;
    }
    File<Cliente> f(SealedClientesDecl(kOwner));
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(f.Records(), by_put ? 2 : 2 + kSealedRounds);
  }
}

}  // namespace
}  // namespace merix::rt::testing
