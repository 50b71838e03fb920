// The window that records a cancelled sales voucher: date, type, letter, number and notes, stored
// closed and inactive with no customer and no amounts, so that its number is accounted for. It
// runs on a thread of its own beside the sales browse.
//
// The number is checked against every stored voucher while the user types, and again inside the
// transaction that adds the record, since another station may have stored it meanwhile. A save
// that fails writes nothing and leaves the window open with what was typed.
#include <string>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/data/transaction.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/message.h"
#include "shell/services/calendario.h"
#include "shell/services/common_window.h"
#include "vouchers/ventas.h"
#include "vouchers/ventas_comunes.h"

namespace merix::vouchers {

namespace {

using dictionary::VentasRecord;

// The status of the typed data: complete and unique, incomplete or taken, or being saved.
enum Estado : int { kCompleto = 0, kIncompleto = 1, kGuardando = 5 };

class VentanaCargarCpteAnulado : public services::CommonWindow {
 public:
  VentanaCargarCpteAnulado()
      : CommonWindow(rt::WindowKind::Dialog, kTituloCpteAnulado, "CargarCpteAnulado") {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?Sheet1");
    int tab = w.Add(rt::ControlType::Tab, "?Tab1", "General:", hoja);
    w.Add(rt::ControlType::Prompt, "?Fecha:Prompt", "Fecha:", tab);
    fecha_ = w.Add(rt::ControlType::Entry, "?Fecha", "", tab);
    w.Control(fecha_).tip = "Fecha de la Operación";
    w.Bind(fecha_, fecha_valor_, "@d17");
    calendario_ = w.Add(rt::ControlType::Button, "?POPCALENDAR", "", tab);
    w.Control(calendario_).icon = "DatePop.ico";
    w.Control(calendario_).tip = "Elija Fecha";
    w.Add(rt::ControlType::Prompt, "?Tipo:Prompt", "Tipo:", tab);
    int tipo = w.Add(rt::ControlType::DropList, "?Tipo", "", tab);
    w.SetChoices(tipo, "FC|#FC|NC|#NC|ND|#ND|PR|#PR|OT|#OT");
    w.Control(tipo).tip = "Tipo de Comprobante del Proveedor";
    w.Bind(tipo, rt::BindText(tipo_));
    w.Add(rt::ControlType::Prompt, "?Letra:Prompt", "Letra:", tab);
    int letra = w.Add(rt::ControlType::DropList, "?Letra", "", tab);
    w.SetChoices(letra, "A|#A|B|#B|C|#C|R|#R|X|#X");
    w.Control(letra).tip = "Letra que le corresponde al tipo de comprobante";
    w.Bind(letra, rt::BindText(letra_));
    w.Add(rt::ControlType::Prompt, "?Numero:Prompt", "Nro.:", tab);
    numero_control_ = w.Add(rt::ControlType::Entry, "?Numero", "", tab);
    w.Control(numero_control_).tip = "Nro. de Comprobante de la operacion";
    w.Bind(numero_control_, numero_, "@P####-########P");
    w.Add(rt::ControlType::Prompt, "?Notas:Prompt", "Notas:", tab);
    int notas = w.Add(rt::ControlType::Text, "?Notas", "", tab);
    w.Bind(notas, rt::BindText(notas_));
    ok_ = w.Add(rt::ControlType::Button, "?OK", "&OK");  // Esc takes the focus here
    w.Control(ok_).icon = "WAOK.ICO";
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCELBUTTON", "Cancelar");
    w.Control(cancelar_).icon = "WAcancel.ICO";
    w.State().min_width = 200;  // the title shows whole in its bar
  }

  int Init() override {
    dictionary::TableRelations& ventas = dictionary::Relations(dictionary::VentasDecl());
    if (!ventas.ForceOpen()) return rt::kLevelProgram;
    if (!ventas.OpenAll()) {
      ventas.CloseAll();
      return rt::kLevelProgram;
    }
    abierto_ = true;
    Open();
    PrepareOpenedWindow();
    GetWindow().Select(fecha_);
    return rt::kLevelBenign;
  }

  int Kill() override {
    int rv = CommonWindow::Kill();
    if (abierto_) dictionary::Relations(dictionary::VentasDecl()).CloseAll();
    abierto_ = false;
    return rv;
  }

  int OnAccepted(int control) override {
    int rv = CommonWindow::OnAccepted(control);
    if (control == calendario_) {
      Update();
      services::ElegirFecha(
          *this, fecha_, "Fecha del Cpte.", [this] { return fecha_valor_; },
          [this](long fecha) { fecha_valor_ = fecha; });
    } else if (control == ok_ && estado_ == kCompleto) {
      // The check of this very event may have found the number taken: then nothing is saved.
      Update();
      Guardar();
    } else if (control == cancelar_) {
      Update();
      Post(rt::ev::CloseWindow);
    }
    return rv;
  }

 protected:
  void EachEvent(const rt::Event&) override {
    if (estado_ >= 2) return;
    rt::Window& w = GetWindow();
    estado_ = kCompleto;
    if (fecha_valor_ < core::Date(1, 1, 2000) || core::TrimBlanks(tipo_.Text()).empty() ||
        core::TrimBlanks(letra_.Text()).empty() || numero_ == 0)
      estado_ = kIncompleto;
    if (estado_ == kCompleto) {
      if (NumeroDuplicado(Registro(), 0)) {
        MuestraDuplicado();
      } else {
        w.Control(ok_).enabled = true;
        // Once, on the event that completes the data: every focus change is an event too, and
        // taking the focus back at each would keep the user out of the notes.
        if (!completo_) w.Select(ok_);
      }
    }
    if (estado_ == kIncompleto) w.Control(ok_).enabled = false;
    completo_ = estado_ == kCompleto;
  }

 private:
  // The record as it is stored: closed, inactive, without customer or amounts.
  VentasRecord Registro() const {
    VentasRecord v;
    v.Fecha = fecha_valor_;
    v.TipoComprobante = tipo_.Text().substr(0, 2);
    v.LetraComprobante = letra_.Text();
    v.NroComprobante = static_cast<double>(numero_);
    v.Inactivo = 1;
    v.ClienteConfirmado = 1;
    v.ListoParaImprimir = 0;
    v.ComprobanteCerrado = 1;
    v.Notas = notas_.Text();
    v.Cod_Usuario = dictionary::UsuarioActual.Get().codigo;
    return v;
  }

  void MuestraDuplicado() {
    rt::Beep(rt::Sound::Default);
    rt::Message("El comprobante ya está cargado", "Error");
    numero_ = 0;
    estado_ = kIncompleto;
    GetWindow().Display();
    GetWindow().Select(numero_control_);
  }

  // Adds the record with the next internal number, checking the number again in the same
  // transaction. On success the window closes; otherwise nothing was written and the window
  // keeps what was typed, its checks running again.
  void Guardar() {
    estado_ = kGuardando;
    dictionary::TableRelations& ventas = dictionary::Relations(dictionary::VentasDecl());
    bool duplicado = false, hecho = false;
    {
      rt::Transaction t;
      if (t.Started()) {
        const VentasRecord registro = Registro();
        duplicado = NumeroDuplicado(registro, 0);
        if (duplicado) {
          t.Rollback();
        } else {
          ventas.Access().File().Clear();
          ventas.Access().Buffer<VentasRecord>() = registro;
          hecho = ventas.Insert() && t.Commit();
        }
      }
    }
    if (hecho) {
      Post(rt::ev::CloseWindow);
      return;
    }
    estado_ = kCompleto;
    if (duplicado) {
      MuestraDuplicado();
    } else {
      rt::Message("No se pudo grabar el comprobante anulado.|Intente nuevamente.", "Error",
                  rt::kIconHand);
    }
  }

  long fecha_valor_ = 0;
  core::FixedString<4> tipo_;
  core::FixedString<1> letra_;
  std::int64_t numero_ = 0;
  core::FixedString<1000> notas_;
  int estado_ = kCompleto;
  bool completo_ = false;  // the data was complete and unique at the last event
  bool abierto_ = false;
  int fecha_ = 0, calendario_ = 0, numero_control_ = 0, ok_ = 0, cancelar_ = 0;
};

}  // namespace

void CargarCpteAnulado() {
  VentanaCargarCpteAnulado ventana;
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(ventana.Run());
}

}  // namespace merix::vouchers
