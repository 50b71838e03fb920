// A view over the dictionary's own files, as the customers' browse reads them: the customers in
// name order with their locality joined by postcode, a page at a time, filtered on the joined
// file's fields and on a DECIMAL member, and counted.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "runtime/data/errors.h"
#include "runtime/data/file.h"
#include "runtime/data/view.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

class VistaClientes : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(loc_.Open());
    ASSERT_TRUE(cli_.Open());
    AddLocality(5000, "Córdoba");
    AddLocality(2000, "Rosario");
    AddCustomer(1, "Pérez", 5000, "1500.25");
    AddCustomer(2, "García", 2000, "-20");
    AddCustomer(3, "Álvarez", 9999, "0");  // a postcode no locality has
    AddCustomer(4, "gómez", 5000, "100.01");
    AddCustomer(5, "Benítez", 0, "300");  // no postcode at all
  }
  void TearDown() override {
    cli_.Close();
    loc_.Close();
    CarpetaDatos::TearDown();
  }
  void AddLocality(std::uint32_t postcode, const char* name) {
    loc_.Clear();
    loc_.rec.Cod_Postal = postcode;
    loc_.rec.NombreLocalidad = name;
    ASSERT_TRUE(loc_.Add()) << rt::Error();
  }
  void AddCustomer(std::uint16_t code, const char* name, std::uint32_t postcode,
                   const char* balance) {
    cli_.Clear();
    cli_.rec.Cod_Cliente = code;
    cli_.rec.Nombre_Cliente = name;
    cli_.rec.COD_POSTAL = postcode;
    cli_.rec.MONTOSALDOCC = *core::Decimal::Parse(balance);
    ASSERT_TRUE(cli_.Add()) << rt::Error();
  }
  // The view as the browse sets it up: by name, each customer with its locality.
  void Shape(rt::View& v) {
    ASSERT_TRUE(v.Join(loc_, loc_.Decl().KeyIndex("LOC:LOC01"), {"CLI:COD_POSTAL"}));
    ASSERT_TRUE(v.SetOrder(cli_.Decl().KeyIndex("CLI:CLI02")));
  }
  // Every row from the current position on: "name, locality".
  std::vector<std::string> Rows(rt::View& v) {
    std::vector<std::string> rows;
    while (v.Next()) rows.push_back(Row());
    EXPECT_EQ(rt::ErrorCode(), rt::kRecordNotAvailable);
    return rows;
  }
  std::string Row() const {
    return cli_.rec.Nombre_Cliente.Text() + ", " + loc_.rec.NombreLocalidad.Text();
  }

  rt::File<LocalidadesRecord> loc_{LocalidadesDecl()};
  rt::File<ClientesRecord> cli_{ClientesDecl()};
};

TEST_F(VistaClientes, CustomersReadInNameOrderWithTheirLocalityJoined) {
  rt::View v(cli_);
  Shape(v);
  // Pages as the browse reads them, each seeking again from where the last one ended.
  std::vector<std::string> first, second;
  v.Restart();
  EXPECT_EQ(v.ReadPage(3, false, [&] { first.push_back(Row()); }), 3);
  EXPECT_EQ(v.ReadPage(3, false, [&] { second.push_back(Row()); }), 2);
  // Case-free, in the Spanish order; a customer whose locality is missing keeps its row.
  EXPECT_EQ(first, (std::vector<std::string>{"Álvarez, ", "Benítez, ", "García, Rosario"}));
  EXPECT_EQ(second, (std::vector<std::string>{"gómez, Córdoba", "Pérez, Córdoba"}));
  EXPECT_EQ(v.Count(), 5);
}

TEST_F(VistaClientes, FiltersReadTheJoinedLocalityAndTheBalance) {
  struct Case {
    const char* filter;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"LOC:NombreLocalidad = 'Córdoba'", {"gómez, Córdoba", "Pérez, Córdoba"}},
      {"UPPER(LOC:NombreLocalidad) = 'CÓRDOBA' AND CLI:MONTOSALDOCC > 100.01", {"Pérez, Córdoba"}},
      {"CLI:MONTOSALDOCC < 0 OR LOC:NombreLocalidad = ''",
       {"Álvarez, ", "Benítez, ", "García, Rosario"}},
      {"CLI:MONTOSALDOCC = 1500.25", {"Pérez, Córdoba"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    rt::View v(cli_);
    Shape(v);
    v.SetFilter("Filtro_1", c.filter);
    ASSERT_TRUE(v.ApplyFilter()) << v.FilterError().message;
    v.Restart();
    EXPECT_EQ(Rows(v), c.rows);
    EXPECT_EQ(v.Count(), static_cast<std::int64_t>(c.rows.size()));
  }
}

}  // namespace
}  // namespace merix::dictionary
