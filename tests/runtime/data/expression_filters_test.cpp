// The filters and queries the program's browses and reports use, run over small in-memory files
// the way a view runs them: each filter parsed once against the bound record buffers and locals,
// then evaluated with each record loaded into the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/data/expression.h"

namespace merix::rt {
namespace {

using namespace std::literals;

struct Venta {
  std::uint32_t cod_cpte_venta = 0;
  std::int32_t fecha = 0;  // day number
  std::uint16_t cod_cliente = 0;
  std::uint8_t presupuesto = 0;
  std::uint8_t inactivo = 0;
  core::Decimal monto_total;
  core::FixedString<120> descripcion;
  std::string notas;  // memo
};

struct Cliente {
  std::uint16_t cod_cliente = 0;
  core::FixedString<40> nombre_cliente;
  std::uint8_t inactivo = 0;
};

struct CategIva {
  std::int16_t cod_iva = 0;
  core::FixedString<30> descripcion;
  std::uint8_t solo_articulos = 0;
};

struct Tema {
  std::int32_t fecha = 0;
  core::FixedString<120> asunto;
  std::uint8_t inactivo = 0;
  std::string notas;  // memo
};

core::Decimal Money(std::string_view text) {
  return *core::Decimal::Parse(text);
}

constexpr std::int32_t k15Mar2026 = 82257, k31Mar2026 = 82273, k1Apr2026 = 82274,
                       k10Mar2025 = 81887;

// The thread's bindings as the procedures leave them: the record buffers under their field
// names (as the file layer binds them) and the procedure's locals, in a scope of its own.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bind("VEN:Cod_CpteVenta", ExprAccessor::Of(&ven.cod_cpte_venta));
    Bind("VEN:Fecha", ExprAccessor::Of(&ven.fecha));
    Bind("VEN:Cod_Cliente", ExprAccessor::Of(&ven.cod_cliente));
    Bind("VEN:Presupuesto", ExprAccessor::Of(&ven.presupuesto));
    Bind("VEN:Inactivo", ExprAccessor::Of(&ven.inactivo));
    Bind("VEN:MontoTotal", ExprAccessor::Of(&ven.monto_total));
    Bind("VEN:Descripcion", ExprAccessor::Of(&ven.descripcion));
    Bind("VEN:Notas", ExprAccessor::Of(&ven.notas));
    Bind("CLI:Cod_Cliente", ExprAccessor::Of(&cli.cod_cliente));
    Bind("CLI:Nombre_Cliente", ExprAccessor::Of(&cli.nombre_cliente));
    Bind("CLI:Inactivo", ExprAccessor::Of(&cli.inactivo));
    Bind("IVA:Cod_Iva", ExprAccessor::Of(&iva.cod_iva));
    Bind("IVA:Descripcion", ExprAccessor::Of(&iva.descripcion));
    Bind("IVA:SoloArticulos", ExprAccessor::Of(&iva.solo_articulos));
    Bind("TEM:Fecha", ExprAccessor::Of(&tem.fecha));
    Bind("TEM:Asunto", ExprAccessor::Of(&tem.asunto));
    Bind("TEM:Inactivo", ExprAccessor::Of(&tem.inactivo));
    Bind("TEM:Notas", ExprAccessor::Of(&tem.notas));
    Bind("LOC:Cod_Cliente", ExprAccessor::Of(&loc_cod_cliente));
    Bind("NombreCliente", ExprAccessor::Of(&nombre_cliente));
    Bind("Mes", ExprAccessor::Of(&mes));
    Bind("Ano", ExprAccessor::Of(&ano));
  }

  Expression Parse(const std::string& text) {
    ExpressionError error;
    Expression e = Expression::Parse(text, error);
    EXPECT_FALSE(error) << text << ": " << error.code << " " << error.message;
    return e;
  }

  // The codes of the records of `file` that pass `filter`, loading each into `buffer`.
  template <class Record>
  std::vector<int> Passing(const std::string& filter, const std::vector<Record>& file,
                           Record& buffer, int (*code)(const Record&)) {
    Expression e = Parse(filter);
    std::vector<int> out;
    for (const Record& r : file) {
      buffer = r;
      if (e.Test()) out.push_back(code(r));
    }
    return out;
  }

  std::vector<int> Ventas(const std::string& filter) {
    return Passing<Venta>(filter, ventas, ven,
                          [](const Venta& v) { return int(v.cod_cpte_venta); });
  }
  std::vector<int> Clientes(const std::string& filter) {
    return Passing<Cliente>(filter, clientes, cli,
                            [](const Cliente& c) { return int(c.cod_cliente); });
  }

  BindScope scope_;
  Venta ven;
  Cliente cli;
  CategIva iva;
  Tema tem;
  std::uint16_t loc_cod_cliente = 0;
  core::FixedString<40> nombre_cliente;
  std::int32_t mes = 3, ano = 2026;

  std::vector<Venta> ventas = {
      {1, k15Mar2026, 7, 0, 0, Money("1210.00"), "Factura marzo"sv, "pago en efectivo"},
      {2, k31Mar2026, 7, 1, 0, Money("500.00"), "Presupuesto"sv, ""},
      {3, k1Apr2026, 12, 0, 1, Money("99.99"), "Factura abril"sv, "Pago con cheque"},
      {4, k10Mar2025, 12, 0, 1, Money("10.50"), "Marzo del año anterior"sv, ""},
      {5, k31Mar2026, 0, 0, 1, Money("0"), "Anulado"sv, ""},
  };
  std::vector<Cliente> clientes = {
      {7, "O'Hara S.A."sv, 0},     {12, "GARCIA S.A."sv, 0}, {112, "Juan Garcia"sv, 1},
      {120, "Gargano Hnos."sv, 0}, {13, "Ohara"sv, 0},       {14, "Perez, O'Hara y Cía"sv, 1},
  };
};

TEST_F(FilterTest, ActiveOnlyFiltersOfTheBrowses) {
  EXPECT_EQ(Ventas("VEN:Inactivo = 0"), (std::vector<int>{1, 2}));
  EXPECT_EQ(Clientes("CLI:Inactivo = 0"), (std::vector<int>{7, 12, 120, 13}));
  // field names compare case-free, as the texts of the program spell them in several ways
  EXPECT_EQ(Ventas("ven:INACTIVO = 0"), (std::vector<int>{1, 2}));
  EXPECT_EQ(Ventas("~VEN:Inactivo"), (std::vector<int>{1, 2}));
}

TEST_F(FilterTest, SalesBookPeriodFilterReadsTheBoundMonthAndYear) {
  const std::string filter =
      "Mes = Month(VEN:Fecha) AND Ano = Year(VEN:Fecha) AND VEN:Presupuesto = 0";
  EXPECT_EQ(Ventas(filter), (std::vector<int>{1, 5}));
  mes = 4;  // the run's parameters change after the filter was bound, not the filter
  EXPECT_EQ(Ventas(filter), (std::vector<int>{3}));
  mes = 3;
  ano = 2025;
  EXPECT_EQ(Ventas(filter), (std::vector<int>{4}));
}

TEST_F(FilterTest, SalesBrowseCustomerFilterFollowsTheChosenCustomer) {
  Expression e = Parse("(VEN:Inactivo = 0) AND (LOC:Cod_Cliente = VEN:Cod_Cliente)");
  Expression customer = Parse("LOC:Cod_Cliente = VEN:Cod_Cliente");
  auto run = [&](Expression& f) {
    std::vector<int> out;
    for (const Venta& v : ventas) {
      ven = v;
      if (f.Test()) out.push_back(int(v.cod_cpte_venta));
    }
    return out;
  };
  EXPECT_EQ(run(customer), (std::vector<int>{5}));  // no customer chosen: only cancelled vouchers
  loc_cod_cliente = 12;
  EXPECT_EQ(run(customer), (std::vector<int>{3, 4}));
  loc_cod_cliente = 7;
  EXPECT_EQ(run(e), (std::vector<int>{1, 2}));
}

TEST_F(FilterTest, FindWindowFiltersMatchCaseFreeWildcards) {
  struct Case {
    const char* filter;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"MATCH(CLI:Nombre_Cliente,'*o''hara*',17)", {7, 14}},
      {"MATCH(CLI:Nombre_Cliente,'*garcia*',17)", {12, 112}},
      {"MATCH(CLI:Nombre_Cliente,'gar*',17)", {12, 120}},
      {"MATCH(CLI:Nombre_Cliente,'ohara',17)", {13}},  // the whole value must match
      {"MATCH(CLI:Nombre_Cliente,'o?hara*',17)", {7}},
      {"MATCH(CLI:Nombre_Cliente,'*GARCIA*',0)", {12}},  // without 16 the case counts
      {"MATCH(CLI:Cod_Cliente,'12',17)", {12}},          // a number column compares exactly
      {"MATCH(CLI:Cod_Cliente,'1*',17)", {12, 112, 120, 13, 14}},
  };
  for (const Case& c : cases) EXPECT_EQ(Clientes(c.filter), c.codes) << c.filter;
}

TEST_F(FilterTest, FindFiltersOverVoucherColumnsMemosAndBoundLocals) {
  // A date column takes the typed date in its stored form (the day number).
  EXPECT_EQ(Ventas("MATCH(VEN:Fecha,'82273',17)"), (std::vector<int>{2, 5}));
  // An amount column: the amount's text has no trailing zero decimals.
  EXPECT_EQ(Ventas("MATCH(VEN:MontoTotal,'1210',17)"), (std::vector<int>{1}));
  EXPECT_EQ(Ventas("MATCH(VEN:MontoTotal,'10.5',17)"), (std::vector<int>{4}));
  EXPECT_EQ(Ventas("MATCH(VEN:Descripcion,'*marzo*',17)"), (std::vector<int>{1, 4}));
  // the memo of the record
  EXPECT_EQ(Ventas("MATCH(VEN:Notas,'*pago*',17)"), (std::vector<int>{1, 3}));
  EXPECT_EQ(Ventas("VEN:Notas <> ''"), (std::vector<int>{1, 3}));
  // the customer column of the sales browse is a local that the browse fills per row
  Expression e = Parse("MATCH(NombreCliente,'*hara*',17)");
  nombre_cliente = "Comprobante Anulado";
  EXPECT_FALSE(e.Test());
  nombre_cliente = "O'Hara S.A.";
  EXPECT_TRUE(e.Test());
}

TEST_F(FilterTest, QueryByFormExpressions) {
  Expression upper = Parse("UPPER(IVA:Descripcion)");
  iva.descripcion = "Responsable Inscripto";
  EXPECT_EQ(upper.Evaluate().ToText(), "RESPONSABLE INSCRIPTO");
  iva.descripcion = "Exento en ñandú";
  EXPECT_EQ(upper.Evaluate().ToText(), "EXENTO EN ÑANDÚ");

  Expression query = Parse("UPPER(IVA:Descripcion) = 'EXENTO EN ÑANDÚ' AND IVA:SoloArticulos = 0");
  EXPECT_TRUE(query.Test());
  iva.solo_articulos = 1;
  EXPECT_FALSE(query.Test());
  EXPECT_TRUE(Parse("IVA:SoloArticulos = 1").Test());

  // The topics query compares a date column through UPPER: the day number's text.
  tem.fecha = k15Mar2026;
  EXPECT_EQ(Parse("UPPER(TEM:Fecha)").Evaluate().ToText(), "82257");
  EXPECT_TRUE(Parse("UPPER(TEM:Fecha) = 82257").Test());
  EXPECT_TRUE(Parse("UPPER(TEM:Fecha) >= '82000' AND UPPER(TEM:Fecha) < 82300").Test());
}

TEST_F(FilterTest, TopicsFilterHandedToTheReport) {
  // the browse's active-only, find and query filters, combined as the view combines them
  Expression e = Parse("(TEM:Inactivo = 0) AND (MATCH(TEM:Notas,'*iva*',17))");
  tem = {k15Mar2026, "Cierre"sv, 0, "Presentar el IVA de marzo"};
  EXPECT_TRUE(e.Test());
  tem.inactivo = 1;
  EXPECT_FALSE(e.Test());
  tem = {k15Mar2026, "Cierre"sv, 0, std::string(3000, 'x') + " iva"};  // a long memo
  EXPECT_TRUE(e.Test());
}

// The fixed filters of the other browses and lists: each passes the records whose fields hold the
// tested values and no other.
TEST(FixedFiltersTest, EveryCheckBoxAndModeFilterSelectsByItsFields) {
  struct Case {
    const char* filter;
    const char* left;   // the field (or local) read
    const char* right;  // a second field for comparisons between two names, or nullptr
    std::int64_t passing, failing;
  };
  const Case cases[] = {
      {"PRO:Inactivo = 0", "PRO:Inactivo", nullptr, 0, 1},
      {"USU:Inactivo = 0", "USU:Inactivo", nullptr, 0, 1},
      {"RCM:Inactivo = 0", "RCM:Inactivo", nullptr, 0, 1},
      {"AGE:Inactivo = 0", "AGE:Inactivo", nullptr, 0, 1},
      {"TEM:Inactivo = 0", "TEM:Inactivo", nullptr, 0, 1},
      {"AGG:Completa = 0", "AGG:Completa", nullptr, 0, 1},
      {"IVA:SoloArticulos = 1", "IVA:SoloArticulos", nullptr, 1, 0},
      {"IVA:SoloArticulos = 0", "IVA:SoloArticulos", nullptr, 0, 1},
      {"PRO:Transportista = 1", "PRO:Transportista", nullptr, 1, 0},
      {"PRO:Transportista = 0", "PRO:Transportista", nullptr, 0, 1},
      {"LOC:Cod_Proveedor = CMP:Cod_Proveedor", "CMP:Cod_Proveedor", "LOC:Cod_Proveedor", 0, 9},
  };
  for (const Case& c : cases) {
    std::int64_t field = 0, other = 0;
    BindTable names;
    names.Bind(c.left, ExprAccessor::Of(&field));
    if (c.right != nullptr) names.Bind(c.right, ExprAccessor::Of(&other));
    ExpressionError error;
    Expression e = Expression::Parse(c.filter, names, error);
    ASSERT_FALSE(error) << c.filter;
    field = c.passing;
    EXPECT_TRUE(e.Test()) << c.filter;
    field = c.failing;
    EXPECT_FALSE(e.Test()) << c.filter;
  }

  // the saved export lists of one procedure: a text field against a bound text local
  core::FixedString<50> procedure("ExaminarClientes12"sv);
  core::FixedString<100> saved;
  BindTable names;
  names.Bind("L:Procedure", ExprAccessor::Of(&procedure));
  names.Bind("EXP_C:EPROCEDURE", ExprAccessor::Of(&saved));
  ExpressionError error;
  Expression e = Expression::Parse("(Exp_C:EProcedure = L:Procedure)", names, error);
  ASSERT_FALSE(error);
  saved = "ExaminarClientes12";
  EXPECT_TRUE(e.Test());
  saved = "ExaminarClientes1";
  EXPECT_FALSE(e.Test());
  saved = "examinarclientes12";  // texts compare with their case
  EXPECT_FALSE(e.Test());
}

TEST_F(FilterTest, ErrorsNameTheirCodeAndText) {
  ExpressionError error;
  Expression e = Expression::Parse("VEN:Inactivo = = 0", error);
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(error.code, 800);
  EXPECT_EQ(error.message, "La expresión no es sintácticamente correcta");

  e = Expression::Parse("LOC:Cod_Proveedor = VEN:Cod_Cliente", error);  // not bound here
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(error.code, 801);
  EXPECT_EQ(error.message, "No se encontró la variable");
  EXPECT_EQ(error.name, "LOC:Cod_Proveedor");
  EXPECT_EQ(error.offset, 0u);

  e = Expression::Parse("VEN:Inactivo = 0", error);
  EXPECT_TRUE(e.IsValid());
  EXPECT_FALSE(error);  // a later success clears the error
}

}  // namespace
}  // namespace merix::rt
