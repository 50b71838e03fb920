/*
 * Runs an update form with no user present. Llamar starts it on a procedure thread, the test
 * drives its window through ui_, a hook answers message boxes from a queue, and a registered
 * procedure plays the province browse. Both threads touch the results, so these are atomics or sit
 * behind mutex_. The order is SetUp, Llamar, then EsperarFin before the answer is read.
 */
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
    // Read once, so that the test for 0 and the fetch use the same code even if the test changes
    // it meanwhile.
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
  // The hook and the registered procedures use this object's members, so the threads must end
  // before anything is taken down.
  EsperarFin();
  rt::SetMessageHook(nullptr);
  rt::UnregisterProcedure("ExaminarProvinciaPrueba");
  rt::UnregisterProcedure("LlamadorPrueba");
  CarpetaTemporal::TearDown();
}

void FormularioTest::Llamar(std::function<void()> before, int request, const FormDecl& form) {
  // Set to -1 so that an earlier form's answer cannot pass for this one's.
  respuesta_ = -1;
  // The declaration is captured by reference and must outlive the thread; the Form functions
  // return statics, which do.
  rt::RegisterProcedure("LlamadorPrueba", [this, before, request, &form](const rt::ProcedureArgs&) {
    if (before) before();
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    UpdateForm formulario(form);
    formulario.Run();
    // Stored before respuesta_, so a test that sees the answer also sees the navigation request
    // that goes with it.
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
  // Replaces whatever answers an earlier script left unused.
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

std::vector<dictionary::LocalidadesRecord> FormularioTest::Localidades() {
  return testing::AllRecords<dictionary::LocalidadesRecord>(dictionary::LocalidadesDecl());
}

void FormularioTest::AgregarProvincia(std::int16_t codigo, const char* nombre) {
  ProvinciasRecord r;
  r.Cod_Provincia = codigo;
  r.Provincia = nombre;
  testing::AddRecord(dictionary::ProvinciasDecl(), r);
}

}  // namespace merix::services
