// Joins read with the rows: the store's joined scan (each row with the record every join finds,
// one statement for the lot) and the views that read their joins through it, beside a join that
// storage cannot read with the rows (its link holds other values than its key) and is read by
// key row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/data/backend.h"
#include "runtime/data/sealed.h"
#include "runtime/data/view.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

struct Provincia {
  std::uint16_t Codigo = 0;
  core::FixedString<20> Nombre;
};

struct Localidad {
  std::uint32_t Cod_Postal = 0;
  core::FixedString<30> Nombre;
  std::uint16_t Provincia = 0;
};

struct Barrio {
  core::FixedString<20> Nombre;
  core::FixedString<5> Zona;
};

struct Vendedor {
  std::uint32_t Codigo = 0;
  core::FixedString<20> Nombre;
};

struct Cliente {
  std::uint32_t Codigo = 0;
  core::FixedString<30> Nombre;
  std::uint32_t Cod_Postal = 0;
  std::uint8_t Inactivo = 0;
  core::FixedString<20> Barrio;
  std::int32_t Vendedor = 0;  // signed: not every value is a seller's code
};

const FileDecl& ProvinciasDecl() {
  static const FileDecl d = RecordDecl<Provincia>("Provincias", "PRV", "Provinci")
                                .Field("PRV:Codigo", &Provincia::Codigo)
                                .Field("PRV:Nombre", &Provincia::Nombre)
                                .Key("PRV:PRV01", "Codigo", {"PRV:Codigo"}, kPrimary)
                                .Build();
  return d;
}

const FileDecl& LocalidadesDecl() {
  static const FileDecl d = RecordDecl<Localidad>("Localidades", "LOC", "Localida")
                                .Field("LOC:Cod_Postal", &Localidad::Cod_Postal)
                                .Field("LOC:Nombre", &Localidad::Nombre)
                                .Field("LOC:Provincia", &Localidad::Provincia)
                                .Key("LOC:LOC01", "Codigo", {"LOC:Cod_Postal"}, kPrimary)
                                .Build();
  return d;
}

// Names repeat, case-free: a join finds the first of them in the key's order.
const FileDecl& BarriosDecl() {
  static const FileDecl d = RecordDecl<Barrio>("Barrios", "BAR", "Barrios")
                                .Field("BAR:Nombre", &Barrio::Nombre)
                                .Field("BAR:Zona", &Barrio::Zona)
                                .Key("BAR:BAR01", "Nombre", {"BAR:Nombre"}, kDuplicates)
                                .Build();
  return d;
}

const FileDecl& VendedoresDecl() {
  static const FileDecl d = RecordDecl<Vendedor>("Vendedores", "VND", "Vendedor")
                                .Field("VND:Codigo", &Vendedor::Codigo)
                                .Field("VND:Nombre", &Vendedor::Nombre)
                                .Key("VND:VND01", "Codigo", {"VND:Codigo"}, kPrimary)
                                .Build();
  return d;
}

// Keys: 0 code, 1 name.
const FileDecl& ClientesJDecl() {
  static const FileDecl d = RecordDecl<Cliente>("Clientes", "CLI", "Clientes")
                                .Field("CLI:Codigo", &Cliente::Codigo)
                                .Field("CLI:Nombre", &Cliente::Nombre)
                                .Field("CLI:Cod_Postal", &Cliente::Cod_Postal)
                                .Field("CLI:Inactivo", &Cliente::Inactivo)
                                .Field("CLI:Barrio", &Cliente::Barrio)
                                .Field("CLI:Vendedor", &Cliente::Vendedor)
                                .Key("CLI:CLI01", "Codigo", {"CLI:Codigo"}, kPrimary)
                                .Key("CLI:CLI02", "Nombre", {"CLI:Nombre"}, kDuplicates)
                                .Build();
  return d;
}

class JoinedReadTest : public BackendTest {
 protected:
  DataFolder folder{GetParam()};
  File<Cliente> cli{ClientesJDecl()};
  File<Localidad> loc{LocalidadesDecl()};
  File<Provincia> prv{ProvinciasDecl()};
  File<Barrio> bar{BarriosDecl()};
  File<Vendedor> vnd{VendedoresDecl()};

  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    for (DataFile* f : std::initializer_list<DataFile*>{&cli, &loc, &prv, &bar, &vnd})
      ASSERT_TRUE(f->Open()) << ErrorCode();
    AddPrv(1, "Córdoba");
    AddPrv(2, "Santa Fe");
    AddLoc(5000, "Córdoba", 1);
    AddLoc(2000, "Rosario", 2);
    AddLoc(2400, "San Francisco", 3);  // province 3 is missing
    AddBar("Centro", "A");
    AddBar("centro", "B");  // the same name, added later
    AddBar("Norte", "N");
    AddVnd(7, "Ana");
    AddVnd(8, "Beto");
    AddCli(1, "García", 5000, 0, "CENTRO", 7);
    AddCli(2, "Juan", 2000, 1, "Norte", 8);
    AddCli(3, "Pérez", 9999, 0, "", 9);  // no locality, no seller
    AddCli(4, "ortiz", 2400, 0, "Sur", 7);
    AddCli(5, "Álvarez", 5000, 1, "norte", -1);
  }

  template <class Rec>
  static void Add(File<Rec>& f) {
    ASSERT_TRUE(f.Add()) << ErrorCode();
  }
  void AddPrv(std::uint16_t code, const char* name) {
    prv.Clear();
    prv.rec.Codigo = code;
    prv.rec.Nombre = name;
    Add(prv);
  }
  void AddLoc(std::uint32_t cp, const char* name, std::uint16_t province) {
    loc.Clear();
    loc.rec.Cod_Postal = cp;
    loc.rec.Nombre = name;
    loc.rec.Provincia = province;
    Add(loc);
  }
  void AddBar(const char* name, const char* zone) {
    bar.Clear();
    bar.rec.Nombre = name;
    bar.rec.Zona = zone;
    Add(bar);
  }
  void AddVnd(std::uint32_t code, const char* name) {
    vnd.Clear();
    vnd.rec.Codigo = code;
    vnd.rec.Nombre = name;
    Add(vnd);
  }
  void AddCli(std::uint32_t code, const char* name, std::uint32_t cp, int inactive,
              const char* quarter, std::int32_t seller) {
    cli.Clear();
    cli.rec.Codigo = code;
    cli.rec.Nombre = name;
    cli.rec.Cod_Postal = cp;
    cli.rec.Inactivo = static_cast<std::uint8_t>(inactive);
    cli.rec.Barrio = quarter;
    cli.rec.Vendedor = seller;
    Add(cli);
  }

  // Every join: the locality by postcode, its province through it, the quarter by name (a key
  // with repeated values) and the seller by a signed code (read by key, row by row).
  void JoinAll(View& v) {
    ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
    ASSERT_TRUE(v.Join(prv, 0, {"LOC:Provincia"}));
    ASSERT_TRUE(v.Join(bar, 0, {"CLI:Barrio"}));
    ASSERT_TRUE(v.Join(vnd, 0, {"CLI:Vendedor"}));
  }

  // The row in the buffers: "code locality/province/zone/seller".
  std::string Row() const {
    EXPECT_EQ(ErrorCode(), 0) << cli.rec.Codigo;
    return std::to_string(cli.rec.Codigo) + " " + std::string(loc.rec.Nombre.Text()) + "/" +
           std::string(prv.rec.Nombre.Text()) + "/" + std::string(bar.rec.Zona.Text()) + "/" +
           std::string(vnd.rec.Nombre.Text());
  }

  // Every row, one at a time, from the start in the direction asked.
  std::vector<std::string> OneByOne(View& v, bool backward) {
    std::vector<std::string> rows;
    v.Restart();
    while (backward ? v.Previous() : v.Next()) rows.push_back(Row());
    return rows;
  }

  // Every row, a page of `size` rows at a time, from the start in the direction asked.
  std::vector<std::string> Pages(View& v, int size, bool backward) {
    std::vector<std::string> rows;
    v.Restart();
    for (;;) {
      int n = v.ReadPage(size, backward, [&] { rows.push_back(Row()); });
      if (n < size) break;
    }
    return rows;
  }
};

MERIX_ON_BOTH_BACKENDS(JoinedReadTest);

const std::string kGarcia = "1 Córdoba/Córdoba/A/Ana", kJuan = "2 Rosario/Santa Fe/N/Beto",
                  kPerez = "3 ///", kOrtiz = "4 San Francisco///Ana",
                  kAlvarez = "5 Córdoba/Córdoba/N/";

// Found and not found, through one join and through a chain of two, by a key whose values repeat
// (the first in its order, case-free) and beside a join read by key: the same rows in either
// order, filter and direction, row by row and page by page, and the count agrees. A province 0
// is there: the chain's link out of a locality that is missing finds nothing all the same.
TEST_P(JoinedReadTest, RowsCarryWhatEachJoinFindsInEitherDirection) {
  View v(cli);
  JoinAll(v);
  struct Case {
    int key;
    const char* filter;
    std::vector<std::string> rows;  // forwards
  } cases[] = {
      {0, "", {kGarcia, kJuan, kPerez, kOrtiz, kAlvarez}},
      {1, "", {kAlvarez, kGarcia, kJuan, kOrtiz, kPerez}},
      {0, "CLI:Inactivo = 0", {kGarcia, kPerez, kOrtiz}},
      {1, "LOC:Nombre = 'Córdoba'", {kAlvarez, kGarcia}},
      {0, "PRV:Nombre = ''", {kPerez, kOrtiz}},
      {0, "BAR:Zona = 'N' AND VND:Nombre = 'Beto'", {kJuan}},
      {1, "MATCH(LOC:Nombre,'*o*',17) AND CLI:Inactivo = 0", {kGarcia, kOrtiz}},
  };
  AddPrv(0, "Ninguna");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + c.filter);
    ASSERT_TRUE(v.SetOrder(c.key));
    v.SetFilter("Filtro_1", c.filter);
    ASSERT_TRUE(v.ApplyFilter());
    EXPECT_EQ(OneByOne(v, false), c.rows);
    EXPECT_EQ(OneByOne(v, true), std::vector<std::string>(c.rows.rbegin(), c.rows.rend()));
    for (int size : {1, 2, 10}) {
      EXPECT_EQ(Pages(v, size, false), c.rows) << size;
      EXPECT_EQ(Pages(v, size, true), std::vector<std::string>(c.rows.rbegin(), c.rows.rend()))
          << size;
    }
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(c.rows.size()));
    EXPECT_EQ(ErrorCode(), 0);
  }
}

// Pages on from a row shown and back from it, as a browse scrolls, with a record of a joined file
// changed in between: the next page shows it.
TEST_P(JoinedReadTest, APageOnFromAPlaceReadsTheJoinedRecordsAsTheyAreNow) {
  View v(cli);
  JoinAll(v);
  ASSERT_TRUE(v.SetOrder(0));
  v.Restart();
  ASSERT_EQ(v.ReadPage(2, false, nullptr), 2);
  std::string second = v.Position();
  loc.rec.Cod_Postal = 2400;
  ASSERT_TRUE(loc.Get(0));
  loc.rec.Nombre = "San Francisco Sur";
  ASSERT_TRUE(loc.Put()) << ErrorCode();
  std::vector<std::string> rows;
  ASSERT_TRUE(v.ResetPast(second));
  EXPECT_EQ(v.ReadPage(5, false, [&] { rows.push_back(Row()); }), 3);
  EXPECT_EQ(rows, (std::vector<std::string>{kPerez, "4 San Francisco Sur///Ana", kAlvarez}));
  rows.clear();
  ASSERT_TRUE(v.ResetPast(second));
  EXPECT_EQ(v.ReadPage(5, true, [&] { rows.push_back(Row()); }), 1);
  EXPECT_EQ(rows, (std::vector<std::string>{kGarcia}));
}

// A page read at once (on a server: the rows first, each join's records for all of them after)
// hands out what reading row by row hands out: the same rows with the same joined records (none
// found, one record shared by two rows, a join through another, one read by key), the same
// positions, the same end, and the reading goes on from the page's last row.
TEST_P(JoinedReadTest, APageHandsOutWhatReadingRowByRowDoes) {
  View v(cli);
  JoinAll(v);
  struct Case {
    int key;
    const char* filter;
    int skip;  // rows read before the page starts
    int size;
    bool backward;
  } cases[] = {
      {0, "", 0, 2, false},                  // García and Juan, then Pérez
      {0, "", 1, 10, false},                 // ends early, after Álvarez
      {1, "CLI:Inactivo = 0", 1, 1, false},  // Ortiz alone, then Pérez
      {0, "CLI:Codigo <> 2", 0, 3, true},    // backwards: Álvarez, Ortiz, Pérez
      {1, "", 3, 5, true},                   // backwards from Juan: García, Álvarez, end
      {0, "CLI:Inactivo = 1", 2, 4, false},  // nothing passes after the place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " " + c.filter + " skip " + std::to_string(c.skip) +
                 " size " + std::to_string(c.size) + (c.backward ? " backward" : ""));
    ASSERT_TRUE(v.SetOrder(c.key));
    v.SetFilter("Filtro_1", c.filter);
    ASSERT_TRUE(v.ApplyFilter());
    auto step = [&] { return c.backward ? v.Previous() : v.Next(); };
    auto shown = [&] { return Row() + " @" + v.Position(); };

    // Row by row.
    v.Restart();
    for (int i = 0; i < c.skip; ++i) ASSERT_TRUE(v.Next());
    const std::string place = c.skip ? v.Position() : std::string();
    std::vector<std::string> expected;
    while (static_cast<int>(expected.size()) < c.size && step()) expected.push_back(shown());
    const int expected_error = ErrorCode();
    const std::int64_t expected_record = v.RecordPosition();
    const std::string expected_after = step() ? shown() : "end";

    // A page from the same place.
    v.Restart();
    if (c.skip) {
      ASSERT_TRUE(v.ResetPast(place));
    }
    std::vector<std::string> rows;
    EXPECT_EQ(v.ReadPage(c.size, c.backward, [&] { rows.push_back(shown()); }),
              static_cast<int>(expected.size()));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(ErrorCode(), expected_error);
    EXPECT_EQ(v.RecordPosition(), expected_record);
    if (!rows.empty()) {
      EXPECT_EQ(" @" + v.Position(), rows.back().substr(rows.back().find(" @")));
    }
    EXPECT_EQ(step() ? shown() : "end", expected_after);
  }
}

// Many look-ups by key at once: each finds the first record of its value in the key's order
// (case-free), a value asked twice is found twice, and one that finds nothing is not visited.
TEST_P(JoinedReadTest, TheStoreLooksUpManyKeyValuesAtOnce) {
  Status st;
  Connection* c = ThreadConnection(st);
  ASSERT_NE(c, nullptr);
  auto column = [](const FileDecl& d, const char* label) {
    return d.fields[static_cast<std::size_t>(d.FieldIndex(label))].first_column;
  };
  struct Case {
    const FileDecl& decl;
    const char* field;  // what each row found shows
    std::vector<std::vector<Value>> lookups;
    std::vector<std::string> found;  // per look-up, "-" for none
  } cases[] = {
      {BarriosDecl(),
       "BAR:Zona",
       {{std::string("CENTRO")},
        {std::string("Sur")},
        {std::string("norte")},
        {std::string("centro")}},
       {"A", "-", "N", "A"}},
      {LocalidadesDecl(),
       "LOC:Nombre",
       {{std::int64_t{5000}}, {std::int64_t{9999}}, {std::int64_t{2000}}, {std::int64_t{5000}}},
       {"Córdoba", "-", "Rosario", "Córdoba"}},
      {LocalidadesDecl(), "LOC:Nombre", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    std::unique_ptr<TableStore> store = c->OpenTable(StoreSpecOf(k.decl));
    std::vector<std::string> found(k.lookups.size(), "-");
    int visits = 0;
    ASSERT_TRUE(store->GetEqualMany(
        0, k.lookups,
        [&](std::size_t i, const StoredRow& r) {
          ++visits;
          found.at(i) = std::string(r.Text(column(k.decl, k.field)));
        },
        st));
    EXPECT_TRUE(st.ok());
    EXPECT_EQ(found, k.found);
    EXPECT_EQ(visits, std::count_if(k.found.begin(), k.found.end(),
                                    [](const std::string& f) { return f != "-"; }));
  }
  EXPECT_EQ(c->OpenTable(StoreSpecOf(BarriosDecl()))->ReadsByRoundTrip(),
            GetParam() == Backend::kPostgres);
}

// The store's joined scan itself: each row carries every join, a join that finds nothing reads as
// none, and joins it cannot read (a component without a link) leave rows that carry none.
TEST_P(JoinedReadTest, TheStoreReadsEachRowWithTheRecordsItsJoinsFind) {
  Status st;
  Connection* c = ThreadConnection(st);
  ASSERT_NE(c, nullptr);
  std::unique_ptr<TableStore> store = c->OpenTable(StoreSpecOf(ClientesJDecl()));
  const FileDecl& d = ClientesJDecl();
  auto column = [](const FileDecl& f, const char* label) {
    return f.fields[static_cast<std::size_t>(f.FieldIndex(label))].first_column;
  };
  std::vector<JoinSpec> joins{
      {StoreSpecOf(LocalidadesDecl()), 0, {{0, column(d, "CLI:Cod_Postal")}}},
      {StoreSpecOf(ProvinciasDecl()), 0, {{1, column(LocalidadesDecl(), "LOC:Provincia")}}},
      {StoreSpecOf(BarriosDecl()), 0, {{0, column(d, "CLI:Barrio")}}},
  };
  int nombre_loc = column(LocalidadesDecl(), "LOC:Nombre");
  int nombre_prv = column(ProvinciasDecl(), "PRV:Nombre");
  int zona = column(BarriosDecl(), "BAR:Zona");
  auto text = [](const StoredRow* r, int col) {
    return r ? std::string(r->Text(col)) : std::string("-");
  };
  std::vector<std::string> rows;
  auto cursor = store->ScanJoined(0, false, Bound{}, {}, joins, st);
  ASSERT_NE(cursor, nullptr);
  while (const StoredRow* r = cursor->Step(st)) {
    ASSERT_EQ(r->JoinsCarried(), 3);
    rows.push_back(std::to_string(r->Int(column(d, "CLI:Codigo"))) + " " +
                   text(r->Joined(0), nombre_loc) + "/" + text(r->Joined(1), nombre_prv) + "/" +
                   text(r->Joined(2), zona));
  }
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(rows,
            (std::vector<std::string>{"1 Córdoba/Córdoba/A", "2 Rosario/Santa Fe/N", "3 -/-/-",
                                      "4 San Francisco/-/-", "5 Córdoba/Córdoba/N"}));

  // A join that names a component twice over or a source after itself is none the store reads.
  for (const auto& bad :
       {std::vector<JoinSpec>{{StoreSpecOf(LocalidadesDecl()), 0, {{0, 2}, {0, 2}}}},
        std::vector<JoinSpec>{{StoreSpecOf(LocalidadesDecl()), 0, {{1, 2}}}}}) {
    cursor = store->ScanJoined(0, true, Bound{}, {}, bad, st);
    ASSERT_NE(cursor, nullptr);
    const StoredRow* r = cursor->Step(st);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->JoinsCarried(), 0);
    EXPECT_EQ(r->Int(column(d, "CLI:Codigo")), 5);
  }
}

// A chain through a text: the quarter named as the customer's locality. Where the locality is
// missing, the quarter is too, although a quarter without a name is there for an empty buffer's
// blank to find; row by row and page by page alike.
TEST_P(JoinedReadTest, AJoinHangingOffOneThatFindsNothingFindsNothingEitherWay) {
  AddBar("", "Z");
  AddBar("Rosario", "R");
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.Join(bar, 0, {"LOC:Nombre"}));
  auto row = [&] {
    return std::to_string(cli.rec.Codigo) + " " + std::string(loc.rec.Nombre.Text()) + "/" +
           std::string(bar.rec.Zona.Text());
  };
  struct Case {
    const char* filter;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {"1 Córdoba/", "2 Rosario/R", "3 /", "4 San Francisco/", "5 Córdoba/"}},
      {"CLI:Inactivo = 0", {"1 Córdoba/", "3 /", "4 San Francisco/"}},
      {"BAR:Zona = ''", {"1 Córdoba/", "3 /", "4 San Francisco/", "5 Córdoba/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ASSERT_TRUE(v.SetOrder(0));
    v.SetFilter("Filtro_1", c.filter);
    ASSERT_TRUE(v.ApplyFilter());
    std::vector<std::string> one, paged;
    v.Restart();
    while (v.Next()) one.push_back(row());
    EXPECT_EQ(one, c.rows);
    v.Restart();
    while (v.ReadPage(2, false, [&] { paged.push_back(row()); }) == 2) {
    }
    EXPECT_EQ(paged, c.rows);
  }
}

// The count gives what reading the rows gives, whether the filters come to conditions the store
// counts by one statement (integer fields of the primary file against whole numbers, joined by
// AND, in one filter or several) or are counted row by row (texts, joined records, OR, NOT,
// arithmetic, a number with a point, a bound variable), and the rows read are unchanged: every
// kind of filter the browses set (check boxes, drop combos, the find's MATCH, the query's UPPER
// and comparisons), also inside a transaction that has added a row not yet committed.
TEST_P(JoinedReadTest, TheCountIsTheRowsReadWhateverTheFilter) {
  std::uint16_t elegido = 4;  // the code a drop combo chose
  BindScope scope;
  Bind("Elegido", ExprAccessor::Of(&elegido));
  View v(cli);
  JoinAll(v);
  ASSERT_TRUE(v.SetOrder(1));
  struct Case {
    const char* filter_1;
    const char* filter_2;
    std::int64_t count;
  } cases[] = {
      {"CLI:Inactivo = 0", "", 3},
      {"CLI:Inactivo <> 0", "", 2},
      {"0 < CLI:Inactivo", "", 2},
      {"(CLI:Codigo >= 2) AND (CLI:Inactivo = 0)", "", 2},
      {"CLI:Inactivo = 0 and CLI:Codigo<>3", "CLI:Cod_Postal <= 5000", 2},
      {"CLI:Vendedor < 0", "", 1},
      {"CLI:Vendedor = -1", "CLI:Codigo > +4", 1},
      {"CLI:Inactivo = 0", "CLI:Inactivo = 1", 0},
      {"CLI:Inactivo = 0 OR CLI:Codigo = 2", "", 4},
      {"NOT CLI:Inactivo = 0", "", 2},
      {"CLI:Codigo + 0 = 2", "", 1},
      {"CLI:Codigo = 2.0", "", 1},
      {"CLI:Nombre = 'Juan and Ana' AND CLI:Inactivo = 0", "", 0},
      {"CLI:Inactivo = 0", "MATCH(CLI:Nombre,'*o*',17)", 1},
      {"CLI:Inactivo = 0", "LOC:Nombre = 'Córdoba'", 1},
      {"LOC:Provincia = 1", "", 2},
      {"CLI:Inactivo = 0", "Elegido = CLI:Codigo", 1},
      {"CLI:Inactivo = 0", "MATCH(CLI:Codigo,'4',17)", 1},
      {"UPPER(CLI:Nombre) = 'ORTIZ'", "CLI:Inactivo = 0", 1},
      {"CLI:Codigo >= 2", "UPPER(CLI:Barrio) = 'NORTE'", 2},
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(std::string(c.filter_1) + " / " + c.filter_2);
    v.SetFilter("Filtro_1", c.filter_1);
    v.SetFilter("Filtro_2", c.filter_2);
    ASSERT_TRUE(v.ApplyFilter()) << v.FilterError().message;
    std::vector<std::string> rows = Pages(v, 2, false);
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(rows.size()));
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_EQ(static_cast<std::int64_t>(rows.size()), c.count);
    EXPECT_EQ(Pages(v, 2, false), rows);  // the count leaves the reading as it was
  };
  for (const Case& c : cases) check(c);
  // A row added inside a transaction is counted by the transaction, and gone after rolling back.
  ASSERT_TRUE(Logout(5, {&cli}));
  AddCli(6, "Zapata", 5000, 0, "", 7);
  check({"CLI:Inactivo = 0", "", 4});
  check({"", "", 6});
  ASSERT_TRUE(Rollback());
  check({"CLI:Inactivo = 0", "", 3});
  check({"", "", 5});
}

}  // namespace
}  // namespace merix::rt::testing
