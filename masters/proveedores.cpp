// Suppliers: the browse, whose mode letter keeps it to the carriers or to the other suppliers and
// whose "Bo&tonera" opens the floating box of its actions, and the form of one supplier, with its
// three lookups, its e-mail link and the link to its web site.
//
// The supplier's code is shown but never typed: purchases, sales and customers keep a supplier by
// its code and are not carried to a new one, so a changed code would leave them on a code that
// auto-numbering later hands to another supplier.
#include <string>

#include "dictionary/entorno.h"
#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/settings/desktop.h"
#include "runtime/ui/message.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

std::string FiltroModoProveedores(std::string_view modo) {
  switch (modo.empty() ? ' ' : modo.front()) {
    case 'T':
      return "PRO:Transportista = 1";
    case 'P':
      return "PRO:Transportista = 0";
    default:
      return "";
  }
}

const BrowseDecl& DeclExaminarProveedores() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarProveedores";
    d.title = "Examinando el archivo de Proveedores";
    d.file = &dictionary::ProveedoresDecl();
    d.joins = {{&dictionary::LocalidadesDecl(), "LOC:LOC01", {"PRO:COD_POSTAL"}}};
    d.projection = {"PRO:Cod_Proveedor",       "PRO:Nombre_Proveedor", "PRO:Domicilio_Proveedor",
                    "PRO:Telefono1_Proveedor", "PRO:COD_POSTAL",       "LOC:NombreLocalidad",
                    "LOC:Cod_Postal"};
    d.orders = {{"Por Nombre", "PRO:PRO02", "", "Nombre:", "@s20", "PRO:Nombre_Proveedor"}};
    d.format =
        "24R(2)|M~Cod.~C(0)@n6@"
        "166L(2)|M~Nombre~C(0)@s60@"
        "101L(2)|M~Domicilio~C(0)@s60@"
        "65L(2)|M~Localidad~C(0)@s50@"
        "79R(2)|M~Telefono:~C(0)@s20@";
    d.columns = {"PRO:Cod_Proveedor", "PRO:Nombre_Proveedor", "PRO:Domicilio_Proveedor",
                 "LOC:NombreLocalidad", "PRO:Telefono1_Proveedor"};
    d.hidden = {"LOC:Cod_Postal"};
    d.filters = {{"?SoloActivos", "Solo Proveedores Activos",
                  "Se muestran solamente los Proveedores Activos?", "Filtro_1",
                  "PRO:Inactivo = 0"}};
    d.find_spec =
        "Cod.|@n6|PRO:Cod_Proveedor|Nombre|@s60|PRO:Nombre_Proveedor|Domicilio|@s60|"
        "PRO:Domicilio_Proveedor|Localidad|@s50|LOC:NombreLocalidad|Telefono:|@s20|"
        "PRO:Telefono1_Proveedor|";
    d.end_of_find = "No hay mas ocurrencias.";
    d.export_fields = "1,2,3,4,5,";
    d.export_columns = {{"Cod.", "@n6"},
                        {"Nombre", "@s60"},
                        {"Domicilio", "@s60"},
                        {"Localidad", "@s50"},
                        {"Telefono:", "@s20"}};
    d.export_number = 9;
    d.form = "FormularioProveedores";
    d.list_report = "Listado_Proveedores";
    d.list_report_item = "Listado Filtrado de Proveedores";
    d.actions = {services::BotonBotonera("?Botonera", "Bo&tonera")};
    d.options.toolbox = true;
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioProveedores() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioProveedores";
    d.title = "Actualizando un registro de Proveedores";
    d.file = &dictionary::ProveedoresDecl();
    auto check = [](const char* text, const char* field, const char* tip) {
      return FormField(text, field, "", tip).As(FieldKind::kCheck);
    };
    const char* kTelefono = "Teléfono del Proveedor";
    d.tabs = {
        {"General",
         {FormField("Código:", "PRO:Cod_Proveedor", "@n6", "Código de Proveedor (Uso interno)")
              .ReadOnly()
              .Required(),
          FormField("Nombre:", "PRO:Nombre_Proveedor", "@s60", "Nombre del Proveedor").Required(),
          FormField("Domicilio:", "PRO:Domicilio_Proveedor", "@s60", "Domicilio del Proveedor")
              .Required(),
          FormField("Código Postal:", "PRO:COD_POSTAL", "@P####-###PB",
                    "Código Postal de la localidad")
              .Required(),
          FormField("Telefono:", "PRO:Telefono1_Proveedor", "@s20", kTelefono).Required(),
          FormField("Telefono:", "PRO:TELEFONO2_PROVEEDOR", "@s20", kTelefono),
          FormField("Telefono:", "PRO:TELEFONO3_PROVEEDOR", "@s20", kTelefono),
          FormField("Categoría de IVA:", "PRO:COD_IVA", "@N2", "Código de Categoria de IVA")
              .Required(),
          FormField("Contacto:", "PRO:NOMBRECONTACTO_PROVEEDOR", "@s60",
                    "Nombre del Contacto con el Proveedor")
              .Required(),
          FormField("C.U.I.T.:", "PRO:CUIT_PROVEEDOR", "@P##-########-#P", "C.U.I.T. del Proveedor")
              .Required(),
          FormField("Tipo (AFIP):", "PRO:IDTIPODOC", "@n-7", "Tipo de Documento (AFIP)").Required(),
          check("No Envia Emails?", "PRO:NOENVIAEMAILS",
                "Marca que Indica que al Proveedor no se le envia email"),
          FormField("Email:", "PRO:EMAIL_PROVEEDOR", "@s60", "Dirección de Email del Proveedor"),
          FormField("Sitio Web:", "PRO:WEB_PROVEEDOR", "@s150", "Sitio web del proveedor"),
          FormField("Nro. de Cuenta:", "PRO:NROCUENTA", "@s20",
                    "Nro. de la cuenta en el Proveedor"),
          check("Cliente y Proveedor", "PRO:CLIENTE_PROVEEDOR",
                "Marca que indica que el Proveedor es, a la vez, Cliente"),
          FormField("Cuenta Bancaria:", "PRO:CUENTA_BANCARIA", "@s80",
                    "Datos de la cuenta bancaria del Proveedor"),
          FormField("C.B.U.:", "PRO:NRO_CBU", "@s30", "CBU del Proveedor"),
          check("Excluye de IVA Compras", "PRO:EXCLUYEIVACOMPRAS",
                "Marca que indica que los comprobantes de este Proveedor se omiten del Libro IVA "
                "Compras"),
          check("Omite Control Duplicados", "PRO:OMITECONTROLDUPLICADOS", ""),
          FormField("Notas:", "PRO:Notas", "", "").As(FieldKind::kText),
          check("Inactivo?", "PRO:Inactivo",
                "Marca que indica si el Proveedor permanece Inactivo")}},
        {"Notas", {}}};
    d.new_values = {{"PRO:IDTIPODOC", rt::Value{std::int64_t{80}}}};
    // The postcode's rule is checked without its message: the entry is marked and keeps the focus.
    d.lookups = {LookupLocalidad("PRO:COD_POSTAL", services::LookupMessage::kNone),
                 LookupCategIVA("PRO:COD_IVA"), LookupTipoDocumento("PRO:IDTIPODOC")};
    d.email_field = "PRO:EMAIL_PROVEEDOR";
    d.audit_field = "PRO:Cod_Proveedor";
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

namespace {

class VentanaExaminarProveedores : public services::BrowseWindow {
 public:
  explicit VentanaExaminarProveedores(std::string modo)
      : BrowseWindow(DeclExaminarProveedores()), modo_(std::move(modo)) {}

 protected:
  // The mode's filter is in place before the first page is read, and the check box's filter
  // leaves it as it is.
  void OwnSteps() override { View().SetFilter("Filtro_2", FiltroModoProveedores(modo_)); }

 private:
  std::string modo_;
};

class VentanaFormularioProveedores : public services::UpdateForm {
 public:
  VentanaFormularioProveedores() : UpdateForm(DeclFormularioProveedores()) {}

  int OnAccepted(int control) override {
    if (control == web_ && web_ != 0) {
      AbrirSitioWeb();
      return rt::kLevelBenign;
    }
    return UpdateForm::OnAccepted(control);
  }

 protected:
  // The envelope's picture, and the web site's icon with its click area beside its entry.
  void OwnSteps() override {
    rt::Window& w = GetWindow();
    w.Control("?EmailIcono").icon = "wizsend.ico";
    const rt::ControlState& campo = w.Control(ControlOf("PRO:WEB_PROVEEDOR"));
    int parent = campo.parent, x = campo.x + campo.width + 4, y = campo.y;
    int icono = w.Add(rt::ControlType::Image, "?WebIcono", "", parent);
    rt::ControlState& is = w.Control(icono);
    is.icon = "download.ico";
    is.x = x;
    is.y = y;
    is.width = is.height = 12;
    web_ = w.Add(rt::ControlType::Region, "?WebEnlace", "", parent);
    rt::ControlState& rs = w.Control(web_);
    rs.x = x;
    rs.y = y;
    rs.width = rs.height = 12;
    rs.cursor = "~hand.cur";
    w.Display();
  }

 private:
  // Only a web address goes to the desktop: a name of a file of the data folder is refused.
  void AbrirSitioWeb() {
    Update();
    const auto& pro = Access().Buffer<dictionary::ProveedoresRecord>();
    std::string sitio(core::TrimBlanks(pro.WEB_PROVEEDOR.Text()));
    rt::DesktopTarget destino;
    if (!rt::ClassifyDocument(sitio, destino) || destino.kind != rt::DesktopTarget::Kind::kWeb) {
      rt::Message("\"" + sitio + "\" no es la dirección de un sitio web.", "Sitio Web",
                  rt::kIconExclamation);
      return;
    }
    (void)dictionary::AbrirDocumento(GetWindow().Id(), sitio);  // a refusal is traced there
  }

  int web_ = 0;
};

}  // namespace

void ExaminarProveedores(const std::string& modo) {
  VentanaExaminarProveedores browse(modo);
  browse.Run();
}

void FormularioProveedores() {
  VentanaFormularioProveedores form;
  form.Run();
}

}  // namespace merix::masters
