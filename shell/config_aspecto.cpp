// The appearance window, as it runs: the colour put back to its default at opening, the controls
// bound to the four process-wide values, the font and colour dialogs, and "&Ok" writing the four
// registry values.
#include "shell/config_aspecto.h"

#include <charconv>
#include <string>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/settings/registry.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

// 0xFFFFFF is 16777215, the upper limit for a colour whether it is typed or picked in the dialog.
constexpr long kColorMaximo = 0xFFFFFF;

// The key is built from the program name at each call, so the name must be set before the first
// registry access; Init does that.
std::string Clave() {
  return "Software\\Tessavolta\\" + dic::NombrePrograma.Get();
}

// A whole number in [low, high] from typed text; false with the reason otherwise.
bool LeeNumero(std::string_view texto, long low, long high, long& out, std::string& error,
               const char* que) {
  // Blank text counts as 0, so clearing an entry stores 0 when the range admits it.
  std::string_view t = core::TrimBlanks(texto);
  if (t.empty()) t = "0";
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole text must be a number: "12a" stops at the "a" and is refused. A well-formed number
  // outside the range has already been written to `out` by then, so callers pass a local and store
  // it only when the result is true.
  if (ec != std::errc() || end != t.data() + t.size() || out < low || out > high) {
    error = std::string(que) + " debe ser un número entre " + std::to_string(low) + " y " +
            std::to_string(high) + ".";
    return false;
  }
  return true;
}

// Layout in dialog units.
constexpr int kAncho = 220;

// The bindings store each accepted entry straight into the process-wide values, so those change
// while the window is still open. What "&Ok" adds is the copy in the registry.
class VentanaAspecto : public services::CommonWindow {
 public:
  VentanaAspecto()
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloAspecto, "VentanaConfigAspecto") {
    Build();
  }

  // The order matters: the program name comes first because the registry key is made from it, and
  // the default colour is stored before the window opens so that its entry shows the default at
  // once. A failed write of the colour is reported to the user but does not stop the opening.
  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    dic::NombrePrograma.Set("MERIX");
    // The value kept there is read and then replaced: the colour starts from its default.
    (void)rt::ReadRegistryText(rt::RegistryHive::kCurrentUser, Clave(), "BackColor");
    dic::BackColor.store(dic::kBackColorPorDefecto);
    (void)Escribe("BackColor", std::to_string(dic::kBackColorPorDefecto));
    Open();
    PrepareOpenedWindow();
    Refresh();
    return rt::kLevelBenign;
  }

  // Paints the colour entry's background with the current colour, as a sample of it. Init calls
  // this itself once the window is open.
  void Refresh() override {
    services::CommonWindow::Refresh();
    GetWindow().Control(color_).bg = static_cast<rt::Color>(dic::BackColor.load());
  }

  int OnAccepted(int control) override {
    if (control == fuente_) return EligeFuente();
    if (control == dialogo_color_) return EligeColor();
    // The completed response and the close happen only after all four values are written. After a
    // failed write the window stays open, so the user can press the button again.
    if (control == ok_) {
      if (!GuardaTodo()) return rt::kLevelNotify;
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
    } else if (control == cancelar_) {
      Post(rt::ev::CloseWindow);
    }
    return rt::kLevelBenign;
  }

 private:
  // Runs from the constructor, so the controls and their bindings exist before Init opens the
  // window. A parent must be added before its children, since each child is given the parent's id:
  // the sheet, then its tab, then the tab's controls. The two buttons at the bottom have no
  // parent.
  void Build() {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?CurrentTab");
    int tab = w.Add(rt::ControlType::Tab, "?Tab1", "General", hoja);
    Coloca(hoja, 4, 4, kAncho - 8, 84);
    int mod = w.Add(rt::ControlType::Check, "?GLO:KVSETALLMODTIPOGRAFIA",
                    "Activa la modificación de Tipografías?", tab);
    // "1" turns the switch on and any other text turns it off, so this binding never refuses a
    // value.
    w.Bind(mod, rt::BindWith([] { return std::to_string(dic::GLO.KVSETALLMODTIPOGRAFIA.load()); },
                             [](std::string_view t, std::string&) {
                               dic::GLO.KVSETALLMODTIPOGRAFIA.store(t == "1" ? 1 : 0);
                               return true;
                             }));
    Coloca(mod, 12, 22, 180);
    Coloca(w.Add(rt::ControlType::Prompt, "?GLO:KVSETALLTIPOGRAFIANAME:Prompt", "Tipografía:", tab),
           12, 40, 50, 10);
    int nombre = w.Add(rt::ControlType::Entry, "?GLO:KVSETALLTIPOGRAFIANAME", "", tab);
    w.Control(nombre).picture = "@s32";
    // A name that does not fit in 32 characters is refused with a reason, and the shared value
    // keeps the name it had.
    w.Bind(nombre, rt::BindWith([] { return dic::GLO.KVSETALLTIPOGRAFIANAME.Get(); },
                                [](std::string_view t, std::string& error) {
                                  if (!core::TextFits(t, 32)) {
                                    error = "La tipografía admite hasta 32 caracteres.";
                                    return false;
                                  }
                                  dic::GLO.KVSETALLTIPOGRAFIANAME.Set(t);
                                  return true;
                                }));
    Coloca(nombre, 64, 38, 100);
    int tamano = w.Add(rt::ControlType::Entry, "?GLO:KVSETALLTIPOGRAFIASIZE", "", tab);
    w.Control(tamano).picture = "@n3";
    // The limit of 255 is the largest value the std::uint8_t holds; without the check, 256 would
    // be stored as 0.
    w.Bind(tamano,
           rt::BindWith([] { return std::to_string(dic::GLO.KVSETALLTIPOGRAFIASIZE.load()); },
                        [](std::string_view t, std::string& error) {
                          long n = 0;
                          if (!LeeNumero(t, 0, 255, n, error, "El tamaño de la tipografía"))
                            return false;
                          dic::GLO.KVSETALLTIPOGRAFIASIZE.store(static_cast<std::uint8_t>(n));
                          return true;
                        }));
    Coloca(tamano, 168, 38, 20);
    fuente_ = w.Add(rt::ControlType::Button, "?POPFONTSELECT", "", tab);
    w.Control(fuente_).icon = "ttffont.ico";
    w.Control(fuente_).tip = kTituloFuente;
    Coloca(fuente_, 192, 37, 14, 14);
    Coloca(w.Add(rt::ControlType::Prompt, "?GLO:KVSETALLBACKCOLOR:Prompt",
                 "Color de Campos Obligatorios:", tab),
           12, 60, 100, 10);
    // Wide enough for any colour value (the program's own is 16443110).
    color_ = w.Add(rt::ControlType::Entry, "?GLO:KVSETALLBACKCOLOR", "", tab);
    w.Control(color_).picture = "@n-9";
    // Accepts -1 as well as the colours from 0 to 16777215.
    w.Bind(color_, rt::BindWith([] { return std::to_string(dic::BackColor.load()); },
                                [](std::string_view t, std::string& error) {
                                  long n = 0;
                                  if (!LeeNumero(t, -1, kColorMaximo, n, error, "El color"))
                                    return false;
                                  dic::BackColor.store(n);
                                  return true;
                                }));
    Coloca(color_, 114, 58, 50);
    dialogo_color_ = w.Add(rt::ControlType::Button, "?BUTTON:COLORDIALOG", "ColorDialog", tab);
    w.Control(dialogo_color_).icon = "colors.ico";
    Coloca(dialogo_color_, 168, 57, 46, 14);
    ok_ = w.Add(rt::ControlType::Button, "?OK", "&Ok");
    w.Control(ok_).icon = "waok.ico";
    w.Control(ok_).is_default = true;
    // With a width of 220, "&Ok" runs from 108 to 160 and "&Cancelar" from 164 to 216: a gap of 4
    // between them and a margin of 4 at the right, in line with the sheet's edge.
    Coloca(ok_, kAncho - 112, 94, 52, 14);
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCELBUTTON", "&Cancelar");
    w.Control(cancelar_).icon = "WACANCEL.ICO";
    Coloca(cancelar_, kAncho - 56, 94, 52, 14);
    w.State().width = kAncho;
    w.State().height = 114;
  }

  // Takes the control afresh by its id, which also marks it for the next flush.
  void Coloca(int control, int x, int y, int ancho, int alto = 12) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  // Offers the current name and size as the starting choice and keeps just those two from the font
  // chosen. Closing the dialog without a choice changes nothing.
  int EligeFuente() {
    rt::Font inicial;
    inicial.name = dic::GLO.KVSETALLTIPOGRAFIANAME.Get();
    inicial.size = dic::GLO.KVSETALLTIPOGRAFIASIZE.load();
    std::optional<rt::Font> f = rt::ChooseFont(GetWindow().Id(), kTituloFuente, inicial);
    if (!f) return rt::kLevelBenign;
    // The dialog's result does not pass through the entries' bindings, so their limits are checked
    // again here before anything is stored.
    if (f->size < 0 || f->size > 255 || !core::TextFits(f->name, 32)) {
      rt::Message(
          "La tipografía elegida no puede guardarse: el nombre admite hasta 32|"
          "caracteres y el tamaño debe estar entre 0 y 255.",
          kTituloFuente, rt::kIconExclamation, rt::button::Ok);
      return rt::kLevelBenign;
    }
    // Both values are stored before Display, which re-reads the variables and brings the new ones
    // into the entries.
    dic::GLO.KVSETALLTIPOGRAFIANAME.Set(f->name);
    dic::GLO.KVSETALLTIPOGRAFIASIZE.store(static_cast<std::uint8_t>(f->size));
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  // A dismissed dialog or a colour outside 0 to 16777215 leaves the current colour as it was.
  // Unlike the entry, this path does not take -1.
  int EligeColor() {
    std::optional<rt::Color> c = rt::ChooseColor(GetWindow().Id(), kTituloColor,
                                                 static_cast<rt::Color>(dic::BackColor.load()));
    if (c && *c >= 0 && *c <= kColorMaximo) dic::BackColor.store(*c);
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  // Writes one value as text under the program's key. On failure it tells the user the value, the
  // key and the reason itself, so callers need only the result.
  bool Escribe(const char* nombre, const std::string& valor) {
    core::Outcome escrito = rt::WriteRegistryValue(rt::RegistryHive::kCurrentUser, Clave(), nombre,
                                                   rt::RegistryValue::Text(valor));
    if (escrito) return true;
    rt::Message("No se pudo guardar \"" + std::string(nombre) + "\" en la clave|" + Clave() + "||" +
                    escrito.error,
                kTituloAspecto, rt::kIconExclamation, rt::button::Ok);
    return false;
  }

  // Stops at the first write that fails, so the user sees one message. Values before it stay
  // written and those after it are not tried; another "&Ok" writes all four from the start.
  bool GuardaTodo() {
    return Escribe("ModTipografia", std::to_string(dic::GLO.KVSETALLMODTIPOGRAFIA.load())) &&
           Escribe("TipografiaName", dic::GLO.KVSETALLTIPOGRAFIANAME.Get()) &&
           Escribe("TipografiaSize", std::to_string(dic::GLO.KVSETALLTIPOGRAFIASIZE.load())) &&
           Escribe("BackColor", std::to_string(dic::BackColor.load()));
  }

  // Ids of the controls that other methods need after Build. Real ids start at 1, so 0 matches no
  // control.
  int fuente_ = 0, color_ = 0, dialogo_color_ = 0, ok_ = 0, cancelar_ = 0;
};

}  // namespace

void VentanaConfigAspecto() {
  VentanaAspecto ventana;
  ventana.Run();
}

}  // namespace merix::shell
