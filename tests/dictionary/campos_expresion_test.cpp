// Filters over the dictionary's files through the expression evaluator: an open file's fields and
// memos are known by name and read from the thread's record buffer, decimals with their places.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/table_access.h"
#include "runtime/core/date.h"
#include "runtime/data/expression.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

class FieldFilters : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
  }
};

TEST_F(FieldFilters, FiltersReadDecimalsDatesTextsAndMemosFromTheBuffers) {
  rt::BindScope procedure;
  for (const rt::FileDecl* d : std::initializer_list<const rt::FileDecl*>{
           &VentasDecl(), &ComprasDecl(), &ClientesDecl(), &CopiaVentasDecl()})
    ASSERT_TRUE(Access(*d).Open());
  auto& ven = Access(VentasDecl()).Buffer<VentasRecord>();
  ven.MontoTotal = *core::Decimal::Parse("123.45");
  ven.Fecha = core::Date(3, 15, 2024);
  ven.Notas = "Entrega urgente por la tarde";
  ven.TipoComprobante = "FC";
  auto& cmp = Access(ComprasDecl()).Buffer<ComprasRecord>();
  cmp.DescRec_1 = *core::Decimal::Parse("-1.5");  // DECIMAL(4,3)
  auto& cli = Access(ClientesDecl()).Buffer<ClientesRecord>();
  cli.Nombre_Cliente = "Pérez";
  cli.NotasFacturacion = "Factura A";

  struct Case {
    const char* filter;
    bool passes;
  };
  const Case cases[] = {
      {"VEN:MontoTotal = 123.45", true},
      {"ven:montototal > 123.4 AND VEN:MontoTotal < 123.46", true},
      {"VEN:MontoTotal = 12345", false},
      {"VEN:MontoTotal * 2 = 246.9", true},
      {"CMP:DescRec_1 = -1.5", true},
      {"MONTH(VEN:Fecha) = 3 AND YEAR(VEN:Fecha) = 2024 AND DAY(VEN:Fecha) = 15", true},
      {"VEN:TipoComprobante = 'FC'", true},
      {"MATCH(VEN:Notas,'*urgente*',17)", true},
      {"INSTRING('Factura',CLI:NotasFacturacion,1,1) = 1", true},
      {"UPPER(CLI:Nombre_Cliente) = 'PÉREZ'", true},
      {"C_VEN:MontoTotal = 0", true},  // the copy's own buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    rt::ExpressionError error;
    rt::Expression e = rt::Expression::Parse(c.filter, error);
    ASSERT_TRUE(e.IsValid()) << error.message << " " << error.name;
    EXPECT_EQ(e.Test(), c.passes);
  }

  // A parsed filter follows the buffer as records are read into it.
  rt::ExpressionError error;
  rt::Expression total = rt::Expression::Parse("VEN:MontoTotal >= 1000", error);
  EXPECT_FALSE(total.Test());
  ven.MontoTotal = core::Decimal(1000);
  EXPECT_TRUE(total.Test());

  // The copies' memos are not known by name.
  rt::Expression memo = rt::Expression::Parse("C_VEN:Notas = ''", error);
  EXPECT_FALSE(memo.IsValid());
  EXPECT_EQ(error.code, rt::kExpressionUnknownName);
}

TEST_F(FieldFilters, TheNamesEndWithTheProcedureThatOpenedTheFile) {
  rt::ExpressionError error;
  {
    rt::BindScope procedure;
    ASSERT_TRUE(Access(LocalidadesDecl()).Open());
    EXPECT_TRUE(rt::Expression::Parse("LOC:Cod_Postal = 0", error).IsValid());
    Access(LocalidadesDecl()).Close();
  }
  EXPECT_FALSE(rt::Expression::Parse("LOC:Cod_Postal = 0", error).IsValid());
  // A procedure that opens the file again, even while it is open, knows the names again.
  ASSERT_TRUE(Access(LocalidadesDecl()).Open());
  rt::BindScope procedure(true);
  ASSERT_TRUE(Access(LocalidadesDecl()).Open());
  EXPECT_TRUE(rt::Expression::Parse("LOC:Cod_Postal = 0", error).IsValid());
}

}  // namespace
}  // namespace merix::dictionary
