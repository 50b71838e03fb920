// The server's tables and stores against the order the program's collation gives: ordered reads
// by every kind of key (case-free, exact, binary, descending, mixed) from every kind of start, in
// batches, compared with the order CompareText gives; writes guarded by versions; texts the server
// cannot store; the checks and rebuilds of a table's keys; joined reads; and the record files and
// views on a data set kept on the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/locale.h"
#include "runtime/data/copy_data.h"
#include "runtime/data/file.h"
#include "runtime/data/pg_internal.h"
#include "runtime/data/pg_layout.h"
#include "runtime/data/sealed.h"
#include "runtime/data/view.h"
#include "tests/runtime/data/fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt {
namespace {

using merix::testing::NewPgDatabase;
using merix::testing::PgServer;
using merix::testing::TemporaryFolders;

// Columns: 0 Nombre (text), 1 Codigo, 2 Saldo (real), 3 Letra (text).
struct Fila {
  std::string nombre;
  std::int64_t codigo = 0;
  double saldo = 0;
  std::string letra;
  std::int64_t pos = 0;
};

class FilaSource final : public RowSource {
 public:
  explicit FilaSource(const Fila& f) : f_(f) {}
  void Write(RowOut& out) const override {
    out.Text(0, f_.nombre);
    out.Int(1, f_.codigo);
    out.Real(2, f_.saldo);
    out.Text(3, f_.letra);
  }

 private:
  const Fila& f_;
};

TableSpec FilasSpec() {
  TableSpec spec;
  spec.name = "Filas";
  spec.columns = {{"Nombre", ColumnKind::kText, Collation::kCaseFree},
                  {"Codigo", ColumnKind::kInteger, Collation::kNone},
                  {"Saldo", ColumnKind::kReal, Collation::kNone},
                  {"Letra", ColumnKind::kText, Collation::kNone}};
  spec.keys = {
      {"Codigo", true, {{1, false, Collation::kNone}}},
      {"Nombre", false, {{0, false, Collation::kCaseFree}}},
      {"LetraCodigo", false, {{3, false, Collation::kExact}, {1, true, Collation::kNone}}},
      {"NombreSaldo", false, {{0, true, Collation::kCaseFree}, {2, true, Collation::kNone}}},
      {"LetraBinaria", false, {{3, false, Collation::kNone}}},
      {"NombreUnico", true, {{0, false, Collation::kExact}, {1, false, Collation::kNone}}},
  };
  return spec;
}

// The order the embedded database gives: each component by its collation and direction, then
// the position, all reversed for a backward read.
int CompareFila(const TableSpec& spec, int key, bool backward, const Fila& a, const Fila& b,
                bool with_position = true) {
  if (key >= 0)
    for (const auto& p : spec.keys[static_cast<std::size_t>(key)].parts) {
      int c = 0;
      if (p.column == 1) c = (a.codigo > b.codigo) - (a.codigo < b.codigo);
      if (p.column == 2) c = (a.saldo > b.saldo) - (a.saldo < b.saldo);
      if (p.column == 0 || p.column == 3) {
        const std::string& x = p.column == 0 ? a.nombre : a.letra;
        const std::string& y = p.column == 0 ? b.nombre : b.letra;
        c = p.collation == Collation::kNone
                ? x.compare(y)
                : core::CompareText(x, y, p.collation == Collation::kCaseFree);
        c = (c > 0) - (c < 0);
      }
      if (p.descending != backward) c = -c;
      if (c) return c;
    }
  if (!with_position) return 0;
  int c = (a.pos > b.pos) - (a.pos < b.pos);
  return backward ? -c : c;
}

std::vector<Value> KeyValues(const TableSpec& spec, int key, const Fila& f) {
  std::vector<Value> values;
  for (const auto& p : spec.keys[static_cast<std::size_t>(key)].parts) {
    if (p.column == 0) values.emplace_back(f.nombre);
    if (p.column == 1) values.emplace_back(f.codigo);
    if (p.column == 2) values.emplace_back(f.saldo);
    if (p.column == 3) values.emplace_back(f.letra);
  }
  return values;
}

Fila Read(const StoredRow& r) {
  return {std::string(r.Text(0)), r.Int(1), r.Real(2), std::string(r.Text(3)), r.Position()};
}

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
    server_ = NewPgDatabase();
    c_ = Open();
    ASSERT_TRUE(c_);
    c_->SetOwner({"prueba", 1});
    ASSERT_TRUE(c_->CreateTable(spec_, false, {{"sal", "123"}}, status_)) << status_.file_text;
    store_ = c_->OpenTable(spec_);
  }
  std::unique_ptr<pg::PgConnection> Open() {
    Status status;
    auto c =
        OpenPgConnection({folders_.DataText(), folders_.Work().string(), 5000, server_}, status);
    EXPECT_TRUE(status.ok()) << status.file_text;
    return std::unique_ptr<pg::PgConnection>(static_cast<pg::PgConnection*>(c.release()));
  }
  // Rows with names that differ in case, accents, ñ, digits, blanks and punctuation, repeated
  // values in every key, and more of them than a first batch and its next.
  void Fill(int n) {
    const std::vector<std::string> names = {"ñandú", "Ñandu", "nube",  "Nube", "álamo", "Alamo",
                                            "ana",   "Ana 2", "oso",   "Oso-", "zeta",  "[x]",
                                            "1a",    "ÉPICO", "épico", "ü",    "Ç",     "c"};
    const std::vector<std::string> letras = {"a", "A", "b", "ñ", "Ñ", "z", "á", "0"};
    for (int i = 0; i < n; ++i) {
      Fila f{names[static_cast<std::size_t>(i) % names.size()] +
                 (i % 5 == 0 ? "" : " " + std::to_string(i % 7)),
             (i * 37) % 1000, static_cast<double>(i % 9) / 4,
             letras[static_cast<std::size_t>(i * 3) % letras.size()]};
      f.pos = store_->Insert(FilaSource(f), status_);
      ASSERT_GT(f.pos, 0) << status_.file_text;
      rows_.push_back(f);
    }
  }
  std::vector<std::int64_t> ReadAll(std::unique_ptr<Cursor> cursor) {
    std::vector<std::int64_t> out;
    EXPECT_TRUE(cursor) << status_.file_text;
    if (!cursor) return out;
    while (const StoredRow* r = cursor->Step(status_)) out.push_back(r->Position());
    EXPECT_TRUE(status_.ok()) << status_.file_text;
    return out;
  }
  std::vector<std::int64_t> Expected(int key, bool backward, const Bound& start,
                                     const Fila& at) const {
    std::vector<Fila> rows;
    for (const auto& f : rows_) {
      if (start.kind == Bound::kAtValues && CompareFila(spec_, key, backward, f, at, false) < 0)
        continue;
      if (start.kind == Bound::kAfterRow && CompareFila(spec_, key, backward, f, at) <= 0) continue;
      rows.push_back(f);
    }
    std::sort(rows.begin(), rows.end(), [&](const Fila& a, const Fila& b) {
      return CompareFila(spec_, key, backward, a, b) < 0;
    });
    std::vector<std::int64_t> out;
    for (const auto& f : rows) out.push_back(f.pos);
    return out;
  }

  TemporaryFolders folders_;
  std::string server_;
  std::unique_ptr<pg::PgConnection> c_;
  TableSpec spec_ = FilasSpec();
  std::unique_ptr<TableStore> store_;
  std::vector<Fila> rows_;
  Status status_;
};

// Every key, both ways, from the edge, at values (a row's, one in another case, one between
// rows) and past a row: the rows and their order are those the collation gives, across batches.
TEST_F(PgStoreTest, ScansFollowTheCollationFromEveryStart) {
  Fill(300);
  Fila between{"M", 500, 1.1, "b "};
  Fila upper = rows_[37];
  upper.nombre = core::Upper(upper.nombre);
  upper.letra = core::Upper(upper.letra);
  const Fila* starts[] = {&rows_[37], &rows_[0], &between, &upper};
  for (int key = -1; key < static_cast<int>(spec_.keys.size()); ++key)
    for (bool backward : {false, true}) {
      SCOPED_TRACE("key " + std::to_string(key) + (backward ? " backward" : " forward"));
      EXPECT_EQ(ReadAll(store_->Scan(key, backward, Bound{}, status_)),
                Expected(key, backward, Bound{}, rows_[0]));
      if (key < 0) continue;
      for (const Fila* at : starts) {
        SCOPED_TRACE(at->nombre + "/" + at->letra);
        Bound values{Bound::kAtValues, KeyValues(spec_, key, *at), 0};
        EXPECT_EQ(ReadAll(store_->Scan(key, backward, values, status_)),
                  Expected(key, backward, values, *at));
        Bound after{Bound::kAfterRow, KeyValues(spec_, key, *at), at->pos};
        EXPECT_EQ(ReadAll(store_->Scan(key, backward, after, status_)),
                  Expected(key, backward, after, *at));
      }
    }
  Bound after{Bound::kAfterRow, {}, rows_[99].pos};
  EXPECT_EQ(ReadAll(store_->Scan(-1, false, after, status_)),
            Expected(-1, false, after, rows_[99]));
  EXPECT_EQ(store_->Count(status_), 300);
}

// Rows read ahead are dropped at a write: the cursor is parked, and a new one from the last row
// sees the row written meanwhile.
// Rows read ahead are dropped at a write, alone or inside a transaction: the cursor is parked,
// and a new one sees the row written meanwhile.
TEST_F(PgStoreTest, AWriteParksTheReadsAhead) {
  Fill(100);
  struct Case {
    bool in_transaction;
    Fila added;
    bool from_first;  // the new read starts past the first row (otherwise from the edge)
  } cases[] = {{false, {"nuevo", 1, 0, "a"}, true}, {true, {"otro", -1, 0, "a"}, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.added.nombre);
    auto cursor = store_->Scan(0, false, Bound{}, status_);
    ASSERT_TRUE(cursor);
    const StoredRow* r = cursor->Step(status_);
    ASSERT_NE(r, nullptr);
    const Fila first = Read(*r);
    ASSERT_EQ(first.codigo, 0);
    if (k.in_transaction) {
      ASSERT_TRUE(c_->Begin(1000, status_));
    }
    ASSERT_GT(store_->Insert(FilaSource(k.added), status_), 0) << status_.file_text;
    EXPECT_FALSE(cursor->Live());
    EXPECT_EQ(cursor->Step(status_), nullptr);
    Bound after{Bound::kAfterRow, {first.codigo}, first.pos};
    cursor = store_->Scan(0, false, k.from_first ? after : Bound{}, status_);
    ASSERT_TRUE(cursor);
    r = cursor->Step(status_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Read(*r).nombre, k.added.nombre);
    if (k.in_transaction) {
      ASSERT_TRUE(c_->Commit(status_)) << status_.file_text;
    }
  }
}

TEST_F(PgStoreTest, ReadsByKeyValueAndPosition) {
  Fill(40);
  Fila got;
  auto keep = [&](const StoredRow& r) { got = Read(r); };
  const std::vector<Value> nombre{std::string("ÑANDÚ")};  // the first row's "ñandú", in upper case
  ASSERT_TRUE(store_->GetEqual(1, nombre, keep, status_)) << status_.file_text;
  EXPECT_EQ(got.pos, rows_[0].pos);  // the first of the equal ones in position order
  EXPECT_FALSE(store_->GetEqual(1, std::vector<Value>{std::string("ñandúes")}, keep, status_));
  ASSERT_TRUE(store_->GetPosition(rows_[5].pos, keep, status_));
  EXPECT_EQ(got.nombre, rows_[5].nombre);
  EXPECT_EQ(got.saldo, rows_[5].saldo);
  EXPECT_FALSE(store_->GetPosition(99999, keep, status_));
  EXPECT_TRUE(status_.ok());
}

// Versions guard the writes as on the embedded database: a stale version is "changed by another",
// a row gone is "not available" (or "changed" when a version was expected).
TEST_F(PgStoreTest, WritesFollowTheRowVersion) {
  Fill(3);
  const Owner me{"prueba", 1};
  Fila f = rows_[1];
  f.nombre = "cambiado";
  EXPECT_EQ(store_->Update(f.pos, 1, FilaSource(f), me, 10, status_), 2) << status_.file_text;
  struct Case {
    std::int64_t pos;
    std::optional<std::int64_t> version;
    int code;
  } cases[] = {{f.pos, 1, kChangedByOther},
               {99999, std::nullopt, kRecordNotAvailable},
               {99999, 1, kChangedByOther}};
  for (const auto& k : cases) {
    Status st;
    EXPECT_EQ(store_->Update(k.pos, k.version, FilaSource(f), me, 10, st), 0);
    EXPECT_EQ(st.code, k.code);
    st = Status();
    EXPECT_FALSE(store_->Delete(k.pos, k.version, me, 10, st));
    EXPECT_EQ(st.code, k.code);
  }
  // The sort keys follow the text: the row is found by its new name.
  EXPECT_TRUE(store_->GetEqual(
      1, std::vector<Value>{std::string("CAMBIADO")}, [](const StoredRow&) {}, status_));
  EXPECT_TRUE(store_->Delete(f.pos, 2, me, 10, status_)) << status_.file_text;
  EXPECT_EQ(store_->Count(status_), 2);
}

// A unique key compared case-free refuses a name that differs only in case; an exact one lets it
// in; a text with a NUL is refused with a message, and nothing is written.
TEST_F(PgStoreTest, UniqueKeysAndTextsTheServerCannotStore) {
  TableSpec spec = FilasSpec();
  spec.name = "Unicos";
  spec.keys = {{"Nombre", true, {{0, false, Collation::kCaseFree}}},
               {"Letra", true, {{3, false, Collation::kExact}}}};
  ASSERT_TRUE(c_->CreateTable(spec, false, {}, status_)) << status_.file_text;
  auto store = c_->OpenTable(spec);
  struct Case {
    Fila row;
    int code;
  } cases[] = {
      {{"Pérez", 1, 0, "x"}, 0},
      {{"PÉREZ  ", 2, 0, "y"}, kDuplicateKey},
      {{"perez", 3, 0, "X"}, 0},  // é is not e
      {{"Gómez", 4, 0, "X"}, kDuplicateKey},
      {{"Gómez", 5, 0, "Xz"}, 0},
      {{std::string("ab\0c", 4), 6, 0, "w"}, kDriverError},
  };
  for (const auto& k : cases) {
    Status st;
    std::int64_t pos = store->Insert(FilaSource(k.row), st);
    EXPECT_EQ(st.code, k.code) << k.row.nombre << " " << st.file_text;
    EXPECT_EQ(pos > 0, k.code == 0);
  }
  for (const auto& [text, message] :
       {std::pair<std::string, const char*>{std::string("a\0", 2), "carácter nulo"},
        {"caf\xe9", "UTF-8"}}) {
    Status st;
    EXPECT_EQ(store->Insert(FilaSource({"Otro", 7, 0, text}), st), 0);
    EXPECT_NE(st.file_text.find(message), std::string::npos) << st.file_text;
  }
  EXPECT_EQ(store->Count(status_), 3);
  // A duplicate inside a transaction leaves it usable.
  Status st;
  ASSERT_TRUE(c_->Begin(1000, status_));
  EXPECT_EQ(store->Insert(FilaSource({"pérez", 8, 0, "q"}), st), 0);
  EXPECT_GT(store->Insert(FilaSource({"López", 9, 0, "q"}), status_), 0) << status_.file_text;
  ASSERT_TRUE(c_->Commit(status_)) << status_.file_text;
  EXPECT_EQ(store->Count(status_), 4);
}

// What CheckTable reports and what mends it: a changed collation, an index gone, sort keys that
// no longer match their texts, columns that differ from the declaration.
TEST_F(PgStoreTest, ChecksAndRebuildsOfTheKeys) {
  Fill(10);
  EXPECT_TRUE(c_->TableExists(spec_, status_));
  EXPECT_TRUE(c_->CheckTable(spec_, status_)) << status_.file_text;
  EXPECT_EQ(c_->StoredColumns(spec_, status_),
            (std::vector<std::string>{"Nombre", "Codigo", "Saldo", "Letra"}));
  EXPECT_EQ(c_->TableSetting(spec_, "sal", status_), "123");
  std::vector<std::string> problems;
  EXPECT_TRUE(c_->CheckIntegrity(spec_, problems, status_));
  EXPECT_TRUE(problems.empty());

  struct Case {
    const char* damage;
    int code;
    bool whole;  // mended by RebuildKeys, otherwise by RebuildKey of key 1 (last)
  } cases[] = {
      {"UPDATE merix.merix_tablas SET colacion = 'otra' WHERE tabla = 'Filas'", kRebuildKeys, true},
      {"DROP INDEX merix.\"Filas_Nombre\"", kRebuildKeys, false},
      {"UPDATE merix.\"Filas\" SET \"_kc_Nombre\" = '\\x00'::bytea", 0, true},
      {"ALTER TABLE merix.\"Filas\" DROP COLUMN \"_ke_Letra\"", kRebuildKeys, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.damage);
    Status st;
    ASSERT_TRUE(c_->Exec(k.damage, st)) << st.file_text;
    EXPECT_EQ(c_->CheckTable(spec_, st) ? 0 : st.code, k.code);
    ASSERT_TRUE(k.whole ? c_->RebuildKeys(spec_, status_) : c_->RebuildKey(spec_, 1, true, status_))
        << status_.file_text;
    EXPECT_TRUE(c_->CheckTable(spec_, status_)) << status_.file_text;
    problems.clear();
    EXPECT_TRUE(c_->CheckIntegrity(spec_, problems, status_));
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(ReadAll(store_->Scan(1, false, Bound{}, status_)),
              Expected(1, false, Bound{}, rows_[0]));
  }
  // Sort keys damaged: the check of the rows names them.
  ASSERT_TRUE(
      c_->Exec("UPDATE merix.\"Filas\" SET \"_kc_Nombre\" = '\\x00'::bytea WHERE "
               "\"Codigo\" = 37",
               status_));
  problems.clear();
  EXPECT_TRUE(c_->CheckIntegrity(spec_, problems, status_));
  EXPECT_EQ(problems.size(), 1u);

  // Columns that differ from the declaration: a type, one more, one fewer.
  TableSpec other_type = spec_, fewer = spec_;
  other_type.columns[2].kind = ColumnKind::kInteger;
  fewer.columns.pop_back();
  fewer.keys.clear();
  for (const TableSpec* other : {&other_type, &fewer}) {
    Status st;
    EXPECT_FALSE(c_->CheckTable(*other, st));
    EXPECT_EQ(st.code, kRecordMismatch);
  }
  ASSERT_TRUE(c_->Exec("ALTER TABLE merix.\"Filas\" ADD COLUMN \"Extra\" bigint", status_));
  Status st;
  EXPECT_FALSE(c_->CheckTable(spec_, st));
  EXPECT_EQ(st.code, kRecordMismatch);
  TableSpec missing = spec_;
  missing.name = "NoEsta";
  EXPECT_FALSE(c_->TableExists(missing, status_));
  EXPECT_TRUE(status_.ok());
  EXPECT_TRUE(c_->Compact(spec_, status_)) << status_.file_text;

  // Names past the server's 63 bytes: the sort key's and the index's are made to fit, apart.
  TableSpec largos;
  largos.name = "Largos";
  const std::string name(62, 'n');
  largos.columns = {{name + "1", ColumnKind::kText, Collation::kCaseFree},
                    {name + "2", ColumnKind::kText, Collation::kCaseFree}};
  largos.keys = {{std::string(70, 'k') + "1", true, {{0, false, Collation::kCaseFree}}},
                 {std::string(70, 'k') + "2", true, {{1, false, Collation::kExact}}}};
  ASSERT_TRUE(c_->CreateTable(largos, false, {}, status_)) << status_.file_text;
  EXPECT_TRUE(c_->CheckTable(largos, status_)) << status_.file_text;
}

// The server's sort-key function gives the program's sort keys.
TEST_F(PgStoreTest, TheServerComputesTheSameSortKeys) {
  ASSERT_TRUE(pg::EnsureSortKeyFunction(*c_, status_)) << status_.file_text;
  for (const char* text :
       {"", "  ", "ñandú ", "ÑANDÚ", "Álamo-3 [x]", "àÀ æÆ çÇ üÜ", "中😀z", "abc\tdef", "~{}"}) {
    for (bool case_free : {true, false}) {
      pg::Result r = c_->Query("SELECT " + pg::SortKeyFunction() + "($1, $2::int4 = 1)",
                               pg::Params().Text(text).Int4(case_free ? 1 : 0), status_);
      ASSERT_TRUE(r) << status_.file_text;
      EXPECT_EQ(r.Bytes(0, 0), core::SortKey(text, case_free)) << text << " " << case_free;
    }
  }
}

// A copy keeps positions: a row goes in at the position given, a later insert goes past every
// one there, and a position taken is refused.
TEST_F(PgStoreTest, InsertsAtAPositionAndGoesOnPastIt) {
  Fill(2);
  Fila f{"copiado", 500, 0, "c"};
  ASSERT_TRUE(store_->InsertAt(1000, FilaSource(f), status_)) << status_.file_text;
  ASSERT_TRUE(store_->InsertAt(10, FilaSource({"medio", 501, 0, "c"}), status_));
  Status st;
  EXPECT_FALSE(store_->InsertAt(1000, FilaSource({"otro", 502, 0, "c"}), st));
  EXPECT_EQ(st.code, kDuplicateKey);
  EXPECT_EQ(store_->Insert(FilaSource({"después", 503, 0, "c"}), status_), 1001);
  EXPECT_TRUE(store_->GetEqual(
      1, std::vector<Value>{std::string("COPIADO")},
      [](const StoredRow& r) { EXPECT_EQ(r.Position(), 1000); }, status_));
  // Inside a transaction a position taken leaves the others to be committed.
  ASSERT_TRUE(c_->Begin(1000, status_)) << status_.file_text;
  Status taken;
  EXPECT_FALSE(store_->InsertAt(10, FilaSource({"repetido", 504, 0, "c"}), taken));
  EXPECT_EQ(taken.code, kDuplicateKey);
  ASSERT_TRUE(store_->InsertAt(20, FilaSource({"veinte", 505, 0, "c"}), status_))
      << status_.file_text;
  ASSERT_TRUE(c_->Commit(status_)) << status_.file_text;
  EXPECT_TRUE(store_->GetPosition(
      20, [](const StoredRow& r) { EXPECT_EQ(r.Text(0), "veinte"); }, status_));
  EXPECT_EQ(store_->Count(status_), 6);
}

// A joined read: each row with the record of a unique key (by number), of a key whose values
// repeat (by a text compared case-free, which the scanned table keeps no sort key of), and of a
// join through another join; a join that finds nothing reads as none. One statement per batch.
TEST_F(PgStoreTest, JoinedReadsCarryTheRecordsEachJoinFinds) {
  TableSpec grupos;
  grupos.name = "Grupos";
  grupos.columns = {{"Nombre", ColumnKind::kText, Collation::kCaseFree},
                    {"Zona", ColumnKind::kText, Collation::kCaseFree},
                    {"Jefe", ColumnKind::kInteger, Collation::kNone}};
  grupos.keys = {{"Nombre", false, {{0, false, Collation::kCaseFree}}}};
  TableSpec jefes;
  jefes.name = "Jefes";
  jefes.columns = {{"Codigo", ColumnKind::kInteger, Collation::kNone},
                   {"Nombre", ColumnKind::kText, Collation::kCaseFree}};
  jefes.keys = {{"Codigo", true, {{0, false, Collation::kNone}}}};
  for (const TableSpec* t : {&grupos, &jefes})
    ASSERT_TRUE(c_->CreateTable(*t, false, {}, status_)) << status_.file_text;
  struct Simple final : RowSource {
    std::vector<Value> v;
    void Write(RowOut& out) const override {
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (const auto* n = std::get_if<std::int64_t>(&v[i])) {
          out.Int(static_cast<int>(i), *n);
        } else {
          out.Text(static_cast<int>(i), std::get<std::string>(v[i]));
        }
      }
    }
  };
  auto g = c_->OpenTable(grupos), j = c_->OpenTable(jefes);
  for (auto v :
       std::vector<std::vector<Value>>{{std::string("Ñandú"), std::string("A"), std::int64_t{7}},
                                       {std::string("ñandú"), std::string("B"), std::int64_t{8}},
                                       {std::string("Oso"), std::string("C"), std::int64_t{9}}}) {
    Simple s;
    s.v = v;
    ASSERT_GT(g->Insert(s, status_), 0) << status_.file_text;
  }
  for (auto v : std::vector<std::vector<Value>>{{std::int64_t{7}, std::string("Ana")},
                                                {std::int64_t{9}, std::string("Beto")}}) {
    Simple s;
    s.v = v;
    ASSERT_GT(j->Insert(s, status_), 0);
  }
  const std::pair<const char*, const char*> filas[] = {
      {"ÑANDÚ", "a"}, {"oso", "b"}, {"Pez", "c"}, {"ñandu", "d"}};  // ú is not u
  for (int i = 0; i < 4; ++i)
    ASSERT_GT(store_->Insert(FilaSource({filas[i].first, i, 0, filas[i].second}), status_), 0)
        << status_.file_text;
  // Filas.Nombre -> Grupos by name (the first of "Ñandú"/"ñandú"), Grupos.Jefe -> Jefes.
  std::vector<JoinSpec> joins{{grupos, 0, {{0, 0}}}, {jefes, 0, {{1, 2}}}};
  std::vector<char> wanted{1, 0, 0, 1};
  for (bool backward : {false, true}) {
    auto cursor = store_->ScanJoined(-1, backward, Bound{}, wanted, joins, status_);
    ASSERT_TRUE(cursor) << status_.file_text;
    std::vector<std::string> rows;
    while (const StoredRow* r = cursor->Step(status_)) {
      ASSERT_EQ(r->JoinsCarried(), 2);
      auto text = [](const StoredRow* x, int c) {
        return x ? std::string(x->Text(c)) : std::string("-");
      };
      rows.push_back(std::string(r->Text(3)) + " " + text(r->Joined(0), 1) + "/" +
                     text(r->Joined(1), 1));
    }
    ASSERT_TRUE(status_.ok()) << status_.file_text;
    std::vector<std::string> want{"a A/Ana", "b C/Beto", "c -/-", "d -/-"};
    if (backward) std::reverse(want.begin(), want.end());
    EXPECT_EQ(rows, want);
  }
}

// A work file stays on the local connection; a transaction that changed it and a data file is
// refused whole, whichever came first.
// Changes and deletions refused inside a transaction (a duplicated unique key, a version that
// changed, a record gone, a record another station holds) leave the transaction usable, and the
// writes that succeed cost it no subtransaction: however many there are, the transaction keeps
// one transaction number on the server.
TEST_F(PgStoreTest, RefusedWritesLeaveTheTransactionUsableAndCostNoSubtransaction) {
  TableSpec spec = FilasSpec();
  spec.name = "Unicos";
  spec.keys = {{"Nombre", true, {{0, false, Collation::kCaseFree}}},
               {"Letra", true, {{3, false, Collation::kExact}}},
               {"Codigo", false, {{1, false, Collation::kNone}}}};
  ASSERT_TRUE(c_->CreateTable(spec, false, {}, status_)) << status_.file_text;
  auto store = c_->OpenTable(spec);
  const Owner me{"prueba", 1};
  std::vector<Fila> rows;
  for (int i = 0; i < 201; ++i) {
    Fila f{"Nombre " + std::to_string(i), i, 0, "l" + std::to_string(i)};
    f.pos = store->Insert(FilaSource(f), status_);
    ASSERT_GT(f.pos, 0) << status_.file_text;
    rows.push_back(f);
  }
  // Every statement has run once before the transaction, as in a program that has been at work.
  ASSERT_EQ(store->Update(rows[200].pos, std::nullopt, FilaSource(rows[200]), me, 10, status_), 2)
      << status_.file_text;
  ASSERT_TRUE(store->Delete(rows[200].pos, std::nullopt, me, 10, status_)) << status_.file_text;
  auto other = Open();
  ASSERT_TRUE(other);
  other->SetOwner({"otra", 1});
  ASSERT_TRUE(other->Hold(spec, rows[2].pos, other->owner(), 10, status_)) << status_.file_text;

  ASSERT_TRUE(c_->Begin(1000, status_)) << status_.file_text;
  Fila a = rows[0], b = rows[1];
  Fila same_name = b, same_letter = b;
  same_name.nombre = "NOMBRE 0  ";
  same_letter.letra = a.letra;
  struct Case {
    const char* what;
    std::int64_t pos;
    std::optional<std::int64_t> version;
    const Fila* row;  // nullptr: a deletion
    int code;
  } cases[] = {
      {"name of another, in another case", b.pos, std::nullopt, &same_name, kDuplicateKey},
      {"letter of another", b.pos, 1, &same_letter, kDuplicateKey},
      {"changed since read", a.pos, 7, &a, kChangedByOther},
      {"deleted, changed since read", a.pos, 7, nullptr, kChangedByOther},
      {"gone", 99999, std::nullopt, &a, kRecordNotAvailable},
      {"deleted, gone", 99999, std::nullopt, nullptr, kRecordNotAvailable},
      {"held by another station", rows[2].pos, std::nullopt, &rows[2], kRecordHeld},
      {"deleted, held by another station", rows[2].pos, std::nullopt, nullptr, kRecordHeld},
  };
  for (const auto& k : cases) {
    Status st;
    const bool done = k.row ? store->Update(k.pos, k.version, FilaSource(*k.row), me, 10, st) != 0
                            : store->Delete(k.pos, k.version, me, 10, st);
    EXPECT_FALSE(done) << k.what;
    EXPECT_EQ(st.code, k.code) << k.what << ": " << st.file_text;
  }
  // The transaction goes on: a change of one's own name in another case is no duplicate, nor is
  // a letter no other record has.
  b.nombre = "NOMBRE 1";
  EXPECT_EQ(store->Update(b.pos, 1, FilaSource(b), me, 10, status_), 2) << status_.file_text;
  a.letra = "nueva";
  EXPECT_EQ(store->Update(a.pos, 1, FilaSource(a), me, 10, status_), 2) << status_.file_text;
  for (int i = 3; i < 100; ++i) {
    rows[static_cast<std::size_t>(i)].codigo += 1000;
    ASSERT_EQ(store->Update(rows[static_cast<std::size_t>(i)].pos, std::nullopt,
                            FilaSource(rows[static_cast<std::size_t>(i)]), me, 10, status_),
              2)
        << status_.file_text;
  }
  for (int i = 100; i < 200; ++i)
    ASSERT_TRUE(store->Delete(rows[static_cast<std::size_t>(i)].pos, std::nullopt, me, 10, status_))
        << status_.file_text;
  pg::Result numbers = c_->Query(
      "SELECT count(*) FROM pg_locks WHERE locktype = 'transactionid' AND pid = pg_backend_pid()",
      status_);
  ASSERT_TRUE(numbers) << status_.file_text;
  EXPECT_EQ(numbers.Int(0, 0), 1) << "subtransactions taken by the writes";
  ASSERT_TRUE(c_->Commit(status_)) << status_.file_text;

  EXPECT_EQ(store->Count(status_), 100);
  std::vector<std::string> names;
  ASSERT_TRUE(store->GetEqual(
      0, std::vector<Value>{std::string("nombre 1")},
      [&](const StoredRow& r) { names.emplace_back(r.Text(0)); }, status_));
  EXPECT_EQ(names, std::vector<std::string>{"NOMBRE 1"});
  EXPECT_TRUE(store->GetEqual(
      2, std::vector<Value>{std::int64_t{1099}}, [](const StoredRow&) {}, status_));
  std::vector<std::int64_t> lettered;
  ASSERT_TRUE(store->GetEqual(
      1, std::vector<Value>{std::string("nueva")},
      [&](const StoredRow& r) { lettered.push_back(r.Int(1)); }, status_));
  EXPECT_EQ(lettered, std::vector<std::int64_t>{a.codigo});
}

TEST_F(PgStoreTest, ATransactionOverAWorkFileAndADataFileIsRefused) {
  TableSpec work = FilasSpec();
  work.schema = "trabajo";
  work.name = "Trabajo";
  ASSERT_TRUE(c_->CreateTable(work, false, {}, status_)) << status_.file_text;
  auto local = c_->OpenTable(work);
  ASSERT_TRUE(local);
  for (bool work_first : {true, false}) {
    SCOPED_TRACE(work_first ? "work first" : "data first");
    ASSERT_TRUE(c_->Begin(1000, status_)) << status_.file_text;
    TableStore* first = work_first ? local.get() : store_.get();
    TableStore* second = work_first ? store_.get() : local.get();
    ASSERT_GT(first->Insert(FilaSource({"uno", 1, 0, "a"}), status_), 0) << status_.file_text;
    Status st;
    EXPECT_EQ(second->Insert(FilaSource({"dos", 2, 0, "b"}), st), 0);
    EXPECT_EQ(st.code, kTransactionNotSaved);
    EXPECT_FALSE(c_->Commit(st));
    EXPECT_EQ(st.code, kTransactionNotSaved);
  }
  EXPECT_EQ(local->Count(status_), 0);
  EXPECT_EQ(store_->Count(status_), 0);
  EXPECT_TRUE(c_->TableExists(work, status_));
}

// The record files and views on a data set kept on the server.
class PgFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
    folders_ = std::make_unique<TemporaryFolders>(TemporaryFolders::Options{5000, NewPgDatabase()});
    ASSERT_TRUE(cli.Open()) << ErrorCode() << " " << Error();
    ASSERT_TRUE(notas.Open()) << ErrorCode();
  }
  void TearDown() override {
    cli.Close();
    notas.Close();
    CloseThreadConnection();
  }
  std::unique_ptr<TemporaryFolders> folders_;
  File<testing::Cliente> cli{testing::ClientesDecl()};
  File<testing::Nota> notas{testing::NotasDecl()};
};

// Names in the Spanish order case-free, a name that differs only in case refused by the unique
// key, reads by key value in another case, the descending key, changes and deletions, and a
// view that joins each customer's note, page by page, both ways.
TEST_F(PgFileTest, RecordFilesAndViewsKeepTheirOrderOnTheServer) {
  const std::vector<std::pair<std::string, std::int64_t>> clientes = {
      {"Ñandú", 500}, {"nube", 100}, {"Álamo", 300}, {"ana", 300},
      {"Oso", 0},     {"Zeta", 700}, {"1a", 200},    {"Pérez", 100}};
  std::uint32_t codigo = 0;
  for (const auto& [nombre, saldo] : clientes)
    ASSERT_EQ(testing::AddCliente(cli, ++codigo, nombre, saldo), 0) << nombre;
  EXPECT_EQ(testing::AddCliente(cli, 99, "PÉREZ", 0), kDuplicateKey);
  for (std::uint32_t c : {1u, 3u, 6u}) {
    notas.Clear();
    notas.rec.Codigo = c;
    notas.rec.Texto = "nota " + std::to_string(c);
    ASSERT_TRUE(notas.Add()) << ErrorCode();
  }

  std::vector<std::string> names;
  cli.Set(1);
  while (cli.Next()) names.emplace_back(cli.rec.Nombre.Text());
  EXPECT_EQ(ErrorCode(), 33);
  EXPECT_EQ(names, (std::vector<std::string>{"1a", "ana", "Álamo", "nube", "Ñandú", "Oso", "Pérez",
                                             "Zeta"}));
  std::vector<std::uint32_t> by_saldo;
  cli.Set(2);
  while (cli.Next()) by_saldo.push_back(cli.rec.Codigo);
  EXPECT_EQ(by_saldo, (std::vector<std::uint32_t>{6, 1, 3, 4, 7, 2, 8, 5}));

  cli.Clear();
  cli.rec.Nombre = "ÑANDÚ";
  ASSERT_TRUE(cli.Get(1)) << ErrorCode();
  EXPECT_EQ(cli.rec.Codigo, 1u);
  cli.rec.Nombre = "Ñandú Sur";
  ASSERT_TRUE(cli.Put()) << ErrorCode();
  cli.rec.Codigo = 8;
  ASSERT_TRUE(cli.Get(0));
  ASSERT_TRUE(cli.Delete()) << ErrorCode();
  EXPECT_EQ(cli.Records(), 7);

  View v(cli);
  ASSERT_TRUE(v.Join(notas, 0, {"CLI:Codigo"}));
  ASSERT_TRUE(v.SetOrder(1));
  for (bool backward : {false, true}) {
    std::vector<std::string> rows;
    v.Restart();
    while (v.ReadPage(3, backward, [&] {
      rows.push_back(std::string(cli.rec.Nombre.Text()) + "/" +
                     std::string(notas.rec.Texto.Text()));
    }) == 3) {
    }
    std::vector<std::string> want{"1a/",  "ana/",       "Álamo/nota 3", "nube/", "Ñandú Sur/nota 1",
                                  "Oso/", "Zeta/nota 6"};
    if (backward) std::reverse(want.begin(), want.end());
    EXPECT_EQ(rows, want);
  }
  EXPECT_EQ(v.Count(), 7);
}

// A data set moved to the server and back keeps every record at its position, byte for byte
// (positions with gaps, texts in every case), and on the server new records follow them.
TEST(PgCopy, ADataSetGoesToTheServerAndBackUnchanged) {
  if (PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
  const std::string server = NewPgDatabase();
  TemporaryFolders local;
  const TableSpec spec = StoreSpecOf(testing::ClientesDecl());
  {
    File<testing::Cliente> cli(testing::ClientesDecl());
    ASSERT_TRUE(cli.Open());
    const char* names[] = {"Ñandú", "ñandu", "Álamo", "ana", "Pérez", "Zeta", "1a", "Oso"};
    for (std::uint32_t i = 0; i < std::size(names); ++i)
      ASSERT_EQ(testing::AddCliente(cli, i + 1, names[i], 10 * i), 0);
    cli.rec.Codigo = 3;
    ASSERT_TRUE(cli.Get(0));
    ASSERT_TRUE(cli.Delete());
    cli.Close();
    CloseThreadConnection();
  }
  const StorageConfig from{local.DataText(), local.Work().string(), 5000, ""};
  const StorageConfig on_server{local.DataText(), local.Work().string(), 5000, server};
  TemporaryFolders back_folders;
  const StorageConfig back{back_folders.DataText(), back_folders.Work().string(), 5000, ""};
  auto digest = [&](const StorageConfig& config) {
    Status st;
    auto c = OpenStorage(config, st);
    EXPECT_TRUE(c) << st.file_text;
    auto d = c ? DigestTable(*c, spec, st) : std::nullopt;
    EXPECT_TRUE(d) << st.file_text;
    return d.value_or(TableDigest{});
  };
  auto nothing = [](const std::string&) {};
  for (const auto& [a, b] : {std::pair{from, on_server}, std::pair{on_server, back}}) {
    const core::Outcome copied = CopyDataSet(a, b, {spec}, nothing);
    ASSERT_TRUE(copied) << copied.error;
  }
  const TableDigest source = digest(from);
  EXPECT_EQ(source.records, 7);
  EXPECT_EQ(digest(on_server), source);
  EXPECT_EQ(digest(back), source);
  // On the server the copy goes on past the positions it kept, in the collation's order.
  ConfigureStorage(on_server);
  File<testing::Cliente> cli(testing::ClientesDecl());
  ASSERT_TRUE(cli.Open()) << ErrorCode();
  ASSERT_EQ(testing::AddCliente(cli, 20, "nube"), 0);
  cli.Set(1);
  std::vector<std::string> names;
  while (cli.Next()) names.emplace_back(cli.rec.Nombre.Text());
  EXPECT_EQ(names, (std::vector<std::string>{"1a", "ana", "nube", "ñandu", "Ñandú", "Oso", "Pérez",
                                             "Zeta"}));
  cli.Close();
  CloseThreadConnection();
}

}  // namespace
}  // namespace merix::rt
