// The customers list: the customers the browse shows, under its filter, by name or by their sort
// text as the browse's order says, each with its address, locality, telephone and tax number,
// and how many were printed. Also the page header the customer and supplier lists share.
//
// The files a customer points to are joined in the report's view, so a filter on the locality's
// name judges each customer by its own locality.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "masters/maestros.h"
#include "runtime/core/clock.h"
#include "runtime/core/locale.h"
#include "shell/services/report_frame.h"

namespace merix::masters {

namespace rep = rt::report;

namespace {

constexpr int kLinea = 170;  // a detail line's height
const rt::Font kFuenteEncabezado{"LettrGoth12 BT", 9};
const rt::Font kFuenteDetalle{"LettrGoth07 BT", 7};

rep::Control ConFuente(rep::Control c, const rt::Font& f) {
  c.font = f;
  return c;
}

// A text that stops at its box's edge instead of running over the next column.
rep::Control Cortado(rep::Control c) {
  c.cut = true;
  return c;
}

}  // namespace

rep::Band EncabezadoListadoMaestro(const std::string& titulo,
                                   const std::vector<std::pair<int, std::string>>& columnas) {
  const int ancho = rep::Layout{}.area.width;
  long fecha = core::Today(), hora = core::Clock();  // the run's, on every page
  rep::Band b;
  b.height = 1150;
  b.controls = {
      // Cut before the page number.
      Cortado(rep::Field(
          {0, 0, 5000, 220}, [] { return dictionary::NombreEmpresa.Get(); }, "@s80")),
      ConFuente(rep::Label({ancho - 2200, 0, 500, 200}, "Pag.:"), kFuenteEncabezado),
      ConFuente(rep::PageNumber({ancho - 1700, 0, 600, 200}, "@n-7"), kFuenteEncabezado),
      ConFuente(rep::Label({ancho - 1100, 0, 300, 200}, "de"), kFuenteEncabezado),
      ConFuente(rep::PageTotal({ancho - 800, 0, 800, 200}), kFuenteEncabezado),
      ConFuente(rep::Field(
                    {ancho - 2200, 250, 1000, 200}, [hora] { return hora; }, "@T1"),
                kFuenteEncabezado),
      ConFuente(rep::Field(
                    {ancho - 1100, 250, 1100, 200}, [fecha] { return fecha; }, "@D17"),
                kFuenteEncabezado),
      rep::Label({0, 500, ancho, 300}, titulo, rep::Align::kCenter),
  };
  b.controls.back().font = rt::Font{"Arial", 12, rt::kNoColor, rt::kFontBold};
  for (const auto& [x, texto] : columnas)
    b.controls.push_back(rep::Label({x, 880, 2000, 200}, texto));
  b.controls.push_back(rep::Line(0, 1100, ancho, 1100));
  return b;
}

namespace {

const services::ReportDecl& DeclListadoClientes() {
  static const services::ReportDecl d = [] {
    services::ReportDecl r;
    r.procedure = "Listado_Clientes";
    r.title = "Listado de Clientes";
    r.file = &dictionary::ClientesDecl();
    r.forget_printer = true;
    r.joins = {{&dictionary::RubrosComercialesDecl(), "RCM:RCM01", {"CLI:COD_RUBCOMERCIAL"}},
               {&dictionary::ProveedoresDecl(), "PRO:PRO01", {"CLI:COD_PROVEEDOR"}},
               {&dictionary::CondicionesPagoDecl(), "CON:CON01", {"CLI:COD_CONDICIONESPAGO"}},
               {&dictionary::ClasificadorClienteDecl(), "CLC:CLC01", {"CLI:COD_CLASIFICADOR"}},
               {&dictionary::LocalidadesDecl(), "LOC:LOC01", {"CLI:COD_POSTAL"}}};
    r.layout = [](services::ReportRun& run) {
      auto& cli = run.Primary().Buffer<dictionary::ClientesRecord>();
      auto& loc = run.Joined(4).Buffer<dictionary::LocalidadesRecord>();
      rep::Layout l;
      const int ancho = l.area.width;
      l.header = EncabezadoListadoMaestro("Reporte de Clientes", {{0, "Cliente"},
                                                                  {2000, "Direción"},
                                                                  {4000, "Localidad"},
                                                                  {5550, "Teléfono"},
                                                                  {6450, "CUIT"}});
      auto campo = [](rep::Rect sitio, std::function<core::PictureValue()> v, const char* pic) {
        return Cortado(ConFuente(rep::Field(sitio, std::move(v), pic), kFuenteDetalle));
      };
      l.details = {
          {kLinea,
           {campo(
                {0, 0, 1950, 150}, [&cli] { return cli.Nombre_Cliente.Text(); }, "@s40"),
            campo(
                {2000, 0, 1950, 150}, [&cli] { return cli.Domicilio_Cliente.Text(); }, "@s40"),
            campo(
                {4000, 0, 1500, 150}, [&loc] { return loc.NombreLocalidad.Text(); }, "@s50"),
            campo(
                {5550, 0, 850, 150}, [&cli] { return cli.Telefono1_Cliente.Text(); }, "@s20"),
            campo(
                {6450, 0, ancho - 6450, 150}, [&cli] { return cli.CUIT_CLIENTE; },
                "@P##-########-#P")}}};
      l.closing = {
          400,
          {rep::Line(0, 50, ancho, 50),
           ConFuente(rep::Label({0, 150, 2400, 170}, "Cantidad de Registros:"), kFuenteDetalle),
           ConFuente(rep::Count({2400, 150, 1200, 170}, "@n13"), kFuenteDetalle)}};
      return l;
    };
    return r;
  }();
  return d;
}

}  // namespace

void Listado_Clientes(const std::string& orden) {
  bool por_nombre = core::Upper(orden).find("CLI:NOMBRE_CLIENTE") != std::string::npos;
  services::EjecutarListado(DeclListadoClientes(),
                            por_nombre ? "+CLI:Nombre_Cliente" : "+CLI:ORDENAMIENTO");
}

}  // namespace merix::masters
