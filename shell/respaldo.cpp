// The backup window, as it runs: "respaldo.ini" read at opening, the folder dialog of
// "?LOOKUPFILE", and "&OK", which records the destination, makes the backup (respaldo_archivo.cpp)
// and, only when it was made, records its day and time and closes; a backup that failed is told
// in a message and the window stays open for another try.
#include <charconv>
#include <string>

#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/respaldo.h"
#include "shell/services/common_window.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

constexpr const char* kSeccion = "Respaldo";
// Controls on the right are placed by subtracting from this width, so they follow it when it
// changes. With 260, "&OK" spans 148 to 200 and "&Cancelar" 204 to 256, which leaves a margin of
// 4.
constexpr int kAnchoRespaldo = 260;

// The file the frame also reads: the data folder's "respaldo.ini".
rt::IniFile Configuracion() {
  return rt::IniFile(core::Clip(core::Left(rt::DataFolderText())) + "\\respaldo.ini");
}

// A day number or time value as the INI file keeps it; 0 when the text is not one.
long Numero(std::string_view texto) {
  // std::from_chars does not skip leading blanks, so they have to go first.
  std::string_view t = core::TrimBlanks(texto);
  long n = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text must be a number that fits: "80123" gives 80123, while "80123x", an empty text
  // and an overflowing one give 0.
  return ec == std::errc() && fin == t.data() + t.size() ? n : 0;
}

class VentanaRespaldo : public services::CommonWindow {
 public:
  // Build runs in the constructor's body, after the members have taken their initial values; the
  // control numbers it stores would otherwise be overwritten by their zeros.
  VentanaRespaldo() : services::CommonWindow(rt::WindowKind::Dialog, kTituloRespaldo, "Respaldo") {
    Build();
  }

  // Loads the stored destination, day and time before the window opens, so that the bound controls
  // have them from the first display. A missing or unreadable day or time becomes 0.
  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    rt::IniFile ini = Configuracion();
    destino_ = ini.Fetch(kSeccion, "Destino", "");
    dia_ = Numero(ini.Fetch(kSeccion, "Dia", "0"));
    hora_ = Numero(ini.Fetch(kSeccion, "Hora", "0"));
    Open();
    PrepareOpenedWindow();
    return rt::kLevelBenign;
  }

  // Passes the window's response to the caller through the thread's global, before the base class
  // takes the window down.
  int Kill() override {
    dic::RespuestaGlobal() = static_cast<std::uint8_t>(Response());
    return services::CommonWindow::Kill();
  }

  int OnAccepted(int control) override {
    if (control == buscar_) return EligeCarpeta();
    if (control == ok_) return Respalda();
    if (control == cancelar_) {
      SetResponse(rt::ResponseCancelled);
      Post(rt::ev::CloseWindow);
    }
    return rt::kLevelBenign;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?CurrentTab");
    int tab = w.Add(rt::ControlType::Tab, "?Tab:1", "General", hoja);
    Coloca(hoja, 4, 4, kAnchoRespaldo - 8, 96);
    Coloca(
        w.Add(rt::ControlType::Prompt, "?CAMINOPARARESPALDO:Prompt", "Camino Para Respaldo:", tab),
        10, 24, 80, 10);
    int camino = w.Add(rt::ControlType::Entry, "?CAMINOPARARESPALDO", "", tab);
    w.Control(camino).picture = "@s255";
    w.Control(camino).tip = "Camino a la Unidad / Directorio donde se hará el respaldo";
    w.Bind(camino, rt::BindText(destino_));
    Coloca(camino, 92, 22, kAnchoRespaldo - 124);
    buscar_ = w.Add(rt::ControlType::Button, "?LOOKUPFILE", "...", tab);
    w.Control(buscar_).tip = kTituloCaminoRespaldo;
    Coloca(buscar_, kAnchoRespaldo - 30, 21, 16, 14);
    Coloca(w.Add(rt::ControlType::String, "?String:Diario",
                 "Recuerde realizar diariamente el respaldo de la información de su sistema.", tab),
           10, 42, kAnchoRespaldo - 24, 10);
    Coloca(w.Add(rt::ControlType::Prompt, "?FECHA:Prompt", "Ultimo Respaldo realizado:", tab), 10,
           58, 90, 10);
    int fecha = w.Add(rt::ControlType::String, "?FECHA", "", tab);
    w.Bind(fecha, dia_, "@d17");
    Coloca(fecha, 102, 58, 50, 10);
    int hora = w.Add(rt::ControlType::String, "?HORA", "", tab);
    w.Bind(hora, hora_, "@t7");
    Coloca(hora, 156, 58, 40, 10);
    Coloca(w.Add(rt::ControlType::String, "?String:Pendrive",
                 "Se recomienda realizarlo en un Pendrive, u otro dispositivo externo", tab),
           10, 76, kAnchoRespaldo - 24, 10);
    // Both buttons are added without a parent, so they belong to the window and not to the tab.
    // The sheet ends at 4 + 96 = 100 and they start at 104.
    ok_ = w.Add(rt::ControlType::Button, "?OKBUTTON", "&OK");
    w.Control(ok_).icon = "waok.ico";
    w.Control(ok_).is_default = true;
    Coloca(ok_, kAnchoRespaldo - 112, 104, 52, 14);
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCELBUTTON", "&Cancelar");
    w.Control(cancelar_).icon = "wacancel.ico";
    Coloca(cancelar_, kAnchoRespaldo - 56, 104, 52, 14);
    w.State().width = kAnchoRespaldo;
    w.State().height = 124;
  }

  void Coloca(int control, int x, int y, int ancho, int alto = 12) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  // Changes only the field in memory; the INI file gets the new destination when "&OK" is
  // accepted. A cancelled dialog or a path that is too long leaves the earlier destination as it
  // was.
  int EligeCarpeta() {
    rt::FileDialog d{.kind = rt::FileDialog::Folder,
                     .title = kTituloCaminoRespaldo,
                     .start = std::string(core::TrimBlanks(destino_)),
                     .filter = "All Files|*.*"};
    std::optional<std::string> carpeta = rt::ChooseFile(GetWindow().Id(), d);
    if (carpeta) {
      // The same limit as the entry's "@s255" picture.
      if (core::TextFits(*carpeta, 255)) {
        destino_ = *carpeta;
      } else {
        rt::Message(
            "El camino elegido tiene más de 255 caracteres.|Elija una carpeta de "
            "nombre más corto.",
            kTituloRespaldo, rt::kIconExclamation, rt::button::Ok);
      }
    }
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  // The order matters: the destination is stored first, so it is remembered even if the backup
  // then fails, and the day and time come only after a backup that was made. Every early return
  // skips the posted close, which is what keeps the window open.
  int Respalda() {
    rt::IniFile ini = Configuracion();
    if (!Guarda(ini, "Destino", destino_)) return rt::kLevelBenign;
    ResultadoRespaldo r = HacerRespaldo(destino_);
    if (!r.hecho) {
      rt::Message(r.hecho.error, kTituloRespaldoFallido, rt::kIconExclamation, rt::button::Ok);
      return rt::kLevelBenign;
    }
    // By now the archive is in its final place, and a failure here does not remove it. The test
    // stops at the first key that fails, so the user gets a single message.
    if (!Guarda(ini, "Dia", std::to_string(r.dia)) || !Guarda(ini, "Hora", std::to_string(r.hora)))
      return rt::kLevelBenign;
    dia_ = r.dia;
    hora_ = r.hora;
    SetResponse(rt::ResponseCompleted);
    Post(rt::ev::CloseWindow);
    return rt::kLevelBenign;
  }

  // Tells the user about a failed write itself, so a caller that gets false only has to return.
  bool Guarda(const rt::IniFile& ini, const char* clave, const std::string& valor) {
    core::Outcome o = ini.Update(kSeccion, clave, valor);
    if (o) return true;
    rt::Message("No se pudo guardar \"" + std::string(clave) + "\" en respaldo.ini:|" + o.error,
                kTituloRespaldo, rt::kIconExclamation, rt::button::Ok);
    return false;
  }

  std::string destino_;
  // Day and time of the last backup, in the units HacerRespaldo returns and the INI file stores; 0
  // when none was read.
  long dia_ = 0;
  long hora_ = 0;
  // Control numbers given by the window in Build, which OnAccepted compares with the accepted
  // control.
  int buscar_ = 0;
  int ok_ = 0;
  int cancelar_ = 0;
};

}  // namespace

void Respaldo() {
  VentanaRespaldo ventana;
  ventana.Run();
}

}  // namespace merix::shell
