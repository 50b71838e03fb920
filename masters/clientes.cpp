// Customers: the browse, joined to each customer's locality and counting the customers its filter
// lets through, and the form of one customer, whose postcode, VAT category and document type are
// looked up in their browses.
//
// The count is one statement of the store while the filter is the active-only box, and reads the
// whole view under any other filter (a find on a name, a query); either way it is taken again
// only when the view's filter changed or a form completed, since a scroll or a locator key moves
// over the same customers. The first count starts as the browse opens, beside the opening of the
// files, and the counter shows it with the first page.
#include <optional>
#include <string>
#include <vector>

#include "masters/maestros.h"
#include "runtime/core/picture.h"
#include "runtime/data/errors.h"
#include "runtime/data/view.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

namespace {

constexpr const char* kContador = "?Cantidad";

}  // namespace

services::FormLookup LookupLocalidad(std::string field, services::LookupMessage message) {
  services::FormLookup l;
  l.field = std::move(field);
  l.button = "?BuscarLocalidad";
  l.button_text = "F2";
  l.key = rt::key::F2;
  l.browse = "ExaminarLocalidades";
  l.related = &dictionary::LocalidadesDecl();
  l.related_key = "LOC:LOC01";
  l.related_field = "LOC:Cod_Postal";
  l.zero_looked_up = true;  // a postcode of 0 is looked up like any unknown one
  l.validate = true;
  l.message = message;
  l.descriptions = {{"?LOC:NombreLocalidad", "LOC:NombreLocalidad", "@s50"}};
  return l;
}

services::FormLookup LookupCategIVA(std::string field) {
  services::FormLookup l;
  l.field = std::move(field);
  l.button = "?BuscarCategIVA";
  l.button_text = "F3";
  l.key = rt::key::F3;
  l.browse = "ExaminarCategIVA";
  l.arguments = {"F"};  // the taxpayer categories, not the article rates
  l.related = &dictionary::CategIVADecl();
  l.related_key = "IVA:IVA01";
  l.related_field = "IVA:Cod_Iva";
  l.descriptions = {{"?IVA:Descripcion", "IVA:Descripcion", "@s30"}};
  return l;
}

services::FormLookup LookupTipoDocumento(std::string field) {
  services::FormLookup l;
  l.field = std::move(field);
  l.button = "?BuscarTipoDoc";
  l.button_text = "F4";
  l.key = rt::key::F4;
  l.browse = "ExaminarTiposDocumento";
  l.related = &dictionary::TiposDocumentoDecl();
  l.related_key = "TDO:TDO01";
  l.related_field = "TDO:IdTipoDoc";
  l.descriptions = {{"?TDO:Desc", "TDO:Desc", "@s250"}};
  return l;
}

const BrowseDecl& DeclExaminarClientes() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarClientes";
    d.title = "Examinando el archivo de Clientes";
    d.file = &dictionary::ClientesDecl();
    d.joins = {{&dictionary::LocalidadesDecl(), "LOC:LOC01", {"CLI:COD_POSTAL"}}};
    // The list, the find and the export read only the columns; the form, the deletion and the
    // select mode read the whole record again from the file.
    d.projection = {"CLI:Cod_Cliente",       "CLI:Nombre_Cliente", "CLI:Domicilio_Cliente",
                    "CLI:Telefono1_Cliente", "CLI:Inactivo",       "CLI:COD_POSTAL",
                    "LOC:NombreLocalidad",   "LOC:Cod_Postal"};
    d.orders = {{"Por Nombre", "CLI:CLI02", "", "Nombre:", "@s20", "CLI:Nombre_Cliente"}};
    d.format =
        "24R(2)|MFPQ'Código de Cliente'~Cod.~C(0)@n6@"
        "179L(1)|MFPQ'Nombre de Cliente'~Nombre~C(0)@s40@"
        "109L(1)|MPQ'Domicilio del Cliente'~Domicilio~C(0)@s40@"
        "90L(1)|MPQ'Localidad del Cliente'~Localidad~C(0)@s50@"
        "60L(1)|MPQ'Telefono del Cliente'~Telefono~C(0)@s20@"
        "0D(12)|M~Inactivo~C(0)@n1@";
    d.columns = {"CLI:Cod_Cliente",     "CLI:Nombre_Cliente",    "CLI:Domicilio_Cliente",
                 "LOC:NombreLocalidad", "CLI:Telefono1_Cliente", "CLI:Inactivo"};
    d.hidden = {"LOC:Cod_Postal"};
    d.filters = {{"?SoloActivos", "Solo Clientes Activos",
                  "Se muestran solamente los Clientes Activos", "Filtro_1", "CLI:Inactivo = 0"}};
    d.find_spec =
        "Cod.|@n6|CLI:Cod_Cliente|Nombre|@s40|CLI:Nombre_Cliente|Domicilio|@s40|"
        "CLI:Domicilio_Cliente|Localidad|@s50|LOC:NombreLocalidad|Telefono|@s20|"
        "CLI:Telefono1_Cliente|Inactivo|@n1|CLI:Inactivo|";
    d.end_of_find = "No hay mas ocurrencias.";
    d.export_fields = "1,3,5,7,9,11,";
    d.export_columns = {{"Cod.", "@n6"},       {"Nombre", "@s40"},   {"Domicilio", "@s40"},
                        {"Localidad", "@s50"}, {"Telefono", "@s20"}, {"Inactivo", "@n1"}};
    d.export_number = 12;
    d.form = "FormularioClientes";
    d.list_report = "Listado_Clientes";
    d.list_report_item = "Listado Filtrado de Clientes";
    d.list_report_takes_order = true;
    services::BrowseControl contador;
    contador.control = kContador;
    contador.prompt = "Cantidad de Registros:";
    d.controls = {contador};
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioClientes() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioClientes";
    d.title = "Actualizando un registro de Clientes";
    d.file = &dictionary::ClientesDecl();
    auto check = [](const char* text, const char* field, const char* tip) {
      return FormField(text, field, "", tip).As(FieldKind::kCheck);
    };
    const char* kTelefono = "Teléfono del Cliente";
    d.tabs = {
        {"Datos de Identificación",
         {FormField("Código:", "CLI:COD_CLIENTE", "@n6", "Código de Cliente").ReadOnly().Required(),
          FormField("Nombre:", "CLI:NOMBRE_CLIENTE", "@s40",
                    "Nombre del Cliente (Apellido, Nombre)")
              .Required(),
          FormField("Domicilio:", "CLI:DOMICILIO_CLIENTE", "@s40", "Domicilio del Cliente")
              .Required(),
          FormField("Código Postal:", "CLI:COD_POSTAL", "@P####-###PB",
                    "Código Postal de la localidad del Cliente")
              .Required(),
          FormField("Telefono:", "CLI:TELEFONO1_CLIENTE", "@s20", kTelefono).Required(),
          FormField("Telefono:", "CLI:TELEFONO2_CLIENTE", "@s20", kTelefono),
          FormField("Fax:", "CLI:TELEFONO3_CLIENTE", "@s20", kTelefono),
          FormField("Propietario:", "CLI:CONTACTO_CELULAR_1", "@s40",
                    "Nombre del Propietario de la empresa"),
          FormField("Celular:", "CLI:CELULAR_1", "@s20",
                    "Nº de celular del Propietario de la empresa"),
          FormField("Enc. Compras:", "CLI:CONTACTO_CELULAR_2", "@s40",
                    "Nombre del Encargado de Compras"),
          FormField("Celular:", "CLI:CELULAR_2", "@s20",
                    "Nº de celular para contacto con la empresa"),
          FormField("Enc. Pagos:", "CLI:CONTACTO_CELULAR_3", "@s40",
                    "Nombre del Encargado de Pagos"),
          FormField("Celular:", "CLI:CELULAR_3", "@s20", "Nº de celular del Encargado de Pagos"),
          FormField("Email Cliente:", "CLI:EMAIL_CLIENTE", "@s60",
                    "Dirección de email del cliente"),
          check("No Envia Emails?", "CLI:NOENVIAEMAILS",
                "Marca que Indica que al cliente se le envia email"),
          FormField("I.V.A.:", "CLI:COD_IVA", "@N2", "Código de Categoria de IVA").Required(),
          FormField("C.U.I.T.:", "CLI:CUIT_CLIENTE", "@P##-########-#P", "C.U.I.T. del Cliente"),
          FormField("Notas:", "CLI:NOTAS", "", "").As(FieldKind::kText),
          check("Inactivo?", "CLI:INACTIVO", "Marca que indica si el Cliente permanece Inactivo"),
          FormField("Tipo (AFIP):", "CLI:IDTIPODOC", "@n-7", "Tipo de Documento (AFIP)")
              .Required()}}};
    d.new_values = {{"CLI:IDTIPODOC", rt::Value{std::int64_t{99}}}};
    d.lookups = {LookupLocalidad("CLI:COD_POSTAL", services::LookupMessage::kRule),
                 LookupCategIVA("CLI:COD_IVA"), LookupTipoDocumento("CLI:IDTIPODOC")};
    d.email_field = "CLI:EMAIL_CLIENTE";
    d.audit_field = "CLI:Cod_Cliente";
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

namespace {

class VentanaExaminarClientes : public services::BrowseWindow {
 public:
  // Wide enough that every column, the telephone last, shows whole as the list opens.
  VentanaExaminarClientes() : BrowseWindow(DeclExaminarClientes()) {
    GetWindow().State().width = 510;
  }

  // The customers the list opens with are counted while the browse opens its files.
  int Init() override {
    std::vector<std::string> filtros;
    for (const services::CheckFilter& f : Decl().filters)
      if (f.ticked_at_open) filtros.push_back(f.condition);
    al_abrir_.emplace(Access().File(), filtros);
    return BrowseWindow::Init();
  }

  // A form that completed may have added, removed or (de)activated a customer.
  int RunUpdate(int number, int request) override {
    int response = BrowseWindow::RunUpdate(number, request);
    if (response == rt::ResponseCompleted) contado_.reset();
    return response;
  }

 protected:
  void FillRow(services::BrowseRow& row) override {
    for (rt::ListCell& cell : row.cells) cell.tip.clear();  // each column its fixed tip
  }

  void Reloaded() override {
    std::string filtro = View().Filter();
    if (contado_ && *contado_ == filtro) return;
    rt::Window& w = GetWindow();
    w.State().busy = true;
    w.Flush();  // the wait cursor shows while the view is counted
    std::int64_t cantidad = al_abrir_ ? View().Count(*al_abrir_) : View().Count();
    al_abrir_.reset();
    w.State().busy = false;
    // A count cut short answers 0 and leaves its error.
    if (rt::ErrorCode() != 0) {
      // The view could not be read to its end: the number stays and the browse closes.
      contado_.reset();
      Post(rt::ev::CloseWindow);
      return;
    }
    contado_ = filtro;
    w.Control(kContador).text = core::FormatPicture(core::PictureValue(cantidad), "@n13");
  }

 private:
  std::optional<std::string> contado_;      // the filter of the last count
  std::optional<rt::CountAhead> al_abrir_;  // the count started as the browse opened
};

class VentanaFormularioClientes : public services::UpdateForm {
 public:
  VentanaFormularioClientes() : UpdateForm(DeclFormularioClientes()) {}

 protected:
  void OwnSteps() override { GetWindow().Control("?EmailIcono").icon = "wizsend.ico"; }
};

}  // namespace

void ExaminarClientes() {
  VentanaExaminarClientes browse;
  browse.Run();
}

void FormularioClientes() {
  VentanaFormularioClientes form;
  form.Run();
}

}  // namespace merix::masters
