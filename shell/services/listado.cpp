// A report's run, in the order it goes: the progress window laid out, the first record and the
// layout (at once, or at the start button's first press), the batches of records, the progress
// shown after each, cancel with its two questions, and the close after the last record.
#include "shell/services/listado.h"

#include <algorithm>
#include <utility>

#include "runtime/core/picture.h"
#include "runtime/data/errors.h"
#include "runtime/ui/message.h"

namespace merix::services {
namespace dic = dictionary;
namespace rep = rt::report;

namespace {
constexpr int kEventoLote = rt::ev::User + 0x108;
constexpr const char* kComenzar = "Comenzar";
constexpr const char* kPausa = "Pausa";
constexpr const char* kContinuar = "Continuar";
}  // namespace

Listado::Listado(const ReportDecl& decl, dic::ParametrosListado& p, dic::TableAccess& primary,
                 std::vector<dic::TableAccess*> joined, rt::View& view, const TextosListado& textos)
    : rt::ProcedureWindow(rt::WindowKind::Dialog, textos.ProgWinTitlePrvw, ""),
      decl_(decl),
      p_(p),
      primary_(primary),
      joined_(std::move(joined)),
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
  cancelar_ = w.Add(rt::ControlType::Button, "?PROGRESS:CANCEL", decl.cancel_text);
  w.Alert(rt::key::Esc);
  Coloca(arriba);
  if (!decl.range) registros_ = primary.File().Records();
}

// In dialog units, below the fields that take `arriba`: the user text, the thermometer, the
// percentage and the buttons centred in a row.
void Listado::Coloca(int arriba) {
  rt::Window& w = GetWindow();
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
}

void Listado::Fail(std::string message) {
  if (fallido_) return;
  fallido_ = true;
  fallo_ = std::move(message);
}

int Listado::Init() {
  Open();
  return rt::kLevelBenign;
}

int Listado::OnOpenWindow() {
  if (!decl_.start_pause) Comienza();
  return rt::kLevelBenign;
}

int Listado::HandleEvent(const rt::Event& e) {
  if (terminado_) return rt::kLevelBenign;
  if (e.code == kEventoLote) return Lote();
  if ((e.code == rt::ev::AlertKey && e.keycode == rt::key::Esc) ||
      (e.code == rt::ev::Accepted && e.control == cancelar_))
    return Cancelar();
  if (e.code == rt::ev::Accepted && pausa_ && e.control == pausa_) return Pausa();
  return rt::ProcedureWindow::HandleEvent(e);
}

int Listado::OnCloseWindow() {
  if (!terminado_) Cancelar();
  return terminado_ ? rt::kLevelBenign : rt::kLevelNotify;
}

// The window-opened step: the first record, the layout and the first batch; with the start
// button, at its first press.
void Listado::Comienza() {
  if (decl_.start && !Gancho([&] { decl_.start(*this); })) {
    Termina(2);
    return;
  }
  if (!Acota()) {
    Termina(2);
    return;
  }
  if (decl_.hold) decl_.hold(0);
  view_.Restart();
  if (!view_.Next() || !Gancho([&] { layout_ = decl_.layout(*this); })) {
    Termina(2);
    return;
  }
  spool_ = std::make_unique<rep::PageSpool>();
  engine_ = std::make_unique<rep::ReportEngine>(layout_, *spool_, first_page_);
  Post(kEventoLote);
}

// The report's range limits on the view, and the rows they and the filter let through as the
// count the progress runs over: the rows this run will walk, not the whole file. False (shown)
// when the limits cannot be set.
bool Listado::Acota() {
  if (!decl_.range) return true;
  bool acotado = false;
  if (!Gancho([&] { acotado = decl_.range(view_); })) return false;
  if (!acotado) {
    rt::Message("No se pudo limitar la lectura de " +
                    (decl_.read_error_file.empty() ? primary_.Label() : decl_.read_error_file) +
                    " al período pedido.|No se imprimió nada.",
                "Listado", rt::kIconExclamation);
    return false;
  }
  registros_ = view_.Count();
  return true;
}

// The start button: starts the run, then pauses and resumes it. A batch that comes while the
// run is paused stops the chain of batches; resuming starts it again.
int Listado::Pausa() {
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

int Listado::Lote() {
  if (pausado_) {
    detenido_ = true;
    return rt::kLevelNotify;
  }
  for (int i = 0; i < lote_; ++i) {
    if (decl_.hold && decl_.hold(leidos_ + 1)) break;
    bool sigue = Gancho([&] {
      if (decl_.each_record)
        decl_.each_record(*this);
      else
        engine_->Detail();
    });
    if (!sigue) {
      Termina(2);
      return rt::kLevelNotify;
    }
    Avance();
    if (!view_.Next()) {
      if (rt::ErrorCode() != 33)
        rt::Message("Error al leer el archivo " +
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

void Listado::Avance() {
  ++leidos_;
  int pct = registros_ > 0
                ? static_cast<int>(std::min<std::int64_t>(100, leidos_ * 100 / registros_))
                : 100;
  rt::Window& w = GetWindow();
  w.Control(termometro_).progress = pct;
  w.Control(porcentaje_).value = core::FormatPicture(pct, "@n3") + textos_.ProgWinPctText;
}

int Listado::Cancelar() {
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

void Listado::Termina(int resultado) {
  resultado_ = resultado;
  terminado_ = true;
  GetWindow().Close();
}

// The closing hook prints on the last pages. A report whose records printed no line is empty:
// no totals of nothing, no page, and neither hook is called for it.
int Listado::Concluye() {
  if (engine_->Details() == 0) return 2;
  if (decl_.before_finish && !Gancho([&] { decl_.before_finish(*this); })) return 2;
  if (!Gancho([&] { engine_->Finish(); })) return 2;
  if (spool_->Count() == 0) return 2;
  if (decl_.after_last_page &&
      !Gancho([&] { decl_.after_last_page(*this, engine_->LastPageNumber()); }))
    return 2;
  return 1;
}

}  // namespace merix::services
