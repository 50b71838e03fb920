// The import files' builders. A voucher becomes its voucher line field by field, in the order of
// the published record, and its VAT-rate lines; numbers go through the "@n0<width>" pictures,
// amounts in cents with the layout's sign rule ("-" and 14 digits), texts cut to their width in
// characters and converted to Windows-1252. The parts written are then summed as the import sums
// them, and what the voucher's total leaves over goes to the concepts outside the taxed net when
// it is rounding; beyond that the voucher is left out and named.
#include "vouchers/archivos_afip.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <span>
#include <system_error>
#include <unordered_map>

#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/date.h"
#include "runtime/core/locale.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/transaction.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/file_set.h"
#include "runtime/settings/paths.h"
#include "vouchers/importes_compras.h"
#include "vouchers/libro_iva.h"

namespace merix::vouchers {

namespace {

using core::Decimal;
namespace dic = dictionary;
namespace fs = std::filesystem;

// ---- the code tables ----------------------------------------------------------------------

// One row of a type-code table: the codes for letters A, B, C, M and any other letter ("" none).
struct FilaTipo {
  const char* tipo;
  const char* a;
  const char* b;
  const char* c;
  const char* m;
  const char* otra;
};

// Sales: the SME credit invoices take 200 more in the first three rows; "M" is an other letter.
constexpr FilaTipo kTiposVenta[] = {
    {"FC", "001", "006", "011", "", ""},       {"ND", "002", "007", "012", "", ""},
    {"NC", "003", "008", "013", "", ""},       {"TK", "081", "082", "083", "083", "083"},
    {"CZ", "083", "083", "083", "083", "083"}, {"LG", "063", "064", "", "", ""},
};
constexpr FilaTipo kTiposCompra[] = {
    {"FC", "001", "006", "011", "051", ""},
    {"ND", "002", "007", "012", "052", ""},
    {"NC", "003", "008", "013", "053", ""},
    {"TK", "081", "082", "083", "083", "083"},
};

struct FilaAlicuota {
  std::int64_t centesimos;  // the rate in hundredths of a percent: 2100 is 21 %
  int codigo;
};
constexpr FilaAlicuota kAlicuotas[] = {{0, 3}, {1050, 4}, {2100, 5}, {2700, 6}, {500, 8}, {250, 9}};

std::optional<std::string> Codigo(std::span<const FilaTipo> tabla, std::string_view tipo,
                                  std::string_view letra) {
  for (const FilaTipo& f : tabla) {
    if (core::Clip(tipo) != f.tipo) continue;
    std::string l = core::Clip(letra);
    const char* c = l == "A" ? f.a : l == "B" ? f.b : l == "C" ? f.c : l == "M" ? f.m : f.otra;
    if (*c == '\0') return std::nullopt;
    return std::string(c);
  }
  return std::nullopt;
}

// ---- the field forms ----------------------------------------------------------------------

// A number through "@n0<ancho>". A whole number from 0 that fits is its digits with zeros in
// front, as the picture writes it, made here without the picture engine: a month's files hold
// about twenty such fields per voucher. Other values (negative, fractional, too wide) go through
// the picture.
std::string Cifras(const core::PictureValue& v, int ancho) {
  std::int64_t n = -1;
  if (const auto* entero = std::get_if<std::int64_t>(&v.Get())) {
    n = *entero;
  } else if (const auto* real = std::get_if<double>(&v.Get());
             real && *real >= 0 && *real < 1e15 && *real == std::floor(*real)) {
    n = static_cast<std::int64_t>(*real);
  }
  if (n >= 0) {
    char digitos[24];
    const auto fin = std::to_chars(digitos, digitos + sizeof digitos, n).ptr;
    const auto largo = static_cast<int>(fin - digitos);
    if (largo <= ancho) {
      std::string out(static_cast<std::size_t>(ancho - largo), '0');
      out.append(digitos, fin);
      return out;
    }
  }
  return core::FormatPicture(v, "@n0" + std::to_string(ancho));
}

// An amount in cents, rounded. An amount of at most two places is a whole number of cents
// already: its units are scaled, without Decimal's product and rounding.
std::int64_t Centavos(const Decimal& importe) {
  constexpr core::Int128 kEscala[] = {100, 10, 1};
  constexpr core::Int128 kLimite = core::Int128(1) << 62;
  if (importe.Places() >= 0 && importe.Places() <= 2 && importe.Units() < kLimite &&
      importe.Units() > -kLimite) {
    const core::Int128 centavos = importe.Units() * kEscala[importe.Places()];
    if (centavos < kLimite && centavos > -kLimite) return static_cast<std::int64_t>(centavos);
  }
  return (importe * 100).Rounded(0).ToInt64();
}

// An amount of 15 characters in cents: "-" and 14 digits when negative.
std::string Importe(const Decimal& importe) {
  std::int64_t c = Centavos(importe);
  return c < 0 ? "-" + Cifras(-c, 14) : Cifras(c, 15);
}

// A retention written as the perception field takes it: less than zero, "-" and 14 digits even
// for zero; a negative retention (a perception) is written as the positive amount it is.
std::string Retencion(const Decimal& retencion) {
  return retencion.Sign() >= 0 ? "-" + Cifras(Centavos(retencion), 14) : Importe(-retencion);
}

// The fields that always hold zero, formatted once.
const std::string& CeroImporte() {
  static const std::string cero = Importe(0);
  return cero;
}

std::string FechaAfip(long dia) {
  core::CivilDate d = core::ToCivil(dia);
  return Cifras(d.year, 4) + Cifras(d.month, 2) + Cifras(d.day, 2);
}

// The first `ancho` characters of UTF-8 `texto` in Windows-1252, filled with blanks.
std::string Texto(std::string_view texto, std::size_t ancho) {
  std::size_t fin = 0, caracteres = 0;
  while (fin < texto.size() && caracteres < ancho) {
    ++fin;
    while (fin < texto.size() && (static_cast<unsigned char>(texto[fin]) & 0xC0) == 0x80) ++fin;
    ++caracteres;
  }
  std::string out = core::Utf8ToCp1252(texto.substr(0, fin));
  out.resize(ancho, ' ');
  return out;
}

std::string Nombrar(std::string_view tipo, std::string_view letra, double numero) {
  NumeroComprobante n = SeparaNumeroComprobante(numero);
  return core::Clip(tipo) + " " + core::Clip(letra) + " " +
         core::FormatPicture(n.punto_venta, "@n04") + "-" + core::FormatPicture(n.numero, "@n08");
}

// Whether a text field as written holds a byte that would break its line or the file: a line
// end, a NUL or another control character.
bool ConCaracterDeControl(std::string_view campo) {
  return std::any_of(campo.begin(), campo.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  });
}

std::string NoSePuedeEscribir(const std::string& comprobante, const std::string& campo) {
  return comprobante + ": " + campo +
         " contiene un salto de línea u otro carácter de control y la línea del comprobante "
         "quedaría partida. Corríjalo y vuelva a generar los archivos.";
}

// ---- the rate records and the sum of the parts ----------------------------------------------

struct Alicuota {
  Decimal neto;
  int codigo = 3;
  Decimal iva;
  Decimal tasa;
};

// Adds `neto` at `alicuota` to the voucher's record of that code, or a record of its own: a
// voucher has one record per rate code, its VAT the rate times the net of all its amounts.
void AgregarAlicuota(std::vector<Alicuota>& alicuotas, const Decimal& neto, const Decimal& alicuota,
                     int codigo) {
  auto it = std::find_if(alicuotas.begin(), alicuotas.end(),
                         [codigo](const Alicuota& a) { return a.codigo == codigo; });
  if (it == alicuotas.end()) {
    alicuotas.push_back(Alicuota{.codigo = codigo, .tasa = alicuota});
    it = std::prev(alicuotas.end());
  }
  it->neto += neto;
  it->iva = (it->tasa / 100 * it->neto).Rounded(2);
}

Decimal SumaAlicuotas(const std::vector<Alicuota>& alicuotas) {
  Decimal s;
  for (const Alicuota& a : alicuotas) s += a.neto + a.iva;
  return s;
}

std::string Diferencia(const Decimal& d) {
  return d.Rounded(2).ToString(2);
}

}  // namespace

std::optional<std::string> CodigoTipoVenta(std::string_view tipo, std::string_view letra,
                                           bool mipymes) {
  std::optional<std::string> c = Codigo(kTiposVenta, tipo, letra);
  if (c && mipymes && (*c)[1] <= '1') (*c)[0] = '2';  // 001 to 013 become 201 to 213
  return c;
}

std::optional<std::string> CodigoTipoCompra(std::string_view tipo, std::string_view letra) {
  return Codigo(kTiposCompra, tipo, letra);
}

std::optional<int> CodigoAlicuota(const Decimal& alicuota) {
  for (const FilaAlicuota& f : kAlicuotas)
    if (alicuota == Decimal::FromUnits(f.centesimos, 2)) return f.codigo;
  return std::nullopt;
}

std::string EmpresaSinBlancos(std::string_view empresa) {
  std::string out;
  for (char ch : empresa)
    if (ch != ' ' && ch != '/' && ch != '\\' && ch != ',') out += ch;
  return out;
}

std::string NombreArchivoAfip(std::string_view empresa, int mes, int ano, std::string_view sufijo) {
  return EmpresaSinBlancos(empresa) + "-" + Cifras(mes, 2) + "-" + Cifras(ano, 4) +
         std::string(sufijo);
}

LineasComprobante ArmarVenta(const dic::VentasRecord& v, const dic::ClientesRecord* cliente) {
  LineasComprobante r;
  const std::string tipo = core::Clip(v.TipoComprobante.Text());
  auto nombre = [&] {
    return "Venta " + Nombrar(tipo, v.LetraComprobante.Text(), v.NroComprobante);
  };
  std::optional<std::string> codigo =
      CodigoTipoVenta(tipo, v.LetraComprobante.Text(), v.CpteMIPyMEs != 0);
  if (!codigo) {
    r.omitido = nombre() + ": su tipo y letra no tienen código en el diseño de importación.";
    return r;
  }
  NumeroComprobante n = SeparaNumeroComprobante(v.NroComprobante);
  const std::string numero = Cifras(n.numero, 20);
  r.identidad = *codigo + Cifras(n.punto_venta, 5) + numero;

  // The taxed subtotals (the fourth too), then the exempt record, or a 0 % record for a voucher
  // with neither, so that its count of 1 has its record.
  const std::pair<Decimal, Decimal> gravados[] = {
      {v.MontoSubtotalGravado_1.Value(), v.Alicuota_Gravado_1.Value()},
      {v.MontoSubtotalGravado_2.Value(), v.Alicuota_Gravado_2.Value()},
      {v.MontoSubtotalGravado_3.Value(), v.Alicuota_Gravado_3.Value()},
      {v.MontoSubtotalGravado_4.Value(), v.Alicuota_Gravado_4.Value()}};
  std::vector<Alicuota> alicuotas;
  for (const auto& [subtotal, alicuota] : gravados) {
    if (subtotal.IsZero()) continue;
    Decimal neto = v.DiscriminaIVA != 0 ? subtotal : NetoDeImporteConIVA(subtotal, alicuota);
    if (neto.IsZero()) continue;
    std::optional<int> c = CodigoAlicuota(alicuota);
    if (!c) {
      r.omitido = nombre() + ": la alícuota de " + alicuota.ToString(2) +
                  " % no tiene código en el diseño de importación.";
      return r;
    }
    AgregarAlicuota(alicuotas, neto, alicuota, *c);
  }
  const Decimal exento = v.MontoSubtotalExento.Value();
  if (!exento.IsZero() || alicuotas.empty()) AgregarAlicuota(alicuotas, {}, {}, 3);

  const Decimal no_inscripto = v.MontoIVANoInscripto.Value();
  const Decimal nacionales = v.RetencionesImpuestosNacionales.Value() + v.RetencionesIVA.Value() +
                             v.RetencionesGanancias.Value();
  const Decimal brutos = v.RetencionesIngresosBrutos.Value();
  const Decimal municipales = v.RetencionesImpuestosMunicipales.Value();
  const Decimal total = v.MontoTotal.Value();
  const Decimal diferencia = total - (SumaAlicuotas(alicuotas) + exento + no_inscripto -
                                      nacionales - brutos - municipales);
  const Decimal tolerancia = Decimal::FromUnits(static_cast<std::int64_t>(alicuotas.size()), 2);
  if ((diferencia.Sign() < 0 ? -diferencia : diferencia) > tolerancia) {
    r.omitido = nombre() + ": su total no es la suma de sus importes (diferencia " +
                Diferencia(diferencia) + ").";
    return r;
  }

  int doc = 99;
  double cuit = 0;
  std::string comprador;
  if (tipo == "CZ") {
    comprador = "VENTA GLOBAL DIARIA";
  } else if (cliente) {
    doc = cliente->IDTIPODOC;
    if (doc == 0) doc = 99, r.corrige_documento = true;
    cuit = cliente->CUIT_CLIENTE;
    comprador = cliente->Nombre_Cliente.Text();
  }
  if (cliente && tipo == "CZ" && cliente->IDTIPODOC == 0) r.corrige_documento = true;
  const std::string campo_comprador = Texto(comprador, 30);
  if (ConCaracterDeControl(campo_comprador)) {
    r.error = NoSePuedeEscribir(
        nombre(), "el nombre del cliente " + std::to_string(cliente ? cliente->Cod_Cliente : 0));
    return r;
  }

  std::string& l = r.comprobante;
  l = FechaAfip(v.Fecha) + r.identidad + numero + Cifras(doc, 2) + Cifras(cuit, 20) +
      campo_comprador + Importe(total) + Importe(exento + diferencia) + Importe(no_inscripto) +
      CeroImporte() + Retencion(nacionales) + Retencion(brutos) + Retencion(municipales) +
      CeroImporte() + "PES" + "0001000000" + Cifras(static_cast<int>(alicuotas.size()), 1) +
      (exento.IsZero() ? "0" : "N") + CeroImporte() + "00000000";
  for (const Alicuota& a : alicuotas)
    r.alicuotas.push_back(r.identidad + Importe(a.neto) + Cifras(a.codigo, 4) + Importe(a.iva));
  return r;
}

LineasComprobante ArmarCompra(const dic::ComprasRecord& c,
                              const dic::ProveedoresRecord* proveedor) {
  LineasComprobante r;
  const std::string letra = core::Clip(c.LetraComprobante.Text());
  auto nombre = [&] {
    return "Compra " + Nombrar(c.TipoComprobante.Text(), letra, c.NroComprobante);
  };
  std::optional<std::string> codigo = CodigoTipoCompra(c.TipoComprobante.Text(), letra);
  if (!codigo) {
    r.omitido = nombre() + ": su tipo y letra no tienen código en el diseño de importación.";
    return r;
  }
  NumeroComprobante n = SeparaNumeroComprobante(c.NroComprobante);
  const std::string clave = *codigo + Cifras(n.punto_venta, 5) + Cifras(n.numero, 20);

  int doc = 80;
  double cuit = 0;
  std::string vendedor;
  if (proveedor) {
    doc = proveedor->IDTIPODOC;
    if (doc == 0) doc = 80, r.corrige_documento = true;
    cuit = proveedor->CUIT_PROVEEDOR;
    vendedor = proveedor->Nombre_Proveedor.Text();
  }
  const std::string documento = Cifras(doc, 2) + Cifras(cuit, 20);
  r.identidad = clave + documento;
  const std::string campo_vendedor = Texto(vendedor, 30);
  if (ConCaracterDeControl(campo_vendedor)) {
    r.error =
        NoSePuedeEscribir(nombre(), "el nombre del proveedor " +
                                        std::to_string(proveedor ? proveedor->Cod_Proveedor : 0));
    return r;
  }

  const bool sin_iva = CompraSinCreditoFiscal(letra);
  const Decimal exentos = c.MontoExentos.Value(), no_gravado = c.MontoNoGravado.Value();
  const std::pair<Decimal, std::pair<int, int>> gravados[] = {
      {c.MontoGravado10.Value(), {1050, 4}},
      {c.MontoGravado21.Value(), {2100, 5}},
      {c.MontoGravado27.Value(), {2700, 6}},
      {c.MontoGravado05.Value(), {500, 8}},
      {c.MontoGravado025.Value(), {250, 9}}};
  std::vector<Alicuota> alicuotas;
  if (!sin_iva) {
    for (const auto& [neto, tasa] : gravados)
      if (!neto.IsZero())
        AgregarAlicuota(alicuotas, neto, Decimal::FromUnits(tasa.first, 2), tasa.second);
    if (alicuotas.empty() && (!exentos.IsZero() || !no_gravado.IsZero()))
      AgregarAlicuota(alicuotas, {}, {}, 3);
  }

  const Decimal exentos_campo = sin_iva ? Decimal() : exentos + c.MontoMonotributistas.Value();
  const Decimal otros = c.MontoPercepIVA.Value() + c.MontoPercepGanan.Value() +
                        c.MontoPercIngBrut.Value() + c.MontoIInternos.Value();
  const Decimal total = c.Monto.Value();
  const Decimal diferencia =
      total - (SumaAlicuotas(alicuotas) + no_gravado + exentos_campo + otros);
  if (!sin_iva) {
    // Half a cent of the voucher's currency for each amount converted at its rate, the total
    // included, and a cent for each rate record rounded on its own.
    const Decimal cotizacion = c.Cotizacion.Value();
    int convertidos = 0;
    if (cotizacion != Decimal(1) && !cotizacion.IsZero()) {
      for (const auto& [neto, tasa] : gravados) convertidos += neto.IsZero() ? 0 : 1;
      for (const Decimal& d :
           {exentos, no_gravado, c.MontoMonotributistas.Value(), c.MontoPercepIVA.Value(),
            c.MontoPercepGanan.Value(), c.MontoPercIngBrut.Value(), c.MontoIInternos.Value(),
            c.MontoIVA.Value()})
        convertidos += d.IsZero() ? 0 : 1;
      ++convertidos;
    }
    const Decimal tolerancia =
        Decimal::FromUnits(5, 3) * (cotizacion.Sign() > 0 ? cotizacion : Decimal(1)) * convertidos +
        Decimal::FromUnits(static_cast<std::int64_t>(alicuotas.size()), 2);
    if ((diferencia.Sign() < 0 ? -diferencia : diferencia) > tolerancia) {
      r.omitido = nombre() + ": su total no es la suma de sus importes (diferencia " +
                  Diferencia(diferencia) + ").";
      return r;
    }
  }

  // A voucher of letter B or C does not state its VAT apart: the buyer computes none of it.
  const Decimal iva = c.MontoIVA.Value();
  const Decimal computable = sin_iva ? Decimal() : iva;
  const char* operacion = !iva.IsZero()          ? "0"
                          : !exentos.IsZero()    ? "E"
                          : !no_gravado.IsZero() ? "N"
                                                 : "0";
  std::string& l = r.comprobante;
  l = FechaAfip(c.Fecha_Contabilizacion) + clave + std::string(16, ' ') + documento +
      campo_vendedor + Importe(total) + Importe(no_gravado + diferencia) + Importe(exentos_campo) +
      Importe(c.MontoPercepIVA.Value()) + Importe(c.MontoPercepGanan.Value()) +
      Importe(c.MontoPercIngBrut.Value()) + CeroImporte() + Importe(c.MontoIInternos.Value()) +
      "PES" + "0001000000" + Cifras(static_cast<int>(alicuotas.size()), 1) + operacion +
      Importe(computable) + CeroImporte() + std::string(11, '0') + std::string(30, ' ') +
      CeroImporte();
  for (const Alicuota& a : alicuotas)
    r.alicuotas.push_back(clave + documento + Importe(a.neto) + Cifras(a.codigo, 4) +
                          Importe(a.iva));
  return r;
}

// ---- a month of the data files ---------------------------------------------------------------

namespace {

constexpr int kFinDelArchivo = 33;

// What the reading of one side gathers.
struct Lado {
  std::string& comprobantes;
  std::string& alicuotas;
  std::vector<std::uint16_t>& corregir;
  std::set<std::string> identidades;
};

// `nombre` names the voucher (called only when a message needs it).
template <class Nombre>
void Agregar(ContenidoAfip& out, Lado& lado, const LineasComprobante& l, std::uint16_t codigo,
             Nombre nombre) {
  if (!l.omitido.empty()) {
    out.avisos.push_back("No exportado: " + l.omitido);
    return;
  }
  lado.comprobantes.append(l.comprobante).append("\r\n");
  for (const std::string& a : l.alicuotas) lado.alicuotas.append(a).append("\r\n");
  if (!lado.identidades.insert(l.identidad).second)
    out.avisos.push_back("Dos comprobantes con el mismo código de tipo, punto de venta y número: " +
                         nombre() + " (revise sus alícuotas al importar).");
  if (l.corrige_documento &&
      std::find(lado.corregir.begin(), lado.corregir.end(), codigo) == lado.corregir.end())
    lado.corregir.push_back(codigo);
}

core::Outcome NoEscrito(const LineasComprobante& l) {
  return core::Outcome::Fail(l.error + "|No se escribió ningún archivo.");
}

core::Outcome ErrorDeLectura(const char* archivo) {
  return core::Outcome::Fail(std::string("No se pudo leer todo el archivo de ") + archivo + ": " +
                                 rt::Error() + ".|No se escribió ningún archivo.",
                             rt::ErrorCode());
}

// Opens `decl` for the reading; the access counts one use until the guard goes.
class Abierto {
 public:
  explicit Abierto(const rt::FileDecl& decl) : t_(dic::Access(decl)), ok_(t_.Open()) {}
  ~Abierto() {
    if (ok_) t_.Close();
  }
  bool ok() const { return ok_; }
  dic::TableAccess& t() { return t_; }

 private:
  dic::TableAccess& t_;
  bool ok_;
};

template <class Rec>
const Rec* Buscar(dic::TableAccess& t, std::uint16_t codigo, std::string_view clave,
                  std::uint16_t Rec::*campo) {
  t.Buffer<Rec>() = Rec{};
  t.Buffer<Rec>().*campo = codigo;
  return t.FetchByKey(clave) ? &t.Buffer<Rec>() : nullptr;
}

// The customers or suppliers of a run, each read once by its code (nullopt: not found).
template <class Rec>
class Terceros {
 public:
  Terceros(dic::TableAccess& t, std::string_view clave, std::uint16_t Rec::*campo)
      : t_(t), clave_(clave), campo_(campo) {}
  const Rec* operator()(std::uint16_t codigo) {
    auto [it, nuevo] = vistos_.try_emplace(codigo);
    if (nuevo)
      if (const Rec* r = Buscar(t_, codigo, clave_, campo_)) it->second = *r;
    return it->second ? &*it->second : nullptr;
  }

 private:
  dic::TableAccess& t_;
  std::string_view clave_;
  std::uint16_t Rec::*campo_;
  std::unordered_map<std::uint16_t, std::optional<Rec>> vistos_;
};

bool EnPeriodo(long dia, int mes, int ano) {
  core::CivilDate d = core::ToCivil(dia);
  return d.month == mes && d.year == ano;
}

core::Outcome LeerCompras(int mes, int ano, ContenidoAfip& out) {
  Abierto cmp(dic::ComprasDecl()), pro(dic::ProveedoresDecl());
  if (!cmp.ok() || !pro.ok())
    return core::Outcome::Fail("No se pudieron abrir las compras ni los proveedores.");
  Lado lado{out.compras_cpte, out.compras_alic, out.proveedores_a_corregir, {}};
  rt::DataFile& f = cmp.t().File();
  f.Clear();
  cmp.t().Buffer<dic::ComprasRecord>().Fecha_Contabilizacion = core::Date(mes, 1, ano);
  f.SetAt(dic::ComprasDecl().KeyIndex("CMP:CMP10"));
  Terceros<dic::ProveedoresRecord> proveedor(pro.t(), "PRO:PRO01",
                                             &dic::ProveedoresRecord::Cod_Proveedor);
  while (f.Next()) {
    const dic::ComprasRecord& c = cmp.t().Buffer<dic::ComprasRecord>();  // only its file moves it
    if (!EnPeriodo(c.Fecha_Contabilizacion, mes, ano)) return core::Outcome::Ok();
    if (c.Cod_Proveedor == 0) continue;
    const LineasComprobante l = ArmarCompra(c, proveedor(c.Cod_Proveedor));
    if (!l.error.empty()) return NoEscrito(l);
    Agregar(out, lado, l, c.Cod_Proveedor, [&] {
      return "Compra " +
             Nombrar(c.TipoComprobante.Text(), c.LetraComprobante.Text(), c.NroComprobante);
    });
  }
  return rt::ErrorCode() == kFinDelArchivo ? core::Outcome::Ok() : ErrorDeLectura("compras");
}

core::Outcome LeerVentas(int mes, int ano, ContenidoAfip& out) {
  Abierto ven(dic::VentasDecl()), cli(dic::ClientesDecl());
  if (!ven.ok() || !cli.ok())
    return core::Outcome::Fail("No se pudieron abrir las ventas ni los clientes.");
  Lado lado{out.ventas_cpte, out.ventas_alic, out.clientes_a_corregir, {}};
  rt::DataFile& f = ven.t().File();
  f.Clear();
  ven.t().Buffer<dic::VentasRecord>().Fecha = core::Date(mes, 1, ano);
  f.SetAt(dic::VentasDecl().KeyIndex("VEN:VEN16"));
  Terceros<dic::ClientesRecord> cliente(cli.t(), "CLI:CLI01", &dic::ClientesRecord::Cod_Cliente);
  while (f.Next()) {
    const dic::VentasRecord& v = ven.t().Buffer<dic::VentasRecord>();  // only its file moves it
    if (!EnPeriodo(v.Fecha, mes, ano)) return core::Outcome::Ok();
    if (v.Presupuesto == 1 || v.ComprobanteCerrado == 0 || v.Cod_Cliente == 0) continue;
    const LineasComprobante l = ArmarVenta(v, cliente(v.Cod_Cliente));
    if (!l.error.empty()) return NoEscrito(l);
    Agregar(out, lado, l, v.Cod_Cliente, [&] {
      return "Venta " +
             Nombrar(v.TipoComprobante.Text(), v.LetraComprobante.Text(), v.NroComprobante);
    });
  }
  return rt::ErrorCode() == kFinDelArchivo ? core::Outcome::Ok() : ErrorDeLectura("ventas");
}

// The rows of `file` whose code is in `codigos` and whose document code is still 0 get `codigo`.
template <class Rec>
bool Corregir(const rt::FileDeclOf<Rec>& decl, std::string_view clave,
              std::uint16_t Rec::*campo_codigo, const std::vector<std::uint16_t>& codigos,
              std::int16_t codigo) {
  if (codigos.empty()) return true;
  Abierto a(decl);
  if (!a.ok()) return false;
  for (std::uint16_t c : codigos) {
    if (!Buscar(a.t(), c, clave, campo_codigo)) continue;  // gone meanwhile: nothing to correct
    Rec& r = a.t().Buffer<Rec>();
    if (r.IDTIPODOC != 0) continue;  // another station set it meanwhile
    r.IDTIPODOC = codigo;
    if (!dic::Relations(decl).Update()) return false;
  }
  return true;
}

}  // namespace

core::Outcome LeerPeriodo(int mes, int ano, ContenidoAfip& out) {
  out = ContenidoAfip{};
  if (mes < 1 || mes > 12) return core::Outcome::Ok();  // nothing is in such a month
  ContenidoAfip leido;
  if (core::Outcome o = LeerCompras(mes, ano, leido); !o) return o;
  if (core::Outcome o = LeerVentas(mes, ano, leido); !o) return o;
  out = std::move(leido);
  return core::Outcome::Ok();
}

std::vector<ArchivoAfip> EscribirArchivosAfip(
    const ContenidoAfip& contenido, std::string_view empresa, int mes, int ano,
    const std::function<void(rt::FileSetStep, int)>& punto) {
  const std::pair<const char*, const std::string*> partes[] = {
      {kSufijoComprasCpte, &contenido.compras_cpte},
      {kSufijoComprasAlic, &contenido.compras_alic},
      {kSufijoVentasCpte, &contenido.ventas_cpte},
      {kSufijoVentasAlic, &contenido.ventas_alic}};
  rt::ResolvedPath carpeta = rt::ResolvePath(kCarpetaAfip);
  std::string error_carpeta = carpeta.error;
  if (carpeta) {
    rt::MakeFolder(kCarpetaAfip);
    std::error_code ec;
    if (!fs::is_directory(carpeta.path, ec))
      error_carpeta = "No se pudo crear la carpeta \"" + rt::PathText(carpeta.path) + "\"" +
                      (rt::PathExists(kCarpetaAfip) ? ": hay un archivo con ese nombre." : ".");
  }
  std::vector<ArchivoAfip> archivos;
  std::vector<rt::FileSetPart> juego;
  for (const auto& [sufijo, bytes] : partes) {
    ArchivoAfip a;
    a.nombre = NombreArchivoAfip(empresa, mes, ano, sufijo);
    a.ruta = carpeta.path / a.nombre;
    a.error = error_carpeta;
    juego.push_back({a.nombre, *bytes});
    archivos.push_back(std::move(a));
  }
  if (!error_carpeta.empty()) return archivos;
  // The four go together: a run cut short leaves the month's old set or its new one.
  const rt::FileSetResult r =
      rt::ReplaceFileSet(carpeta.path, NombreArchivoAfip(empresa, mes, ano, ""), juego, punto);
  for (std::size_t i = 0; i < archivos.size(); ++i) archivos[i].error = r.errors[i];
  return archivos;
}

int CompletarArchivosAfip() {
  const rt::ResolvedPath carpeta = rt::ResolvePath(kCarpetaAfip);
  std::error_code ec;
  if (!carpeta || !fs::is_directory(carpeta.path, ec)) return 0;
  return rt::CompleteFileSets(carpeta.path);
}

core::Outcome GuardarCorreccionesDocumento(const ContenidoAfip& contenido) {
  if (contenido.clientes_a_corregir.empty() && contenido.proveedores_a_corregir.empty())
    return core::Outcome::Ok();
  const std::string fallo =
      "No se pudieron guardar los tipos de documento de clientes y proveedores "
      "(quedan como estaban)";
  rt::Transaction t;
  if (!t.Started()) return core::Outcome::Fail(fallo + ": " + rt::Error() + ".", rt::ErrorCode());
  if (!Corregir(dic::ClientesDecl(), "CLI:CLI01", &dic::ClientesRecord::Cod_Cliente,
                contenido.clientes_a_corregir, 99) ||
      !Corregir(dic::ProveedoresDecl(), "PRO:PRO01", &dic::ProveedoresRecord::Cod_Proveedor,
                contenido.proveedores_a_corregir, 80)) {
    t.Rollback();
    return core::Outcome::Fail(fallo + ".");
  }
  if (!t.Commit()) return core::Outcome::Fail(fallo + ": " + rt::Error() + ".", rt::ErrorCode());
  return core::Outcome::Ok();
}

}  // namespace merix::vouchers
