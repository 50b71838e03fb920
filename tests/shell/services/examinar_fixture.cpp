/*
 * Gives the browse tests two ready browses, one over the provinces and one over a members test
 * file, with the forms they call and helpers to fill, open and read them. SetUp registers the
 * procedures under the names the declarations use, and TearDown waits for the running one before
 * removing them. A test adds its records first; Abrir then starts a wrapper procedure on another
 * thread, which sets the global request, calls the browse and leaves the response and the chosen
 * province in the fixture. Those two results are complete only once that procedure has ended.
 */
#include "tests/shell/services/examinar_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "tests/support/list_texts.h"
#include "tests/support/table_records.h"

namespace merix::services {

using dictionary::ProvinciasRecord;

// Built on the first call and shared from then on. Browses, forms and the record helpers ask for
// it from different threads, which is sound because C++ initialises a local static once even then.
// Names may repeat under SOC02, while the code is the primary key.
const rt::FileDeclOf<SocioRecord>& SociosDecl() {
  static const rt::FileDeclOf<SocioRecord> decl =
      rt::RecordDecl<SocioRecord>("SociosPrueba", "SOC", "SocPrue")
          .Field("SOC:Codigo", &SocioRecord::Codigo)
          .Field("SOC:Nombre", &SocioRecord::Nombre)
          .Field("SOC:Cod_Provincia", &SocioRecord::Cod_Provincia)
          .Field("SOC:Inactivo", &SocioRecord::Inactivo)
          .Key("SOC:SOC01", "Codigo", {"SOC:Codigo"}, rt::kPrimary, rt::AutoNumber::kLast)
          .Key("SOC:SOC02", "Nombre", {"SOC:Nombre"}, rt::kDuplicates)
          .Build();
  return decl;
}

const BrowseDecl& BrowseProvincias() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarProvincia";
    d.title = kTituloExaminarProvincias;
    d.file = &dictionary::ProvinciasDecl();
    d.projection = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    d.format = "24L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    // Groups of three parts split by bars: title, picture and field. The order of the groups is
    // the order of the rows in the search window, which Buscar picks by number.
    d.find_spec = "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,";
    d.export_columns = {{"Código", "@n2_"}, {"Provincia", "@s30"}};
    d.export_number = 7;
    // Must equal a name registered in SetUp, since the browse reaches its form by name.
    d.form = "FormularioProvincia";
    d.options.close_icon = "WACLOSE.ICO";
    d.options.page_rows = 5;
    return d;
  }();
  return b;
}

// The members browse: its fourth column is computed from the record.
class ExaminarSocios : public BrowseWindow {
 public:
  ExaminarSocios() : BrowseWindow(BrowseSocios()) {}

 protected:
  // Works on the record in the file's buffer. Index 3 is the fourth column, which BrowseSocios
  // declares with an empty field name: Inactivo 1 shows "Baja" and 0 shows "Vigente".
  void FillRow(BrowseRow& row) override {
    const auto& s = Access().Buffer<SocioRecord>();
    row.cells[3].text = s.Inactivo ? "Baja" : "Vigente";
  }
};

const BrowseDecl& BrowseSocios() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarSociosPrueba";
    d.title = kTituloExaminarSocios;
    d.file = &SociosDecl();
    // Finds the province name by the member's province code. A member with code 0 has no match and
    // is still listed.
    d.joins = {{&dictionary::ProvinciasDecl(), "PRV:PRV01", {"SOC:Cod_Provincia"}}};
    d.orders = {{"Por Nombre", "SOC:SOC02", "", "Nombre:", "@s20", "SOC:Nombre"},
                {"Por Código", "SOC:SOC01", "", "Código:", "@n6", "SOC:Codigo"}};
    d.format =
        "28R(2)~Código~C(0)@n6@|M80L(2)~Nombre~C(0)@s30@|M80L(2)~Provincia~C(0)@s30@|M"
        "40L(2)~Estado~C(0)@s10@|M";
    d.columns = {"SOC:Codigo", "SOC:Nombre", "PRV:Provincia", ""};
    // Has no column of its own, but the filter below and FillRow both depend on its value.
    d.hidden = {"SOC:Inactivo"};
    d.filters = {{"?SoloActivos", "Solo Socios Activos", "Muestra solo los socios activos",
                  "Filtro_1", "SOC:Inactivo = 0"}};
    d.find_spec = "Código|@n6|SOC:Codigo|Nombre|@s30|SOC:Nombre|Provincia|@s30|PRV:Provincia|";
    d.end_of_find = "No hay mas ocurrencias.";
    d.export_fields = "1,2,3,4,";
    d.export_columns = {
        {"Código", "@n6"}, {"Nombre", "@s30"}, {"Provincia", "@s30"}, {"Estado", "@s10"}};
    d.export_number = 12;
    d.form = "FormularioSociosPrueba";
    // SetUp registers no procedure of this name, so a test that runs the report has to provide
    // one.
    d.list_report = "ListadoSociosPrueba";
    d.list_report_item = "Listado Filtrado de Socios";
    d.list_report_takes_order = true;
    // A small page, so that a fifth member is already beyond the first one.
    d.options.page_rows = 4;
    return d;
  }();
  return b;
}

const FormDecl& FormSocio() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioSociosPrueba";
    d.title = kTituloSocio;
    d.file = &SociosDecl();
    d.tabs = {{"General",
               {{"Código:", "SOC:Codigo", "@n6", "Código"},
                {"Nombre:", "SOC:Nombre", "@s30", "Nombre"},
                {"Provincia:", "SOC:Cod_Provincia", "@n2", "Provincia"}}}};
    d.audit_field = "SOC:Codigo";
    return d;
  }();
  return f;
}

void ExaminarTest::SetUp() {
  FormularioTest::SetUp();
  // The count lets a test tell whether a browse called its form. The lambda holds the fixture's
  // address, so it must be unregistered before the fixture goes.
  rt::RegisterProcedure("FormularioProvincia", [this](const rt::ProcedureArgs&) {
    ++llamadas_formulario_;
    UpdateForm form(FormProvincia());
    form.Run();
    return std::string();
  });
  rt::RegisterProcedure("FormularioSociosPrueba", [this](const rt::ProcedureArgs&) {
    ++llamadas_formulario_;
    UpdateForm form(FormSocio());
    form.Run();
    return std::string();
  });
  rt::RegisterProcedure("ExaminarProvincia", [](const rt::ProcedureArgs&) {
    BrowseWindow browse(BrowseProvincias());
    browse.Run();
    return std::string();
  });
  rt::RegisterProcedure("ExaminarSociosPrueba", [](const rt::ProcedureArgs&) {
    // The derived class is needed here: a plain BrowseWindow would not run the FillRow that
    // computes the fourth column.
    ExaminarSocios browse;
    browse.Run();
    return std::string();
  });
}

// Waiting comes first, because a procedure still running uses the fixture through its captured
// pointer. "AbrirExaminar" is in the list too: Abrir registers it, with the same pointer.
void ExaminarTest::TearDown() {
  EsperarFin();
  for (const char* p : {"FormularioProvincia", "FormularioSociosPrueba", "ExaminarProvincia",
                        "ExaminarSociosPrueba", "AbrirExaminar"})
    rt::UnregisterProcedure(p);
  FormularioTest::TearDown();
}

// Returns the window's number without waiting for the browse to end. Both results go back to -1
// first, so a value from an earlier opening can't pass for a new one.
int ExaminarTest::Abrir(const char* procedure, const char* title, int request) {
  respuesta_ = -1;
  elegido_ = -1;
  // A copy of its own, since the procedure runs on after this call has returned.
  std::string name = procedure;
  rt::RegisterProcedure("AbrirExaminar", [this, name, request](const rt::ProcedureArgs&) {
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    rt::CallProcedure(name);
    respuesta_ = dictionary::RespuestaGlobal();
    // Read on the browse's own thread, straight after it returns. It is the provinces buffer
    // whichever browse was opened, so it means a choice only for the provinces browse.
    elegido_ =
        dictionary::Access(dictionary::ProvinciasDecl()).Buffer<ProvinciasRecord>().Cod_Provincia;
    return std::string();
  });
  rt::StartProcedure("AbrirExaminar");
  return Ventana(title);
}

// Columns count from 0: in the members browse, 1 is the name.
std::vector<std::string> ExaminarTest::Columna(int w, int column) {
  return testing::ColumnTexts(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

std::string ExaminarTest::Resaltada(int w, int column) {
  return testing::SelectedText(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

void ExaminarTest::AgregarSocio(std::uint32_t codigo, const char* nombre, std::int16_t provincia,
                                int inactivo) {
  // A thread of its own keeps the test thread's buffer and connection out of this. The join makes
  // the record present on return and keeps the captured references valid.
  std::thread([&] {
    dictionary::TableAccess& t = dictionary::Access(SociosDecl());
    EXPECT_TRUE(t.Open());
    SocioRecord& r = t.Buffer<SocioRecord>();
    r = SocioRecord();
    r.Codigo = codigo;
    r.Nombre = nombre;
    r.Cod_Provincia = provincia;
    r.Inactivo = static_cast<std::uint8_t>(inactivo);
    EXPECT_TRUE(t.File().Add());
    // The table is closed while its thread context and connection still exist; those are released
    // after it.
    t.Close();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
}

std::vector<SocioRecord> ExaminarTest::Socios() {
  return testing::AllRecords<SocioRecord>(SociosDecl());
}

// Row 0 keeps the field already selected and an empty value types nothing. Rows count from 1, so 3
// is Provincia in the members browse. A failed ASSERT leaves only this helper, and the calling
// test carries on.
void ExaminarTest::Buscar(int row, const std::string& value, const char* button) {
  int f = Ventana(kTituloBusqueda);
  ASSERT_NE(f, 0);
  if (row) ui_.PickRow(f, "?SEARCHFIELDS", row);
  if (!value.empty()) ui_.Type(f, "?SEARCHVALUE", value);
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, button);
  ASSERT_TRUE(ui_.WaitClosed(f));
}

}  // namespace merix::services
