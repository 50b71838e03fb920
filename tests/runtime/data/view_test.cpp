// Views on one thread: the filters the browses and reports use, named filters and their text,
// orders with extra components, range limits, pages both ways, positions, counts, outer joins
// and projections.
#include "runtime/data/view.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/threads/context.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

struct Localidad {
  std::uint16_t Cod_Postal = 0;
  core::FixedString<50> NombreLocalidad;
};

struct Cli {
  std::uint32_t Cod_Cliente = 0;
  core::FixedString<40> Nombre_Cliente;
  std::uint16_t Cod_Postal = 0;
  std::uint8_t Inactivo = 0;
  std::int64_t Saldo = 0;  // DECIMAL(7,2)
  core::FixedString<600> Apodo;
};

struct Venta {
  std::uint32_t Cod_Venta = 0;
  std::int32_t Fecha = 0;
  std::int32_t Hora = 0;
  std::uint8_t Presupuesto = 0;
  std::uint32_t Cod_Cliente = 0;
};

const FileDecl& LocalidadesDecl() {
  static const FileDecl d = RecordDecl<Localidad>("Localidades", "LOC", "Localida")
                                .Field("LOC:Cod_Postal", &Localidad::Cod_Postal)
                                .Field("LOC:NombreLocalidad", &Localidad::NombreLocalidad)
                                .Key("LOC:LOC01", "Codigo", {"LOC:Cod_Postal"}, kPrimary)
                                .Build();
  return d;
}

// Keys: 0 code, 1 name, 2 postcode + name, 3 long nickname.
const FileDecl& CliDecl() {
  static const FileDecl d =
      RecordDecl<Cli>("Clientes", "CLI", "Clientes")
          .Field("CLI:Cod_Cliente", &Cli::Cod_Cliente)
          .Field("CLI:Nombre_Cliente", &Cli::Nombre_Cliente)
          .Field("CLI:Cod_Postal", &Cli::Cod_Postal)
          .Field("CLI:Inactivo", &Cli::Inactivo)
          .Decimal("CLI:Saldo", &Cli::Saldo, 7, 2)
          .Field("CLI:Apodo", &Cli::Apodo)
          .Key("CLI:CLI01", "Codigo", {"CLI:Cod_Cliente"}, kPrimary)
          .Key("CLI:CLI02", "Nombre", {"CLI:Nombre_Cliente"}, kDuplicates)
          .Key("CLI:CLI03", "Localidad", {"CLI:Cod_Postal", "CLI:Nombre_Cliente"}, kDuplicates)
          .Key("CLI:CLI04", "Apodo", {"CLI:Apodo"}, kDuplicates)
          .Build();
  return d;
}

// Keys: 0 code, 1 date, 2 date + time.
const FileDecl& VentasDecl() {
  static const FileDecl d =
      RecordDecl<Venta>("Ventas", "VEN", "Ventas")
          .Field("VEN:Cod_Venta", &Venta::Cod_Venta)
          .Date("VEN:Fecha", &Venta::Fecha)
          .Time("VEN:Hora", &Venta::Hora)
          .Field("VEN:Presupuesto", &Venta::Presupuesto)
          .Field("VEN:Cod_Cliente", &Venta::Cod_Cliente)
          .Key("VEN:VEN01", "Codigo", {"VEN:Cod_Venta"}, kPrimary)
          .Key("VEN:VEN16", "Fecha", {"VEN:Fecha"}, kDuplicates)
          .Key("VEN:VEN17", "Fecha y hora", {"VEN:Fecha", "VEN:Hora"}, kDuplicates)
          .Build();
  return d;
}

// Renames a table behind the program's back, so that its file can no longer be read (and then
// can again). Renaming checks the whole schema, so the text orders are given stand-ins.
void RenameTable(const std::string& db, const std::string& from, const std::string& to) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_busy_timeout(handle, 5000);
  auto bytes = [](void*, int n1, const void* s1, int n2, const void* s2) {
    int c = std::memcmp(s1, s2, static_cast<std::size_t>(std::min(n1, n2)));
    return c ? c : n1 - n2;
  };
  for (const char* name : {"MERIX_ES", "MERIX_ES_EXACTO"})
    sqlite3_create_collation(handle, name, SQLITE_UTF8, nullptr, bytes);
  std::string sql = "ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"";
  int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(handle);
  sqlite3_close(handle);
}

class ViewTest : public BackendTest {
 protected:
  DataFolder folder{GetParam()};
  File<Cli> cli{CliDecl()};
  File<Localidad> loc{LocalidadesDecl()};
  File<Venta> ven{VentasDecl()};

  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(cli.Open());
    ASSERT_TRUE(loc.Open());
    ASSERT_TRUE(ven.Open());
    AddLocalidad(5000, "Córdoba");
    AddLocalidad(2000, "Rosario");
    AddCli(1, "GARCIA S.A.", 5000, 0, 150);
    AddCli(2, "Juan Garcia", 2000, 1, -20);
    AddCli(3, "Pérez Hnos", 5000, 0, 0);
    AddCli(12, "O'Hara", 9999, 0, 1234);  // postcode without locality
    AddCli(4, "ortiz", 2000, 0, 5);
    AddCli(5, "Garbarino", 5000, 1, 7);
  }

  void AddLocalidad(std::uint16_t cp, const std::string& nombre) {
    loc.Clear();
    loc.rec.Cod_Postal = cp;
    loc.rec.NombreLocalidad = nombre;
    ASSERT_TRUE(loc.Add()) << ErrorCode();
  }
  void AddCli(std::uint32_t code, const std::string& name, std::uint16_t cp, int inactive,
              std::int64_t saldo) {
    cli.Clear();
    cli.rec.Cod_Cliente = code;
    cli.rec.Nombre_Cliente = name;
    cli.rec.Cod_Postal = cp;
    cli.rec.Inactivo = static_cast<std::uint8_t>(inactive);
    cli.rec.Saldo = saldo;
    ASSERT_TRUE(cli.Add()) << ErrorCode();
  }
  void AddVenta(std::uint32_t code, long date, long time, int quote = 0) {
    ven.Clear();
    ven.rec.Cod_Venta = code;
    ven.rec.Fecha = static_cast<std::int32_t>(date);
    ven.rec.Hora = static_cast<std::int32_t>(time);
    ven.rec.Presupuesto = static_cast<std::uint8_t>(quote);
    ASSERT_TRUE(ven.Add()) << ErrorCode();
  }

  // The customer codes of every row, from the start.
  static std::vector<std::uint32_t> CliCodes(View& v, File<Cli>& f) {
    std::vector<std::uint32_t> out;
    v.Restart();
    while (v.Next()) out.push_back(f.rec.Cod_Cliente);
    EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
    return out;
  }
  // Every row's sale code and position, from the start.
  static void VentaPlaces(View& v, File<Venta>& f, std::vector<std::uint32_t>& codes,
                          std::vector<std::string>& positions) {
    v.Restart();
    while (v.Next()) {
      codes.push_back(f.rec.Cod_Venta);
      positions.push_back(v.Position());
    }
  }
  static std::vector<std::uint32_t> VentaCodes(View& v, File<Venta>& f, bool backward = false) {
    std::vector<std::uint32_t> out;
    v.Restart();
    while (backward ? v.Previous() : v.Next()) out.push_back(f.rec.Cod_Venta);
    return out;
  }
};

MERIX_ON_BOTH_BACKENDS(ViewTest);

// Cases that change the SQLite database behind the program's back.
class SqliteViewTest : public ViewTest {};
MERIX_ON_SQLITE_ONLY(SqliteViewTest);

using Codes = std::vector<std::uint32_t>;

TEST_P(ViewTest, TheFiltersOfTheBrowsesAndFindSelectTheirRecords) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.SetOrder(0));
  struct Case {
    const char* filter;
    Codes expected;
  } cases[] = {
      {"CLI:Inactivo = 0", {1, 3, 4, 12}},
      {"MATCH(CLI:Nombre_Cliente,'*garcia*',17)", {1, 2}},
      {"MATCH(CLI:Nombre_Cliente,'gar*',17)", {1, 5}},
      {"CLI:Cod_Cliente = 12", {12}},
      {"MATCH(CLI:Nombre_Cliente,'*o''hara*',17)", {12}},
      {"MATCH(LOC:NombreLocalidad,'*ROSARIO*',17)", {2, 4}},
      {"CLI:Saldo > 0.05", {1, 5, 12}},
      {"CLI:Saldo < 0 OR LOC:NombreLocalidad = ''", {2, 12}},
  };
  for (const auto& c : cases) {
    v.SetFilter("5 vsFind", c.filter);
    ASSERT_TRUE(v.ApplyFilter()) << c.filter << ": " << v.FilterError().message;
    EXPECT_EQ(CliCodes(v, cli), c.expected) << c.filter;
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(c.expected.size())) << c.filter;
  }
}

TEST_P(ViewTest, TheVatBookFilterReadsTheBoundMonthAndYear) {
  long day = core::Date(3, 10, 2024);
  AddVenta(1, day, 100);
  AddVenta(2, day + 30, 100);                 // April
  AddVenta(3, day + 1, 100, 1);               // a quote
  AddVenta(4, core::Date(3, 31, 2023), 100);  // March of another year
  AddVenta(5, core::Date(3, 1, 2024), 100);
  std::int32_t mes = 3, ano = 2024;
  BindScope scope;
  Bind("Mes", ExprAccessor::Of(&mes));
  Bind("Ano", ExprAccessor::Of(&ano));
  View v(ven);
  ASSERT_TRUE(v.SetOrder(1));
  v.SetFilter("", "Mes = Month(VEN:Fecha) AND Ano = Year(VEN:Fecha) AND VEN:Presupuesto = 0");
  ASSERT_TRUE(v.ApplyFilter()) << v.FilterError().message;
  EXPECT_EQ(VentaCodes(v, ven), (Codes{5, 1}));
  mes = 4;  // the variables are read at every record, not when the filter was applied
  EXPECT_EQ(VentaCodes(v, ven), (Codes{2}));
}

// A voucher browse narrows by its customer column, which is computed from the voucher and its
// joined customer: the filter must see the row's records, not what the buffers held before.
TEST_P(ViewTest, AComputedNameReadsTheRowAndItsJoinsBeforeTheFilterTestsIt) {
  auto venta = [&](std::uint32_t code, std::uint32_t cliente) {
    AddVenta(code, core::Date(3, 1, 2024), 100);
    ven.rec.Cod_Cliente = cliente;
    ASSERT_TRUE(ven.Put()) << ErrorCode();
  };
  venta(1, 1);                   // GARCIA S.A.
  venta(2, 0);                   // cancelled: no customer
  venta(3, 3);                   // Pérez Hnos
  venta(4, 2);                   // Juan Garcia
  venta(5, 99);                  // a customer that is gone
  std::string stale = "GARCIA";  // a binding of the same name that no row fills
  BindScope scope;
  Bind("NombreCliente", ExprAccessor::Of(&stale));
  View v(ven);
  ASSERT_TRUE(v.Join(cli, 0, {"VEN:Cod_Cliente"}));
  ASSERT_TRUE(v.SetOrder(0));
  v.Compute("NombreCliente", ExprKind::Text, [&](ExprValue& out) {
    out.SetText(ven.rec.Cod_Cliente ? cli.rec.Nombre_Cliente.Text() : "Comprobante Anulado");
  });
  struct Case {
    const char* filter;
    Codes expected;
  } cases[] = {
      {"MATCH(NombreCliente,'*garcia*',17)", {1, 4}},
      {"NombreCliente = 'Comprobante Anulado'", {2}},
      {"NombreCliente = ''", {5}},
      {"MATCH(NombreCliente,'*rez*',17) AND VEN:Cod_Venta > 1", {3}},
  };
  for (const auto& c : cases) {
    v.SetFilter("5 vsFind", c.filter);
    ASSERT_TRUE(v.ApplyFilter()) << c.filter << ": " << v.FilterError().message;
    EXPECT_EQ(VentaCodes(v, ven), c.expected) << c.filter;
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(c.expected.size())) << c.filter;
  }
}

TEST_P(ViewTest, NamedFiltersCombineWithAndAndReadBackAsText) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(0));
  v.SetFilter("Filtro_1", "CLI:Inactivo = 0");
  v.SetFilter("5 vsFind", "MATCH(CLI:Nombre_Cliente,'*garcia*',17)");
  EXPECT_EQ(v.Filter(), "(CLI:Inactivo = 0) AND (MATCH(CLI:Nombre_Cliente,'*garcia*',17))");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(CliCodes(v, cli), (Codes{1}));
  v.SetFilter("Filtro_1", "");  // an empty text removes the filter
  EXPECT_EQ(v.Filter(), "(MATCH(CLI:Nombre_Cliente,'*garcia*',17))");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(CliCodes(v, cli), (Codes{1, 2}));
  v.SetFilter("5 vsFind", "");
  EXPECT_EQ(v.Filter(), "");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(CliCodes(v, cli).size(), 6u);
}

TEST_P(ViewTest, AFilterThatDoesNotParseIsReportedAndIgnored) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(0));
  struct Case {
    const char* filter;
    int code;
  } cases[] = {{"CLI:Inactivo = = 0", kExpressionSyntaxError},
               {"CLI:NoExiste = 0", kExpressionUnknownName},
               {"VEN:Fecha = 0", kExpressionUnknownName}};  // not a file of this view
  for (const auto& c : cases) {
    v.SetFilter("Filtro_1", c.filter);
    EXPECT_FALSE(v.ApplyFilter()) << c.filter;
    EXPECT_EQ(v.FilterError().code, c.code) << c.filter;
    EXPECT_EQ(CliCodes(v, cli).size(), 6u) << c.filter;
  }
}

TEST_P(ViewTest, OrderByKeyAndExtraComponentsAndItsText) {
  long d = core::Date(5, 2, 2024);
  AddVenta(1, d, 300);
  AddVenta(2, d - 1, 900);
  AddVenta(3, d, 100);
  AddVenta(4, d, 200);
  AddVenta(5, d + 1, 50);
  View v(ven);
  ASSERT_TRUE(v.SetOrder("+VEN:Fecha,-VEN:Hora"));
  EXPECT_EQ(v.Key(), 1);  // the date key, the time as an extra component
  EXPECT_EQ(v.Order(), "+VEN:Fecha,-VEN:Hora");
  EXPECT_EQ(VentaCodes(v, ven), (Codes{2, 1, 4, 3, 5}));
  EXPECT_EQ(VentaCodes(v, ven, true), (Codes{5, 3, 4, 1, 2}));

  ASSERT_TRUE(v.SetOrder("+VEN:Fecha,+VEN:Hora"));
  EXPECT_EQ(v.Key(), 2);  // a key that covers the whole order
  EXPECT_EQ(VentaCodes(v, ven), (Codes{2, 3, 4, 1, 5}));

  ASSERT_TRUE(v.SetOrder(1, "+VEN:Hora"));
  EXPECT_EQ(v.Order(), "+VEN:Fecha,+VEN:Hora");
  EXPECT_EQ(VentaCodes(v, ven), (Codes{2, 3, 4, 1, 5}));

  ASSERT_TRUE(v.SetOrder("+VEN:Fecha,+VEN:Hora,-VEN:Cod_Venta"));
  EXPECT_EQ(v.Key(), 2);
  EXPECT_EQ(v.Order(), "+VEN:Fecha,+VEN:Hora,-VEN:Cod_Venta");
  ASSERT_TRUE(v.SetOrder("+VEN:Fecha,+VEN:Cod_Venta"));
  EXPECT_EQ(v.Key(), 1);  // the date key: the time key would order its ties by time first
  ASSERT_TRUE(v.SetOrder(1));
  EXPECT_FALSE(v.SetOrder("+VEN:Presupuesto"));  // no key begins with it
  EXPECT_EQ(v.Order(), "+VEN:Fecha");            // the order stays as it was
  EXPECT_FALSE(v.SetOrder(1, "+VEN:NoExiste"));
  EXPECT_FALSE(v.SetOrder("+CLI:Cod_Cliente"));  // a field of another file
}

// A locator's seek: the first row at or after the typed text in the key's order, case-free,
// accents in the Spanish order, under the filters; past the last row there is none.
TEST_P(ViewTest, SeekFindsTheFirstRowAtOrAfterKeyValues) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));  // by name: Garbarino, GARCIA S.A., Juan Garcia, O'Hara, ortiz, Pérez
  struct Case {
    const char* typed;
    bool active_only;
    std::uint32_t first;  // 0: no row
  };
  const Case cases[] = {
      {"gar", false, 5}, {"GARC", false, 1}, {"garcia t", false, 2}, {"o", false, 12},
      {"or", false, 4},  {"pe", false, 3},   {"pérez", false, 3},    {"", false, 5},
      {"gar", true, 1},  {"zz", false, 0},   {"j", true, 12},
  };
  for (const Case& c : cases) {
    v.SetFilter("Filtro_1", c.active_only ? "CLI:Inactivo = 0" : "");
    ASSERT_TRUE(v.ApplyFilter());
    ASSERT_TRUE(v.Seek({std::string(c.typed)})) << c.typed;
    if (c.first == 0) {
      EXPECT_FALSE(v.Next()) << c.typed;
      continue;
    }
    ASSERT_TRUE(v.Next()) << c.typed;
    EXPECT_EQ(cli.rec.Cod_Cliente, c.first) << c.typed;
  }
  // On from the row found, as a page read after the seek goes.
  v.SetFilter("Filtro_1", "");
  ASSERT_TRUE(v.ApplyFilter());
  ASSERT_TRUE(v.Seek({std::string("o")}));
  std::vector<std::uint32_t> page;
  v.ReadPage(3, false, [&] { page.push_back(cli.rec.Cod_Cliente); });
  EXPECT_EQ(page, (std::vector<std::uint32_t>{12, 4, 3}));
  // A two-component key takes the first value and starts the second at its lowest.
  ASSERT_TRUE(v.SetOrder(2));
  ASSERT_TRUE(v.Seek({std::int64_t{5000}}));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 5u);  // Garbarino, the first name at 5000
  // Refused: a value of the wrong kind, more values than components, no key.
  EXPECT_FALSE(v.Seek({std::string("5000")}));
  EXPECT_FALSE(v.Seek({std::int64_t{1}, std::string("a"), std::string("b")}));
  ASSERT_TRUE(v.SetOrder(-1));
  EXPECT_FALSE(v.Seek({std::int64_t{1}}));
}

TEST_P(ViewTest, PagesReadForwardsThenBackwardsReturnToTheSameRows) {
  for (std::uint32_t code = 100; code < 160; ++code)
    AddCli(code, "Cliente " + std::to_string(code), 5000, code % 3 == 0, 0);
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));  // by name
  v.SetFilter("Filtro_1", "CLI:Inactivo = 0");
  ASSERT_TRUE(v.ApplyFilter());
  v.Restart();
  std::vector<std::string> first, second, back;
  std::vector<std::string> positions;
  v.ReadPage(10, false, [&] {
    first.push_back(cli.rec.Nombre_Cliente.Text());
    positions.push_back(v.Position());
  });
  ASSERT_EQ(first.size(), 10u);
  v.ReadPage(10, false, [&] { second.push_back(cli.rec.Nombre_Cliente.Text()); });
  ASSERT_EQ(second.size(), 10u);
  EXPECT_LT(core::CompareText(first.back(), second.front(), true), 0);
  // Back from the first row of the second page: the first page in reverse.
  ASSERT_TRUE(v.Reset(positions.back()));
  v.ReadPage(10, true, [&] { back.push_back(cli.rec.Nombre_Cliente.Text()); });
  EXPECT_EQ(back, std::vector<std::string>(first.rbegin(), first.rend()));
  // Past the start there is nothing more.
  ASSERT_TRUE(v.Reset(positions.front()));
  EXPECT_TRUE(v.Previous());
  EXPECT_FALSE(v.Previous());
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
}

TEST_P(ViewTest, ExtraComponentsPageBothWaysAcrossTies) {
  long d = core::Date(1, 1, 2025);
  std::uint32_t code = 1;
  for (int day = 0; day < 4; ++day)
    for (int t = 0; t < 7; ++t) AddVenta(code++, d + day, 1000 - t * 10);
  View v(ven);
  ASSERT_TRUE(v.SetOrder(1, "+VEN:Hora"));
  std::vector<std::uint32_t> all = VentaCodes(v, ven);
  ASSERT_EQ(all.size(), 28u);
  // Reads parked in between (as before every wait for events) go on in the same order.
  std::vector<std::uint32_t> parked;
  v.Restart();
  while (v.Next()) {
    parked.push_back(ven.rec.Cod_Venta);
    ParkReads();
  }
  EXPECT_EQ(parked, all);
  v.Restart();
  std::vector<std::uint32_t> pages;
  std::string last;
  for (int page = 0; page < 4; ++page) {
    if (!last.empty()) {
      ASSERT_TRUE(v.Reset(last));
      ASSERT_TRUE(v.Next());  // the saved row itself
    }
    v.ReadPage(5, false, [&] {
      pages.push_back(ven.rec.Cod_Venta);
      last = v.Position();
    });
  }
  EXPECT_EQ(pages, std::vector<std::uint32_t>(all.begin(), all.begin() + 20));
  std::vector<std::uint32_t> back;
  ASSERT_TRUE(v.Reset(last));
  v.ReadPage(20, true, [&] { back.push_back(ven.rec.Cod_Venta); });
  EXPECT_EQ(back, std::vector<std::uint32_t>(pages.rbegin(), pages.rend()));
}

TEST_P(ViewTest, PagesGoOnThroughManyRowsOfOneKeyValue) {
  long d = core::Date(7, 1, 2025);
  for (std::uint32_t code = 1; code <= 200; ++code) AddVenta(code, code % 50 == 0 ? d + 1 : d, 0);
  View v(ven);
  ASSERT_TRUE(v.SetOrder(1));
  std::vector<std::uint32_t> all = VentaCodes(v, ven);
  ASSERT_EQ(all.size(), 200u);
  for (bool backward : {false, true}) {
    std::vector<std::uint32_t> paged;
    std::string last;
    v.Restart();
    for (int page = 0; page < 11; ++page) {
      if (!last.empty()) {
        ASSERT_TRUE(v.Reset(last));
        ASSERT_TRUE(backward ? v.Previous() : v.Next());
      }
      v.ReadPage(17, backward, [&] {
        paged.push_back(ven.rec.Cod_Venta);
        last = v.Position();
      });
    }
    if (backward) std::reverse(paged.begin(), paged.end());
    EXPECT_EQ(paged, backward ? std::vector<std::uint32_t>(all.end() - 11 * 17, all.end())
                              : std::vector<std::uint32_t>(all.begin(), all.begin() + 11 * 17))
        << backward;
  }
}

// ResetPast, as the browses page on from the first or last row shown: the row at the place is
// passed over in both directions, in record order, across many rows of one key value and with
// extra components; a deleted row's place still leads to its neighbours.
TEST_P(ViewTest, ResetPastReadsTheRowsBeyondThePlace) {
  long d = core::Date(7, 1, 2025);
  for (std::uint32_t code = 1; code <= 120; ++code)
    AddVenta(code, code % 6 == 0 ? d + static_cast<long>(code % 4) : d, (code * 37) % 11);
  struct Case {
    int key;
    const char* extra;
  };
  for (const Case& c : {Case{-1, ""}, Case{1, ""}, Case{1, "-VEN:Hora"}}) {
    SCOPED_TRACE(std::to_string(c.key) + c.extra);
    View v(ven);
    ASSERT_TRUE(v.SetOrder(c.key, c.extra));
    std::vector<std::uint32_t> all;
    std::vector<std::string> positions;
    VentaPlaces(v, ven, all, positions);
    ASSERT_EQ(all.size(), 120u);
    for (std::size_t i = 0; i < all.size(); ++i) {
      ASSERT_TRUE(v.ResetPast(positions[i]));
      if (i + 1 < all.size()) {
        ASSERT_TRUE(v.Next()) << i;
        EXPECT_EQ(ven.rec.Cod_Venta, all[i + 1]) << i;
      } else {
        EXPECT_FALSE(v.Next());
      }
      ASSERT_TRUE(v.ResetPast(positions[i]));
      if (i > 0) {
        ASSERT_TRUE(v.Previous()) << i;
        EXPECT_EQ(ven.rec.Cod_Venta, all[i - 1]) << i;
      } else {
        EXPECT_FALSE(v.Previous());
      }
    }
  }
  // Row 60 gone: past its place lie the rows on either side of it.
  View v(ven);
  ASSERT_TRUE(v.SetOrder(1, "-VEN:Hora"));
  std::vector<std::uint32_t> all;
  std::string gone;
  v.Restart();
  while (v.Next()) {
    all.push_back(ven.rec.Cod_Venta);
    if (ven.rec.Cod_Venta == 60) gone = v.Position();
  }
  auto at = static_cast<std::size_t>(std::find(all.begin(), all.end(), 60u) - all.begin());
  ASSERT_TRUE(at > 0 && at + 1 < all.size());
  ven.rec.Cod_Venta = 60;
  ASSERT_TRUE(ven.Get(0));
  ASSERT_TRUE(ven.Delete());
  ASSERT_TRUE(v.ResetPast(gone));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(ven.rec.Cod_Venta, all[at + 1]);
  ASSERT_TRUE(v.ResetPast(gone));
  ASSERT_TRUE(v.Previous());
  EXPECT_EQ(ven.rec.Cod_Venta, all[at - 1]);
  EXPECT_FALSE(v.ResetPast("V|x"));
}

// Filters that come to conditions on whole numbers are tested by storage while it reads too; the
// rows and their order stay those the filter gives, whatever the seek a page starts with.
TEST_P(ViewTest, FiltersOnWholeNumbersPageFromEveryPlaceInEveryOrder) {
  long d = core::Date(7, 1, 2025);
  struct Row {
    std::uint32_t code;
    long date, time;
    int quote;
  };
  std::vector<Row> rows;
  for (std::uint32_t code = 1; code <= 90; ++code) {
    rows.push_back(
        {code, d + static_cast<long>(code % 3), (code * 37) % 11, static_cast<int>(code % 4 == 0)});
    AddVenta(code, rows.back().date, rows.back().time, rows.back().quote);
  }
  struct Case {
    int key;
    const char* extra;
  };
  // Filtro_2 comes to no conditions: it is tested by the evaluator alone.
  for (int least : {3, 8}) {
    const std::string f1 = "VEN:Presupuesto = 0 AND " + std::to_string(least) + " <= VEN:Hora";
    std::set<std::uint32_t> passing;
    for (const Row& r : rows)
      if (r.quote == 0 && r.time >= least && (r.code > 30 || r.time == 10)) passing.insert(r.code);
    for (const Case& c : {Case{-1, ""}, Case{1, ""}, Case{2, ""}, Case{1, "-VEN:Hora"}}) {
      SCOPED_TRACE(f1 + " / " + std::to_string(c.key) + c.extra);
      View v(ven);
      ASSERT_TRUE(v.SetOrder(c.key, c.extra));
      v.SetFilter("Filtro_1", f1);
      v.SetFilter("Filtro_2", "VEN:Cod_Venta > 30 OR VEN:Hora = 10");
      ASSERT_TRUE(v.ApplyFilter()) << v.FilterError().message;
      std::vector<std::uint32_t> all;
      std::vector<std::string> positions;
      VentaPlaces(v, ven, all, positions);
      EXPECT_EQ(std::set<std::uint32_t>(all.begin(), all.end()), passing);
      ASSERT_EQ(all.size(), passing.size());
      EXPECT_EQ(v.Count(), static_cast<std::int64_t>(passing.size()));
      EXPECT_EQ(VentaCodes(v, ven, true), std::vector<std::uint32_t>(all.rbegin(), all.rend()));
      for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(v.ResetPast(positions[i]));
        std::vector<std::uint32_t> page;
        v.ReadPage(3, false, [&] { page.push_back(ven.rec.Cod_Venta); });
        EXPECT_EQ(page, std::vector<std::uint32_t>(
                            all.begin() + static_cast<std::ptrdiff_t>(i + 1),
                            all.begin() + static_cast<std::ptrdiff_t>(std::min(i + 4, all.size()))))
            << i;
        ASSERT_TRUE(v.Reset(positions[i]));
        ASSERT_TRUE(v.Previous()) << i;
        EXPECT_EQ(ven.rec.Cod_Venta, all[i]) << i;
      }
    }
  }
}

TEST_P(ViewTest, RangeLimitsKeepTheReadingInsideAndShowInTheFilterText) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(2));  // postcode, name
  ASSERT_TRUE(v.SetRange({std::int64_t{5000}}));
  EXPECT_EQ(CliCodes(v, cli), (Codes{5, 1, 3}));
  std::vector<std::uint32_t> back;
  v.Restart();
  while (v.Previous()) back.push_back(cli.rec.Cod_Cliente);
  EXPECT_EQ(back, (Codes{3, 1, 5}));
  EXPECT_EQ(v.Filter(), "(CLI:Cod_Postal = 5000)");
  EXPECT_EQ(v.Count(), 3);

  ASSERT_TRUE(v.SetRange({std::int64_t{5000}}, std::string("garc"), std::string("h")));
  EXPECT_EQ(CliCodes(v, cli), (Codes{1}));
  EXPECT_EQ(v.Filter(),
            "(CLI:Cod_Postal = 5000) AND (CLI:Nombre_Cliente >= 'garc') AND "
            "(CLI:Nombre_Cliente <= 'h')");

  ASSERT_TRUE(v.SetOrder(0));
  ASSERT_TRUE(v.SetRange({}, std::int64_t{3}, std::int64_t{5}));
  v.SetFilter("Filtro_1", "CLI:Inactivo = 0");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(CliCodes(v, cli), (Codes{3, 4}));
  EXPECT_EQ(v.Filter(), "(CLI:Cod_Cliente >= 3) AND (CLI:Cod_Cliente <= 5) AND (CLI:Inactivo = 0)");
  // A position before the range starts the reading at the range.
  View all(cli);
  ASSERT_TRUE(all.SetOrder(0));
  all.Restart();
  ASSERT_TRUE(all.Next());
  ASSERT_TRUE(v.Reset(all.Position()));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 3u);

  EXPECT_FALSE(v.SetRange({std::int64_t{1}, std::int64_t{2}}));  // more values than components
  EXPECT_EQ(v.Filter(), "(CLI:Inactivo = 0)");
}

TEST_P(ViewTest, OuterJoinsKeepRowsWithoutAMatch) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.SetOrder(0));
  std::vector<std::string> places;
  v.Restart();
  while (v.Next())
    places.push_back(std::to_string(cli.rec.Cod_Cliente) + " " + loc.rec.NombreLocalidad.Text());
  EXPECT_EQ(places, (std::vector<std::string>{"1 Córdoba", "2 Rosario", "3 Córdoba", "4 Rosario",
                                              "5 Córdoba", "12 "}));
  EXPECT_FALSE(v.Join(loc, 0, {"CLI:NoExiste"}));
  EXPECT_FALSE(v.Join(loc, 3, {"CLI:Cod_Postal"}));
}

// Only a missing match leaves a joined buffer empty; a joined file that cannot be read ends the
// reading with its own error instead of showing the row as one without a match, and the row is
// read again once the file can be read.
TEST_P(SqliteViewTest, AJoinedFileThatCannotBeReadStopsTheReading) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.SetOrder(0));
  for (const char* filter : {"", "LOC:NombreLocalidad = 'Rosario'"}) {
    SCOPED_TRACE(filter);
    v.SetFilter("Filtro_1", filter);
    ASSERT_TRUE(v.ApplyFilter());
    v.Restart();
    ASSERT_TRUE(v.Next());
    std::uint32_t first = cli.rec.Cod_Cliente;
    RenameTable(folder.DatabasePath(), "Localida", "Escondida");
    ParkReads();  // as between events: the next read sees the change
    EXPECT_FALSE(v.Next());
    EXPECT_EQ(ErrorCode(), kDriverError);
    EXPECT_NE(FileErrorText(), "");
    EXPECT_EQ(v.ReadPage(5, false, nullptr), 0);
    EXPECT_EQ(ErrorCode(), kDriverError);
    if (*filter) {  // a count without a filter reads no joined file
      EXPECT_EQ(v.Count(), 0);
      EXPECT_EQ(ErrorCode(), kDriverError);
    }
    RenameTable(folder.DatabasePath(), "Escondida", "Localida");
    ParkReads();
    ASSERT_TRUE(v.Next());
    EXPECT_EQ(cli.rec.Cod_Cliente, first == 1 ? 2u : 4u);  // the row after the last one read
    EXPECT_EQ(loc.rec.NombreLocalidad.Text(), "Rosario");
  }
}

TEST_P(ViewTest, AProjectionFillsOnlyItsFieldsAndWhatTheOrderNeeds) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.Project({"CLI:Cod_Cliente", "LOC:NombreLocalidad"}));
  cli.Clear();
  cli.rec.Saldo = 77;
  v.Restart();
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 5u);                     // projected
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Garbarino");  // the order's key
  EXPECT_EQ(cli.rec.Cod_Postal, 5000);                    // the join's link
  EXPECT_EQ(cli.rec.Saldo, 77);                           // left as it was
  EXPECT_EQ(loc.rec.NombreLocalidad.Text(), "Córdoba");   // through the join's own link
  EXPECT_FALSE(v.Project({"CLI:NoExiste"}));
  EXPECT_FALSE(v.Project({"VEN:Fecha"}));
}

// A projected view still filters on the fields it does not fill: the filter reads them from
// storage, also when the filter was applied before the order changed and a new one waits.
TEST_P(ViewTest, AProjectedViewFiltersOnFieldsOutsideItsProjection) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.Project({"CLI:Cod_Cliente", "LOC:NombreLocalidad"}));
  struct Case {
    const char* filter;
    Codes expected;
  } cases[] = {
      {"CLI:Saldo > 1", {1, 12}},
      {"CLI:INACTIVO = 1", {2, 5}},
      {"cli:saldo >= 0 AND CLI:Inactivo = 0", {1, 3, 4, 12}},
      {"UPPER(CLI:Nombre_Cliente) = 'ORTIZ'", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ASSERT_TRUE(v.SetOrder(0));
    v.SetFilter("Filtro_1", c.filter);
    ASSERT_TRUE(v.ApplyFilter());
    EXPECT_EQ(CliCodes(v, cli), c.expected);
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(c.expected.size()));
    // A filter set but not yet applied changes nothing, whatever the order.
    v.SetFilter("Filtro_1", "CLI:Cod_Postal = 2000");
    ASSERT_TRUE(v.SetOrder(0, "+CLI:Saldo"));
    EXPECT_EQ(CliCodes(v, cli), c.expected);
  }
}

// A joined record that is missing (customer 12's locality) is no failure of the count.
TEST_P(ViewTest, CountLeavesThePositionTheBuffersAndAClearStatus) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  ASSERT_TRUE(v.SetOrder(0));
  v.SetFilter("Filtro_1", "LOC:NombreLocalidad = 'Rosario'");
  ASSERT_TRUE(v.ApplyFilter());
  v.Restart();
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 2u);
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(ErrorCode(), 0);
  EXPECT_EQ(cli.rec.Cod_Cliente, 2u);
  EXPECT_EQ(loc.rec.NombreLocalidad.Text(), "Rosario");
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 4u);
  v.SetFilter("Filtro_1", "");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(v.Count(), 6);
}

// A count taken ahead answers the view's count only where it counted what the view lets through
// now; otherwise the view counts itself. Either way the number is the view's, and the count's
// thread builds no thread context (whose start hooks set up a procedure thread).
TEST_P(ViewTest, ACountTakenAheadAnswersOnlyForWhatTheViewLetsThroughNow) {
  // The number the next thread context gets, asked from a thread of the test's own.
  auto next_context = [] {
    int n = 0;
    std::thread([&] {
      n = ThreadNumber();
      EndThreadContext();
    }).join();
    return n;
  };
  using Filters = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    const char* name;
    std::vector<std::string> ahead;  // the filters the count ahead starts with
    Filters view;                    // the view's named filters when it counts
    bool adds_in_between;            // an active customer added through the file in between
    bool in_transaction;             // that customer added in a transaction still open
    std::int64_t expected;
  } cases[] = {
      {"the same filter",
       {"CLI:Inactivo = 0"},
       {{"Filtro_1", "CLI:Inactivo = 0"}},
       false,
       false,
       4},
      {"its conditions in two named filters",
       {"(CLI:Saldo > 1) AND (CLI:Inactivo = 0)"},
       {{"Filtro_2", "CLI:Inactivo = 0"}, {"Filtro_1", "CLI:Saldo > 1"}},
       false,
       false,
       2},
      {"another filter", {"CLI:Inactivo = 0"}, {{"Filtro_1", "CLI:Inactivo = 1"}}, false, false, 2},
      {"a filter it cannot count",
       {"CLI:Inactivo = 0"},
       {{"Filtro_1", "CLI:Inactivo = 0"}, {"5 vsFind", "MATCH(CLI:Nombre_Cliente,'*garcia*',17)"}},
       false,
       false,
       1},
      {"a customer added since",
       {"CLI:Inactivo = 0"},
       {{"Filtro_1", "CLI:Inactivo = 0"}},
       true,
       false,
       5},
      {"a customer added in the thread's transaction",
       {"CLI:Inactivo = 0"},
       {{"Filtro_1", "CLI:Inactivo = 0"}},
       true,
       true,
       5},
  };
  std::uint32_t code = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.in_transaction) {
      ASSERT_TRUE(Logout(1, {&cli}));
      AddCli(++code, "Nuevo", 5000, 0, 0);
    }
    const int before = next_context();
    CountAhead ahead(cli, c.ahead);
    EXPECT_EQ(ahead.Pending(), !c.in_transaction);  // nobody else sees what a transaction wrote
    if (c.adds_in_between && !c.in_transaction) AddCli(++code, "Nuevo", 5000, 0, 0);
    View v(cli);
    ASSERT_TRUE(v.SetOrder(0));
    for (const auto& [id, text] : c.view) v.SetFilter(id, text);
    ASSERT_TRUE(v.ApplyFilter());
    EXPECT_EQ(v.Count(ahead), c.expected);
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_FALSE(ahead.Pending());
    EXPECT_EQ(next_context(), before + 1);
    if (c.in_transaction) {
      ASSERT_TRUE(Rollback());
    } else if (c.adds_in_between) {  // the next case starts from the six customers again
      cli.rec.Cod_Cliente = code;
      ASSERT_TRUE(cli.Get(0));
      ASSERT_TRUE(cli.Delete());
    }
  }
  // A filter that one statement cannot count starts nothing; the view counts.
  CountAhead unused(cli, {"MATCH(CLI:Nombre_Cliente,'*garcia*',17)"});
  EXPECT_FALSE(unused.Pending());
  View v(cli);
  EXPECT_EQ(v.Count(unused), 6);
}

TEST_P(ViewTest, PositionsFindTheirPlaceAfterTheRowIsGone) {
  View v(cli);
  ASSERT_TRUE(v.SetOrder(1));
  v.Restart();
  ASSERT_TRUE(v.Next());  // Garbarino
  ASSERT_TRUE(v.Next());  // GARCIA S.A.
  std::string at = v.Position();
  EXPECT_LE(core::CharCount(at), kViewPositionSize);
  ASSERT_TRUE(cli.Reget(FilePosition{0, {}, v.RecordPosition()}));
  ASSERT_TRUE(cli.Delete());
  ASSERT_TRUE(v.Reset(at));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Juan Garcia");
  ASSERT_TRUE(v.Reset(at));
  ASSERT_TRUE(v.Previous());
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Garbarino");

  // After the form adds a record, the list is positioned on it.
  AddCli(30, "Gardel", 5000, 0, 0);
  ASSERT_TRUE(v.ResetTo(cli.Position().position));
  ASSERT_TRUE(v.Previous());
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Gardel");
  ASSERT_TRUE(v.Previous());
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Garbarino");
  EXPECT_FALSE(v.ResetTo(999999));
  EXPECT_EQ(ErrorCode(), kRecordNotFound);
  ASSERT_TRUE(v.Reset(at));

  for (const char* bad : {"", "V|x", "basura", "V|1||0"}) {
    EXPECT_FALSE(v.Reset(bad)) << bad;
  }
  // The reading stayed where it was.
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Nombre_Cliente.Text(), "Gardel");
}

TEST_P(ViewTest, PositionTextsHoldTheKeyTheExtraComponentsAndTheValues) {
  AddCli(40, "García|Hnos", 5000, 0, 0);  // the seventh record
  View v(cli);
  ASSERT_TRUE(v.SetOrder(2));
  ASSERT_TRUE(v.SetRange({std::int64_t{5000}}, std::string("garcía|"), std::string("garcía|z")));
  v.Restart();
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(v.Position(), "V|2||7|i5000|sGarcía\\|Hnos");
  AddVenta(1, 80000, 360000);
  AddVenta(2, 80000, 360001);
  View w(ven);
  ASSERT_TRUE(w.SetOrder(1, "-VEN:Hora"));
  w.Restart();
  ASSERT_TRUE(w.Next());
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.Position(), "V|1|-2|1|i80000|i360000");
}

TEST_P(ViewTest, APositionTooLongForItsFieldKeepsTheStoredPlace) {
  cli.Clear();
  cli.rec.Cod_Cliente = 50;
  cli.rec.Apodo = std::string(600, '|');
  ASSERT_TRUE(cli.Add());
  View v(cli);
  ASSERT_TRUE(v.SetOrder(3));
  v.Restart();
  std::string position;
  while (v.Next())
    if (cli.rec.Cod_Cliente == 50) position = v.Position();
  ASSERT_FALSE(position.empty());
  EXPECT_LE(core::CharCount(position), kViewPositionSize);
  ASSERT_TRUE(v.Reset(position));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 50u);
  // A position taken in another order is found by its stored place too.
  ASSERT_TRUE(v.SetOrder(0));
  ASSERT_TRUE(v.Reset(position));
  ASSERT_TRUE(v.Next());
  EXPECT_EQ(cli.rec.Cod_Cliente, 50u);
  ASSERT_TRUE(v.Previous());
  EXPECT_EQ(cli.rec.Cod_Cliente, 12u);
}

TEST_P(ViewTest, ReadingWithAFileClosedFails) {
  View v(cli);
  ASSERT_TRUE(v.Join(loc, 0, {"CLI:Cod_Postal"}));
  loc.Close();
  v.Restart();
  EXPECT_FALSE(v.Next());
  EXPECT_EQ(ErrorCode(), kFileNotOpen);
  EXPECT_EQ(v.ReadPage(5, false, nullptr), 0);
}

// The same readings over a plain and a sealed file: a descending decimal key with a range, a
// memo in the filter, pages both ways.
class ViewFilesTest : public BackendTestWith<bool> {  // sealed or not
 protected:
  DataFolder folder{backend()};
};
MERIX_ON_BOTH_BACKENDS_WITH(ViewFilesTest, ::testing::Bool());

TEST_P(ViewFilesTest, DescendingDecimalRangesAndMemoFilters) {
  const FileDecl& decl = param() ? SealedClientesDecl("secreto") : ClientesDecl();
  File<Cliente> f(decl);
  ASSERT_TRUE(f.Open()) << ErrorCode();
  const std::int64_t saldos[] = {150, 2000, 75, 150, 990, -5, 150};
  for (std::uint32_t i = 0; i < 7; ++i) {
    ASSERT_EQ(AddCliente(f, i + 1, "Cliente " + std::to_string(i + 1), saldos[i]), 0);
    if (i % 2 == 0) {
      ASSERT_TRUE(f.Get(0));
      f.rec.Notas = "pago en cuotas";
      ASSERT_TRUE(f.Put());
    }
  }
  View v(f);
  ASSERT_TRUE(v.SetOrder(2));  // -CLI:Saldo
  EXPECT_EQ(v.Order(), "-CLI:Saldo");
  ASSERT_TRUE(v.SetRange({}, std::int64_t{100}, std::int64_t{1000}));
  EXPECT_EQ(v.Filter(), "(CLI:Saldo >= 1.00) AND (CLI:Saldo <= 10.00)");
  auto codes = [&](bool backward) {
    std::vector<std::uint32_t> out;
    v.Restart();
    while (backward ? v.Previous() : v.Next()) out.push_back(f.rec.Codigo);
    return out;
  };
  EXPECT_EQ(codes(false), (std::vector<std::uint32_t>{5, 1, 4, 7}));
  EXPECT_EQ(codes(true), (std::vector<std::uint32_t>{7, 4, 1, 5}));
  v.SetFilter("Filtro_1", "MATCH(CLI:Notas,'*cuotas*',17)");
  ASSERT_TRUE(v.ApplyFilter());
  EXPECT_EQ(codes(false), (std::vector<std::uint32_t>{5, 1, 7}));
  EXPECT_EQ(v.Count(), 3);
  std::vector<std::uint32_t> page;
  v.Restart();
  v.ReadPage(2, false, [&] { page.push_back(f.rec.Codigo); });
  v.ReadPage(2, false, [&] { page.push_back(f.rec.Codigo); });
  EXPECT_EQ(page, (std::vector<std::uint32_t>{5, 1, 7}));
  EXPECT_EQ(f.rec.Notas, "pago en cuotas");
}

}  // namespace
}  // namespace merix::rt::testing
