// The reminder scan that the frame's timer runs on the frame's thread, and the alarm window it
// raises for each due task, one after the other.
//
// The scan first collects the codes of the due tasks, then re-reads each by its code before
// raising it: an alarm window reads and writes the file on this same thread, and another thread
// may complete or delete a task meanwhile, so a task that is gone, done, without alarm or no
// longer due is skipped. Due is judged against one reading of the clock.
#include <vector>

#include "agenda/agenda.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_relations.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/text.h"
#include "runtime/data/view.h"
#include "runtime/ui/backend.h"

namespace merix::agenda {

namespace {

using dictionary::AgendaRecordatoriaRecord;

// Whether the buffer's task is one for the current user to be reminded of at `ahora`.
bool ParaRecordar(const AgendaRecordatoriaRecord& agg, std::uint16_t usuario,
                  core::DateTime ahora) {
  if (agg.Alarma != 1 || agg.Completa != 0) return false;
  if (usuario != 0 && agg.COD_USUARIO != usuario) return false;
  return Vencida(agg.Fecha, agg.Hora, ahora);
}

// The codes of the due tasks, by alarm and done mark, then in record order.
std::vector<std::uint16_t> TareasVencidas(dictionary::TableAccess& agg, std::uint16_t usuario,
                                          core::DateTime ahora) {
  std::vector<std::uint16_t> codigos;
  const auto& decl = dictionary::AgendaRecordatoriaDecl();
  rt::View vista(agg.File(), agg.Record());
  if (!vista.SetOrder(decl.KeyIndex("AGG:AGG06")) ||
      !vista.SetRange({std::int64_t{1}, std::int64_t{0}}))
    return codigos;
  const auto& tarea = agg.Buffer<AgendaRecordatoriaRecord>();
  while (vista.Next())
    if (ParaRecordar(tarea, usuario, ahora)) codigos.push_back(tarea.CODIGOINTERNO);
  return codigos;
}

}  // namespace

void ProcesoAgenda() {
  dictionary::ProcedureScope scope("ProcesoAgenda");
  dictionary::TableAccess& agg = dictionary::Access(dictionary::AgendaRecordatoriaDecl());
  if (!agg.Open()) {
    AgendaEnUso = 0;
    return;
  }
  if (AgendaEnUso == 0) {
    AgendaEnUso = 1;
    const core::DateTime ahora = core::LocalNow();
    const std::uint16_t usuario = dictionary::UsuarioActual.Get().codigo;
    auto& tarea = agg.Buffer<AgendaRecordatoriaRecord>();
    for (std::uint16_t codigo : TareasVencidas(agg, usuario, ahora)) {
      tarea = {};
      tarea.CODIGOINTERNO = codigo;
      if (!agg.FetchByKey("AGG:AGG00") || !ParaRecordar(tarea, usuario, ahora)) continue;
      rt::Beep(rt::Sound::Exclamation);
      rt::Beep(rt::Sound::Exclamation);
      FormularioAgendaAlarma(std::to_string(codigo));
    }
  }
  agg.Close();
  AgendaEnUso = 0;
}

namespace {

// The code the window is given, read as a number of up to six digits; 0 for anything else.
std::uint16_t CodigoDeTexto(std::string_view texto) {
  std::string_view t = core::TrimBlanks(texto);
  long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9' || n > 65535) return 0;
    n = n * 10 + (c - '0');
  }
  return n > 65535 ? 0 : static_cast<std::uint16_t>(n);
}

class VentanaAgendaAlarma : public services::UpdateForm {
 public:
  explicit VentanaAgendaAlarma(std::uint16_t codigo)
      : UpdateForm(DeclFormularioAgenda(true)), codigo_(codigo) {}

  // The caller reads a cancelled answer, whatever the window did.
  int Run() override {
    int response = UpdateForm::Run();
    dictionary::RespuestaGlobal() = rt::ResponseCancelled;
    return response;
  }

  int Init() override {
    AgendaEnUso = 1;
    return UpdateForm::Init();
  }

  // Written and closed: the closing line says "Indeterminado", as the window has no request.
  bool Complete() override {
    if (!UpdateForm::Complete()) return false;
    SetResponse(0);
    return true;
  }

  int Kill() override {
    FueraDeEdicion();
    int rv = UpdateForm::Kill();
    AgendaEnUso = 0;
    return rv;
  }

 protected:
  void OwnSteps() override {
    RangoDePrioridad(*this);
    auto& agg = Access().Buffer<AgendaRecordatoriaRecord>();
    agg = {};
    agg.CODIGOINTERNO = codigo_;
    if (Access().FetchByKey("AGG:AGG00")) Access().File().WatchCurrent();
    GetWindow().Display();
  }

 private:
  // The task is no longer being edited, however the window closed; a task deleted meanwhile is
  // left alone.
  void FueraDeEdicion() {
    auto& agg = Access().Buffer<AgendaRecordatoriaRecord>();
    agg = {};
    agg.CODIGOINTERNO = codigo_;
    if (!Access().FetchByKey("AGG:AGG00")) return;
    Access().File().WatchCurrent();
    agg.ENEDICION = 0;
    // A failed write is reported by the file's own objects; the window closes all the same.
    static_cast<void>(dictionary::Relations(dictionary::AgendaRecordatoriaDecl()).Update());
  }

  std::uint16_t codigo_;
};

}  // namespace

void FormularioAgendaAlarma(const std::string& codigo) {
  VentanaAgendaAlarma ventana(CodigoDeTexto(codigo));
  ventana.Run();
}

}  // namespace merix::agenda
