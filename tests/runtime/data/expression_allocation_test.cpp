// A filter runs once per record over years of vouchers: once its buffers have grown, evaluating
// the usual comparisons must not allocate. Counted with a replacement of the global allocator that
// counts only while a test asks it to, on the asking thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/data/expression.h"

// The replacement pair below is matched; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace merix::rt {
namespace {

using namespace std::literals;

struct Record {
  std::int32_t fecha;
  std::uint8_t inactivo;
  std::uint16_t cod_cliente;
  core::Decimal monto;
  core::FixedString<40> nombre;
  std::string notas;
};

TEST(ExpressionAllocation, EvaluatingUsualFiltersAllocatesNothingPerRecord) {
  Record buffer{};
  std::uint16_t local_cliente = 7;
  std::int32_t mes = 3, ano = 2026;
  BindTable names;
  names.Bind("VEN:Fecha", ExprAccessor::Of(&buffer.fecha));
  names.Bind("VEN:Inactivo", ExprAccessor::Of(&buffer.inactivo));
  names.Bind("VEN:Cod_Cliente", ExprAccessor::Of(&buffer.cod_cliente));
  names.Bind("VEN:MontoTotal", ExprAccessor::Of(&buffer.monto));
  names.Bind("CLI:Nombre_Cliente", ExprAccessor::Of(&buffer.nombre));
  names.Bind("VEN:Notas", ExprAccessor::Of(&buffer.notas));
  names.Bind("LOC:Cod_Cliente", ExprAccessor::Of(&local_cliente));
  names.Bind("Mes", ExprAccessor::Of(&mes));
  names.Bind("Ano", ExprAccessor::Of(&ano));

  const char* filters[] = {
      "VEN:Inactivo = 0",
      "Mes = Month(VEN:Fecha) AND Ano = Year(VEN:Fecha) AND VEN:Inactivo = 0",
      "(VEN:Inactivo = 0) AND (LOC:Cod_Cliente = VEN:Cod_Cliente)",
      "MATCH(CLI:Nombre_Cliente,'*o''hara*',17)",
      "MATCH(VEN:MontoTotal,'1210',17) OR VEN:MontoTotal >= 99.99",
      "MATCH(VEN:Notas,'*pago*',17) AND VEN:Notas <> ''",
      "UPPER(CLI:Nombre_Cliente) = 'GARCIA S.A.' OR CLIP(CLI:Nombre_Cliente) & 'x' = 'x'",
      "INT(VEN:MontoTotal / 2) > 100 AND VEN:Fecha - 82000 < 300",
  };
  const std::vector<Record> file = {
      {82257, 0, 7, *core::Decimal::Parse("1210.00"), "O'Hara S.A."sv, "pago en efectivo"},
      {82274, 1, 12, *core::Decimal::Parse("99.99"), "GARCIA S.A."sv, std::string(500, 'p')},
      {81887, 0, 0, *core::Decimal::Parse("0"), "Juan Garcia de la Peña y Asociados"sv, ""},
  };
  for (const char* text : filters) {
    ExpressionError error;
    Expression e = Expression::Parse(text, names, error);
    ASSERT_FALSE(error) << text;
    for (const Record& r : file) {  // first pass: the buffers grow
      buffer = r;
      e.Test();
    }
    long counted = 0;
    for (const Record& r : file) {
      buffer = r;
      counting = true;
      allocations = 0;
      e.Test();
      counting = false;
      counted += allocations;
    }
    EXPECT_EQ(counted, 0) << text;
  }
}

}  // namespace
}  // namespace merix::rt
