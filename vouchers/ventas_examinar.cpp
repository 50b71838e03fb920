// The browse of sales vouchers, by date, opened on its latest rows: the customer's name (or
// "Comprobante Anulado" for a voucher without one), closed vouchers and vouchers open in a form
// marked by colour, customers over their credit in red, quotes ticked. Two boxes and a drop combo
// keep it to the active vouchers and to one customer; "Cargar Cpte. Anulado" records a cancelled
// voucher in a window of its own thread while the list stays live.
//
// A voucher open in a form at a station that runs cannot be changed or deleted from here; only a
// level-9 user deletes, and only a voucher with a customer and no total.
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "runtime/core/text.h"
#include "shell/services/edit_guard.h"
#include "vouchers/examinar_comprobantes.h"
#include "vouchers/ventas.h"

namespace merix::vouchers {

using dictionary::VentasRecord;
using services::BrowseDecl;

namespace {

constexpr const char* kAnulado = "Comprobante Anulado";

// The list's columns that the row hook fills, and its icons.
constexpr std::size_t kColTipo = 1, kColLetra = 2, kColNumero = 3, kColCliente = 4, kColP = 5;
constexpr int kSinMarca = 1, kMarcaPresupuesto = 2;

// The row colours, as 0x00BBGGRR values.
constexpr rt::Color kAzul = 16711680, kCian = 16776960, kAmarillo = 65535, kRojo = 255;

// The hidden fields of each row, in this order.
enum Oculto : std::size_t { kCodigo, kInactivo, kCodCliente, kTotal, kCliente, kEnEdicion };

// The customer's column as the row stands in the buffers: its name, or the cancelled mark for a
// voucher without a customer.
std::string NombreCliente(services::BrowseWindow& b) {
  if (b.Access().Buffer<VentasRecord>().Cod_Cliente == 0) return kAnulado;
  return dictionary::Access(dictionary::ClientesDecl())
      .Buffer<dictionary::ClientesRecord>()
      .Nombre_Cliente.Text();
}

services::BrowseAction BotonAnulado() {
  services::BrowseAction a;
  a.control = "?BUTTON9";
  a.text = "Cargar Cpte. Anulado";
  a.procedure = "CargarCpteAnulado";
  a.own_thread = true;  // the window of its own thread; the list is reloaded after it starts
  return a;
}

}  // namespace

const BrowseDecl& DeclExaminarVentas() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarVentas";
    d.title = "Examinando el archivo de Ventas";
    d.file = &dictionary::VentasDecl();
    d.joins = {{&dictionary::ClientesDecl(), "CLI:CLI01", {"VEN:Cod_Cliente"}}};
    d.projection = {"VEN:Fecha",
                    "VEN:TipoComprobante",
                    "VEN:LETRACOMPROBANTE",
                    "VEN:NROCOMPROBANTE",
                    "VEN:Presupuesto",
                    "VEN:MontoTotal",
                    "VEN:Descripcion",
                    "VEN:EnEdicion",
                    "VEN:Cod_Cliente",
                    "VEN:Cod_CpteVenta",
                    "VEN:Inactivo",
                    "VEN:COMPROBANTECERRADO",
                    "VEN:ExcedeSaldo",
                    "VEN:ExcesoSaldoAutorizado",
                    "CLI:Cod_Cliente",
                    "CLI:Nombre_Cliente"};
    d.orders = {{"Por Fecha:", "VEN:VEN02", "", "", "", ""}};
    d.format =
        "50L(2)|MPQ'Fecha del Comprobante'~Fecha~@d17@"
        "[11C|*PQ'Tipo de Comprobante'~~@s2@"
        "7C|*PQ'Letra del Comprobante'~~@s1@"
        "50R(2)|M*PQ'Numero del Comprobante'~~C(0)@P####-########P@]|M~Comprobante~C"
        "189L(2)|M*PQ'Razón Social del Cliente para el cual fue emitido el Comprobante'"
        "~Cliente~@s40@"
        "10L(2)|IPQ'Marca que indica que el Comprobante es un Presupuesto'~P~@n3@"
        "60R(2)|MPQ'Monto total del Comprobante'~Total~C(0)@n$-17.2@"
        "480L(2)|MP~Descripcion~@s120@"
        "0D|M~En Edicion~C(0)@n3@"
        "0R(2)|M~Cod.~C(0)@n6@";
    d.columns = {"VEN:Fecha",
                 "VEN:TipoComprobante",
                 "VEN:LETRACOMPROBANTE",
                 "VEN:NROCOMPROBANTE",
                 "",
                 "VEN:Presupuesto",
                 "VEN:MontoTotal",
                 "VEN:Descripcion",
                 "VEN:EnEdicion",
                 "VEN:Cod_Cliente"};
    // As the row carries them (enum Oculto), with what the buttons' guard reads.
    d.hidden = {"VEN:Cod_CpteVenta", "VEN:Inactivo",    "CLI:Cod_Cliente",
                "VEN:MontoTotal",    "VEN:Cod_Cliente", "VEN:EnEdicion"};
    d.filters = {{"?SOLOACTIVOS", "Solo Comprobantes Activos",
                  "Se muestran solamente los comprobantes de Venta Activos", "Filtro_1",
                  "VEN:Inactivo = 0"}};
    d.combos = {{"?CLI:NOMBRE_CLIENTE", &dictionary::ClientesDecl(), "CLI:CLI02",
                 "CLI:Nombre_Cliente", "CLI:Cod_Cliente", "LOC:Cod_Cliente", "@s20",
                 "160L|M~Nombre~L(2)@s40@", "Nombre del Cliente (Apellido, Nombre)",
                 "?TODOSLOSCLIENTES", "Todos Los Clientes?",
                 "Marca que indica que se muestran las operaciones de todos los clientes", true,
                 "Filtro_2", "LOC:Cod_Cliente = VEN:Cod_Cliente"}};
    // The customer's column is computed: Ctrl-B and F3 read it row by row, F4 through the view.
    d.computed = {{"NombreCliente", NombreCliente}};
    d.find_spec =
        "Fecha|@d17|VEN:Fecha|Cliente|@s40|NombreCliente|P|@n3|VEN:Presupuesto|Total|@n$-17.2|"
        "VEN:MontoTotal|Descripcion|@s120|VEN:Descripcion|En Edicion|@n3|VEN:EnEdicion|Cod.|@n6|"
        "VEN:Cod_Cliente|";
    d.end_of_find = "No hay más ocurrencias.";
    d.export_fields = "1,3,9,15,21,27,30,32,34,35,";
    d.export_columns = {{"Fecha", "@d17"},
                        {"", "@s2"},
                        {"", "@s1"},
                        {"", "@P####-########P"},
                        {"Cliente", "@s40"},
                        {"P", "@n3"},
                        {"Total", "@N$(15.2)"},
                        {"Descripcion", "@s120"},
                        {"En Edicion", "@n3"},
                        {"Cod.", "@n6"}};
    d.export_number = 5;
    d.form = "FormularioVentas";
    d.actions = {BotonAnulado()};
    d.options.find_start = services::FindStart::kLastValue;
    d.options.open_at_end = true;
    return d;
  }();
  return b;
}

namespace {

// Changing while no live station edits the voucher; deleting also only with a customer, a total
// of 0 and a level-9 user.
class VentanaExaminarVentas : public VoucherBrowse {
 public:
  VentanaExaminarVentas() : VoucherBrowse(DeclExaminarVentas()) {}

 protected:
  void OwnSteps() override { GetWindow().Control("?List").choices = {"~BoxOff.ico", "~BoxOn.ico"}; }

  void FillRow(services::BrowseRow& row) override {
    const VentasRecord& v = Access().Buffer<VentasRecord>();
    for (rt::ListCell& cell : row.cells) cell.tip.clear();  // each column its fixed tip
    for (std::size_t c : {kColTipo, kColLetra, kColNumero}) {
      row.cells[c].colors = {};
      if (v.ComprobanteCerrado == 1) row.cells[c].colors = {kAzul, rt::kNoColor, kCian};
    }
    if (v.ComprobanteCerrado != 1 && v.EnEdicion == 1)
      row.cells[kColNumero].colors = {rt::kNoColor, kAmarillo, rt::kNoColor, kRojo};
    rt::ListCell& cliente = row.cells[kColCliente];
    cliente.colors = {};
    if (v.ExcedeSaldo == 1 && v.ExcesoSaldoAutorizado == 0)
      cliente.colors = {kRojo, rt::kNoColor, kAmarillo};
    row.cells[kColP].icon = v.Presupuesto != 0 ? kMarcaPresupuesto : kSinMarca;
    cliente.text = NombreCliente(*this);
  }

 private:
  Permisos PermisosDe(const services::BrowseRow& fila) override {
    VentasRecord clave;
    clave.Cod_CpteVenta = static_cast<std::uint32_t>(std::stoul(Oculto(fila, kCodigo, "0")));
    // The flag as the list shows it; the guard reads it again as stored.
    clave.EnEdicion = Oculto(fila, kEnEdicion, "0") == "1";
    const bool en_edicion =
        services::GuardHeldByLiveStation(dictionary::VentasDecl(), "VEN:EnEdicion", &clave);
    const bool sin_total = core::Decimal::Parse(Oculto(fila, kTotal, "0")).value_or(1).IsZero();
    const bool con_cliente = Oculto(fila, kCliente, "0") != "0";
    return {.modificar = !en_edicion,
            .borrar = !en_edicion && sin_total && con_cliente &&
                      dictionary::UsuarioActual.Get().nivel == 9};
  }
};

}  // namespace

void ExaminarVentas() {
  VentanaExaminarVentas browse;
  browse.Run();
}

}  // namespace merix::vouchers
