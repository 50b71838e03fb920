#include "tests/shell/services/formulario_fixture.h"

#include <chrono>

#include "dictionary/agrega_log.h"
#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/support/audit_lines.h"
#include "tests/support/table_records.h"

namespace merix::services {

using dictionary::ProvinciasRecord;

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
    d.tabs = {{"General",
               {{"Código:", "CON:Codigo", "@n5", "Código"},
                FormField("Nombre:", "CON:Nombre", "@s30", "Nombre del contacto").Required(),
                {"Provincia:", "CON:Cod_Provincia", "@n2", "Código de la provincia"},
                {"E-mail:", "CON:Email", "@s60", "Dirección de correo"},
                FormField("Notas:", "CON:Notas", "", "Notas").As(FieldKind::kText)}}};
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
    d.new_values = {{"CON:Cod_Provincia", std::int64_t{1}}};
    d.email_field = "CON:Email";
    d.audit_field = "CON:Codigo";
    d.edit_guard_field = "CON:EnEdicion";
    return d;
  }();
  return f;
}

const FormDecl& FormLocalidad(bool busqueda) {
  auto make = [](bool con_busqueda) {
    FormDecl d;
    d.procedure = "FormularioLocalidades";
    d.title = kTituloLocalidad;
    d.file = &dictionary::LocalidadesDecl();
    d.tabs = {{"General",
               {{"Código Postal:", "LOC:Cod_Postal", "@n4", "Código Postal"},
                {"Localidad:", "LOC:NombreLocalidad", "@s50", "Nombre de la Localidad"},
                {"Provincia:", "LOC:COD_PROVINCIA", "@s2", "Código de Provincia"}}}};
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
  static const FormDecl con = make(true), sin = make(false);
  return busqueda ? con : sin;
}

void FormularioTest::SetUp() {
  CarpetaTemporal::SetUp();
  dictionary::InstallThreadSetup();
  dictionary::NombreArchivoLog.Set(dictionary::ArmaNombreArchivoLog());
  rt::SetMessageHook([this](const rt::MessageArgs& args) {
    std::lock_guard lock(mutex_);
    mostrados_.push_back({args.caption.value_or(""), args.text});
    unsigned boton = rt::button::Ok;
    if (!botones_.empty()) {
      boton = botones_.front();
      botones_.pop_front();
    }
    return boton;
  });
  rt::RegisterProcedure("ExaminarProvinciaPrueba", [this](const rt::ProcedureArgs&) {
    ++llamadas_examinar_;
    EXPECT_EQ(dictionary::SolicitudGlobal(), rt::RequestSelect);
    dictionary::TableAccess& prv = dictionary::Access(dictionary::ProvinciasDecl());
    int codigo = elegir_provincia_;
    if (codigo == 0) {
      dictionary::RespuestaGlobal() = rt::ResponseCancelled;
      return std::string();
    }
    EXPECT_TRUE(prv.Open());
    prv.Buffer<ProvinciasRecord>().Cod_Provincia = static_cast<std::int16_t>(codigo);
    EXPECT_TRUE(prv.FetchByKey(0));
    prv.Close();
    dictionary::RespuestaGlobal() = rt::ResponseCompleted;
    return std::string();
  });
}

void FormularioTest::TearDown() {
  EsperarFin();
  rt::SetMessageHook(nullptr);
  rt::UnregisterProcedure("ExaminarProvinciaPrueba");
  rt::UnregisterProcedure("LlamadorPrueba");
  CarpetaTemporal::TearDown();
}

void FormularioTest::Llamar(std::function<void()> before, int request, const FormDecl& form) {
  respuesta_ = -1;
  rt::RegisterProcedure("LlamadorPrueba", [this, before, request, &form](const rt::ProcedureArgs&) {
    if (before) before();
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    UpdateForm formulario(form);
    formulario.Run();
    navegacion_ = dictionary::SolicitudNavegacion();
    respuesta_ = dictionary::RespuestaGlobal();
    return std::string();
  });
  rt::StartProcedure("LlamadorPrueba");
}

int FormularioTest::Ventana(const char* titulo) {
  int w = ui_.WaitWindow(titulo);
  EXPECT_NE(w, 0) << titulo;
  if (w) {
    EXPECT_TRUE(ui_.Settle(w));
  }
  return w;
}

void FormularioTest::EsperarFin() {
  EXPECT_TRUE(rt::WaitForProcedureThreads(std::chrono::seconds(10)));
}

void FormularioTest::Responder(std::vector<unsigned> botones) {
  std::lock_guard lock(mutex_);
  botones_.assign(botones.begin(), botones.end());
}

std::vector<Mostrado> FormularioTest::Mostrados() {
  std::lock_guard lock(mutex_);
  return mostrados_;
}

// Message boxes reach the log through the message window only; here only the forms write.
std::vector<std::string> FormularioTest::Auditoria() const {
  return testing::AuditLines();
}

std::vector<ProvinciasRecord> FormularioTest::Provincias() {
  return testing::AllRecords<ProvinciasRecord>(dictionary::ProvinciasDecl());
}

std::vector<ContactoRecord> FormularioTest::Contactos() {
  return testing::AllRecords<ContactoRecord>(ContactosDecl());
}

std::vector<dictionary::LocalidadesRecord> FormularioTest::Localidades() {
  return testing::AllRecords<dictionary::LocalidadesRecord>(dictionary::LocalidadesDecl());
}

void FormularioTest::AgregarProvincia(std::int16_t codigo, const char* nombre) {
  ProvinciasRecord r;
  r.Cod_Provincia = codigo;
  r.Provincia = nombre;
  testing::AddRecord(dictionary::ProvinciasDecl(), r);
}

void FormularioTest::AgregarContacto(const ContactoRecord& c) {
  testing::AddRecord(ContactosDecl(), c);
}

}  // namespace merix::services
