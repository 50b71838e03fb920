// The sales VAT book: every closed sales voucher of a month (quotes left out), one line each with
// its amounts split into the book's columns, the period's totals and three summaries of the same
// amounts, by voucher type, by the customer's VAT category and by the customer's province.
//
// The run window takes the month, the year and the first page at its first "Comenzar". The whole
// book is printed by the first record's work, reading the month through the sales file's copy
// so that the frame's view keeps its own buffer; the view then only moves the progress. A month
// whose vouchers print no line delivers nothing.
#include <functional>
#include <memory>
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/ui/message.h"
#include "shell/services/report_frame.h"
#include "vouchers/libro_iva.h"
#include "vouchers/libro_iva_informe.h"

namespace merix::vouchers {

namespace dic = dictionary;
namespace rep = rt::report;

namespace {

// An amount's column: wide enough for "-999.999.999,99" and for each of its captions, with a gap.
constexpr int kAnchoImporte = libro::kAnchoImporte;
constexpr const char* kAnulado = "Comprobante Anulado";

// The files the printing pass reads, open from the preparation to the end of that pass.
struct Lectores {
  dic::TableAccess *copia, *cli, *iva, *loc, *prv;
};

struct EstadoVentas {
  std::unique_ptr<libro::Archivos> archivos;
  Lectores f{};
  libro::Periodo periodo{"Ventas"};
  TasasLibro tasas{};
  bool impreso = false;
  dic::VentasRecord venta;
  std::string nombre, cuit, categoria;
  ImportesVentas linea, totales, sumas;
  std::string titulo_resumen;
  const ResumenLibro<kColumnasVentas>::Entrada* entrada = nullptr;
  ResumenLibro<kColumnasVentas> resumen;
};

// Preparation: the book's rates from the VAT categories, in the order of their codes.
void LeeTasas(EstadoVentas& e) {
  libro::Archivos a;
  dic::TableAccess* iva = a.Abre(dic::CategIVADecl());
  if (!iva) return;
  std::vector<dic::CategIVARecord> categorias;
  iva->File().Set(dic::CategIVADecl().KeyIndex("IVA:IVA01"));
  while (iva->File().Next()) categorias.push_back(iva->Buffer<dic::CategIVARecord>());
  e.tasas = TasasDelLibro(categorias);
}

// ---- layout ----------------------------------------------------------------------------------

int XImporte(int ancho, std::size_t i) {
  return ancho - static_cast<int>(kColumnasVentas - i) * kAnchoImporte;
}

// The captions over the amounts, from `y`.
void RotulosImportes(std::vector<rep::Control>& c, int ancho, int y, const EstadoVentas& e) {
  const int grupo = 3 * kAnchoImporte;
  c.push_back(libro::Rotulo({XImporte(ancho, kNetoRI1), y, grupo, 100},
                            "Operaciones con Resp. Inscr.", rep::Align::kCenter));
  c.push_back(libro::Rotulo({XImporte(ancho, kNetoCF1), y, grupo, 100},
                            "Operaciones con C.F., Exentos", rep::Align::kCenter));
  c.push_back(libro::Rotulo({XImporte(ancho, kNetoCF1), y + 100, grupo, 100}, "y/o no alcanzados",
                            rep::Align::kCenter));
  auto palabras = [&](std::size_t col, std::initializer_list<const char*> ws) {
    int yy = y + 220;
    for (const char* w : ws) {
      c.push_back(
          libro::Rotulo({XImporte(ancho, col), yy, kAnchoImporte, 100}, w, rep::Align::kRight));
      yy += 100;
    }
  };
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t col : {kNetoRI1 + i, kNetoCF1 + i}) {
      palabras(col, {"Neto", "Gravado"});
      c.push_back(libro::Texto(
          {XImporte(ancho, col), y + 420, kAnchoImporte, 100},
          [&e, i] { return TasaImpresa(e.tasas[i]); }, rep::Align::kRight));
    }
  }
  palabras(kOtrasAlicuotas, {"Otras", "alícuotas"});
  palabras(kExentoVentas, {"Exentos"});
  palabras(kIVAVentas, {"I.V.A.", "Débito", "Fiscal"});
  palabras(kRetenciones, {"Retenc."});
  palabras(kTotalVentas, {"Total"});
}

// The amounts of `v()` in their columns, at `y`.
void Importes(std::vector<rep::Control>& c, int ancho, int y,
              std::function<const ImportesVentas&()> v) {
  for (std::size_t i = 0; i < kColumnasVentas; ++i)
    c.push_back(libro::Texto(
        {XImporte(ancho, i), y, kAnchoImporte, libro::kAltoFila},
        [v, i] { return ImporteVentas(v()[i]); }, rep::Align::kRight));
}

rep::Layout Diseno(EstadoVentas& e) {
  rep::Layout l = libro::Hoja();
  const int ancho = l.area.width;
  std::vector<rep::Control> h =
      libro::Membrete(e.periodo, "Libro de IVA Ventas", "C.U.I.T.: ", ancho);
  RotulosImportes(h, ancho, 520, e);
  libro::RotulosIdentificacion(h, 840, XImporte(ancho, 0));
  h.push_back(rep::Line(0, 1060, ancho, 1060));
  l.header = {1100, std::move(h)};

  rep::Band linea{libro::kAltoLinea, {}};
  const dic::VentasRecord& v = e.venta;
  libro::Identifica(
      linea.controls, XImporte(ancho, 0),
      {[&v] { return v.Fecha; },
       [&v] {
         return v.TipoComprobante.Text() + " " + v.LetraComprobante.Text() + " " +
                core::FormatPicture(v.NroComprobante, "@P####-########P");
       },
       [&e] { return e.nombre; }, [&e] { return e.cuit; }, [&e] { return e.categoria; }});
  Importes(linea.controls, ancho, 0, [&e]() -> const ImportesVentas& { return e.linea; });

  rep::Band totales{300, {rep::Line(0, 20, ancho, 20)}};
  totales.controls.push_back(libro::Rotulo({0, 60, 3000, 150}, "Totales para el Período:"));
  Importes(totales.controls, ancho, 60, [&e]() -> const ImportesVentas& { return e.totales; });

  rep::Band cabecera{900, {}};
  cabecera.controls.push_back(libro::Texto({0, 150, 6000, 200}, [&e] { return e.titulo_resumen; }));
  cabecera.controls.back().font = rt::Font{"Arial", 9, rt::kNoColor, rt::kFontBold};
  RotulosImportes(cabecera.controls, ancho, 300, e);
  cabecera.controls.push_back(libro::Rotulo({0, 720, 3000, 100}, "Tipo de Comprobante"));
  cabecera.controls.push_back(rep::Line(0, 850, ancho, 850));

  rep::Band entrada{libro::kAltoFila + 10,
                    {libro::Texto(
                        {0, 0, XImporte(ancho, 0) - 40, libro::kAltoFila},
                        [&e] { return e.entrada ? e.entrada->nombre : std::string(); },
                        rep::Align::kLeft, true)}};
  Importes(entrada.controls, ancho, 0,
           [&e]() -> const ImportesVentas& { return e.entrada->importes; });

  rep::Band suma{300, {rep::Line(0, 20, ancho, 20), libro::Rotulo({0, 60, 3000, 150}, "Totales:")}};
  Importes(suma.controls, ancho, 60, [&e]() -> const ImportesVentas& { return e.sumas; });

  l.details = {linea, totales, cabecera, entrada, suma};
  return l;
}

// ---- the printing pass -----------------------------------------------------------------------

// Steps 3 to 13 for the voucher in the copy's buffer.
void Linea(services::ReportRun& run, EstadoVentas& e, Lectores& f) {
  const auto& v = f.copia->Buffer<dic::VentasRecord>();
  auto& cli = f.cli->Buffer<dic::ClientesRecord>();
  auto& iva = f.iva->Buffer<dic::CategIVARecord>();
  e.venta = v;
  f.cli->File().Clear();
  f.iva->File().Clear();
  if (v.Cod_Cliente != 0) {
    cli.Cod_Cliente = v.Cod_Cliente;
    if (f.cli->FetchOrClear("CLI:CLI01")) {
      iva.Cod_Iva = v.Cod_Iva;
      (void)f.iva->FetchOrClear("IVA:IVA01");
    }
  }
  e.nombre = v.Cod_Cliente == 0 ? kAnulado : cli.Nombre_Cliente.Text();
  e.categoria = core::Sub(iva.Descripcion.Text(), 1, 30);
  LineaVentas l = ColocaVenta(v, iva, e.tasas);
  e.linea = l.linea;
  e.totales += l.linea;
  e.resumen.Suma('C', TipoComprobanteVentas(v.TipoComprobante.Text()), l.linea);
  e.resumen.Suma('I', iva.Descripcion.Text(), l.categoria);
  e.resumen.Suma('P', libro::Provincia(*f.loc, *f.prv, v.Cod_Cliente ? cli.COD_POSTAL : 0),
                 l.linea);
  e.cuit = CuitImpreso(cli.CUIT_CLIENTE);
  run.Engine().Detail(libro::kLinea);
}

// Opens the files of the printing pass (at the preparation, like the frame's own files).
void Abre(EstadoVentas& e) {
  e.archivos = std::make_unique<libro::Archivos>();
  libro::Archivos& a = *e.archivos;
  e.f = {a.Abre(dic::CopiaVentasDecl()), a.Abre(dic::ClientesDecl()), a.Abre(dic::CategIVADecl()),
         a.Abre(dic::LocalidadesDecl()), a.Abre(dic::ProvinciasDecl())};
}

void Imprime(services::ReportRun& run, EstadoVentas& e) {
  if (e.impreso) return;
  e.impreso = true;
  Lectores& f = e.f;
  if (!f.copia || !f.cli || !f.iva || !f.loc || !f.prv) {
    run.Fail("");  // the open's message was shown at the preparation
    return;
  }
  auto& v = f.copia->Buffer<dic::VentasRecord>();
  rt::DataFile& ventas = f.copia->File();
  ventas.Clear();
  v.Fecha = core::Date(e.periodo.mes_run, 1, e.periodo.ano_run);
  ventas.SetAt(dic::CopiaVentasDecl().KeyIndex("C_VEN:VEN16"));
  const bool completo = libro::Recorre(
      run, ventas, "Ventas",
      [&] {
        if (core::Month(v.Fecha) != e.periodo.mes_run || core::Year(v.Fecha) != e.periodo.ano_run)
          return false;
        if (v.ComprobanteCerrado == 0 || v.Presupuesto != 0) return true;
        Linea(run, e, f);
        return true;
      },
      [&] { return libro::Comprobante(v); });
  if (!completo) return;
  libro::Cierre(run, e,
                {{'C', "Resumen por Tipo de Comprobante"},
                 {'I', "Resumen por Categoria de IVA del Cliente"},
                 {'P', "Resumen por Provincia"}});
  e.archivos.reset();
}

}  // namespace

services::ReportDecl DeclLibroIVAVentas() {
  auto e = std::make_shared<EstadoVentas>();
  services::ReportDecl d =
      libro::DeclLibro("LibroIVAVentas", "Libro de IVA Ventas", dic::VentasDecl(), "Ventas",
                       std::shared_ptr<libro::Periodo>(e, &e->periodo), [e] {
                         LeeTasas(*e);
                         Abre(*e);
                       });
  d.layout = [e](services::ReportRun&) { return Diseno(*e); };
  d.each_record = [e](services::ReportRun& run) { Imprime(run, *e); };
  return d;
}

int EjecutaLibroIVAVentas(const services::ReportDecl& decl) {
  dic::FiltroListado() = "Mes = Month(VEN:Fecha) AND Ano = Year(VEN:Fecha) AND VEN:Presupuesto = 0";
  // By the date alone, so that the run's range (DeclLibro) reads only the month: the view only
  // decides whether the book prints and moves the progress, the lines come in their own order.
  return services::EjecutarListado(decl, "+VEN:Fecha");
}

void LibroIVAVentas() {
  EjecutaLibroIVAVentas(DeclLibroIVAVentas());
}

}  // namespace merix::vouchers
