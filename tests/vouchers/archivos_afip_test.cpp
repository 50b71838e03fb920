// The tax authority's import files: the code tables, single vouchers, and a fixture month read
// back by a reader written from the published record layouts (not from our writer) that applies
// the checks the import makes: record lengths and CR LF, each rate record with its voucher, the
// voucher's count of rate records, VAT = rate × net to the cent, and total = sum of the parts.
#include "vouchers/archivos_afip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "dictionary/globales.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/table_records.h"
#include "vouchers/importes_compras.h"
#include "vouchers/importes_ventas.h"

namespace merix::vouchers {
namespace {

namespace dic = dictionary;
using core::Decimal;

// The parsed value is dereferenced without a check, so callers pass only literals that Parse
// accepts.
Decimal DecimalAfip(const char* s) {
  return *Decimal::Parse(s);
}

// ---- the reader: the published layouts, field by field -------------------------------------

// A field: its first position (from 1) and width.
struct Campo {
  // Positions count from 1, as the layouts print them. The direct substr checks further down use
  // offsets from 0, so position 124 here is offset 123 there.
  int desde, ancho;
};
// Needs a line that reaches the field's start, since substr throws when the offset lies past the
// end. Leer ensures this by giving up before it cuts any field if a line has the wrong length.
std::string Tomar(const std::string& linea, Campo c) {
  return linea.substr(c.desde - 1, c.ancho);
}
// An amount field: 15 digits in cents, or "-" and 14 digits.
std::optional<std::int64_t> Monto(const std::string& t) {
  // Fifteen digits fit an int64 with ample room, so the loop needs no overflow check. For example
  // "-00000000000103" reads as -103 cents, and "-00000000000000", which the writer puts for a zero
  // retention, reads as 0.
  if (t.size() != 15) return std::nullopt;
  bool negativo = t[0] == '-';
  std::int64_t v = 0;
  // The sign is skipped only in first place. A minus anywhere else, a blank or a letter makes the
  // whole field unreadable rather than a smaller number.
  for (std::size_t i = negativo ? 1 : 0; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return negativo ? -v : v;
}

// The published fields the checks read.
struct Diseno {
  // Length of a line without its CR LF, because Lineas measures what stands before the line end.
  std::size_t largo;
  Campo clave;                // voucher: type, point of sale, number (1-28 of a rate record)
  Campo total;                // voucher: the total
  // Only amounts that no rate record repeats belong here. Nets and VAT come from the rate records,
  // so listing a field that holds VAT again would count it twice and break the comparison with the
  // total.
  std::vector<Campo> partes;  // voucher: the amounts that add up to the total with the rates
  Campo cantidad, operacion;  // voucher: count of rate records, operation code
  Campo neto, codigo, iva;    // rate record
  std::size_t largo_alicuota;
};
// The values follow the order of Diseno's fields. The parts run without a gap from 124 to 228 and
// then jump to 244, because 229-243 hold the currency, its exchange rate, the record count and the
// operation code. The rate record is key 28 + net 15 + code 4 + VAT 15 = 62.
const Diseno kVentas{
    266,
    {9, 28},
    {109, 15},
    {{124, 15}, {139, 15}, {154, 15}, {169, 15}, {184, 15}, {199, 15}, {214, 15}, {244, 15}},
    {242, 1},
    {243, 1},
    {29, 15},
    {44, 4},
    {48, 15},
    62};
// The rate record has 22 more characters than that of sales, the supplier's document between key
// and net, so the net starts at 51 instead of 29 and the length is 84. The parts skip 240-254, the
// computable VAT, since that VAT already comes in with the rate records.
const Diseno kCompras{
    325,
    {9, 28},
    {105, 15},
    {{120, 15}, {135, 15}, {150, 15}, {165, 15}, {180, 15}, {195, 15}, {210, 15}, {255, 15}},
    {238, 1},
    {239, 1},
    {51, 15},
    {66, 4},
    {70, 15},
    84};

// Rates in hundredths of a percent, so 10.5 % is 1050. Net cents times this number, divided by
// 10000, gives cents of VAT in whole-number arithmetic. The table is written out here instead of
// asking CodigoAlicuota, so that a wrong code from the writer cannot agree with itself.
const std::map<std::string, std::int64_t> kTasaDeCodigo = {
    {"0003", 0}, {"0004", 1050}, {"0005", 2100}, {"0006", 2700}, {"0008", 500}, {"0009", 250}};

// Splits strictly at CR LF and adds to the caller's errors, so one list can collect those of both
// files. An empty file gives no lines and no error, which is the normal case for the rate file of
// a B or C purchase.
std::vector<std::string> Lineas(const std::string& archivo, std::size_t largo,
                                std::vector<std::string>& errores) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < archivo.size()) {
    std::size_t fin = archivo.find("\r\n", i);
    // A last line without its CR LF is reported and dropped, and the loop ends because there is no
    // next start to go on from.
    if (fin == std::string::npos) {
      errores.push_back("línea sin CR LF al final");
      break;
    }
    out.push_back(archivo.substr(i, fin - i));
    // The line is kept even when its length is wrong; the recorded error is what stops Leer from
    // reading fields out of it.
    if (out.back().size() != largo)
      errores.push_back("largo " + std::to_string(out.back().size()) + " en vez de " +
                        std::to_string(largo));
    i = fin + 2;
  }
  return out;
}

// The raw lines are kept beside the errors so that tests can look at single fields. An empty
// errores means that both files passed all the checks Leer makes.
struct Leido {
  std::vector<std::string> comprobantes, alicuotas, errores;
};

// Reads a voucher file and its rate file and applies the import's checks. Rate records belong to
// the vouchers of their type, point of sale and number; vouchers that share those are checked
// together, as the import can only take them.
Leido Leer(const Diseno& d, const std::string& cpte, const std::string& alic) {
  Leido r;
  r.comprobantes = Lineas(cpte, d.largo, r.errores);
  r.alicuotas = Lineas(alic, d.largo_alicuota, r.errores);
  // With a wrong length the fields would be cut at shifted positions, or past the end of the line,
  // and every later message would mislead. Only the format errors are returned then.
  if (!r.errores.empty()) return r;
  struct Grupo {
    // Sums for one key. The count announced by the vouchers is compared with the rate records
    // found, and the vouchers' totals with the sum of their parts, all in whole cents so that the
    // comparison is exact.
    int cantidad = 0, alicuotas = 0;
    std::int64_t totales = 0, partes = 0;
    int comprobantes = 0;
    std::multiset<std::string> codigos;
  };
  std::map<std::string, Grupo> grupos;
  for (const std::string& c : r.comprobantes) {
    const std::string clave = Tomar(c, d.clave);
    Grupo& g = grupos[clave];
    ++g.comprobantes;
    // The count is a single digit and is added up, not stored: two vouchers that share a key and
    // announce one record each must find two records between them.
    g.cantidad += Tomar(c, d.cantidad)[0] - '0';
    for (const Campo& p : d.partes) {
      auto m = Monto(Tomar(c, p));
      // An unreadable amount is reported and then counts as 0, so the reading goes on and the
      // other fields and vouchers are still checked.
      if (!m) r.errores.push_back(clave + ": importe ilegible en " + std::to_string(p.desde));
      g.partes += m.value_or(0);
    }
    auto total = Monto(Tomar(c, d.total));
    if (!total) r.errores.push_back(clave + ": total ilegible");
    g.totales += total.value_or(0);
  }
  for (const std::string& a : r.alicuotas) {
    const std::string clave = Tomar(a, {1, 28});  // the voucher's positions 9-36
    // A rate record whose key no voucher has creates its own group here. Its comprobantes stays at
    // 0, which is how the last loop recognises it.
    Grupo& g = grupos[clave];
    ++g.alicuotas;
    auto neto = Monto(Tomar(a, d.neto)), iva = Monto(Tomar(a, d.iva));
    g.codigos.insert(Tomar(a, d.codigo));
    auto tasa = kTasaDeCodigo.find(Tomar(a, d.codigo));
    // Without both amounts and a known rate nothing can be computed, so the record adds nothing to
    // the parts. It has already been counted in alicuotas and codigos.
    if (!neto || !iva || tasa == kTasaDeCodigo.end()) {
      r.errores.push_back(clave + ": alícuota ilegible");
      continue;
    }
    // VAT = rate × net to the cent, half away from zero (both in hundredths).
    std::int64_t esperado = (tasa->second * *neto + (*neto >= 0 ? 5000 : -5000)) / 10000;
    // A net of 10.10 at 5 % is 500 × 1010 = 505000; adding 5000 and dividing by 10000 gives 51
    // cents, the half cent rounded up. For a negative net 5000 is subtracted, because integer
    // division cuts towards zero.
    if (*iva != esperado)
      r.errores.push_back(clave + ": IVA " + std::to_string(*iva) + " en vez de " +
                          std::to_string(esperado));
    g.partes += *neto + *iva;
  }
  for (const auto& [clave, g] : grupos) {
    // The groups are judged only now, after both files have been read, since a voucher's rate
    // records can stand anywhere in the rate file.
    if (g.comprobantes == 0) r.errores.push_back(clave + ": alícuota sin comprobante");
    // A voucher has one record per rate code.
    for (const std::string& codigo : g.codigos)
      if (g.comprobantes == 1 && g.codigos.count(codigo) > 1)
        r.errores.push_back(clave + ": " + std::to_string(g.codigos.count(codigo)) +
                            " alícuotas de código " + codigo);
    if (g.cantidad != g.alicuotas)
      r.errores.push_back(clave + ": cantidad " + std::to_string(g.cantidad) + ", alícuotas " +
                          std::to_string(g.alicuotas));
    // For a sale of 1000.00 at 21 % the total is 121000 and the parts are net 100000 plus VAT
    // 21000. Even a single cent of difference is an error, so the writer has to place its rounding
    // remainders in one of the part fields.
    if (g.totales != g.partes)
      r.errores.push_back(clave + ": total " + std::to_string(g.totales) + " y suma de partes " +
                          std::to_string(g.partes));
  }
  return r;
}

// ---- the tables --------------------------------------------------------------------------

TEST(CodigosAfipTest, TypeCodesFollowTheTablesAndTheSMECreditInvoices) {
  // The table mixes each type with letters that do and do not have a code. The small-business flag
  // changes invoices and notes only, 001 to 201 and 013 to 213, while TK and LG keep theirs.
  // Purchases take no such flag, so FC A stays 001 there, and M has a code for purchases alone.
  struct Caso {
    const char *tipo, *letra;
    bool mipymes;
    const char* venta;   // "" none
    const char* compra;  // "" none
  } casos[] = {
      {"FC", "A", false, "001", "001"}, {"FC", "B", false, "006", "006"},
      {"FC", "C", false, "011", "011"}, {"FC", "M", false, "", "051"},
      {"FC", "A", true, "201", "001"},  {"NC", "C", true, "213", "013"},
      {"ND", "B", false, "007", "007"}, {"NC", "M", false, "", "053"},
      {"TK", "A", false, "081", "081"}, {"TK", "B", true, "082", "082"},
      {"TK", "C", false, "083", "083"}, {"TK", "X", false, "083", "083"},
      {"CZ", "A", false, "083", ""},    {"CZ", "", false, "083", ""},
      {"LG", "A", false, "063", ""},    {"LG", "B", true, "064", ""},
      {"LG", "C", false, "", ""},       {"FC", "X", false, "", ""},
      {"RC", "A", false, "", ""},       {"OT", "A", false, "", ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(CodigoTipoVenta(c.tipo, c.letra, c.mipymes).value_or(""), c.venta)
        << c.tipo << " " << c.letra;
    EXPECT_EQ(CodigoTipoCompra(c.tipo, c.letra).value_or(""), c.compra) << c.tipo << " " << c.letra;
  }
}

TEST(CodigosAfipTest, RateCodesAreThePublishedOnes) {
  // Here -1 stands for a rate without a code, such as 19. Both "10.5" and "10.50" must give 4, so
  // the lookup has to go by value and not by the way the number was typed.
  const std::pair<const char*, int> casos[] = {{"0", 3}, {"10.5", 4}, {"21", 5},  {"27", 6},
                                               {"5", 8}, {"2.5", 9},  {"19", -1}, {"10.50", 4}};
  for (auto [tasa, codigo] : casos)
    EXPECT_EQ(CodigoAlicuota(DecimalAfip(tasa)).value_or(-1), codigo) << tasa;
}

TEST(CodigosAfipTest, FileNamesLeaveOutBlanksAndWhatCannotStandInAName) {
  // The second name shows what is kept as well as what goes: blanks, slash, comma and backslash
  // disappear, while the points and the accented letter stay. The month is written with two
  // digits.
  EXPECT_EQ(NombreArchivoAfip("ACME SA", 3, 2024, kSufijoComprasCpte),
            "ACMESA-03-2024-ComprasCpte.txt");
  EXPECT_EQ(NombreArchivoAfip(" Pérez/Hijos, S.A.\\ ", 11, 2025, kSufijoVentasAlic),
            "PérezHijosS.A.-11-2025-VentasAlic.txt");
}

// ---- single vouchers ---------------------------------------------------------------------

dic::ClientesRecord Cliente(std::int16_t doc) {
  // The number 7 is the one Venta puts on its vouchers, so the two match in the month test. The
  // name has letters outside ASCII on purpose, to exercise the conversion to single bytes.
  dic::ClientesRecord c;
  c.Cod_Cliente = 7;
  c.Nombre_Cliente = "Ñandú Muñoz";
  c.IDTIPODOC = doc;
  c.CUIT_CLIENTE = 20123456789.0;
  return c;
}

// A closed voucher of March 5 (Date takes the month first) with every amount still unset. Callers
// fill in amounts and then run CalculaTotales, because ArmarVenta leaves out a voucher whose total
// is not the sum of its parts.
dic::VentasRecord Venta(const char* tipo, const char* letra, std::uint8_t discrimina) {
  dic::VentasRecord v;
  v.Fecha = core::Date(3, 5, 2024);
  v.TipoComprobante = tipo;
  v.LetraComprobante = letra;
  v.NroComprobante = ComponeNumeroComprobante({2, 15});
  v.DiscriminaIVA = discrimina;
  v.ComprobanteCerrado = 1;
  v.Cod_Cliente = 7;
  return v;
}

// The record comes by value, so the totals are computed on a copy and the caller can change a
// field and call again, as the test of daily closings does.
LineasComprobante Calculada(dic::VentasRecord v, const dic::ClientesRecord* c) {
  CalculaTotales(v);
  return ArmarVenta(v, c);
}

TEST(ArmarVentaTest, TheFirstExampleFieldByField) {
  dic::VentasRecord v = Venta("FC", "A", 1);
  v.MontoGravado_1 = DecimalAfip("1000");
  v.Alicuota_Gravado_1 = DecimalAfip("21");
  dic::ClientesRecord c = Cliente(80);
  LineasComprobante l = Calculada(v, &c);
  ASSERT_EQ(l.omitido, "");
  ASSERT_EQ(l.comprobante.size(), kLargoVentaCpte);
  // Date 20240305, type 001, point of sale 00002, then the number 15 twice in 20 digits each: 8 +
  // 3 + 5 + 20 + 20 = 56.
  EXPECT_EQ(l.comprobante.substr(0, 56),
            "20240305001000020000000000000000001500000000000000000015");
  EXPECT_EQ(l.comprobante.substr(56, 22), "8000000000020123456789");
  // One byte for each letter: 11 bytes of name and 19 blanks fill the 30. In UTF-8 the three
  // special letters would take two bytes each and shift everything after the name. The literal is
  // split after \xD1 because the following "a" would be read as another hexadecimal digit.
  EXPECT_EQ(l.comprobante.substr(78, 30),
            "\xD1"
            "and\xFA Mu\xF1oz" +
                std::string(19, ' '));
  EXPECT_EQ(l.comprobante.substr(108, 15), "000000000121000");
  // The three retentions at 169-213. They are written with the opposite sign, and a zero retention
  // carries the minus too.
  EXPECT_EQ(l.comprobante.substr(168, 45),
            std::string("-00000000000000") + "-00000000000000" + "-00000000000000");
  EXPECT_EQ(l.comprobante.substr(228, 15),
            "PES00010000001"
            "0");
  ASSERT_EQ(l.alicuotas.size(), 1u);
  // Key of 28 characters, net 1000.00 as 000000000100000, code 0005, VAT 210.00 as
  // 000000000021000.
  EXPECT_EQ(l.alicuotas[0], "00100002000000000000000000150000000001000000005000000000021000");
  EXPECT_FALSE(l.corrige_documento);
}

TEST(ArmarVentaTest, CasesOfRatesCountsOperationCodesAndLeftOut) {
  // Each case sets its amounts through prepara, and discrimina says whether those amounts are net
  // (1) or already contain the VAT (0). For cases marked omitido the expected fields are fillers
  // that are never compared.
  struct Caso {
    const char* nombre;
    std::function<void(dic::VentasRecord&)> prepara;
    std::uint8_t discrimina;
    std::vector<std::string>
        alicuotas;  // net, code and VAT of each record: "000000000100000|0005|..."
    char cantidad, operacion;
    const char* exentos;  // positions 124-138
    bool omitido;
  } casos[] = {
      {"only exempt",
       [](auto& v) { v.MontoExentos = DecimalAfip("500"); },
       1,
       {"000000000000000|0003|000000000000000"},
       '1',
       'N',
       "000000000050000",
       false},
      {"nothing at all",
       [](auto&) {},
       1,
       {"000000000000000|0003|000000000000000"},
       '1',
       '0',
       "000000000000000",
       false},
      {"fourth subtotal",
       [](auto& v) {
         v.MontoGravado_1 = DecimalAfip("1000"), v.Alicuota_Gravado_1 = DecimalAfip("21");
         v.MontoGravado_4 = DecimalAfip("200"), v.Alicuota_Gravado_4 = DecimalAfip("10.5");
       },
       1,
       {"000000000100000|0005|000000000021000", "000000000020000|0004|000000000002100"},
       '2',
       '0',
       "000000000000000",
       false},
      {"0 % and exempt: one record of code 3",
       [](auto& v) {
         // The 0 % subtotal already needs a record of code 3, so the exempt amount must not add a
         // second one; the 20.00 appears only at 124-138.
         v.MontoGravado_1 = DecimalAfip("5.48"), v.Alicuota_Gravado_1 = DecimalAfip("0");
         v.MontoExentos = DecimalAfip("20");
       },
       1,
       {"000000000000548|0003|000000000000000"},
       '1',
       'N',
       "000000000002000",
       false},
      {"two subtotals at 21 %: one record",
       [](auto& v) {
         // The nets are joined before the VAT is worked out: 100.05 + 100.05 = 200.10, and 21 % of
         // that is 42.021, written as 42.02.
         v.MontoGravado_1 = DecimalAfip("100.05"), v.Alicuota_Gravado_1 = DecimalAfip("21");
         v.MontoGravado_4 = DecimalAfip("100.05"), v.Alicuota_Gravado_4 = DecimalAfip("21");
       },
       1,
       {"000000000020010|0005|000000000004202"},
       '1',
       '0',
       "000000000000000",
       false},
      {"fourth subtotal at 5 %",
       [](auto& v) {
         v.MontoGravado_4 = DecimalAfip("200"), v.Alicuota_Gravado_4 = DecimalAfip("5");
       },
       1,
       {"000000000020000|0008|000000000001000"},
       '1',
       '0',
       "000000000000000",
       false},
      {"a rate without code",
       [](auto& v) {
         v.MontoGravado_4 = DecimalAfip("200"), v.Alicuota_Gravado_4 = DecimalAfip("19");
       },
       1,
       {},
       ' ',
       ' ',
       "",
       true},
      {"not discriminated, 100.00 at 21 %",
       [](auto& v) {
         // The VAT is inside the 100.00: net 100 / 1.21 = 82.64 and VAT 17.35 make 99.99. The
         // missing cent goes to 124-138 so that the parts reach the total, and the operation code
         // stays 0 although that field is not zero.
         v.MontoGravado_1 = DecimalAfip("100"), v.Alicuota_Gravado_1 = DecimalAfip("21");
       },
       0,
       {"000000000008264|0005|000000000001735"},
       '1',
       '0',
       "000000000000001",
       false},
      {"not discriminated, 1210.00 at 21 %",
       [](auto& v) {
         // The exact counterpart: 1210 / 1.21 = 1000.00 and VAT 210.00 leave no cent over.
         v.MontoGravado_1 = DecimalAfip("1210"), v.Alicuota_Gravado_1 = DecimalAfip("21");
       },
       0,
       {"000000000100000|0005|000000000021000"},
       '1',
       '0',
       "000000000000000",
       false},
      {"a total that is not its parts",
       [](auto& v) { v.MontoExentos = DecimalAfip("100"); },
       1,
       {},
       ' ',
       ' ',
       "",
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    dic::VentasRecord v = Venta("FC", "B", c.discrimina);
    c.prepara(v);
    CalculaTotales(v);
    // The total is spoiled after CalculaTotales, which would otherwise compute it again: 100.05
    // against parts of 100.00.
    if (std::string(c.nombre) == "a total that is not its parts")
      v.MontoTotal = DecimalAfip("100.05");
    dic::ClientesRecord cli = Cliente(96);
    LineasComprobante l = ArmarVenta(v, &cli);
    EXPECT_EQ(!l.omitido.empty(), c.omitido) << l.omitido;
    if (c.omitido) {
      EXPECT_NE(l.omitido.find("FC B 0002-00000015"), std::string::npos) << l.omitido;
      continue;
    }
    std::vector<std::string> alic;
    // Offsets from 0: after the 28 characters of the key come net, code and VAT.
    for (const std::string& a : l.alicuotas)
      alic.push_back(a.substr(28, 15) + "|" + a.substr(43, 4) + "|" + a.substr(47, 15));
    EXPECT_EQ(alic, c.alicuotas);
    EXPECT_EQ(l.comprobante[241], c.cantidad);
    EXPECT_EQ(l.comprobante[242], c.operacion);
    EXPECT_EQ(l.comprobante.substr(123, 15), c.exentos);
  }
}

// A daily closing goes out as 083 with document 99, number 0 and a fixed name, whatever the
// customer's record says. The customer's document code is 0, which is why corrige_documento is
// expected to be true.
TEST(ArmarVentaTest, DailyClosingsRetentionsAndDocumentCodes) {
  dic::VentasRecord v = Venta("CZ", "B", 0);
  v.MontoGravado_1 = DecimalAfip("1210"), v.Alicuota_Gravado_1 = DecimalAfip("21");
  v.RetencionesIVA = DecimalAfip("12.34");
  v.RetencionesIngresosBrutos =
      DecimalAfip("-1.5");  // a negative retention is written as a perception
  dic::ClientesRecord c = Cliente(0);
  LineasComprobante l = Calculada(v, &c);
  ASSERT_EQ(l.omitido, "");
  EXPECT_EQ(l.comprobante.substr(8, 3), "083");
  EXPECT_EQ(l.comprobante.substr(56, 52), "9900000000000000000000VENTA GLOBAL DIARIA           ");
  EXPECT_EQ(l.comprobante.substr(168, 45),
            std::string("-00000000001234") + "000000000000150" + "-00000000000000");
  EXPECT_TRUE(l.corrige_documento);
  // A customer not found: 99, number 0, a blank name, and nothing to correct.
  v.TipoComprobante = "FC";
  l = Calculada(v, nullptr);
  EXPECT_EQ(l.comprobante.substr(56, 52), "99" + std::string(20, '0') + std::string(30, ' '));
  EXPECT_FALSE(l.corrige_documento);
  // A type and letter without code.
  v.TipoComprobante = "RC";
  EXPECT_NE(Calculada(v, &c).omitido, "");
}

// The voucher is dated in February and booked in March, so a test can tell which of the two dates
// puts it in a month's files. The exchange rate is 1 unless a case gives another.
dic::ComprasRecord Compra(const char* letra, const char* cotizacion = "1") {
  dic::ComprasRecord c;
  c.Cod_Proveedor = 3;
  c.Fecha = core::Date(2, 20, 2024);
  c.Fecha_Contabilizacion = core::Date(3, 2, 2024);
  c.TipoComprobante = "FC";
  c.LetraComprobante = letra;
  c.NroComprobante = ComponeNumeroComprobante({4, 99});
  c.Cotizacion = DecimalAfip(cotizacion);
  return c;
}

dic::ProveedoresRecord Proveedor(std::int16_t doc) {
  dic::ProveedoresRecord p;
  p.Cod_Proveedor = 3;
  p.Nombre_Proveedor = "Agro Sur";
  p.IDTIPODOC = doc;
  p.CUIT_PROVEEDOR = 30712345679.0;
  return p;
}

TEST(ArmarCompraTest, CasesOfLettersRatesAndOperationCodes) {
  struct Caso {
    const char* nombre;
    const char *letra, *cotizacion;
    std::function<void(dic::ComprasRecord&)> prepara;
    std::vector<std::string> codigos;
    char operacion;
    const char* no_gravado;  // 120-134
    const char* exentos;     // 135-149
    bool omitido = false;
  } casos[] = {
      {"B",
       "B",
       "1",
       [](auto& c) { c.MontoMedioCobroGravado21 = DecimalAfip("100"); },
       {},
       '0',
       "000000000012100",
       "000000000000000"},
      {"C exempt",
       "C",
       "1",
       [](auto& c) { c.MontoExentosMedioCobro = DecimalAfip("80"); },
       {},
       'E',
       "000000000008000",
       "000000000000000"},
      {"A exempt only",
       "A",
       "1",
       [](auto& c) { c.MontoExentosMedioCobro = DecimalAfip("80"); },
       {"0003"},
       'E',
       "000000000000000",
       "000000000008000"},
      {"A exempt and 5 %",
       "A",
       "1",
       [](auto& c) {
         c.MontoExentosMedioCobro = DecimalAfip("80"),
         c.MontoMedioCobroGravado05 = DecimalAfip("100");
       },
       {"0008"},
       '0',
       "000000000000000",
       "000000000008000"},
      {"A non-taxed only",
       "A",
       "1",
       [](auto& c) { c.MontoMedioCobroNoGravado = DecimalAfip("10"); },
       {"0003"},
       'N',
       "000000000001000",
       "000000000000000"},
      {"A three rates rounded each",
       "A",
       "1",
       [](auto& c) {
         // Rounded one by one the VAT is 2.12 + 2.73 + 0.51 = 5.36, but the sum before rounding is
         // 5.353, so the total holds 5.35. The cent too many is taken back as -0.01 at 120-134.
         for (auto m : {&dic::ComprasRecord::MontoMedioCobroGravado21,
                        &dic::ComprasRecord::MontoMedioCobroGravado27,
                        &dic::ComprasRecord::MontoMedioCobroGravado05})
           c.*m = DecimalAfip("10.10");
       },
       {"0005", "0006", "0008"},
       '0',
       "-00000000000001",
       "000000000000000"},
      {"A in dollars at 350.25",
       "A",
       "350.25",
       [](auto& c) {
         // In pesos the rounded parts are 43238.36 + 9080.06 + 23778.47 + 2496.74 = 78593.63,
         // while the total of 224.39 dollars × 350.25 is 78592.60. The difference of -1.03 goes to
         // 120-134.
         c.MontoMedioCobroGravado21 = DecimalAfip("123.45"),
         c.MontoMedioCobroGravado10 = DecimalAfip("67.89");
       },
       {"0004", "0005"},
       '0',
       "-00000000000103",
       "000000000000000"},
      {"A typed total off by a peso",
       "A",
       "1",
       [](auto& c) {
         c.MontoMedioCobroGravado21 = DecimalAfip("100");
         c.MontoMedioCobroNoGravado = DecimalAfip("0");
       },
       {},
       ' ',
       "",
       "",
       true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    dic::ComprasRecord c = Compra(k.letra, k.cotizacion);
    k.prepara(c);
    ASSERT_TRUE(RecalculaImportesCompra(c, true));
    // Added after the recalculation, so the stored total no longer agrees with the amounts it was
    // computed from.
    if (k.omitido) c.Monto = c.Monto.Value() + 1;
    dic::ProveedoresRecord p = Proveedor(80);
    LineasComprobante l = ArmarCompra(c, &p);
    EXPECT_EQ(!l.omitido.empty(), k.omitido) << l.omitido;
    if (k.omitido) continue;
    ASSERT_EQ(l.comprobante.size(), kLargoCompraCpte);
    EXPECT_EQ(l.comprobante.substr(0, 8), "20240302");  // the accounting date
    std::vector<std::string> codigos;
    for (const std::string& a : l.alicuotas) codigos.push_back(a.substr(65, 4));
    EXPECT_EQ(codigos, k.codigos);
    EXPECT_EQ(l.comprobante[237], static_cast<char>('0' + k.codigos.size()));
    EXPECT_EQ(l.comprobante[238], k.operacion);
    EXPECT_EQ(l.comprobante.substr(119, 15), k.no_gravado);
    EXPECT_EQ(l.comprobante.substr(134, 15), k.exentos);
    // The same lines also go through the independent reader, which proves that the remainder at
    // 120-134 really closes the sum. Letters B and C pass an empty rate file.
    Leido r = Leer(kCompras, l.comprobante + "\r\n", [&] {
      std::string s;
      for (const std::string& a : l.alicuotas) s += a + "\r\n";
      return s;
    }());
    EXPECT_TRUE(r.errores.empty()) << ::testing::PrintToString(r.errores);
  }
}

// The supplier's document number as "@n020" writes it: digits with zeros in front for a whole
// number, what the picture makes of the others.
TEST(ArmarCompraTest, TheDocumentNumberAsItsPictureWritesIt) {
  // Whole numbers of several lengths, fractions on both sides of the half, a negative number, and
  // 1e19, which has the field's full 20 digits and is beyond the range of a signed 64-bit integer.
  const double casos[] = {
      0, 7, 30712345679.0, 99999999999999.0, 30712345679.4, 30712345679.5, 1e15, 1e19, -5};
  for (double cuit : casos) {
    SCOPED_TRACE(cuit);
    dic::ComprasRecord c = Compra("A");
    c.MontoMedioCobroGravado21 = DecimalAfip("100");
    ASSERT_TRUE(RecalculaImportesCompra(c, true));
    dic::ProveedoresRecord p = Proveedor(80);
    p.CUIT_PROVEEDOR = cuit;
    LineasComprobante l = ArmarCompra(c, &p);
    ASSERT_EQ(l.omitido, "");
    // The expected text comes from FormatPicture itself, so whatever way ArmarCompra writes the
    // number has to agree with the picture for every value in the list.
    EXPECT_EQ(l.comprobante.substr(52, 22), "80" + core::FormatPicture(cuit, "@n020"));
  }
}

// ---- a month through the data files ------------------------------------------------------

class MesAfipTest : public testing::CarpetaTemporal {
 protected:
  // Runs the body on a thread of its own and waits for it, so the captured locals can be read
  // afterwards. The context and the connection belong to that thread and are therefore closed on
  // it, before it ends. An ASSERT that fails in the body leaves only the body; the test itself
  // goes on.
  template <class Body>
  void EnHilo(Body body) {
    std::thread([&] {
      body();
      rt::EndThreadContext();
      rt::CloseThreadConnection();
    }).join();
  }
};

TEST_F(MesAfipTest, TheMonthsFilesPassTheImportsChecks) {
  std::vector<dic::ClientesRecord> clientes{Cliente(0)};
  dic::ClientesRecord otro = Cliente(80);
  otro.Cod_Cliente = 8;
  otro.Nombre_Cliente = "Otro";
  // Both customers start with document code 0, so the checks at the end can tell a corrected
  // record from an untouched one.
  otro.IDTIPODOC = 0;
  clientes.push_back(otro);
  testing::AddRecords(dic::ClientesDecl(), clientes);
  testing::AddRecord(dic::ProveedoresDecl(), Proveedor(0));

  std::vector<dic::VentasRecord> ventas;
  // The codes run from 1 in the order of the calls, and the totals are computed after prepara has
  // set the amounts.
  auto venta = [&](const char* tipo, const char* letra, std::uint8_t discrimina, int numero,
                   std::function<void(dic::VentasRecord&)> prepara) {
    dic::VentasRecord v = Venta(tipo, letra, discrimina);
    v.Cod_CpteVenta = static_cast<std::uint32_t>(ventas.size() + 1);
    v.NroComprobante = ComponeNumeroComprobante({2, static_cast<std::uint32_t>(numero)});
    prepara(v);
    CalculaTotales(v);
    ventas.push_back(v);
  };
  // Non-registered VAT, the fourth subtotal, a split without exact cents, only exempt, nothing.
  venta("FC", "A", 1, 1, [](auto& v) {
    v.MontoGravado_1 = DecimalAfip("1000"), v.Alicuota_Gravado_1 = DecimalAfip("21"),
    v.Alicuota2 = DecimalAfip("10.5");
  });
  venta("FC", "A", 1, 2, [](auto& v) {
    // Both VAT amounts need rounding, 209.9979 to 210.00 and 89.9991 to 90.00, and each rate gives
    // its own record, hence the count of 2 expected below.
    v.MontoGravado_1 = DecimalAfip("999.99"), v.Alicuota_Gravado_1 = DecimalAfip("21");
    v.MontoGravado_4 = DecimalAfip("333.33"), v.Alicuota_Gravado_4 = DecimalAfip("27");
    v.RetencionesGanancias = DecimalAfip("12.34");
  });
  venta("FC", "B", 0, 3, [](auto& v) {
    v.MontoGravado_1 = DecimalAfip("100"), v.Alicuota_Gravado_1 = DecimalAfip("21");
    v.MontoGravado_2 = DecimalAfip("55.55"), v.Alicuota_Gravado_2 = DecimalAfip("10.5");
  });
  venta("FC", "B", 0, 4, [](auto& v) { v.MontoExentos = DecimalAfip("500"); });
  venta("TK", "C", 0, 5, [](auto&) {});
  venta("TK", "X", 0, 5,
        [](auto& v) { v.MontoExentos = DecimalAfip("1"); });  // the same identity: 083
  // This voucher and the next three, each with one field changed (a quotation, one not closed, one
  // without a customer, one of April), stay out of the files without any notice.
  venta("FC", "A", 1, 6, [](auto& v) { v.Presupuesto = 1, v.MontoExentos = DecimalAfip("9"); });
  venta("FC", "A", 1, 7, [](auto& v) { v.ComprobanteCerrado = 0; });
  venta("FC", "A", 1, 8, [](auto& v) { v.Cod_Cliente = 0; });
  venta("FC", "A", 1, 9, [](auto& v) { v.Fecha = core::Date(4, 1, 2024); });
  venta("RC", "A", 1, 10, [](auto& v) { v.Cod_Cliente = 8; });  // no type code: left out
  venta("FC", "A", 1, 11, [](auto& v) {  // 0 % and exempt: one record of code 3
    v.MontoGravado_1 = DecimalAfip("5.48"), v.Alicuota_Gravado_1 = DecimalAfip("0"),
    v.MontoExentos = DecimalAfip("20");
  });
  testing::AddRecords(dic::VentasDecl(), ventas);

  std::vector<dic::ComprasRecord> compras;
  auto compra = [&](const char* letra, const char* cotizacion, int numero,
                    std::function<void(dic::ComprasRecord&)> prepara, bool discrimina = true) {
    dic::ComprasRecord c = Compra(letra, cotizacion);
    c.Cod_Compra = static_cast<std::uint32_t>(compras.size() + 1);
    c.NroComprobante = ComponeNumeroComprobante({4, static_cast<std::uint32_t>(numero)});
    prepara(c);
    // Only letter A with a supplier that discriminates is recalculated as discriminated; B and C
    // never are, whatever the argument says.
    EXPECT_TRUE(RecalculaImportesCompra(c, discrimina && letra[0] == 'A'));
    compras.push_back(c);
  };
  compra("A", "350.25", 1, [](auto& c) {
    c.MontoMedioCobroGravado21 = DecimalAfip("123.45"),
    c.MontoMedioCobroGravado10 = DecimalAfip("67.89");
    c.MontoMedioCobroGravado27 = DecimalAfip("0.07"),
    c.MontoPercepIVAMedioCobro = DecimalAfip("3.33");
  });
  compra("A", "1", 2, [](auto& c) {
    c.MontoMedioCobroGravado21 = DecimalAfip("10.10"),
    c.MontoMedioCobroGravado05 = DecimalAfip("10.10");
    c.MontoMedioCobroGravado10 = DecimalAfip("10.10");
  });
  compra("B", "1", 3, [](auto& c) {
    c.MontoMedioCobroGravado21 = DecimalAfip("100"), c.MontoMedioCobroNoGravado = DecimalAfip("5");
    c.MontoIVAMedioCobro = DecimalAfip("21"), c.MontoIInternosMedioCobro = DecimalAfip("2");
  });
  compra("C", "1", 4, [](auto& c) { c.MontoExentosMedioCobro = DecimalAfip("40"); });
  // The typed VAT of a supplier that does not discriminate: 25.00 where 21 % gives 21.00.
  compra(
      "A", "1", 5,
      [](auto& c) {
        c.MontoMedioCobroGravado21 = DecimalAfip("100"), c.MontoIVAMedioCobro = DecimalAfip("25");
      },
      false);
  // Only the booking date moves to February, which is enough to keep the purchase out of March,
  // although the others carry a February voucher date as well.
  compra("A", "1", 6, [](auto& c) { c.Fecha_Contabilizacion = core::Date(2, 28, 2024); });
  testing::AddRecords(dic::ComprasDecl(), compras);
  ContenidoAfip contenido;
  std::vector<ArchivoAfip> archivos;
  // Reading fills contenido, writing turns it into files, and the document corrections are saved
  // last, from what the reading gathered.
  EnHilo([&] {
    ASSERT_TRUE(LeerPeriodo(3, 2024, contenido));
    archivos = EscribirArchivosAfip(contenido, "Ñandú SA", 3, 2024);
    ASSERT_TRUE(GuardarCorreccionesDocumento(contenido));
  });
  // The results come in a fixed order, purchases before sales and each voucher file before its
  // rate file; the indexes below rely on it.
  ASSERT_EQ(archivos.size(), 4u);
  for (const ArchivoAfip& a : archivos) EXPECT_EQ(a.error, "") << a.nombre;
  EXPECT_EQ(archivos[0].ruta, Datos() / "ComprasVentas" / "ÑandúSA-03-2024-ComprasCpte.txt");
  EXPECT_EQ(Lee(archivos[2].ruta), contenido.ventas_cpte);

  Leido ventas_leidas = Leer(kVentas, Lee(archivos[2].ruta), Lee(archivos[3].ruta));
  Leido compras_leidas = Leer(kCompras, Lee(archivos[0].ruta), Lee(archivos[1].ruta));
  EXPECT_TRUE(ventas_leidas.errores.empty()) << ::testing::PrintToString(ventas_leidas.errores);
  EXPECT_TRUE(compras_leidas.errores.empty()) << ::testing::PrintToString(compras_leidas.errores);
  // Twelve sales were stored and five stay out, numbers 6 to 10. Both vouchers numbered 5 are
  // written, although they share their key.
  ASSERT_EQ(ventas_leidas.comprobantes.size(), 7u);
  ASSERT_EQ(compras_leidas.comprobantes.size(), 4u);  // purchase 5 left out, 6 in February
  // The computable VAT (240-254): none for letters B and C, whatever VAT the voucher carries.
  for (const std::string& c : compras_leidas.comprobantes) {
    const std::string tipo = Tomar(c, {9, 3});
    SCOPED_TRACE(Tomar(c, {9, 28}));
    // Compares two conditions, so it works both ways: B and C must have zeros there, and an A
    // purchase must not.
    EXPECT_EQ(Tomar(c, {240, 15}) == std::string(15, '0'), tipo == "006" || tipo == "011");
  }
  // Non-registered VAT at 139-153; the fourth subtotal's record; the cent at 124-138.
  EXPECT_EQ(ventas_leidas.comprobantes[0].substr(138, 15), "000000000010500");
  EXPECT_EQ(ventas_leidas.comprobantes[1][241], '2');
  EXPECT_EQ(ventas_leidas.comprobantes[0].substr(78, 5),
            "\xD1"
            "and\xFA");
  // The leftovers and the pair of 083 vouchers are named.
  std::string avisos = ::testing::PrintToString(contenido.avisos);
  // Exactly three notices: the sale without a type code, the purchase whose VAT does not fit its
  // rate, and the repeated key. The vouchers left out by date or state add none.
  EXPECT_EQ(contenido.avisos.size(), 3u) << avisos;
  EXPECT_NE(avisos.find("RC A 0002-00000010"), std::string::npos) << avisos;
  EXPECT_NE(avisos.find("Compra FC A 0004-00000005"), std::string::npos) << avisos;
  EXPECT_NE(avisos.find("TK X 0002-00000005"), std::string::npos) << avisos;

  // The document codes: customer 7 written, so 99; customer 8 only on the voucher left out.
  auto cli = testing::AllRecords<dic::ClientesRecord>(dic::ClientesDecl());
  EXPECT_EQ(cli[0].IDTIPODOC, 99);
  EXPECT_EQ(cli[1].IDTIPODOC, 0);
  // The supplier's code 0 becomes 80, while a customer's becomes 99.
  EXPECT_EQ(testing::AllRecords<dic::ProveedoresRecord>(dic::ProveedoresDecl())[0].IDTIPODOC, 80);
}

TEST_F(MesAfipTest, AMonthOutsideTheYearGivesEmptyFilesAndAFileInPlaceOfTheFolderIsNamed) {
  ContenidoAfip contenido;
  std::vector<ArchivoAfip> archivos;
  { std::ofstream(Datos() / "ComprasVentas") << "x"; }
  // The file that takes the folder's name was closed at the end of its block, so it is on disk
  // before the export starts. A month 13 is not a failure for LeerPeriodo: it returns true and
  // finds nothing.
  EnHilo([&] {
    ASSERT_TRUE(LeerPeriodo(13, 2024, contenido));
    archivos = EscribirArchivosAfip(contenido, "ACME SA", 13, 2024);
  });
  EXPECT_EQ(contenido.ventas_cpte, "");
  // All four results come back even when the folder cannot be made; the problem is told in each
  // result's error text, which the test checks on the first.
  ASSERT_EQ(archivos.size(), 4u);
  EXPECT_EQ(archivos[0].nombre, "ACMESA-13-2024-ComprasCpte.txt");
  EXPECT_NE(archivos[0].error.find("hay un archivo con ese nombre"), std::string::npos)
      << archivos[0].error;
}

}  // namespace
}  // namespace merix::vouchers
