// Provinces: the browse of the table and the form of one province, both as the patterns have
// them; the localities form chooses a province through the browse in select mode.
#include "masters/maestros.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FormDecl;

// Describes the provinces' list and entry form as data, then runs them in the stock browse and
// form windows. The browse names its form by the registered text, not by a call. Each declaration
// is built once, on first use, and handed out by const reference, so every later window shares it.
const BrowseDecl& DeclExaminarProvincia() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarProvincia";
    d.title = "Examinando el archivo de Provincias";
    d.file = &dictionary::ProvinciasDecl();
    d.projection = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    // The format's two columns follow the order of the columns list below: the code, then the
    // name.
    d.format = "28L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.find_spec = "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,";
    d.export_columns = {{"Código", "@n2_"}, {"Provincia", "@s30"}};
    d.export_number = 7;
    d.form = "FormularioProvincia";
    d.options.close_icon = "WACLOSE.ICO";
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioProvincia() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioProvincia";
    d.title = "Actualizando un registro de Provincias";
    d.file = &dictionary::ProvinciasDecl();
    // The code is not marked read-only, unlike a supplier's; localities keep this number as text,
    // province 2 as "2".
    d.tabs = {{"General",
               {{"Código de Provincia:", "PRV:Cod_Provincia", "@n2_", "Código de Provincias"},
                {"Nombre de la Provincia:", "PRV:Provincia", "@s30", "Nombre de la Provincia"}}}};
    d.audit_field = "PRV:Cod_Provincia";
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

void ExaminarProvincia() {
  services::BrowseWindow browse(DeclExaminarProvincia());
  browse.Run();
}

// The plain UpdateForm is enough here, as this declaration has no lookups, while the localities'
// form overrides OnAccepted and RunUpdate.
void FormularioProvincia() {
  services::UpdateForm form(DeclFormularioProvincia());
  form.Run();
}

}  // namespace merix::masters
