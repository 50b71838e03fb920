// Localities: the browse of the towns with their province names, and the form of one locality,
// whose postcode the user types and whose province is chosen through the provinces browse.
//
// The locality keeps its province's number as text of two characters. It is kept in one
// spelling, the number's digits without leading zeros or blanks, whether typed or chosen: the
// provinces' delete rule finds the localities of a province by that text, so "02" would name
// province 2 without keeping it from being deleted. A province numbered past 99 cannot be named
// in two characters and is refused, never cut.
#include <string>

#include "dictionary/por_hilo.h"
#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FormDecl;
using services::FormField;

const BrowseDecl& DeclExaminarLocalidades() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarLocalidades";
    d.title = "Examinando el archivo de Localidades";
    d.file = &dictionary::LocalidadesDecl();
    d.joins = {{&dictionary::ProvinciasDecl(), "PRV:PRV01", {"LOC:COD_PROVINCIA"}}};
    d.projection = {"LOC:Cod_Postal", "LOC:NombreLocalidad", "LOC:COD_PROVINCIA", "PRV:Provincia",
                    "PRV:Cod_Provincia"};
    d.orders = {
        {"Por Nombre de Localidad", "LOC:LOC03", "", "Localidad:", "@s20", "LOC:NombreLocalidad"}};
    d.format =
        "40R(2)~Cod. Pos.~C(0)@P####-###PB@|M140L(2)~Localidad~C(0)@s50@|M"
        "120L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"LOC:Cod_Postal", "LOC:NombreLocalidad", "PRV:Provincia"};
    d.hidden = {"PRV:Cod_Provincia"};
    d.find_spec =
        "Cod. Pos.|@P####-###PB|LOC:Cod_Postal|Localidad|@s50|LOC:NombreLocalidad|Provincia|"
        "@s30|PRV:Provincia|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,3,";
    d.export_columns = {
        {"Cod. Pos.", "@P####-###PB"}, {"Localidad", "@s50"}, {"Provincia", "@s30"}};
    d.export_number = 9;
    d.form = "FormularioLocalidades";
    d.options.close_icon = "WACLOSE.ICO";
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioLocalidades() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioLocalidades";
    d.title = "Actualizando un registro de Localidades";
    d.file = &dictionary::LocalidadesDecl();
    d.tabs = {
        {"General",
         {{"Código Postal:", "LOC:Cod_Postal", "@P####-###PB", "Código Postal de la localidad"},
          {"Nombre Localidad:", "LOC:NombreLocalidad", "@s50", "Nombre de la Localidad"},
          {"Código de Provincia:", "LOC:COD_PROVINCIA", "@s2", "Código de Provincia"}}}};
    services::FormLookup provincia;
    provincia.field = "LOC:COD_PROVINCIA";
    provincia.button = "?BuscarProvincia";
    provincia.button_text = "F2";
    provincia.key = rt::key::F2;
    provincia.browse = "ExaminarProvincia";
    provincia.related = &dictionary::ProvinciasDecl();
    provincia.related_key = "PRV:PRV01";
    provincia.related_field = "PRV:Cod_Provincia";
    provincia.zero_looked_up = true;  // a blank province opens the lookup too
    provincia.descriptions = {{"?PRV:Provincia", "PRV:Provincia", "@s30"}};
    d.lookups = {provincia};
    d.audit_field = "LOC:Cod_Postal";
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

std::optional<std::string> CodigoProvinciaComoTexto(std::string_view typed) {
  std::string_view t = core::TrimBlanks(typed);
  if (t.empty()) return std::string();
  long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > 99) return std::nullopt;
  }
  return std::to_string(n);
}

namespace {

constexpr int kProvinciaMaxima = 99;  // what two characters can name

class VentanaFormularioLocalidades : public services::UpdateForm {
 public:
  VentanaFormularioLocalidades() : UpdateForm(DeclFormularioLocalidades()) {}

  int OnAccepted(int control) override {
    if (control == ControlOf("LOC:COD_PROVINCIA") && Request() != rt::RequestView) {
      Update();
      auto& loc = Access().Buffer<dictionary::LocalidadesRecord>();
      // Digits typed as "02" or " 2" name province 2 and are kept as "2"; any other text is
      // left for the lookup and the file's rule.
      if (auto texto = CodigoProvinciaComoTexto(loc.COD_PROVINCIA.Text()))
        if (!texto->empty()) loc.COD_PROVINCIA = *texto;
      GetWindow().Display();
    }
    return UpdateForm::OnAccepted(control);
  }

  // The province browse in select mode; a province that two characters cannot name is refused
  // as if the choice had been cancelled, and the locality keeps its province.
  int RunUpdate(int number, int request) override {
    int response = UpdateForm::RunUpdate(number, request);
    if (response != rt::ResponseCompleted) return response;
    std::int16_t elegida = dictionary::Access(dictionary::ProvinciasDecl())
                               .Buffer<dictionary::ProvinciasRecord>()
                               .Cod_Provincia;
    if (elegida < 0 || elegida > kProvinciaMaxima) {
      rt::Message("La provincia " + std::to_string(elegida) +
                      " no puede asignarse a una localidad: el código de provincia de una "
                      "localidad admite hasta " +
                      std::to_string(kProvinciaMaxima) + ".",
                  "Provincias", rt::kIconExclamation);
      return rt::ResponseCancelled;
    }
    return response;
  }
};

}  // namespace

void ExaminarLocalidades() {
  services::BrowseWindow browse(DeclExaminarLocalidades());
  browse.Run();
}

void FormularioLocalidades() {
  VentanaFormularioLocalidades form;
  form.Run();
}

}  // namespace merix::masters
