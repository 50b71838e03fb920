// The suppliers list: the suppliers the browse shows, under its filter, always by name, each with
// its address, locality and first telephone. The locality is joined in the report's view, so the
// browse's filters on it judge each supplier by its own locality.
#include <functional>
#include <string>

#include "masters/maestros.h"
#include "shell/services/report_frame.h"

namespace merix::masters {

namespace rep = rt::report;

namespace {

constexpr int kLineaProveedor = 170;  // a detail line's height
const rt::Font kFuenteDetalleProveedor{"LettrGoth07 BT", 7};

const services::ReportDecl& DeclListadoProveedores() {
  static const services::ReportDecl d = [] {
    services::ReportDecl r;
    r.procedure = "Listado_Proveedores";
    r.title = "Listado de Proveedores";
    r.file = &dictionary::ProveedoresDecl();
    r.joins = {{&dictionary::LocalidadesDecl(), "LOC:LOC01", {"PRO:COD_POSTAL"}}};
    r.read_error_file = "Proveedores";
    r.cancel_text = "Cancelar";
    r.pdf_wait = true;
    r.forget_printer = true;
    r.layout = [](services::ReportRun& run) {
      auto& pro = run.Primary().Buffer<dictionary::ProveedoresRecord>();
      auto& loc = run.Joined(0).Buffer<dictionary::LocalidadesRecord>();
      rep::Layout l;
      l.header = EncabezadoListadoMaestro(
          "Reporte de Proveedores",
          {{0, "Proveedor"}, {2500, "Direción"}, {5000, "Localidad"}, {6400, "Teléfono"}});
      auto campo = [](rep::Rect sitio, std::function<core::PictureValue()> v, const char* pic) {
        rep::Control c = rep::Field(sitio, std::move(v), pic);
        c.font = kFuenteDetalleProveedor;
        c.cut = true;  // stops at its box's edge instead of running over the next column
        return c;
      };
      l.details = {
          {kLineaProveedor,
           {campo(
                {0, 0, 2450, 150}, [&pro] { return pro.Nombre_Proveedor.Text(); }, "@s60"),
            campo(
                {2500, 0, 2450, 150}, [&pro] { return pro.Domicilio_Proveedor.Text(); }, "@s60"),
            campo(
                {5000, 0, 1350, 150}, [&loc] { return loc.NombreLocalidad.Text(); }, "@s50"),
            campo(
                {6400, 0, l.area.width - 6400, 150},
                [&pro] { return pro.Telefono1_Proveedor.Text(); }, "@s20")}}};
      return l;
    };
    return r;
  }();
  return d;
}

}  // namespace

void Listado_Proveedores() {
  services::EjecutarListado(DeclListadoProveedores(), "+PRO:Nombre_Proveedor");
}

}  // namespace merix::masters
