// The sales voucher totals, one row of inputs and every output per case, and the article rates
// read from fixtures of VAT categories.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/table_records.h"
#include "vouchers/importes_ventas.h"

namespace merix::core {
// Failures show the amounts as numbers.
inline void PrintTo(const Decimal& d, std::ostream* os) {
  *os << d.ToString();
}
}  // namespace merix::core

namespace merix::vouchers {
namespace {

using core::Decimal;

// value() refuses a text that did not parse, so a mistyped amount in a table stops its test
// instead of counting as zero.
Decimal DecimalImporteVenta(const char* texto) {
  return Decimal::Parse(texto).value();
}

// Rows fill this by position, and whatever a row leaves off at the end keeps its default. A new
// member therefore goes last, or the existing rows shift their values into the wrong fields.
struct Entradas {
  std::array<const char*, 4> gravados{"0", "0", "0", "0"};
  std::array<const char*, 4> alicuotas{"0", "0", "0", "0"};
  const char* exentos = "0";
  const char* descuento = "0";
  const char* recargo = "0";
  // 1 states the VAT apart from the amounts; with 0 the rows expect every VAT output at zero and a
  // total without VAT.
  std::uint8_t discrimina = 1;
  // Applied to the whole subtotal, exempt part included: 350.00 x 10.5 % = 36.75. With discrimina
  // at 0 it counts for nothing, as the second row shows by giving 10.5 and expecting 0.
  const char* alicuota2 = "0";
  // national, gross income, municipal, income tax, VAT
  std::array<const char*, 5> retenciones{"0", "0", "0", "0", "0"};
};

// No defaults here: an output left out of a row would be a null pointer handed to Parse, so each
// row spells out even its zeros.
struct Salidas {
  const char* gravado;
  const char* descuentos;
  const char* recargos;
  std::array<const char*, 4> subtotales;
  const char* subtotal_exento;
  const char* subtotal;
  std::array<const char*, 4> ivas;
  const char* iva_inscripto;
  const char* iva_no_inscripto;
  const char* total;
};

struct CasoTotales {
  const char* nombre;
  Entradas e;
  Salidas s;
};

// The first row, step by step: the discount is 10 % of 1000 + 100, so 110.00; the surcharge is 5 %
// of the 990 left, so 49.50. The taxed part goes 1000 - 100 + 45 = 945.00 and the exempt one 100 -
// 10 + 4.50 = 94.50, together 1039.50. VAT is 21 % of 945.00 = 198.45, which gives the total of
// 1237.95.
const CasoTotales kTotales[] = {
    {"ejemplo: 21 %, exento, descuento 10 % y recargo 5 %",
     {{"1000", "0", "0", "0"}, {"21", "0", "0", "0"}, "100", "10", "5"},
     {"1000.00",
      "110.00",
      "49.50",
      {"945.00", "0", "0", "0"},
      "94.50",
      "1039.50",
      {"198.45", "0", "0", "0"},
      "198.45",
      "0",
      "1237.95"}},
    {"categoría sin discriminar IVA: total = subtotal menos retenciones",
     {{"1000", "0", "0", "0"},
      {"21", "0", "0", "0"},
      "100",
      "0",
      "0",
      0,
      "10.5",
      {"0", "30", "0", "0", "0"}},
     {"1000.00",
      "0",
      "0",
      {"1000.00", "0", "0", "0"},
      "100.00",
      "1100.00",
      {"0", "0", "0", "0"},
      "0",
      "0",
      "1070.00"}},
    {"alícuota de no inscriptos sobre el subtotal con su parte exenta",
     {{"200", "100", "0", "0"}, {"21", "10.5", "0", "0"}, "50", "0", "0", 1, "10.5"},
     {"300.00",
      "0",
      "0",
      {"200.00", "100.00", "0", "0"},
      "50.00",
      "350.00",
      {"42.00", "10.50", "0", "0"},
      "52.50",
      "36.75",
      "439.25"}},
    {"descuento del 100 %: sin recargo y subtotales en cero",
     {{"500", "0", "0", "0"}, {"21", "0", "0", "0"}, "20", "100", "5"},
     {"500.00",
      "520.00",
      "0",
      {"0", "0", "0", "0"},
      "0",
      "0",
      {"0", "0", "0", "0"},
      "0",
      "0",
      "0"}},
    {"retenciones mayores que el total lo dejan negativo",
     {{"100", "0", "0", "0"},
      {"21", "0", "0", "0"},
      "0",
      "0",
      "0",
      1,
      "0",
      {"1", "2", "3", "100", "50"}},
     {"100.00",
      "0",
      "0",
      {"100.00", "0", "0", "0"},
      "0",
      "100.00",
      {"21.00", "0", "0", "0"},
      "21.00",
      "0",
      "-35.00"}},
    // 0.25 x 10 % = 0.025: 0.03 half away from zero, 0.02 cut or half to even.
    {"empate en el descuento",
     {{"0.25", "0", "0", "0"}, {"0", "0", "0", "0"}, "0", "10", "0"},
     {"0.25",
      "0.03",
      "0",
      {"0.22", "0", "0", "0"},
      "0",
      "0.22",
      {"0", "0", "0", "0"},
      "0",
      "0",
      "0.22"}},
    // 0.30 x 15 % = 0.045: 0.05 half away from zero, 0.04 cut or half to even.
    {"empate en el recargo",
     {{"0.30", "0", "0", "0"}, {"0", "0", "0", "0"}, "0", "0", "15"},
     {"0.30",
      "0",
      "0.05",
      {"0.35", "0", "0", "0"},
      "0",
      "0.35",
      {"0", "0", "0", "0"},
      "0",
      "0",
      "0.35"}},
    // 0.50 x 21 % = 0.105 and -0.105: 0.11 and -0.11, not 0.10 and -0.10.
    {"empates en el IVA, de ambos signos, y en el de no inscriptos",
     {{"0.50", "-0.50", "0", "0"}, {"21", "21", "0", "0"}, "0.50", "0", "0", 1, "21"},
     {"0",
      "0",
      "0",
      {"0.50", "-0.50", "0", "0"},
      "0.50",
      "0.50",
      {"0.11", "-0.11", "0", "0"},
      "0",
      "0.11",
      "0.61"}},
    {"las cuatro alícuotas y el exento con descuento y recargo",
     {{"100", "200", "300", "400"}, {"21", "10.5", "27", "2.5"}, "10", "1", "2"},
     {"1000.00",
      "10.10",
      "20.00",
      {"100.98", "201.96", "302.94", "403.92"},
      "10.10",
      "1019.90",
      {"21.21", "21.21", "81.79", "10.10"},
      "134.31",
      "0",
      "1154.21"}},
};

// Test lists name a case by its description, not by its bytes.
void PrintTo(const CasoTotales& c, std::ostream* os) {
  *os << c.nombre;
}

// Test names may hold only letters, digits and underscores and must differ within a suite, which
// the descriptions with their blanks and accents cannot meet. The row's index serves instead, so
// inserting a row renames the tests after it.
struct NombreCaso {
  // A template because each suite passes its own parameter info type; only the index is used.
  template <class Info>
  std::string operator()(const Info& caso) const {
    return "caso" + std::to_string(caso.index);
  }
};

class CalculaTotalesTest : public ::testing::TestWithParam<CasoTotales> {};

// The checks are EXPECT and not ASSERT, so a failing row reports all its wrong amounts in one run.
TEST_P(CalculaTotalesTest, CalculaCadaSalida) {
  const CasoTotales& c = GetParam();
  dictionary::VentasRecord v;
  // Outputs left from an earlier run must not count.
  v.MontoTotal = DecimalImporteVenta("12345");
  // Only the last row has a third taxed amount. In the others this 99 has to come back as 0, which
  // catches a calculation that skips empty amounts without clearing their VAT.
  v.MontoIVAInscripto_3 = DecimalImporteVenta("99");
  v.MontoGravado_1 = DecimalImporteVenta(c.e.gravados[0]);
  v.MontoGravado_2 = DecimalImporteVenta(c.e.gravados[1]);
  v.MontoGravado_3 = DecimalImporteVenta(c.e.gravados[2]);
  v.MontoGravado_4 = DecimalImporteVenta(c.e.gravados[3]);
  v.Alicuota_Gravado_1 = DecimalImporteVenta(c.e.alicuotas[0]);
  v.Alicuota_Gravado_2 = DecimalImporteVenta(c.e.alicuotas[1]);
  v.Alicuota_Gravado_3 = DecimalImporteVenta(c.e.alicuotas[2]);
  v.Alicuota_Gravado_4 = DecimalImporteVenta(c.e.alicuotas[3]);
  v.MontoExentos = DecimalImporteVenta(c.e.exentos);
  v.Porc_Dcto_1 = DecimalImporteVenta(c.e.descuento);
  v.Porc_Rec_1 = DecimalImporteVenta(c.e.recargo);
  v.DiscriminaIVA = c.e.discrimina;
  v.Alicuota2 = DecimalImporteVenta(c.e.alicuota2);
  // The total sees only the sum of the retentions. The row with 1, 2, 3, 100 and 50 makes each of
  // them count: 121.00 - 156 = -35.00, and dropping any one changes the result.
  v.RetencionesImpuestosNacionales = DecimalImporteVenta(c.e.retenciones[0]);
  v.RetencionesIngresosBrutos = DecimalImporteVenta(c.e.retenciones[1]);
  v.RetencionesImpuestosMunicipales = DecimalImporteVenta(c.e.retenciones[2]);
  v.RetencionesGanancias = DecimalImporteVenta(c.e.retenciones[3]);
  v.RetencionesIVA = DecimalImporteVenta(c.e.retenciones[4]);

  // Inputs and outputs share the one record, so the call works in place and the checks read the
  // same v.
  CalculaTotales(v);

  EXPECT_EQ(v.MontoGravado.Value(), DecimalImporteVenta(c.s.gravado));
  EXPECT_EQ(v.Monto_Desc_1.Value(), DecimalImporteVenta(c.s.descuentos));
  EXPECT_EQ(v.Monto_Rec_1.Value(), DecimalImporteVenta(c.s.recargos));
  EXPECT_EQ(v.MontoSubtotalGravado_1.Value(), DecimalImporteVenta(c.s.subtotales[0]));
  EXPECT_EQ(v.MontoSubtotalGravado_2.Value(), DecimalImporteVenta(c.s.subtotales[1]));
  EXPECT_EQ(v.MontoSubtotalGravado_3.Value(), DecimalImporteVenta(c.s.subtotales[2]));
  EXPECT_EQ(v.MontoSubtotalGravado_4.Value(), DecimalImporteVenta(c.s.subtotales[3]));
  EXPECT_EQ(v.MontoSubtotalExento.Value(), DecimalImporteVenta(c.s.subtotal_exento));
  EXPECT_EQ(v.MontoSubtotal.Value(), DecimalImporteVenta(c.s.subtotal));
  EXPECT_EQ(v.MontoIVAInscripto_1.Value(), DecimalImporteVenta(c.s.ivas[0]));
  EXPECT_EQ(v.MontoIVAInscripto_2.Value(), DecimalImporteVenta(c.s.ivas[1]));
  EXPECT_EQ(v.MontoIVAInscripto_3.Value(), DecimalImporteVenta(c.s.ivas[2]));
  EXPECT_EQ(v.MontoIVAInscripto_4.Value(), DecimalImporteVenta(c.s.ivas[3]));
  EXPECT_EQ(v.MontoIVAInscripto.Value(), DecimalImporteVenta(c.s.iva_inscripto));
  EXPECT_EQ(v.MontoIVANoInscripto.Value(), DecimalImporteVenta(c.s.iva_no_inscripto));
  EXPECT_EQ(v.MontoTotal.Value(), DecimalImporteVenta(c.s.total));
}

INSTANTIATE_TEST_SUITE_P(Casos, CalculaTotalesTest, ::testing::ValuesIn(kTotales), NombreCaso());

// A sum that does not fit DECIMAL(7,2) is refused, never wrapped or cut.
TEST(CalculaTotales, UnaSumaQueNoCabeEsUnError) {
  dictionary::VentasRecord v;
  // The largest amount the field holds, 11 digits before the point and 2 after. Both amounts fit
  // alone, so the assignments pass and only their sum, 100000000000.99, can raise the error.
  v.MontoGravado_1 = DecimalImporteVenta("99999999999.99");
  v.MontoGravado_2 = DecimalImporteVenta("1");
  EXPECT_THROW(CalculaTotales(v), core::DecimalError);
}

// ---- article rates -----------------------------------------------------------------------------

struct CasoCategoria {
  std::int16_t codigo;
  // A category fills a slot only with solo_articulos at 1 and exento at 0.
  std::uint8_t solo_articulos, exento;
  const char* alicuota;
};

struct Slot {
  std::int16_t codigo;
  const char* alicuota;
};

struct CasoAlicuotas {
  const char* nombre;
  // Stored in the order listed, which need not be code order; the second case lists 12, 3, 20, 9,
  // 5 on purpose.
  std::vector<CasoCategoria> categorias;
  std::array<Slot, 4> esperados;  // the slots start as {90, 9}, {91, 9}, {92, 9}, {93, 9}
};

// Slots fill from the first without gaps. In the second case the codes sort to 3, 5, 9, 12 and 20
// finds no place. In the third, 2 is exempt and 6 is not for articles only, so 4 takes slot 1 and
// the other three keep their starting values.
const CasoAlicuotas kAlicuotas[] = {
    {"las categorías de un primer arranque llenan tres y dejan la cuarta",
     {{1, 0, 0, "21"},
      {2, 0, 0, "21"},
      {3, 0, 0, "21"},
      {4, 0, 0, "21"},
      {5, 0, 1, "0"},
      {6, 1, 0, "21"},
      {7, 1, 0, "10.5"},
      {8, 1, 0, "27"}},
     {{{6, "21"}, {7, "10.5"}, {8, "27"}, {93, "9"}}}},
    {"con más de cuatro cuentan los cuatro códigos menores",
     {{12, 1, 0, "12"}, {3, 1, 0, "3"}, {20, 1, 0, "20"}, {9, 1, 0, "9.5"}, {5, 1, 0, "5"}},
     {{{3, "3"}, {5, "5"}, {9, "9.5"}, {12, "12"}}}},
    {"una categoría de artículos exenta no llena ninguna",
     {{2, 1, 1, "21"}, {4, 1, 0, "10.5"}, {6, 0, 0, "27"}},
     {{{4, "10.5"}, {91, "9"}, {92, "9"}, {93, "9"}}}},
    {"un archivo vacío deja las cuatro", {}, {{{90, "9"}, {91, "9"}, {92, "9"}, {93, "9"}}}},
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// CasoAlicuotas.
void PrintTo(const CasoAlicuotas& c, std::ostream* os) {
  *os << c.nombre;
}

// Inside merix the bare testing is merix::testing, so GoogleTest's own names need the leading
// colons.
class CargaDatosIVATest : public testing::CarpetaTemporal,
                          public ::testing::WithParamInterface<CasoAlicuotas> {};

TEST_P(CargaDatosIVATest, LlenaLosSlots) {
  const CasoAlicuotas& c = GetParam();
  for (const CasoCategoria& cat : c.categorias) {
    dictionary::CategIVARecord r;
    r.Cod_Iva = cat.codigo;
    r.SoloArticulos = cat.solo_articulos;
    r.IVAEXENTO = cat.exento;
    r.Alicuota1 = DecimalImporteVenta(cat.alicuota);
    merix::testing::AddRecord(dictionary::CategIVADecl(), r);
  }
  // Slots keep their values between cases, so each case sets them first. Codes 90 to 93 and the
  // rate 9 appear in no fixture, so a slot the load did not touch is recognised.
  for (int n = 1; n <= 4; ++n)
    FijaAlicuotaArticulo(n, {static_cast<std::int16_t>(89 + n), DecimalImporteVenta("9")});

  // Starts at -1 so that the 0 expected below can only come from the buffer.
  std::int16_t queda = -1;  // the category left in the buffer, which a form would show
  // The load runs on a thread of its own while the slots are set and read on the test's thread, so
  // the case also shows that they are shared between threads. The join comes before any check,
  // since the lambda writes queda by reference.
  std::thread([&queda] {
    CargaDatosIVA();
    // Read on the loading thread, before its context ends.
    queda =
        dictionary::Access(dictionary::CategIVADecl()).Buffer<dictionary::CategIVARecord>().Cod_Iva;
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();

  // Slots count from 1 and the expected array from 0, hence the n - 1.
  for (int n = 1; n <= 4; ++n) {
    AlicuotaArticulo a = AlicuotaArticuloActual(n);
    EXPECT_EQ(a.cod_iva, c.esperados[n - 1].codigo) << "slot " << n;
    EXPECT_EQ(a.alicuota.Value(), DecimalImporteVenta(c.esperados[n - 1].alicuota)) << "slot " << n;
  }
  // Zero is expected in every case, also when categories were read: the load must leave the buffer
  // cleared and not on the last category it visited.
  EXPECT_EQ(queda, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CargaDatosIVATest, ::testing::ValuesIn(kAlicuotas),
                         NombreCaso());

}  // namespace
}  // namespace merix::vouchers
