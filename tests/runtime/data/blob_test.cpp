// BLOB fields of the record files: bytes of every value and size stored and read back as they
// are, in the database as a BLOB column, through writes, changes, a sealed file and a key
// rebuild; never part of a key.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "runtime/data/file.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

struct Adjunto {
  std::uint32_t Codigo = 0;
  core::FixedString<20> Nombre;
  Blob Datos;
};

FileDecl AdjuntosDecl(const std::string& owner = "") {
  FileDecl d = RecordDecl<Adjunto>("Adjuntos", "ADJ", "Adjuntos")
                   .Field("ADJ:Codigo", &Adjunto::Codigo)
                   .Field("ADJ:Nombre", &Adjunto::Nombre)
                   .Blob("ADJ:Datos", &Adjunto::Datos)
                   .Key("ADJ:ADJ01", "Codigo", {"ADJ:Codigo"}, kPrimary)
                   .Build();
  d.owner = owner;
  return d;
}

// Every byte value, zero bytes at both ends, and sizes from nothing to a few megabytes.
std::vector<std::string> Contents() {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
  return {"", std::string(1, '\0'), "texto   ", every, std::string("\0a\0", 3), large};
}

class BlobFields : public BackendTestWith<bool> {  // sealed or not
 protected:
  DataFolder folder{backend()};
  FileDecl decl = AdjuntosDecl(param() ? "clave del archivo" : "");
};
MERIX_ON_BOTH_BACKENDS_WITH(BlobFields, ::testing::Bool());

TEST_P(BlobFields, BytesOfEveryValueAndSizeReadBackAsTheyWere) {
  const std::vector<std::string> contents = Contents();
  {
    File<Adjunto> f(decl);
    ASSERT_TRUE(f.Open()) << FileErrorText();
    for (std::size_t i = 0; i < contents.size(); ++i) {
      f.Clear();
      f.rec.Codigo = static_cast<std::uint32_t>(i + 1);
      f.rec.Datos.Assign(contents[i]);
      ASSERT_TRUE(f.Add()) << i << " " << FileErrorText();
    }
    // A change of the bytes, and of another field, both stay.
    f.rec.Codigo = 4;
    ASSERT_TRUE(f.Get(0));
    f.rec.Datos.Write(1, std::string("\xFF\0", 2));
    f.rec.Nombre = "cambiado";
    ASSERT_TRUE(f.Put()) << FileErrorText();
  }
  std::string changed = contents[3];
  changed.replace(1, 2, std::string("\xFF\0", 2));
  File<Adjunto> again(decl);
  ASSERT_TRUE(again.Open());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    again.rec.Codigo = static_cast<std::uint32_t>(i + 1);
    ASSERT_TRUE(again.Get(0)) << i;
    const std::string want = i == 3 ? changed : contents[i];
    EXPECT_EQ(again.rec.Datos.Size(), want.size()) << i;
    EXPECT_TRUE(again.rec.Datos.Bytes() == want) << i;
  }
  again.Close();
  ASSERT_TRUE(again.Build()) << FileErrorText();  // the keys rebuilt: the bytes stay
  ASSERT_TRUE(again.Open());
  again.rec.Codigo = 4;
  ASSERT_TRUE(again.Get(0));
  EXPECT_TRUE(again.rec.Datos.Bytes() == changed);
}

// The column is a BLOB in the database, so that other readers of the file see bytes, not text.
TEST(BlobColumn, IsStoredAsABlob) {
  DataFolder folder;
  const FileDecl decl = AdjuntosDecl();
  File<Adjunto> f(decl);
  ASSERT_TRUE(f.Open());
  f.rec.Codigo = 1;
  f.rec.Datos.Assign(std::string("a\0b", 3));
  ASSERT_TRUE(f.Add());
  f.Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(folder.DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT typeof(Datos), length(Datos) FROM Adjuntos", -1, &s, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "blob");
  EXPECT_EQ(sqlite3_column_int(s, 1), 3);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(BlobColumn, IsNeverPartOfAKey) {
  EXPECT_THROW(RecordDecl<Adjunto>("Adjuntos", "ADJ", "Adjuntos")
                   .Blob("ADJ:Datos", &Adjunto::Datos)
                   .Key("ADJ:ADJ02", "Datos", {"ADJ:Datos"}, kDuplicates),
               std::invalid_argument);
}

// The size property and the byte-range read and write of the field's contents.
TEST(BlobContents, SizeReadAndWrite) {
  Blob b;
  b.Write(0, "abc");
  b.Write(5, "z");
  EXPECT_EQ(b.Size(), 6u);
  EXPECT_EQ(b.Read(0, 6), std::string("abc\0\0z", 6));
  EXPECT_EQ(b.Read(4, 100), std::string("\0z", 2));
  EXPECT_EQ(b.Read(6, 1), "");
  EXPECT_EQ(b.Read(600, 1), "");
  b.SetSize(2);
  EXPECT_EQ(b.Bytes(), "ab");
  b.SetSize(4);
  EXPECT_EQ(b.Bytes(), std::string("ab\0\0", 4));
}

}  // namespace
}  // namespace merix::rt::testing
