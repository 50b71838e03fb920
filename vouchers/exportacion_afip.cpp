// The export window of the tax authority's import files, in the order it runs: the period of the
// last export from the system INI, then "Generar Archivo": the mail text begun, the period
// remembered, the month read and its four files written (archivos_afip.h), the corrected document
// codes stored, the mail handed to the mail window unless the workstation is a development one,
// and the closing message, which names what was not written and the vouchers left out.
#include "vouchers/exportacion_afip.h"

#include <cstdlib>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"
#include "shell/services/report_frame.h"
#include "vouchers/archivos_afip.h"

namespace merix::vouchers {

namespace {

namespace dic = dictionary;

const rt::FileDecl* const kArchivos[] = {&dic::VentasDecl(), &dic::ClientesDecl(),
                                         &dic::ProveedoresDecl(), &dic::ComprasDecl()};

// The lines of the mail text that name where each file is imported, in the files' order.
constexpr const char* kDetalles[] = {
    "Detalle -> Compras -> Importación de Comprobantes -> ",
    "Detalle -> Compras -> Importación de Alícuotas -> ",
    "Detalle -> Ventas -> Importación de Comprobantes -> ",
    "Detalle -> Ventas -> Importación de Alícuotas -> ",
};

// The years the file names can carry in four digits.
constexpr int kPrimerAno = 1000, kUltimoAno = 9999;

std::string Dos(int n) {
  return core::FormatPicture(n, "@n02");
}
std::string Cuatro(int n) {
  return core::FormatPicture(n, "@n04");
}

class VentanaExportacionAfip : public services::CommonWindow {
 public:
  VentanaExportacionAfip()
      : CommonWindow(rt::WindowKind::Dialog, kTituloExportacionAfip,
                     "ProcesoExportacionAFIPComprasVentas",
                     {.grey_close = false, .esc_to_ok = false}) {
    rt::Window& w = GetWindow();
    int hoja = w.Add(rt::ControlType::Sheet, "?Sheet1");
    int tab = w.Add(rt::ControlType::Tab, "?Tab:1", "General", hoja);
    int grupo = w.Add(rt::ControlType::Group, "?GROUP1", "Período", tab);
    w.Add(rt::ControlType::Prompt, "?MES:Prompt", "Mes:", grupo);
    int mes = w.Add(rt::ControlType::Entry, "?MES", "", grupo);
    w.Bind(mes, mes_, "@n2_B");
    w.Add(rt::ControlType::Prompt, "?ANO:Prompt", "Año:", grupo);
    int ano = w.Add(rt::ControlType::Entry, "?ANO", "", grupo);
    w.Bind(ano, ano_, "@n4_B");
    genera_ = w.Add(rt::ControlType::Button, "?BUTTONGENERA", "Generar Archivo");
    w.Control(genera_).icon = "waok.ico";
    w.Control(genera_).is_default = true;
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCELBUTTON", "&Cancelar");
    w.Control(cancelar_).icon = "wacancel.ico";
    Disponer();
  }

  int Init() override {
    // A set an earlier run cut short is put whole before this one reads or mails it.
    CompletarArchivosAfip();
    for (const rt::FileDecl* d : kArchivos) {
      if (!dic::Access(*d).Open()) return rt::kLevelProgram;  // already shown
      ++abiertos_;
    }
    rt::IniFile ini(dic::ArchivoINISistema.Get());
    mes_ = static_cast<std::uint16_t>(
        std::strtoul(ini.Fetch(kSeccionExportacionAfip, "Mes", "0").c_str(), nullptr, 10));
    ano_ = static_cast<std::uint16_t>(
        std::strtoul(ini.Fetch(kSeccionExportacionAfip, "Ano", "0").c_str(), nullptr, 10));
    Open();
    PrepareOpenedWindow();
    return rt::kLevelBenign;
  }

  int Kill() override {
    int rv = CommonWindow::Kill();
    for (int i = 0; i < abiertos_; ++i) dic::Access(*kArchivos[i]).Close();
    abiertos_ = 0;
    return rv;
  }

  int OnAccepted(int control) override {
    int rv = CommonWindow::OnAccepted(control);
    if (control == genera_) {
      Update();
      if (Generar()) Post(rt::ev::CloseWindow);
    } else if (control == cancelar_) {
      Update();
      Post(rt::ev::CloseWindow);
    }
    return rv;
  }

 private:
  // The window's design, in dialog units.
  void Disponer() {
    rt::Window& w = GetWindow();
    w.State().width = 232, w.State().height = 98;  // wide enough for the title
    struct Lugar {
      const char* nombre;
      int x, y, ancho, alto;
    };
    const Lugar lugares[] = {
        {"?Sheet1", 4, 4, 164, 66},         {"?GROUP1", 10, 22, 152, 42},
        {"?MES:Prompt", 20, 34, 30, 10},    {"?MES", 54, 33, 22, 12},
        {"?ANO:Prompt", 20, 48, 30, 10},    {"?ANO", 54, 47, 30, 12},
        {"?BUTTONGENERA", 100, 76, 72, 18}, {"?CANCELBUTTON", 176, 76, 52, 18}};
    for (const Lugar& l : lugares) {
      rt::ControlState& c = w.Control(l.nombre);
      c.x = l.x, c.y = l.y, c.width = l.ancho, c.height = l.alto;
    }
  }

  // The export of the period on the screen; false when the period is refused (the window stays).
  bool Generar() {
    const int mes = mes_, ano = ano_;
    if (ano < kPrimerAno || ano > kUltimoAno) {
      rt::Message("El año " + std::to_string(ano) + " no es válido: debe estar entre " +
                      std::to_string(kPrimerAno) + " y " + std::to_string(kUltimoAno) + ".",
                  kTituloExportacionAfip, rt::kIconExclamation);
      return false;
    }
    const std::string empresa(core::TrimBlanks(dic::NombreEmpresa.Get()));
    std::string texto = "Archivos a importar en S.I.Ap. - Compras y ventas\r\nCliente: " + empresa +
                        "\r\nPeriodo: " + Dos(mes) + "-" + Cuatro(ano) +
                        "\r\n\r\nDonde y que importar: \r\n";
    std::vector<std::string> notas;
    rt::IniFile ini(dic::ArchivoINISistema.Get());
    for (auto [clave, valor] : {std::pair{"Mes", mes}, std::pair{"Ano", ano}})
      if (core::Outcome o = ini.Update(kSeccionExportacionAfip, clave, std::to_string(valor)); !o)
        notas.push_back("No se pudo recordar el período: " + o.error);

    ContenidoAfip contenido;
    std::vector<ArchivoAfip> archivos;
    if (core::Outcome o = LeerPeriodo(mes, ano, contenido); !o) {
      rt::Message(o.error, kTituloExportacionAfip, rt::kIconHand);
      notas.push_back("No se escribió ningún archivo; los anteriores quedan como estaban.");
    } else {
      archivos = EscribirArchivosAfip(contenido, empresa, mes, ano);
    }
    std::string adjuntos, errores;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
      const ArchivoAfip& a = archivos[i];
      if (!a.error.empty()) {
        errores += "|" + a.error;
        continue;
      }
      // The mail window splits its list at ",": a path holding one goes in quotes.
      const std::string ruta = rt::PathText(a.ruta);
      adjuntos += (adjuntos.empty() ? "" : ", ") +
                  (ruta.find(',') == std::string::npos ? ruta : "\"" + ruta + "\"");
      texto += std::string(kDetalles[i]) + a.nombre + "\r\n";
    }
    const bool completos = archivos.size() == 4 && errores.empty();
    if (!errores.empty()) {
      rt::Message("No se pudieron escribir los archivos de importación:" + errores,
                  kTituloExportacionAfip, rt::kIconHand);
      for (const ArchivoAfip& a : archivos)
        if (!a.error.empty()) notas.push_back("No se escribió " + a.nombre + ".");
    }
    if (completos)
      if (core::Outcome o = GuardarCorreccionesDocumento(contenido); !o) notas.push_back(o.error);
    texto +=
        "\r\nAnte errores de importación, reenvie este mensaje a Tessavolta, adjuntando "
        "lista de errores, e indicando que importación genero el problema, para obtener "
        "una solución pronta al mismo.";
    if (completos && !Desarrollo())
      Enviar(texto, adjuntos,
             EmpresaSinBlancos(empresa) + " - " + Dos(mes) + "-" + Cuatro(ano) +
                 " - AFIP Compras y Ventas - Comprobantes Compras");
    else if (!completos && !archivos.empty())
      notas.push_back("No se ofreció el envío por correo: faltan archivos.");
    notas.insert(notas.end(), contenido.avisos.begin(), contenido.avisos.end());

    rt::Beep(rt::Sound::Default);
    std::string cierre = "El proceso ha finalizado.|Puede seguir utilizando el Sistema.";
    if (!notas.empty()) cierre += "|";
    for (const std::string& n : notas) cierre += "|" + n;
    rt::Message(cierre, "Fin de Proceso");
    return true;
  }

  static bool Desarrollo() {
    return std::strtol(rt::DefaultIni().Fetch("Entorno", "Desarrollo", "0").c_str(), nullptr, 10) !=
           0;
  }

  // The mail to the accountant, in the mail window's order: recipient, copy, subject,
  // attachments, text and sending mode.
  static void Enviar(const std::string& texto, const std::string& adjuntos,
                     const std::string& asunto) {
    std::string destinatario =
        rt::IniFile(dic::ArchivoINISistema.Get()).Fetch("General", "MailContador");
    if (!rt::HasProcedure(services::kProcedimientoMail)) {
      rt::Message(
          "El envío de correo no está disponible todavía.|Los archivos quedaron en:|" + adjuntos,
          kTituloExportacionAfip, rt::kIconAsterisk);
      return;
    }
    rt::CallProcedure(services::kProcedimientoMail,
                      {destinatario, "", asunto, adjuntos, texto, "1"});
  }

  std::uint16_t mes_ = 0, ano_ = 0;
  int genera_ = 0, cancelar_ = 0, abiertos_ = 0;
};

}  // namespace

void ProcesoExportacionAFIPComprasVentas() {
  VentanaExportacionAfip ventana;
  dic::RespuestaGlobal() = static_cast<std::uint8_t>(ventana.Run());
}

}  // namespace merix::vouchers
