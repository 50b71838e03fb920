// The contacts' categories: the browse by description, reached only from the contact form's
// category lookup, whose locator text may also be typed into its entry; and the form of one
// category, whose code the numbering gives. A category that contacts use is not deleted.
#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "runtime/core/text.h"

namespace merix::agenda {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

const BrowseDecl& DeclExaminarRubrosAgenda() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarRubrosAgenda";
    d.title = "Examinar los Rubros para la Agenda";
    d.file = &dictionary::RubrosAgendaDecl();
    services::BrowseOrder orden{"Por Descripción", "RAG:RAG02", "",
                                "Descripcion:",    "@s20",      "RAG:Descripcion"};
    orden.locator_chars = 40;
    d.orders = {orden};
    d.format = "24L(2)~Cod.:~L(1)@n6@|M80L(2)~Descripcion~L(1)@s60@|M";
    d.columns = {"RAG:Cod_RubroAgenda", "RAG:Descripcion"};
    d.find_spec = "Cod.:|@n6|RAG:Cod_RubroAgenda|Descripcion|@s60|RAG:Descripcion|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,";
    d.export_columns = {{"Cod.:", "@n6"}, {"Descripcion", "@s60"}};
    d.export_number = 1;
    d.form = "FormularioRubrosAgenda";
    d.options.close_icon = "WACLOSE.ICO";
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioRubrosAgenda() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioRubrosAgenda";
    d.title = "Actualizando un Rubro para la Agenda";
    d.file = &dictionary::RubrosAgendaDecl();
    d.tabs = {
        {"General",
         {FormField("Cod.:", "RAG:Cod_RubroAgenda", "@n6", "Código interno del Rubro").ReadOnly(),
          {"Descripcion:", "RAG:Descripcion", "@s60", "Descripción del Rubro"},
          FormField("Notas:", "RAG:Notas", "", "").As(FieldKind::kText)}}};
    d.audit_field = "RAG:Cod_RubroAgenda";
    return d;
  }();
  return f;
}

namespace {

// The locator's text may be typed into its entry too: once accepted, it moves the list as the
// same characters typed over the list would.
class VentanaExaminarRubrosAgenda : public services::BrowseWindow {
 public:
  VentanaExaminarRubrosAgenda() : BrowseWindow(DeclExaminarRubrosAgenda()) {
    rt::ControlState& entrada = GetWindow().Control("?Locator");
    entrada.type = rt::ControlType::Entry;
    entrada.picture = "@s40";
  }

  int OnAccepted(int control) override {
    if (control != GetWindow().Find("?Locator")) return BrowseWindow::OnAccepted(control);
    std::string texto = GetWindow().Control(control).value;
    const int lista = GetWindow().Find("?List");
    rt::Event desde_el_principio;  // a fresh locator, the list at its top
    desde_el_principio.code = rt::ev::ScrollTop;
    desde_el_principio.control = lista;
    OnFieldEvent(desde_el_principio);
    rt::Event tecleado;
    tecleado.code = rt::ev::Typed;
    tecleado.control = lista;
    tecleado.value = core::TrimBlanks(texto);
    OnFieldEvent(tecleado);
    GetWindow().Select(lista);
    return rt::kLevelNotify;
  }
};

}  // namespace

void ExaminarRubrosAgenda() {
  VentanaExaminarRubrosAgenda browse;
  browse.Run();
}

void FormularioRubrosAgenda() {
  services::UpdateForm form(DeclFormularioRubrosAgenda());
  form.Run();
}

}  // namespace merix::agenda
