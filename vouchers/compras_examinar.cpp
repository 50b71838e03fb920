// The browse of purchase vouchers, by date, opened on its latest rows, with the supplier's name
// and a drop combo that keeps it to one supplier. A voucher open in a form at a station that runs
// cannot be changed or deleted from here; a voucher with an amount, or a user below level 9,
// cannot delete.
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "shell/services/edit_guard.h"
#include "vouchers/compras.h"
#include "vouchers/examinar_comprobantes.h"

namespace merix::vouchers {

using dictionary::ComprasRecord;
using services::BrowseDecl;

const BrowseDecl& DeclExaminarCompras() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarCompras";
    d.title = "Examinando el archivo de Compras";
    d.file = &dictionary::ComprasDecl();
    d.joins = {{&dictionary::ProveedoresDecl(), "PRO:PRO01", {"CMP:Cod_Proveedor"}}};
    d.projection = {"CMP:Fecha",
                    "CMP:Fecha_Contabilizacion",
                    "CMP:EnEdicion",
                    "CMP:Cod_Compra",
                    "CMP:TipoOCompra",
                    "CMP:TipoComprobante",
                    "CMP:LetraComprobante",
                    "CMP:NroComprobante",
                    "CMP:Monto",
                    "CMP:Fecha_Pago",
                    "CMP:Orden_Compra",
                    "CMP:Descripcion",
                    "CMP:Cod_Proveedor",
                    "PRO:Cod_Proveedor",
                    "PRO:Nombre_Proveedor"};
    d.orders = {{"Por Fecha:", "CMP:CMP04", "", "", "", ""}};
    d.format =
        "48L(2)|M~Fecha~@d17@"
        "48C(2)|M~F. Contab.~@d17@"
        "0L(2)|M~En Edicion~@n3@"
        "28R(2)|M~Cod.~C(0)@n13@"
        "18C|M~Tipo~@s1@"
        "[13C|M*~T~@s2@10C|M*~L~@s1@48R(2)|M*~Nro.~C(0)@P####-########P@]|M~Comprobante~C"
        "139L(2)|M~Proveedor~@s60@"
        "60R(2)|M~Monto~C(0)@n$-17.2@"
        "48R(2)|M~Vto.~C(0)@d17@"
        "0D|M~Orden Compra~C(0)@n3@"
        "480D|M~Descripcion~C(0)@s120@";
    d.columns = {"CMP:Fecha",
                 "CMP:Fecha_Contabilizacion",
                 "CMP:EnEdicion",
                 "CMP:Cod_Compra",
                 "CMP:TipoOCompra",
                 "CMP:TipoComprobante",
                 "CMP:LetraComprobante",
                 "CMP:NroComprobante",
                 "PRO:Nombre_Proveedor",
                 "CMP:Monto",
                 "CMP:Fecha_Pago",
                 "CMP:Orden_Compra",
                 "CMP:Descripcion"};
    // The supplier as the row carries it; the amount and the code for the buttons' guard.
    d.hidden = {"PRO:Cod_Proveedor", "CMP:Monto", "CMP:Cod_Compra"};
    d.combos = {{"?PRO:NOMBRE_PROVEEDOR", &dictionary::ProveedoresDecl(), "PRO:PRO02",
                 "PRO:Nombre_Proveedor", "PRO:Cod_Proveedor", "LOC:Cod_Proveedor", "@s60",
                 "240L~Proveedor~@s60@", "Nombre del Proveedor", "?LOC:TODOSLOSPROVEEDORES",
                 "Todos Los Proveedores?", "Marca para filtrar los proveedores", true, "Filtro_1",
                 "LOC:Cod_Proveedor = CMP:Cod_Proveedor"}};
    d.find_spec =
        "Fecha|@d17|CMP:Fecha|F. Contab.|@d17|CMP:Fecha_Contabilizacion|En Edicion|@n3|"
        "CMP:EnEdicion|Cod.|@n13|CMP:Cod_Compra|Tipo|@s1|CMP:TipoOCompra|T|@s2|"
        "CMP:TipoComprobante|L|@s1|CMP:LetraComprobante|Nro.|@P####-########P|"
        "CMP:NroComprobante|Proveedor|@s60|PRO:Nombre_Proveedor|Monto|@n$-17.2|CMP:Monto|Vto.|"
        "@d17|CMP:Fecha_Pago|Orden Compra|@n3|CMP:Orden_Compra|Descripcion|@s120|"
        "CMP:Descripcion|";
    d.end_of_find = "No hay mas ocurrencias.";
    d.export_fields = "1,2,3,4,5,6,11,16,21,22,23,24,25,";
    d.export_columns = {{"Fecha", "@d17"},
                        {"F. Contab.", "@d17"},
                        {"En Edicion", "@n3"},
                        {"Cod.", "@n13"},
                        {"Tipo", "@s1"},
                        {"T", "@s2"},
                        {"L", "@s1"},
                        {"Nro.", "@P####-########P"},
                        {"Proveedor", "@s60"},
                        {"Monto", "@N$(15.2)"},
                        {"Vto.", "@d17"},
                        {"Orden Compra", "@n3"},
                        {"Descripcion", "@s120"}};
    d.export_number = 10;
    d.form = "FormularioCompras";
    d.options.find_start = services::FindStart::kLastValue;
    d.options.open_at_end = true;
    return d;
  }();
  return b;
}

namespace {

// Changing and deleting while no live station edits the voucher, deleting only without an amount
// and for a level-9 user.
class VentanaExaminarCompras : public VoucherBrowse {
 public:
  // Wide enough that every column up to the due date shows as the list opens, the amount
  // whole; the description runs on past the edge.
  VentanaExaminarCompras() : VoucherBrowse(DeclExaminarCompras()) {
    GetWindow().State().width = 480;
  }

 private:
  Permisos PermisosDe(const services::BrowseRow& fila) override {
    ComprasRecord clave;
    clave.Cod_Compra = static_cast<std::uint32_t>(std::stoul(Oculto(fila, 2, "0")));
    // The flag as the list shows it ("En Edicion"); the guard reads it again as stored.
    clave.EnEdicion = fila.cells.size() > 2 && core::TrimBlanks(fila.cells[2].text) == "1";
    const bool en_edicion =
        services::GuardHeldByLiveStation(dictionary::ComprasDecl(), "CMP:EnEdicion", &clave);
    const bool sin_monto = core::Decimal::Parse(Oculto(fila, 1, "0")).value_or(1).IsZero();
    return {.modificar = !en_edicion,
            .borrar = !en_edicion && sin_monto && dictionary::UsuarioActual.Get().nivel == 9};
  }
};

}  // namespace

void ExaminarCompras() {
  VentanaExaminarCompras browse;
  browse.Run();
}

}  // namespace merix::vouchers
