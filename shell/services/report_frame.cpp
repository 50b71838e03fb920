// The report frame, in the order a run goes: entry (texts, the run's own output parameters, the
// files, the view's order and filter, the destination), the progress window's loop (batches of
// 25 records posted back to back, so cancel and Esc are seen between them), the output by
// destination and the close-down with its resets.
#include "shell/services/report_frame.h"

#include <memory>
#include <optional>

#include "dictionary/por_hilo.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/view.h"
#include "runtime/report/output.h"
#include "runtime/report/preview.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/textos_listado.h"
#include "shell/services/ventana_parametros_listado.h"

namespace merix::services {
namespace dic = dictionary;
namespace rep = rt::report;

std::string NombrePDF(std::string_view title) {
  std::string carpeta;
  if (std::atol(rt::DefaultIni().Fetch("Espera", "PDFLocal", "0").c_str()) != 0) {
    carpeta = dic::CarpetaDatosLocales.Get() + "/PDF";
    rt::MakeFolder(carpeta);
  } else {
    carpeta = rt::DataFolderText() + "/PDF";
  }
  std::string nombre = carpeta + "/" + std::string(core::TrimBlanks(title)) + ".PDF";
  std::erase(nombre, ',');
  return nombre;
}

namespace {

constexpr int kEventoLote = rt::ev::User + 0x108;
constexpr int kLote = 25;
constexpr const char* kComenzar = "Comenzar";
constexpr const char* kPausa = "Pausa";
constexpr const char* kContinuar = "Continuar";

class Listado : public rt::ProcedureWindow, public ReportRun {
 public:
  Listado(const ReportDecl& decl, dic::ParametrosListado& p, dic::TableAccess& primary,
          rt::View& view, const TextosListado& textos)
      : rt::ProcedureWindow(rt::WindowKind::Dialog, textos.ProgWinTitlePrvw, ""),
        decl_(decl),
        p_(p),
        primary_(primary),
        view_(view),
        textos_(textos) {
    rt::Window& w = GetWindow();
    first_page_ = decl.first_page;
    const int arriba = decl.fields ? decl.fields(w) : 0;
    termometro_ = w.Add(rt::ControlType::Progress, "?PROGRESS:THERMOMETER");
    usuario_ = w.Add(rt::ControlType::String, "?PROGRESS:USERSTRING", textos.ProgWinUsrText);
    w.Control(usuario_).value = textos.ProgWinUsrText;
    porcentaje_ = w.Add(rt::ControlType::String, "?PROGRESS:PCTTEXT");
    // In its full width from the start: the window is laid out for what it shows when it opens.
    w.Control(porcentaje_).value = core::FormatPicture(0, "@n3") + textos.ProgWinPctText;
    if (decl.start_pause) pausa_ = w.Add(rt::ControlType::Button, "?PAUSE", kComenzar);
    cancelar_ = w.Add(rt::ControlType::Button, "?PROGRESS:CANCEL", "Cancel");
    w.Alert(rt::key::Esc);
    // In dialog units, below the fields: the user text, the thermometer, the percentage and the
    // buttons centred in a row.
    auto lugar = [&](int id, int x, int y, int ancho, int alto) {
      rt::ControlState& c = w.Control(id);
      c.x = x, c.y = arriba + y, c.width = ancho, c.height = alto;
    };
    lugar(usuario_, 6, 4, 130, 10);
    lugar(termometro_, 15, 16, 112, 12);
    lugar(porcentaje_, 6, 31, 130, 10);
    if (pausa_) {
      lugar(pausa_, 18, 44, 50, 15);
      lugar(cancelar_, 74, 44, 50, 15);
    } else {
      lugar(cancelar_, 46, 44, 50, 15);
    }
    w.State().width = 142;
    w.State().height = arriba + 64;
    registros_ = primary.File().Records();
  }

  rep::ReportEngine& Engine() override { return *engine_; }
  dic::TableAccess& Primary() override { return primary_; }
  dic::ParametrosListado& Parametros() override { return p_; }
  void SetFirstPage(int first) override { first_page_ = first; }

  int Init() override {
    Open();
    return rt::kLevelBenign;
  }

  int OnOpenWindow() override {
    if (!decl_.start_pause) Comienza();
    return rt::kLevelBenign;
  }

  int HandleEvent(const rt::Event& e) override {
    if (terminado_) return rt::kLevelBenign;
    if (e.code == kEventoLote) return Lote();
    if ((e.code == rt::ev::AlertKey && e.keycode == rt::key::Esc) ||
        (e.code == rt::ev::Accepted && e.control == cancelar_))
      return Cancelar();
    if (e.code == rt::ev::Accepted && pausa_ && e.control == pausa_) return Pausa();
    return rt::ProcedureWindow::HandleEvent(e);
  }

  int OnCloseWindow() override {
    if (!terminado_) Cancelar();
    return terminado_ ? rt::kLevelBenign : rt::kLevelNotify;
  }

  int resultado_ = 2;
  std::unique_ptr<rep::PageSpool> spool_;
  std::unique_ptr<rep::ReportEngine> engine_;

 private:
  // The window-opened step: the first record, the layout and the first batch; with the start
  // button, at its first press.
  void Comienza() {
    if (decl_.start) decl_.start(*this);
    if (decl_.hold) decl_.hold(0);
    view_.Restart();
    if (!view_.Next()) {
      Termina(2);
      return;
    }
    layout_ = decl_.layout(*this);
    spool_ = std::make_unique<rep::PageSpool>();
    engine_ = std::make_unique<rep::ReportEngine>(layout_, *spool_, first_page_);
    Post(kEventoLote);
  }

  // The start button: starts the run, then pauses and resumes it. A batch that comes while the
  // run is paused stops the chain of batches; resuming starts it again.
  int Pausa() {
    rt::ControlState& boton = GetWindow().Control(pausa_);
    if (!comenzado_) {
      comenzado_ = true;
      boton.text = kPausa;
      Comienza();
    } else if (!pausado_) {
      pausado_ = true;
      boton.text = kContinuar;
    } else {
      pausado_ = false;
      boton.text = kPausa;
      if (detenido_) {
        detenido_ = false;
        Post(kEventoLote);
      }
    }
    return rt::kLevelNotify;
  }

  int Lote() {
    if (pausado_) {
      detenido_ = true;
      return rt::kLevelNotify;
    }
    for (int i = 0; i < lote_; ++i) {
      if (decl_.hold && decl_.hold(leidos_ + 1)) break;
      if (decl_.each_record)
        decl_.each_record(*this);
      else
        engine_->Detail();
      Avance();
      if (!view_.Next()) {
        if (rt::ErrorCode() != 33)
          rt::Message(
              "Error al leer el archivo " +
                  (decl_.read_error_file.empty() ? primary_.Label() : decl_.read_error_file) +
                  ": " + rt::Error(),
              "Record Retrieval Error", rt::kIconHand);
        Termina(1);
        return rt::kLevelNotify;
      }
    }
    Post(kEventoLote);
    return rt::kLevelNotify;
  }

  void Avance() {
    ++leidos_;
    int pct = registros_ > 0
                  ? static_cast<int>(std::min<std::int64_t>(100, leidos_ * 100 / registros_))
                  : 100;
    rt::Window& w = GetWindow();
    w.Control(termometro_).progress = pct;
    w.Control(porcentaje_).value = core::FormatPicture(pct, "@n3") + textos_.ProgWinPctText;
  }

  int Cancelar() {
    rt::MessageArgs q;
    q.text = textos_.CancelAreYouSureText;
    q.caption = textos_.CancelAreYouSureTitle;
    q.icon = rt::kIconQuestion;
    q.buttons = textos_.ButtonYesNo;
    if (rt::Message(q) != 1) return rt::kLevelNotify;
    lote_ = 1;
    if (!engine_ || (engine_->PagesDone() == 0 && !engine_->PageOpen())) {
      Termina(2);
      return rt::kLevelNotify;
    }
    q.text = textos_.CancelPrvwPartialText;
    q.caption = textos_.CancelPrvwPartialTitle;
    q.buttons = textos_.ButtonYesNoIgnore;
    unsigned a = rt::Message(q);
    if (a == 1) Termina(1);
    if (a == 2) Termina(2);
    return rt::kLevelNotify;
  }

  void Termina(int resultado) {
    resultado_ = resultado;
    terminado_ = true;
    GetWindow().Close();
  }

  const ReportDecl& decl_;
  dic::ParametrosListado& p_;
  dic::TableAccess& primary_;
  rt::View& view_;
  const TextosListado& textos_;
  rep::Layout layout_;
  int termometro_ = 0, usuario_ = 0, porcentaje_ = 0, cancelar_ = 0, pausa_ = 0;
  int first_page_ = 1;
  bool comenzado_ = false, pausado_ = false, detenido_ = false;
  int lote_ = kLote;
  std::int64_t registros_ = 0, leidos_ = 0;
  bool terminado_ = false;
};

void Avisa(const std::string& texto, const char* icono = rt::kIconHand) {
  rt::Message(texto, "Listado", icono);
}

// The pages to their destination; the run's result (2 when a PDF could not be written).
int Entrega(const ReportDecl& decl, const dic::ParametrosListado& p, rep::PageSpool& spool) {
  if (spool.Count() == 0) return 1;
  if (p.DestinoListado == "P" || p.DestinoListado == "M") {
    rep::PdfInfo info{decl.title, "MERIX", decl.procedure, decl.procedure};
    rt::Outcome o = rep::WritePdf(spool, p.TituloListado, info);
    if (!o) {
      Avisa(o.error);
      return 2;
    }
    return 1;
  }
  rep::PreviewAnswer a = rep::RunPreview(spool, decl.title);
  if (a.result == 1) {
    rt::Outcome o = rep::PrintPages(spool, a.job);
    if (!o) Avisa(o.error);
  }
  return a.result == 2 ? 2 : 1;
}

void Correo(dic::ParametrosListado& p) {
  if (p.DestinoListado != "M" || core::Clip(p.MailListado).empty()) return;
  if (rt::HasProcedure(kProcedimientoMail)) {
    rt::CallProcedure(kProcedimientoMail, {p.MailListado, "", p.AsuntoListado, p.TituloListado,
                                           p.MensajeListado, std::to_string(p.ModoEnvioListado)});
  } else {
    Avisa("El envío de correo no está disponible todavía.|El archivo PDF quedó en:|" +
              p.TituloListado,
          rt::kIconAsterisk);
  }
  p.MailListado.clear();
}

}  // namespace

int EjecutarListado(const ReportDecl& decl, std::string_view orden) {
  dic::ProcedureScope scope(decl.procedure);
  LoadReportDisplayStrings("Do you wish to PREVIEW this Report?", "Preview", "", "RPTPREV.INI");
  TextosListado textos = TextosListadoActuales();
  dic::ParametrosListado p = dic::ParametrosListadoActuales();
  p.DestinoListado = "N";
  p.TituloListado = decl.title;
  p.MailListado = rt::IniFile(dic::ArchivoINISistema.Get()).Fetch("General", "MailContador");
  p.AsuntoListado = p.TituloListado;
  p.MensajeListado = kMensajeMailListado;
  p.ModoEnvioListado = 1;
  dic::SolicitudGlobal() = 0;
  dic::RespuestaGlobal() = 0;
  auto fin = [](int resultado) {
    dic::RespuestaGlobal() = static_cast<std::uint8_t>(resultado);
    return resultado;
  };

  dic::TableAccess& primary = dic::Access(*decl.file);
  if (!primary.Open()) return fin(2);
  struct Cierre {
    dic::TableAccess& a;
    ~Cierre() { a.Close(); }
  } cierre{primary};
  rt::BindScope nombres;
  primary.BindFields();
  if (decl.bind_names) decl.bind_names();

  // The view: a filter or order that cannot be set stops the run; printing every record instead
  // would hand out a report of other records under the same title.
  rt::View view(primary.File(), primary.Record());
  bool orden_ok = orden.empty() ? view.SetOrder(0) : view.SetOrder(orden);
  std::string filtro = dic::FiltroListado();
  view.SetFilter("Listado", filtro);
  if (!orden_ok) {
    Avisa("No se pudo ordenar el listado por \"" + std::string(orden) + "\".|No se imprimió nada.");
    return fin(2);
  }
  if (!view.ApplyFilter()) {
    Avisa("No se pudo aplicar el filtro del listado:|" + filtro + "|" + view.FilterError().message +
          (view.FilterError().name.empty() ? "" : " (" + view.FilterError().name + ")") +
          "|No se imprimió nada.");
    return fin(2);
  }

  if (decl.prepare) decl.prepare();
  VentanaParametrosListado(p);
  if (p.DestinoListado == "P" || p.DestinoListado == "M")
    p.TituloListado = NombrePDF(p.TituloListado);
  primary.File().Send("QUICKSCAN=on");

  Listado run(decl, p, primary, view, textos);
  run.Run();
  primary.File().Send("QUICKSCAN=off");

  int resultado = run.resultado_;
  if (resultado == 1) {
    run.engine_->Finish();
    if (decl.after_last_page) decl.after_last_page(run, run.engine_->LastPageNumber());
    resultado = Entrega(decl, p, *run.spool_);
  }
  if (resultado != 2) {
    Correo(p);
    p.MensajeListado.clear();
    p.ModoEnvioListado = 1;
    p.DestinoListado = "N";
    dic::ModoListado.Set("A");
  }
  return fin(resultado);
}

}  // namespace merix::services
