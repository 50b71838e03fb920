// The address book: the contacts' browse by name, with each entry's locality and category, and
// the form of one contact, whose postcode and category are looked up in their browses and whose
// e-mail address opens a new message.
#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"

namespace merix::agenda {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

// Declares the contacts' browse and form, and opens each in its window. The browse joins every
// contact to its category and locality by the codes it holds, and names the form by its registered
// procedure name. The form turns the same two codes into names through lookups that Busqueda
// builds alike. The browse runs on the plain BrowseWindow, while the form has a class of its own
// for the mail icon and the status text. Both declarations are built on first use and stay in
// place for the rest of the program.
const BrowseDecl& DeclExaminarAgendaDirecciones() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarAgendaDirecciones";
    d.title = "Examinar la Agenda de Contactos";
    d.file = &dictionary::AgendaDecl();
    // The contact stores only codes; these joins supply LOC:NombreLocalidad and RAG:Descripcion,
    // which the columns, the find list and the export show as Localidad and Descripcion.
    d.joins = {{&dictionary::RubrosAgendaDecl(), "RAG:RAG01", {"AGE:COD_RUBROAGENDA"}},
               {&dictionary::LocalidadesDecl(), "LOC:LOC01", {"AGE:COD_POSTAL"}}};
    d.orders = {{"Por Nombre:", "AGE:AGE02", "", "Nombre:", "@s20", "AGE:Nombre"}};
    // Six columns, in the same order as the field list that follows; a column added or moved in
    // one has to be added or moved in the other.
    d.format =
        "117L(1)|M~Nombre~@s40@95L(1)|M~Domicilio~@s40@80L(1)|M~Localidad~@s50@"
        "60R(1)|M~Telefono:~L@s20@80L(1)|M~Contacto~@s60@80L(1)|M~Descripcion~@s60@";
    d.columns = {"AGE:Nombre",    "AGE:Domicilio",      "LOC:NombreLocalidad",
                 "AGE:Telefono1", "AGE:NombreContacto", "RAG:Descripcion"};
    d.hidden = {"AGE:COD_AGENDA", "RAG:Cod_RubroAgenda", "LOC:Cod_Postal"};
    // Keeps the contacts whose Inactivo mark is 0, the mark that the form edits with its
    // "Inactivo?" box.
    d.filters = {{"?SoloActivos", "Solo Entradas Activas", "Solo Entradas Activas", "Filtro_1",
                  "AGE:Inactivo = 0"}};
    d.find_spec =
        "Nombre|@s40|AGE:Nombre|Domicilio|@s40|AGE:Domicilio|Localidad|@s50|LOC:NombreLocalidad|"
        "Telefono:|@s20|AGE:Telefono1|Contacto|@s60|AGE:NombreContacto|Descripcion|@s60|"
        "RAG:Descripcion|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,3,4,5,6,";
    d.export_columns = {{"Nombre", "@s40"},    {"Domicilio", "@s40"}, {"Localidad", "@s50"},
                        {"Telefono:", "@s20"}, {"Contacto", "@s60"},  {"Descripcion", "@s60"}};
    d.export_number = 8;
    // This text differs from the procedure name above, and equals the procedure name of the tasks'
    // browse, so it should not be taken for a reference to this window.
    d.query_name = "ExaminarAgenda";
    d.form = "FormularioAgendaDirecciones";
    d.actions = {services::BotonBotonera("?TOOLBOX:4", "&Toolbox")};
    return d;
  }();
  return b;
}

namespace {

// A code looked up in a related file's browse, F2 or F3; a 0 code is not looked up, and an
// unknown one not chosen keeps the focus on its entry without a message.
services::FormLookup Busqueda(const char* campo, const char* boton, const char* tecla, int key,
                              const char* examinar, const rt::FileDecl& archivo, const char* clave,
                              const char* codigo, services::FormDescription descripcion) {
  services::FormLookup l;
  l.field = campo;
  l.button = boton;
  l.button_text = tecla;
  l.key = key;
  l.browse = examinar;
  // Keeps the address of the declaration, not a copy, so the argument must outlive the form; the
  // callers here pass the references returned by the dictionary's functions.
  l.related = &archivo;
  l.related_key = clave;
  l.related_field = codigo;
  l.descriptions = {std::move(descripcion)};
  l.message = services::LookupMessage::kNone;
  return l;
}

}  // namespace

const FormDecl& DeclFormularioAgendaDirecciones() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioAgendaDirecciones";
    d.title = "Actualizando un registro de la Agenda";
    d.file = &dictionary::AgendaDecl();
    // The postcode picture puts a dash after the fourth digit, so 1234567 reads 1234-567.
    d.tabs = {
        {"General",
         {{"Nombre:", "AGE:Nombre", "@s40", "Nombre del Individuo / Empresa (Apellido, Nombre)"},
          {"Domicilio:", "AGE:Domicilio", "@s40", "Domicilio"},
          {"Código Postal:", "AGE:COD_POSTAL", "@P####-###PB", "Código Postal de la localidad"},
          {"Telefono:", "AGE:Telefono1", "@s20", "Teléfono"},
          FormField("Inactivo?", "AGE:Inactivo", "",
                    "Marca que indica si la entrada permanece Inactiva")
              .As(FieldKind::kCheck),
          {"Telefono:", "AGE:TELEFONO2", "@s20", "Teléfono"},
          {"Telefono:", "AGE:TELEFONO3", "@s20", "Teléfono"},
          {"Contacto:", "AGE:NombreContacto", "@s60", "Nombre del Contacto habitual"},
          {"Email:", "AGE:EMAIL", "@s60", "Dirección de email"},
          {"Rubro:", "AGE:COD_RUBROAGENDA", "@n6", "Código interno del Rubro"},
          FormField("Notas:", "AGE:Notas", "", "").As(FieldKind::kText)}}};
    // Both lookups belong to one window, so each needs its own button name and key: F2 opens the
    // localities for the postcode, F3 the categories for the Rubro code. Each one shows the name
    // found, in a description control of its own.
    d.lookups = {Busqueda("AGE:COD_POSTAL", "?CALLLOOKUP", "F2", rt::key::F2, "ExaminarLocalidades",
                          dictionary::LocalidadesDecl(), "LOC:LOC01", "LOC:Cod_Postal",
                          {"?LOC:NOMBRELOCALIDAD", "LOC:NombreLocalidad", "@s50"}),
                 Busqueda("AGE:COD_RUBROAGENDA", "?CALLLOOKUP:2", "F3", rt::key::F3,
                          "ExaminarRubrosAgenda", dictionary::RubrosAgendaDecl(), "RAG:RAG01",
                          "RAG:Cod_RubroAgenda", {"?RAG:DESCRIPCION", "RAG:Descripcion", "@s60"})};
    d.email_field = "AGE:EMAIL";
    d.audit_field = "AGE:COD_AGENDA";
    return d;
  }();
  return f;
}

namespace {

class VentanaFormularioAgendaDirecciones : public services::UpdateForm {
 public:
  VentanaFormularioAgendaDirecciones() : UpdateForm(DeclFormularioAgendaDirecciones()) {}

 protected:
  // The mail link's picture, and the form's action in the first zone of the status bar.
  void OwnSteps() override {
    rt::Window& w = GetWindow();
    // Find gives 0 when the window has no such control, and the picture is then left out instead
    // of being set on a control that does not exist.
    if (int icono = w.Find("?EmailIcono")) w.Control(icono).icon = "wizsend.ico";
    // The text follows the request the form was opened with; a request other than view, insert or
    // change leaves the zone blank.
    const char* accion = Request() == rt::RequestView     ? "View Record"
                         : Request() == rt::RequestInsert ? "Record will be Added"
                         : Request() == rt::RequestChange ? "Record will be Changed"
                                                          : "";
    auto& zonas = w.State().status;
    // Makes the first zone only when the bar has none, since indexing an empty list is undefined;
    // zones already there are kept and just the first one's text changes.
    if (zonas.empty()) zonas.resize(1);
    zonas[0].text = accion;
    // Comes last, so that the icon and the status text set above are both on the screen.
    w.Display();
  }
};

}  // namespace

void ExaminarAgendaDirecciones() {
  services::BrowseWindow browse(DeclExaminarAgendaDirecciones());
  browse.Run();
}

void FormularioAgendaDirecciones() {
  // The window is a local object, so it exists until Run returns and is then destroyed.
  VentanaFormularioAgendaDirecciones form;
  form.Run();
}

}  // namespace merix::agenda
