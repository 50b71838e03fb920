// The output-parameters window: its first steps decide from ModoListado alone; only a mode they
// do not know shows the window, where "Normal", "Mail" or "Archivo PDF" is chosen and the mail
// group is enabled while "Mail" is.
#include "shell/services/ventana_parametros_listado.h"

#include "dictionary/por_hilo.h"
#include "shell/services/common_window.h"

namespace merix::services {

// The order of the tests decides: the mode replaces a destination "N", then mode "N" forces "N",
// and mode "P" overrides whatever came before. Only the first letter of each argument counts, and
// an empty result tells the caller to open the window.
std::string DestinoSinVentana(std::string_view modo_texto, std::string_view destino_texto) {
  std::string modo(modo_texto.substr(0, 1)), destino(destino_texto.substr(0, 1));
  bool cierra = false;
  // Only "N" gives way to the mode; an "M" or "P" set by the run stays. Mode "A" with destination
  // "N" makes "A" here, which the next line turns into "N".
  if (destino == "N" && modo != "N") destino = modo;  // the first letter of the mode
  if (destino == "A" || modo == "N") destino = "N", cierra = true;
  // Only the flag is set: mode "M" has already replaced an "N" above, so the destination is
  // returned as it stands.
  if (destino == "M" || modo == "M") cierra = true;
  if (modo == "P") destino = "P", cierra = true;
  return cierra ? destino : std::string();
}

namespace {

// Holds p_ by reference and binds the controls straight to it, so what the user enters reaches the
// run's parameters with no copying back on OK. The parameters must outlive the window.
class Ventana : public CommonWindow {
 public:
  explicit Ventana(dictionary::ParametrosListado& p)
      : CommonWindow(rt::WindowKind::Dialog, kTituloParametrosListado, "VentanaParametrosListado"),
        p_(p) {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?Sheet1");
    int tab = w.Add(rt::ControlType::Tab, "?Tab1", "General", hoja);
    w.Add(rt::ControlType::Prompt, "?Prompt:Destino", "Destino del Listado:", tab);
    destino_ = w.Add(rt::ControlType::Option, "?GLO:TIPOLISTADO", "", tab);
    w.Control(destino_).tip = "Tipo de Salida para Listado";
    // The radio values are the same letters DestinoSinVentana returns, so DestinoListado holds one
    // set of codes whether or not the window was shown.
    for (auto [nombre, texto, valor] :
         {std::tuple{"?Normal", "Normal", "N"}, std::tuple{"?Mail", "Mail", "M"},
          std::tuple{"?ArchivoPDF", "Archivo PDF", "P"}}) {
      int r = w.Add(rt::ControlType::Radio, nombre, texto, destino_);
      w.Control(r).radio_value = valor;
    }
    w.Bind(destino_, rt::BindText(p_.DestinoListado));
    grupo_ = w.Add(rt::ControlType::Group, "?GrupoMail", "", tab);
    auto entrada = [&](const char* prompt, const char* nombre, std::string& v, const char* tip) {
      // nombre + 1 skips the leading "?": "?GLO:NOMBREPDF" gets the prompt
      // "?Prompt:GLO:NOMBREPDF".
      w.Add(rt::ControlType::Prompt, std::string("?Prompt:") + (nombre + 1), prompt, grupo_);
      int c = w.Add(rt::ControlType::Entry, nombre, "", grupo_);
      w.Control(c).tip = tip;
      w.Bind(c, v, "@s255");
    };
    entrada("Mail de Destino:", "?GLO:MAILLISTADO", p_.MailListado,
            "Mail de Destino para el listado");
    entrada("Nombre del Archivo:", "?GLO:NOMBREPDF", p_.TituloListado,
            "Nombre del Archivo PDF generado por el Reporte");
    entrada("Asunto del Email:", "?GLO:ASUNTOLISTADO", p_.AsuntoListado,
            "Asunto del Mail con el Listado");
    int check = w.Add(rt::ControlType::Check, "?GLO:MOSTRARDIALOGOMAIL",
                      "Mostrar el Mail antes de enviarlo (para edición)", grupo_);
    w.Control(check).tip = "Marca que indica que se debe mostrar el mail para editarlo";
    w.Bind(check, rt::BindCheck(p_.ModoEnvioListado));
    w.Add(rt::ControlType::Prompt, "?Prompt:TextoMail", "Texto del Email:", grupo_);
    int texto = w.Add(rt::ControlType::Text, "?GLO:TEXTOMAIL", "", grupo_);
    w.Control(texto).tip = "Texto del Email";
    w.Bind(texto, rt::BindText(p_.MensajeListado));
    ok_ = w.Add(rt::ControlType::Button, "?OK", "&Ok");
    w.Control(ok_).icon = "waok.ico";
    w.Control(ok_).is_default = true;
    SetOkControl(ok_);
  }

  int Init() override {
    Open();
    PrepareOpenedWindow();
    // Sets the group for the destination held on entry; later changes reach it through OnAccepted.
    Grupo();
    return rt::kLevelBenign;
  }
  int OnAccepted(int control) override {
    if (control == destino_) Grupo();
    if (control == ok_) {
      SetResponse(rt::ResponseCompleted);
      GetWindow().Close();
      return rt::kLevelNotify;
    }
    return rt::kLevelBenign;
  }

 private:
  // The group and each of its controls, so that no back end has to know what a group holds.
  void Grupo() {
    rt::Window& w = GetWindow();
    // Reads the bound parameter, not the option control, so the binding must have written the
    // choice before this runs.
    bool mail = p_.DestinoListado == "M";
    w.Control(grupo_).enabled = mail;
    for (int id = 1; id <= w.ControlCount(); ++id)
      if (w.Control(id).parent == grupo_) w.Control(id).enabled = mail;
  }

  dictionary::ParametrosListado& p_;
  int destino_ = 0, grupo_ = 0, ok_ = 0;
};

}  // namespace

void VentanaParametrosListado(dictionary::ParametrosListado& p) {
  std::string destino = DestinoSinVentana(dictionary::ModoListado.Get(), p.DestinoListado);
  if (!destino.empty()) {
    p.DestinoListado = destino;
  } else {
    Ventana v(p);
    v.Run();
  }
  // Set on both paths and whatever Run returned, so the caller cannot tell from it whether the
  // window was shown or how it was closed.
  dictionary::RespuestaGlobal() = rt::ResponseCompleted;
}

}  // namespace merix::services
