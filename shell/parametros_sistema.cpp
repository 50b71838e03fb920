// The system settings window, as it runs: the values and their keys, the controls, Init (the
// reads), "OK" (the writes in the same order) and the close.
#include "shell/parametros_sistema.h"

#include <array>
#include <string>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

// What the window edits: the process-wide ones first, then its own.
struct Valores {
  std::uint8_t login = 0;
  core::FixedString<80> empresa;
  std::array<core::FixedString<60>, 5> lineas;
  core::FixedString<120> razon_social;
  core::FixedString<20> cuit;
  std::uint8_t respaldo = 0;
  // The same 7 that Lee falls back to; the two should change together.
  std::uint8_t tolerancia = 7;
  core::FixedString<100> mail;
};

// The process-wide values set from `v`.
void Publica(const Valores& v) {
  // Four settings have a process-wide copy: the login flag, the company name, the five data lines
  // and the date tolerance. The others live in the settings file alone. Init calls this with what
  // it read, OnAccepted after each accepted field, and OnCloseWindow to put the old values back.
  dic::GLO.LOGINREQUERIDO.store(v.login);
  dic::NombreEmpresa.Set(v.empresa.Text());
  for (int i = 0; i < 5; ++i) dic::GLO.LineaDatosUsuario(i + 1)->Set(v.lineas[i].Text());
  dic::GLO.DIASTOLERANCIACARGAFECHA.store(v.tolerancia);
}

// Gives `defecto` for text that does not start with a number, for one too large for a long (both
// make stol throw) and for a number outside 0 to 255. With a default of 7, "12" gives 12, "300"
// and "abc" give 7, and "12 dias" gives 12, since stol stops at the first character that is not a
// digit.
std::uint8_t Byte(const std::string& texto, std::uint8_t defecto) {
  try {
    long n = std::stol(texto);
    return n >= 0 && n <= 255 ? static_cast<std::uint8_t>(n) : defecto;
  } catch (...) {
    return defecto;
  }
}

// Layout in dialog units.
constexpr int kAnchoParametros = 380, kPromptX = 10, kCampoX = 182, kFila = 14;

// The controls are bound to the fields of v_, so an accepted control has already changed v_ when
// OnAccepted runs. leidos_ keeps the values as read, for a close without "OK".
class VentanaParametros : public services::CommonWindow {
 public:
  VentanaParametros()
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloParametros,
                               "VentanaParametrosSistema"),
        ini_(rt::IniFile(dic::ArchivoINISistema.Get())) {
    // Runs in the constructor's body, when v_ already exists for the controls to bind to.
    Build();
  }

  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    Open();
    PrepareOpenedWindow();
    Lee();
    // The copy must be taken before the user can edit anything; it is what a cancel goes back to.
    leidos_ = v_;
    Publica(v_);
    // Only a user of level 9 may change whether a login is required; for others the box is shown
    // disabled.
    GetWindow().Control(login_).enabled = dic::UsuarioActual.Get().nivel == 9;
    // The controls were opened before Lee filled v_, so they are drawn again to show the values
    // read.
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    if (control == ok_) {
      // A failed write leaves the window open with the user's values still in place, so "OK" can
      // be tried again or the change cancelled.
      if (!Escribe()) return rt::kLevelNotify;
      // Set before the posted close is handled; otherwise OnCloseWindow would put the old values
      // back over the saved ones.
      aceptado_ = true;
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
      return rt::kLevelBenign;
    }
    if (control == cancelar_) {
      // Nothing is undone here: the close does it, so "Cancelar" and any other way of closing
      // without "OK" end alike.
      Post(rt::ev::CloseWindow);
      return rt::kLevelBenign;
    }
    // The controls bound to the process-wide values hand them on as soon as they are accepted.
    Publica(v_);
    return rt::kLevelBenign;
  }

  int OnCloseWindow() override {
    int rv = services::CommonWindow::OnCloseWindow();
    // The old values go back only once the base class has agreed to the close. For example, a
    // tolerance read as 7 and changed to 10 is 10 for the whole process as soon as it is accepted,
    // and 7 again after a cancel.
    if (rv == rt::kLevelBenign && !aceptado_) Publica(leidos_);
    return rv;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?CurrentTab");
    int tab = w.Add(rt::ControlType::Tab, "?Tab1", "Generales", hoja);
    // y runs down the sheet, and Fila moves it by reference. The check boxes stand at 22 and the
    // first row at 40; ten rows of 14 bring it to 180, which gives a sheet 182 high, buttons at
    // 192 and a window 212 high. A new row moves all of these by itself.
    int y = 22;
    login_ = w.Add(rt::ControlType::Check, "?GLO:LOGINREQUERIDO",
                   "Se requiere Login para entrar al sistema?", tab);
    w.Bind(login_, rt::BindCheck(v_.login));
    Coloca(login_, kPromptX, y, 200);
    int respaldo = w.Add(rt::ControlType::Check, "?LOC:RESPALDO", "Respaldo Automático", tab);
    w.Bind(respaldo, rt::BindCheck(v_.respaldo));
    w.Control(respaldo).tip = "Marca que Habilita el control automatico de Respaldos";
    Coloca(respaldo, 220, y, 100);
    y += kFila + 4;
    Fila(tab, y, "Propietario del Sistema:", "?NombreEmpresa", v_.empresa, "@s80", "");
    static constexpr const char* kTips[5] = {
        "Primer Linea de Datos del Usuario", "Segunda Linea de Datos del Usuario",
        "Tercer Linea de Datos del Usuario", "Cuarta Linea de Datos del Usuario",
        "Quinta Linea de Datos del Usuario"};
    static constexpr const char* kNombres[5] = {
        "?GLO:PRIMERLINEADATOSUSUARIO", "?GLO:SEGUNDALINEADATOSUSUARIO",
        "?GLO:TERCERLINEADATOSUSUARIO", "?GLO:CUARTALINEADATOSUSUARIO",
        "?GLO:QUINTALINEADATOSUSUARIO"};
    for (int i = 0; i < 5; ++i) Fila(tab, y, "", kNombres[i], v_.lineas[i], "@s60", kTips[i]);
    Fila(tab, y, "Razon Social (Para Libros de IVA):", "?LOC:RAZONSOCIAL", v_.razon_social, "@s120",
         "");
    Fila(tab, y, "C.U.I.T. (Para Libros de IVA):", "?LOC:CUIT", v_.cuit, "@s20", "");
    int dias = Fila(tab, y, "Dias de Tolerancia Para validación de Fecha Servidor:",
                    "?GLO:DIASTOLERANCIACARGAFECHA", v_.tolerancia, "@n3",
                    "Dias de tolerancia para Validación de Fechas");
    // Narrowed after Fila, which gives every field the full 380 - 182 - 14 = 184.
    w.Control(dias).width = 30;
    Fila(tab, y, "Mail del Estudio Contable:", "?LOC:MAILCONTADOR", v_.mail, "@s100",
         "E-mail Estudio Contable");
    rt::ControlState& h = w.Control(hoja);
    h.x = 4, h.y = 4, h.width = kAnchoParametros - 8, h.height = y + 2;
    ok_ = w.Add(rt::ControlType::Button, "?OK", "OK");
    w.Control(ok_).icon = "WAOK.ICO";
    w.Control(ok_).is_default = true;
    Coloca(ok_, kAnchoParametros - 120, y + 12, 52, 14);
    cancelar_ = w.Add(rt::ControlType::Button, "?Cancelar", "Cancelar");
    w.Control(cancelar_).icon = "WAcancel.ICO";
    Coloca(cancelar_, kAnchoParametros - 62, y + 12, 52, 14);
    w.State().width = kAnchoParametros;
    w.State().height = y + 32;
  }

  // A template because the rows bind both fixed strings and one-byte numbers. `variable` must live
  // as long as the window, since the control writes into it; the callers pass fields of v_.
  template <class T>
  int Fila(int tab, int& y, const char* prompt, const char* nombre, T& variable,
           const char* picture, const char* tip) {
    rt::Window& w = GetWindow();
    // An empty prompt adds no label, as for the five data lines, which stand under the owner's
    // name.
    if (*prompt)
      Coloca(w.Add(rt::ControlType::Prompt, std::string(nombre) + ":Prompt", prompt, tab), kPromptX,
             y + 2, kCampoX - kPromptX - 4, 10);
    int id = w.Add(rt::ControlType::Entry, nombre, "", tab);
    w.Bind(id, variable, picture);
    rt::ControlState& c = w.Control(id);
    c.tip = c.message = tip;
    Coloca(id, kCampoX, y, kAnchoParametros - kCampoX - 14);
    y += kFila;
    return id;
  }

  void Coloca(int control, int x, int y, int ancho, int alto = 12) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  // Init step 1, in the file's order.
  void Lee() {
    // A missing key and an unusable value are caught separately: Fetch supplies the text "0" for
    // the first, Byte the number 0 for the second. Both defaults should stay equal.
    v_.login = Byte(ini_.Fetch("Login", "Login", "0"), 0);
    v_.empresa = ini_.Fetch("Usuario", "Usuario", "xxx");
    for (int i = 0; i < 5; ++i)
      v_.lineas[i] = ini_.Fetch("DatosUsuario", std::to_string(i + 1) + "Linea", "");
    v_.razon_social = ini_.Fetch("LibrosIVA", "RazonSocial", "");
    v_.cuit = ini_.Fetch("LibrosIVA", "CUIT", "");
    v_.respaldo = Byte(ini_.Fetch("Respaldo", "Habilitado", "0"), 0);
    v_.tolerancia = Byte(ini_.Fetch("General", "DiasToleranciaCargaFecha", "7"), 7);
    v_.mail = ini_.Fetch("General", "MailContador", "");
  }

  // "OK" step 1, in the same order; the first key the file refuses is said and ends the writing.
  bool Escribe() {
    struct Clave {
      std::string seccion, clave, valor;
    };
    // The sections and keys must match those in Lee, or a saved value would not be read back.
    // to_string turns the one-byte values into digits: 1 is written as "1".
    std::vector<Clave> claves = {{"Login", "Login", std::to_string(v_.login)},
                                 {"Usuario", "Usuario", v_.empresa.Text()}};
    for (int i = 0; i < 5; ++i)
      claves.push_back({"DatosUsuario", std::to_string(i + 1) + "Linea", v_.lineas[i].Text()});
    claves.push_back({"LibrosIVA", "RazonSocial", v_.razon_social.Text()});
    claves.push_back({"LibrosIVA", "CUIT", v_.cuit.Text()});
    claves.push_back({"Respaldo", "Habilitado", std::to_string(v_.respaldo)});
    claves.push_back({"General", "DiasToleranciaCargaFecha", std::to_string(v_.tolerancia)});
    claves.push_back({"General", "MailContador", v_.mail.Text()});
    for (const Clave& c : claves) {
      // The keys go to the file one by one, so those before a refused one have already been handed
      // over when the writing stops.
      core::Outcome escrito = ini_.Update(c.seccion, c.clave, c.valor);
      if (escrito) continue;
      rt::Message("No se pudo guardar la configuración en el archivo|" +
                      dic::ArchivoINISistema.Get() + "||" + escrito.error,
                  "Configuración del Sistema", rt::kIconExclamation, rt::button::Ok);
      return false;
    }
    return true;
  }

  rt::IniFile ini_;
  Valores v_, leidos_;
  bool aceptado_ = false;
  int login_ = 0, ok_ = 0, cancelar_ = 0;
};

}  // namespace

void VentanaParametrosSistema() {
  VentanaParametros ventana;
  ventana.Run();
}

}  // namespace merix::shell
