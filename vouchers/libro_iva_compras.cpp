// The purchases VAT book: every purchase voucher accounted in a month, one line each with its
// thirteen stored amounts (negated for a credit note), the period's totals and the summaries by
// voucher type, by the supplier's VAT category and by the supplier's province. Purchase orders
// ("OC", "PC"), vouchers without supplier or number, and the suppliers kept out of the book are
// left out. The sales book (libro_iva_ventas.cpp) runs the same way: one printing pass at the
// first record, through the file's copy, with the frame's view reading only for the progress.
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

// The files the printing pass reads, open from the preparation to the end of that pass.
struct Lectores {
  dic::TableAccess *copia, *pro, *iva, *loc, *prv;
};

struct EstadoCompras {
  std::unique_ptr<libro::Archivos> archivos;
  Lectores f{};
  libro::Periodo periodo{"Compras"};
  bool impreso = false;
  dic::ComprasRecord compra;
  std::string nombre, cuit, categoria;
  ImportesCompras linea, totales, sumas;
  std::string titulo_resumen;
  const ResumenLibro<kColumnasCompras>::Entrada* entrada = nullptr;
  ResumenLibro<kColumnasCompras> resumen;
};

// ---- layout ----------------------------------------------------------------------------------

// An amount's column: wide enough for "-999.999.999,99" and each line of its captions, with a gap.
struct Columna {
  std::vector<const char*> palabras;  // over the line's column, one line each
  std::vector<const char*> resumen;   // over the summaries' column, one line each
  int ancho = libro::kAnchoImporte;
};
const Columna kColumnas[kColumnasCompras] = {
    {{"Neto", "Gravado", "21 %"}, {"Neto", "21 %"}},
    {{"Neto", "Gravado", "10,50 %"}, {"Neto", "10,5 %"}},
    {{"Neto", "Gravado", "27 %"}, {"Neto", "27 %"}},
    {{"Neto", "Gravado", "5 %"}, {"Neto", "5 %"}},
    {{"Neto", "Gravado", "2,5 %"}, {"Neto", "2,5 %"}},
    {{"I.V.A.", "Crédito", "Fiscal"}, {"IVA", "Cred. Fisc."}},
    {{"Compras", "No", "Gravadas", "y Exentas"}, {"IVA", "Exentos"}},
    {{"Compras", "a", "Monotrib."}, {"Monotributistas"}},
    {{"Percep.", "de", "I.V.A."}, {"Perc.", "IVA"}},
    {{"Percep.", "de", "I. Brutos"}, {"Per.", "I.Brutos"}},
    {{"Percep.", "de", "Ganancias"}, {"Ret.", "Ganancias"}},
    {{"Impuestos", "Internos"}, {"I.", "Internos"}},
    {{"Total"}, {"Total"}},
};

int XImporte(int ancho, std::size_t i) {
  for (std::size_t j = i; j < kColumnasCompras; ++j) ancho -= kColumnas[j].ancho;
  return ancho;
}

// Captions stacked from `y` over each amount's column.
void Rotulos(std::vector<rep::Control>& c, int ancho, int y,
             std::vector<const char*> Columna::*lineas) {
  for (std::size_t i = 0; i < kColumnasCompras; ++i) {
    int yy = y;
    for (const char* w : kColumnas[i].*lineas) {
      c.push_back(
          libro::Rotulo({XImporte(ancho, i), yy, kColumnas[i].ancho, 100}, w, rep::Align::kRight));
      yy += 100;
    }
  }
}

// The amounts of `v()` at `y`; with `total_cero`, the total shows zero as 0,00.
void Importes(std::vector<rep::Control>& c, int ancho, int y, bool total_cero,
              std::function<const ImportesCompras&()> v) {
  for (std::size_t i = 0; i < kColumnasCompras; ++i) {
    const bool cero = total_cero && i == kTotalCompras;
    c.push_back(libro::Texto(
        {XImporte(ancho, i), y, kColumnas[i].ancho, libro::kAltoFila},
        [v, i, cero] { return cero ? ImporteComprasTotal(v()[i]) : ImporteCompras(v()[i]); },
        rep::Align::kRight));
  }
}

rep::Layout Diseno(EstadoCompras& e) {
  rep::Layout l = libro::Hoja();
  const int ancho = l.area.width;
  std::vector<rep::Control> h =
      libro::Membrete(e.periodo, "Libro de IVA Compras", "C.U.I.T.:", ancho);
  Rotulos(h, ancho, 560, &Columna::palabras);
  libro::RotulosIdentificacion(h, 860, XImporte(ancho, 0));
  h.push_back(rep::Line(0, 1060, ancho, 1060));
  l.header = {1100, std::move(h)};

  rep::Band linea{libro::kAltoLinea, {}};
  const dic::ComprasRecord& c = e.compra;
  libro::Identifica(
      linea.controls, XImporte(ancho, 0),
      {[&c] { return c.Fecha_Contabilizacion; },
       [&c] {
         return c.TipoComprobante.Text() + " " + c.LetraComprobante.Text() + " " +
                core::FormatPicture(c.NroComprobante, "@P####-########P");
       },
       [&e] { return e.nombre; }, [&e] { return e.cuit; }, [&e] { return e.categoria; }});
  Importes(linea.controls, ancho, 0, true, [&e]() -> const ImportesCompras& { return e.linea; });

  rep::Band totales{300, {rep::Line(0, 20, ancho, 20)}};
  totales.controls.push_back(libro::Rotulo({0, 60, 3000, 150}, "Totales para el Período:"));
  Importes(totales.controls, ancho, 60, true,
           [&e]() -> const ImportesCompras& { return e.totales; });

  rep::Band cabecera{660, {}};
  cabecera.controls.push_back(libro::Texto({0, 150, 6000, 200}, [&e] { return e.titulo_resumen; }));
  cabecera.controls.back().font = rt::Font{"Arial", 9, rt::kNoColor, rt::kFontBold};
  cabecera.controls.push_back(libro::Rotulo({0, 480, 3000, 100}, "Tipo de Comprobante:"));
  Rotulos(cabecera.controls, ancho, 380, &Columna::resumen);
  cabecera.controls.push_back(rep::Line(0, 620, ancho, 620));

  rep::Band entrada{libro::kAltoFila + 10,
                    {libro::Texto(
                        {0, 0, XImporte(ancho, 0) - 40, libro::kAltoFila},
                        [&e] { return e.entrada ? e.entrada->nombre : std::string(); },
                        rep::Align::kLeft, true)}};
  Importes(entrada.controls, ancho, 0, false,
           [&e]() -> const ImportesCompras& { return e.entrada->importes; });

  rep::Band suma{300, {rep::Line(0, 20, ancho, 20), libro::Rotulo({0, 60, 3000, 150}, "Totales:")}};
  Importes(suma.controls, ancho, 60, false, [&e]() -> const ImportesCompras& { return e.sumas; });

  l.details = {linea, totales, cabecera, entrada, suma};
  return l;
}

// ---- the printing pass -----------------------------------------------------------------------

// Steps 4 to 11 for the voucher in the copy's buffer.
void Linea(services::ReportRun& run, EstadoCompras& e, Lectores& f) {
  const auto& c = f.copia->Buffer<dic::ComprasRecord>();
  auto& pro = f.pro->Buffer<dic::ProveedoresRecord>();
  auto& iva = f.iva->Buffer<dic::CategIVARecord>();
  f.pro->File().Clear();
  f.iva->File().Clear();
  pro.Cod_Proveedor = c.Cod_Proveedor;
  if (f.pro->FetchOrClear("PRO:PRO01")) {
    if (pro.EXCLUYEIVACOMPRAS != 0) return;
    iva.Cod_Iva = pro.COD_IVA;
    (void)f.iva->FetchOrClear("IVA:IVA01");
  }
  if (c.NroComprobante == 0) return;
  e.compra = c;
  e.nombre = core::Sub(pro.Nombre_Proveedor.Text(), 1, 42);
  e.categoria = core::Sub(iva.Descripcion.Text(), 1, 25);
  e.linea = ColocaCompra(c);
  e.totales += e.linea;
  e.resumen.Suma('C', TipoComprobanteCompras(c.TipoComprobante.Text()), e.linea);
  e.resumen.Suma('I', iva.Descripcion.Text(), e.linea);
  e.resumen.Suma('P', libro::Provincia(*f.loc, *f.prv, pro.COD_POSTAL), e.linea);
  e.cuit = CuitImpreso(pro.CUIT_PROVEEDOR);
  run.Engine().Detail(libro::kLinea);
}

bool OrdenDeCompra(const dic::ComprasRecord& c) {
  std::string tipo = core::Clip(c.TipoComprobante.Text());
  return tipo == "OC" || tipo == "PC";
}

// Opens the files of the printing pass (at the preparation, like the frame's own files).
void Abre(EstadoCompras& e) {
  e.archivos = std::make_unique<libro::Archivos>();
  libro::Archivos& a = *e.archivos;
  e.f = {a.Abre(dic::CopiaComprasDecl()), a.Abre(dic::ProveedoresDecl()),
         a.Abre(dic::CategIVADecl()), a.Abre(dic::LocalidadesDecl()),
         a.Abre(dic::ProvinciasDecl())};
}

void Imprime(services::ReportRun& run, EstadoCompras& e) {
  if (e.impreso) return;
  e.impreso = true;
  Lectores& f = e.f;
  if (!f.copia || !f.pro || !f.iva || !f.loc || !f.prv) {
    run.Fail("");  // the open's message was shown at the preparation
    return;
  }
  auto& c = f.copia->Buffer<dic::ComprasRecord>();
  rt::DataFile& compras = f.copia->File();
  compras.Clear();
  c.Fecha_Contabilizacion = core::Date(e.periodo.mes_run, 1, e.periodo.ano_run);
  compras.SetAt(dic::CopiaComprasDecl().KeyIndex("C_CMP:CMP07"));
  const bool completo = libro::Recorre(
      run, compras, "Compras",
      [&] {
        if (OrdenDeCompra(c) || c.Cod_Proveedor == 0) return true;
        if (core::Month(c.Fecha_Contabilizacion) != e.periodo.mes_run ||
            core::Year(c.Fecha_Contabilizacion) != e.periodo.ano_run)
          return false;
        Linea(run, e, f);
        return true;
      },
      [&] { return libro::Comprobante(c); });
  if (!completo) return;
  libro::Cierre(run, e,
                {{'C', "Resumen por Tipo de Comprobante"},
                 {'I', "Resumen por Categoria de IVA del Proveedor"},
                 {'P', "Resumen por Provincia del Proveedor"}});
  e.archivos.reset();
}

}  // namespace

services::ReportDecl DeclLibroIVACompras() {
  auto e = std::make_shared<EstadoCompras>();
  services::ReportDecl d =
      libro::DeclLibro("LibroIVACompras", "Libro de IVA Compras", dic::ComprasDecl(), "Compras",
                       std::shared_ptr<libro::Periodo>(e, &e->periodo), [e] { Abre(*e); });
  d.layout = [e](services::ReportRun&) { return Diseno(*e); };
  d.each_record = [e](services::ReportRun& run) { Imprime(run, *e); };
  return d;
}

int EjecutaLibroIVACompras(const services::ReportDecl& decl) {
  dic::FiltroListado().clear();
  // The run's range (DeclLibro) falls on the accounting date, the order's first component: the
  // view reads only the month's purchases.
  return services::EjecutarListado(
      decl, "+CMP:Fecha_Contabilizacion,+CMP:LetraComprobante,+CMP:NroComprobante");
}

void LibroIVACompras() {
  EjecutaLibroIVACompras(DeclLibroIVACompras());
}

}  // namespace merix::vouchers
