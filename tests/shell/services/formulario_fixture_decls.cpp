// The update-form tests' own declarations: a contacts file and its form, and a provinces and a
// localities form shaped as the reference tables' are. Only the frame's tests link this file; the
// reference tables' tests (tests/masters) open the program's own declarations by name.
#include "tests/shell/services/formulario_fixture.h"

#include "tests/support/table_records.h"

namespace merix::services {

// Built on the first call and kept for the whole run, because forms hold its address. Codigo is
// the primary key and is numbered automatically.
const rt::FileDeclOf<ContactoRecord>& ContactosDecl() {
  static const rt::FileDeclOf<ContactoRecord> decl =
      rt::RecordDecl<ContactoRecord>("ContactosPrueba", "CON", "ContPrue")
          .Field("CON:Codigo", &ContactoRecord::Codigo)
          .Field("CON:Nombre", &ContactoRecord::Nombre)
          .Field("CON:Cod_Provincia", &ContactoRecord::Cod_Provincia)
          .Field("CON:Email", &ContactoRecord::Email)
          .Memo("CON:Notas", &ContactoRecord::Notas, 1000)
          .Field("CON:EnEdicion", &ContactoRecord::EnEdicion)
          .Key("CON:CON01", "Codigo", {"CON:Codigo"}, rt::kPrimary, rt::AutoNumber::kLast)
          .Build();
  return decl;
}

const FormDecl& FormProvincia() {
  // The lambda fills the declaration once, when the static is first initialised; later calls
  // return the same object.
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioProvincia";
    d.title = kTituloProvincia;
    d.file = &dictionary::ProvinciasDecl();
    d.tabs = {{"General",
               {{"Código de Provincia:", "PRV:Cod_Provincia", "@n2_", "Código de Provincias"},
                {"Nombre de la Provincia:", "PRV:Provincia", "@s30", "Nombre de la Provincia"}}}};
    d.audit_field = "PRV:Cod_Provincia";
    d.options.window.size_rule = SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

const FormDecl& FormContacto() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioContactoPrueba";
    d.title = kTituloContacto;
    d.file = &ContactosDecl();
    // Nombre is the one required field, which lets a test leave it empty and see the form refuse.
    // Notas has no picture because it is shown as multi-line text.
    d.tabs = {{"General",
               {{"Código:", "CON:Codigo", "@n5", "Código"},
                FormField("Nombre:", "CON:Nombre", "@s30", "Nombre del contacto").Required(),
                {"Provincia:", "CON:Cod_Provincia", "@n2", "Código de la provincia"},
                {"E-mail:", "CON:Email", "@s60", "Dirección de correo"},
                FormField("Notas:", "CON:Notas", "", "Notas").As(FieldKind::kText)}}};
    // The code typed in the contact is matched against PRV:Cod_Provincia through the key
    // PRV:PRV01, and the name found is shown beside it.
    FormLookup provincia;
    provincia.field = "CON:Cod_Provincia";
    provincia.button = "?BuscarProvincia";
    provincia.key = rt::key::F2;
    provincia.browse = "ExaminarProvinciaPrueba";
    provincia.related = &dictionary::ProvinciasDecl();
    provincia.related_key = "PRV:PRV01";
    provincia.related_field = "PRV:Cod_Provincia";
    provincia.descriptions = {{"?PRV:Provincia", "PRV:Provincia", "@s30"}};
    d.lookups = {provincia};
    // A new contact starts with province 1, so a test that wants its description shown needs that
    // province on file.
    d.new_values = {{"CON:Cod_Provincia", std::int64_t{1}}};
    d.email_field = "CON:Email";
    d.audit_field = "CON:Codigo";
    d.edit_guard_field = "CON:EnEdicion";
    return d;
  }();
  return f;
}

const FormDecl& FormLocalidad(bool busqueda) {
  // Takes the choice as a parameter instead of capturing busqueda, so that one call can build both
  // variants.
  auto make = [](bool con_busqueda) {
    FormDecl d;
    d.procedure = "FormularioLocalidades";
    d.title = kTituloLocalidad;
    d.file = &dictionary::LocalidadesDecl();
    d.tabs = {{"General",
               {{"Código Postal:", "LOC:Cod_Postal", "@n4", "Código Postal"},
                {"Localidad:", "LOC:NombreLocalidad", "@s50", "Nombre de la Localidad"},
                {"Provincia:", "LOC:COD_PROVINCIA", "@s2", "Código de Provincia"}}}};
    // Unlike the contact form's lookup, this one sets validate and names no key of its own.
    if (con_busqueda) {
      FormLookup p;
      p.field = "LOC:COD_PROVINCIA";
      p.button = "?BuscarProvincia";
      p.browse = "ExaminarProvinciaPrueba";
      p.related = &dictionary::ProvinciasDecl();
      p.related_key = "PRV:PRV01";
      p.related_field = "PRV:Cod_Provincia";
      p.validate = true;
      p.descriptions = {{"?PRV:Provincia", "PRV:Provincia", "@s30"}};
      d.lookups = {p};
    }
    d.audit_field = "LOC:Cod_Postal";
    d.options.window.size_rule = SizeRule::kHeightAtLeast9;
    return d;
  };
  // Both are built on the first call, whichever is asked for, so each variant keeps a fixed
  // address.
  static const FormDecl con = make(true), sin = make(false);
  return busqueda ? con : sin;
}

// Defined here, with ContactosDecl, so that tests which use the fixture without contacts need not
// link this file.
std::vector<ContactoRecord> FormularioTest::Contactos() {
  return testing::AllRecords<ContactoRecord>(ContactosDecl());
}

void FormularioTest::AgregarContacto(const ContactoRecord& c) {
  testing::AddRecord(ContactosDecl(), c);
}

}  // namespace merix::services
