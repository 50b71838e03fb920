// KVSoporte, the support ticket, as it runs: the screenshot of the frame taken before the
// window opens, the settings of "emailkv.ini" (the program carries no server and no account),
// the ticket built once into its subject, text and HTML, and the success message that closes it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/entorno.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "net/windows/mail_texts.h"
#include "net/windows/soporte_ticket.h"
#include "net/windows/ventanas_correo.h"
#include "net/windows/window_mailer.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/registry.h"
#include "runtime/threads/context.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/services/common_window.h"
#include "shell/services/ventana_mensaje.h"

namespace merix::net {

namespace fs = std::filesystem;
namespace dic = merix::dictionary;

std::string TextoDeSistema() {
  return core::FitText(MailSubject({dic::TituloSistema.Get(), dic::NombreEmpresa.Get()}), 120);
}

// Works from its argument alone and renders the same fields twice, as plain text and as HTML. Only
// the HTML values are escaped. Both bodies come out as Windows-1252, while the subject stays UTF-8
// and is converted by Enviar.
Ticket ArmaTicket(const DatosTicket& d) {
  const std::string descripcion(core::TrimBlanks(d.descripcion, " \t\r\n"));
  // Padded with blanks to at least 40 bytes: 9 digits get 31 blanks, and 45 bytes stay as they
  // are. The size test keeps the unsigned subtraction from wrapping round.
  const std::string id =
      d.id_remoto + std::string(d.id_remoto.size() < 40 ? 40 - d.id_remoto.size() : 0, ' ');
  Ticket t;
  t.asunto = "Ticket de Soporte - " + std::string(core::TrimBlanks(d.organizacion));
  t.texto = ToMailText("Sistema:" + d.sistema + "\nFecha y Hora: " + d.fecha + " - " + d.hora +
                       "\nUsuario: " + d.usuario + "\nTerminal: " + d.terminal +
                       "\nID Teamviewer: " + id + "\nDescripcion: " + descripcion);
  std::string html_descripcion;
  // Escaping comes before the line breaks are put in, otherwise their own angle brackets would be
  // escaped and shown as text. CR is dropped so that CR LF gives one break.
  for (char c : EscapeHtml(descripcion)) {
    if (c == '\r') continue;
    html_descripcion += c == '\n' ? std::string("<br>\n") : std::string(1, c);
  }
  t.html =
      ToMailText("<strong>Sistema:</strong> " + EscapeHtml(d.sistema) + "<br>" +
                 "<strong>Fecha y Hora:</strong> " + EscapeHtml(d.fecha) + " - " +
                 EscapeHtml(d.hora) + "<br>" + "<strong>Usuario:</strong> " +
                 EscapeHtml(d.usuario) + "<br>" + "<strong>Terminal:</strong> " +
                 EscapeHtml(d.terminal) + "<br>" + "<strong>ID Teamviewer:</strong> " +
                 EscapeHtml(id) + "<br>" + "<strong>Descripcion:</strong> " + html_descripcion);
  return t;
}

// Returns the path of a new file, which the caller must delete, or "" when there is no frame, no
// temporary folder, or the file or picture cannot be made. A mensaje of 0 means that no message
// window goes with the frame.
std::string CapturaDePantalla(int mensaje) {
  const int marco = dic::VentanaPrincipal.load();
  const fs::path carpeta = rt::UserTempFolder();
  if (marco == 0 || carpeta.empty()) return {};
  // The six X are replaced in place, so nombre holds the real name after the mkstemps call. The 4
  // passed there is the length of ".jpg", the part left alone.
  std::string nombre = rt::PathText(carpeta / "pantalla-XXXXXX.jpg");
  // Made owner-only before the picture is written into it.
  const int fd = ::mkstemps(nombre.data(), 4);
  if (fd < 0) return {};
  ::fchmod(fd, 0600);
  ::close(fd);
  std::vector<int> encima;
  if (mensaje != 0 && mensaje != marco) encima.push_back(mensaje);
  // The file already exists at this point, so a failed picture has to remove it or an empty file
  // would stay behind.
  if (!rt::SaveWindowImage(marco, nombre, 50, encima)) {
    ::unlink(nombre.c_str());
    return {};
  }
  return nombre;
}

namespace {

constexpr int kAnchoSoporte = 320;
constexpr int kAltoSoporte = 270;
constexpr const char* kClaveRemota = "SOFTWARE\\TeamViewer";

// The dialog of one ticket. The constructor lays out the controls, Init takes the picture, opens
// the window and reads the settings, Enviar checks the fields and hands the mail over, and Kill
// saves what was typed. The mailer reports back through the three callbacks set in Init. enviado_
// limits each window to one sending attempt.
class Soporte : public services::CommonWindow {
 public:
  Soporte()
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloSoporte, "KVSoporte",
                               services::WindowOptions{.grey_close = false}) {
    // Runs in the constructor body, after the member initialisers, so the control ids it stores
    // are not reset to 0 and the bound fields already exist.
    Build();
  }
  // The picture is deleted here and not in Kill, so it stays on disk for as long as the window
  // object, and the mailer inside it, may need it.
  ~Soporte() override {
    if (!captura_.empty()) ::unlink(captura_.c_str());
  }

  // The order matters: the picture is taken before Open() so that the ticket does not cover the
  // frame, and LeeAjustes() runs before the tests that depend on configurado_ and respuesta_.
  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    // F12 on a message set it; it is taken and cleared in one step. The ticket then runs on the
    // message's thread, inside its loop: the message is this thread's innermost open window.
    const bool desde_mensaje = services::SoporteDesdeMensaje.exchange(0) == 1;
    // Read before Open(), while the message is still the last window of the thread; afterwards the
    // ticket itself would be.
    const std::vector<int> propias = rt::WindowsOfThread(rt::ThreadNumber());
    captura_ = CapturaDePantalla(desde_mensaje && !propias.empty() ? propias.back() : 0);
    // Only presets the check box. The picture has been attempted either way, so the user can still
    // tick or untick it before sending.
    adjuntar_pantalla_ = desde_mensaje || rt::ThreadNumber() > 2;
    Open();
    mailer_.SUPPRESSERRORMSG = 1;
    mailer_.Init(0);
    mailer_.SetOwnerWindow(&GetWindow());
    mailer_.SetWindowId(GetWindow().Id());
    mailer_.PROGRESSCONTROL = progreso_;
    // The callbacks capture this, which is sound because mailer_ is a member of the same object.
    // Writing estado_ is enough to change the status line, as Build binds it to that control.
    mailer_.on_status = [this](const std::string& t) {
      estado_ = t;
      GetWindow().Display();
    };
    // The response is set before the close is asked for, so Run can report a completed ticket. The
    // close is posted as an event, not carried out inside the mailer's callback.
    mailer_.on_done = [this] {
      rt::Message("El email se envió con éxito", kTituloSoporte, rt::kIconAsterisk);
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
    };
    // Send is left disabled here, since enviado_ stays true after a failed attempt. The user can
    // abort or close, and open a new ticket.
    mailer_.on_error = [this] {
      GetWindow().Control(abortar_).enabled = true;
      GetWindow().Control(cerrar_).enabled = true;
    };
    PrepareOpenedWindow();
    GetWindow().SetTimer(15);
    LeeAjustes();
    organizacion_ = dic::NombreEmpresa.Get();
    usuario_ = core::FitText(dic::UsuarioActual.Get().nombre, 80);
    // With no current user name, the one saved by Kill at an earlier closing is offered.
    if (usuario_.Empty()) usuario_ = rt::DefaultIni().Fetch("KVSoporte", "Usuario");
    // One message at most: without a configured server there is no point in asking for the missing
    // fields.
    if (!configurado_) {
      Aviso(
          "El envío de tickets de soporte no está configurado: faltan \"Server\", \"Port\" o "
          "\"ToField\" en la sección [" +
          std::string(kSeccionSoporte) + "] del archivo|" + RutaAjustes() + ".");
    } else if (respuesta_.Empty() || organizacion_.Empty()) {
      rt::Message(kCamposNecesariosTexto, kCamposNecesariosTitulo, rt::kIconAsterisk);
    }
    // A value already known is locked and an empty one is open for typing. An address typed now is
    // saved by Kill, so the next ticket finds it filled and locked.
    GetWindow().Control(organizacion_control_).read_only = !organizacion_.Empty();
    GetWindow().Control(respuesta_control_).read_only = !respuesta_.Empty();
    GetWindow().Control(enviar_).enabled = configurado_;
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  // Driven by the timer that Init sets; it moves the progress bar while a mail is under way.
  int OnTimer() override {
    mailer_.UpdateProgress();
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    if (control == enviar_) return Enviar();
    if (control == abortar_) mailer_.Abort();
    if (control == cerrar_) Post(rt::ev::CloseWindow);
    return rt::kLevelBenign;
  }

  // The question is asked only while mails are queued, with No as the default button. Returning
  // without calling the base method is what keeps the window open.
  int OnCloseWindow() override {
    if (mailer_.Queued() > 0 &&
        rt::Message(kPreguntaSalirTexto, kPreguntaSalirTitulo, rt::kIconQuestion,
                    rt::button::Yes | rt::button::No, rt::button::No) != rt::button::Yes)
      return rt::kLevelNotify;
    return services::CommonWindow::OnCloseWindow();
  }

  // Saves the fields for the next ticket, whether or not this one was sent. The support settings
  // are not written when their file could not be restricted to its owner; the user name goes to
  // the program's default ini in either case. Failed writes are ignored, so they cannot hold up
  // the closing.
  int Kill() override {
    if (!ajeno_) {
      rt::IniFile ini = Ini();
      (void)ini.Update(kSeccionSoporte, "Helo", helo_);
      (void)ini.Update(kSeccionSoporte, "ReplyTo", respuesta_.Text());
    }
    (void)rt::DefaultIni().Update("KVSoporte", "Usuario", usuario_.Text());
    // The mailer goes first because it was given a pointer to this window in Init.
    mailer_.Kill();
    return services::CommonWindow::Kill();
  }

 protected:
  // Passes each event of the window on to the mailer, which is how it gets its turn while the
  // dialog is running.
  void EachEvent(const rt::Event& e) override { mailer_.TakeEvent(e); }

 private:
  rt::IniFile Ini() const { return rt::IniFile(kArchivoSoporte).OwnerOnly(); }
  // Falls back to the bare file name when the path does not resolve, so the notices still have
  // something to show.
  std::string RutaAjustes() const {
    rt::ResolvedPath p = Ini().Path();
    return p ? rt::PathText(p.path) : kArchivoSoporte;
  }

  void LeeAjustes() {
    rt::IniFile ini = Ini();
    // A failure here warns but does not stop: the settings are still read, and ajeno_ then keeps
    // Kill from writing to the file.
    if (core::Outcome o = ini.Restrict(); !o) {
      ajeno_ = true;
      Aviso(o.error);
    }
    auto texto = [&](const char* clave, std::string_view defecto = "") {
      return ini.Fetch(kSeccionSoporte, clave, defecto);
    };
    // stol throws on text without a leading number and on overflow, and both count as 0. Trailing
    // text is ignored: "25x" reads as 25.
    auto numero = [&](const char* clave) {
      try {
        return std::stol(texto(clave, "0"));
      } catch (...) {
        return 0L;
      }
    };
    servidor_ = texto("Server");
    puerto_ = numero("Port");
    ssl_siempre_ = numero("SecureEmailAlways") != 0;
    starttls_ = numero("SecureEmailStartTLS") != 0;
    usuario_smtp_ = texto("AuthUser");
    clave_smtp_ = texto("AuthPassword");
    para_ = texto("ToField");
    ca_root_ = texto("CARootFile", ".\\certs\\CA Roots\\CA_Roots.pem");
    // The sender defaults to the account, so AuthUser has to be read before this line.
    remitente_ = texto("From", usuario_smtp_);
    helo_ = texto("Helo");
    respuesta_ = texto("ReplyTo");
    // Stricter than the two TLS settings, which take any number but 0: this permission needs
    // exactly 1.
    permite_auth_sin_tls_ = numero("AllowAuthWithoutTLS") == 1;
    // The upper bound makes the cast to 16 bits in Enviar lossless; 65536 would turn into port 0.
    // Account and password are not required, since a server may accept mail without them.
    configurado_ = !servidor_.empty() && puerto_ > 0 && puerto_ <= 65535 && !para_.empty();
  }

  // The checks come first and return with enviado_ still false, so the user can correct the ticket
  // and press Send again. Once they pass, the flag is set and the mail is built and handed over.
  int Enviar() {
    // Has to precede the checks, which read the fields bound to the controls.
    Update();
    if (!configurado_ || enviado_) return rt::kLevelBenign;
    // Blanks, tabs and line ends alone count as empty, so a description made only of new lines is
    // refused.
    auto lleno = [](std::string_view t) { return !core::TrimBlanks(t, " \t\r\n").empty(); };
    if (!lleno(organizacion_) || !lleno(respuesta_) || !lleno(usuario_) || !lleno(texto_)) {
      rt::Message("Datos incompletos...||El mail no puede ser enviado en estas condiciones.",
                  "Error", rt::kIconHand);
      return rt::kLevelBenign;
    }
    const bool tls = ssl_siempre_ || starttls_;
    // Applies only when there is an account or password to protect. It refuses if neither form of
    // TLS is on and the settings do not expressly allow it; a server without credentials passes.
    if ((!usuario_smtp_.empty() || !clave_smtp_.empty()) && !tls && !permite_auth_sin_tls_) {
      Aviso(
          "La conexión con el servidor de soporte no es segura: la contraseña no se envía sin "
          "cifrar.|Revise \"SecureEmailAlways\" y \"SecureEmailStartTLS\" en la sección [" +
          std::string(kSeccionSoporte) + "] de|" + RutaAjustes() + ".");
      return rt::kLevelBenign;
    }
    // The picture goes only if it is ticked and was really made. The log file is added whenever it
    // exists, whatever the tick says. The blank after the joining comma is trimmed by
    // ReadAttachmentList.
    std::string adjuntos = adjuntar_pantalla_ && !captura_.empty() ? captura_ : std::string();
    if (rt::ResolvedPath log = rt::ResolvePath(dic::NombreArchivoLog.Get()); log) {
      std::error_code ec;
      if (fs::is_regular_file(log.path, ec))
        adjuntos += (adjuntos.empty() ? "" : ", ") + rt::PathText(log.path);
    }
    // Checked before enviado_ is set, so an attachment that cannot be read leaves the ticket open
    // for another try.
    AttachmentList lista;
    if (core::Outcome o = ReadAttachmentList(adjuntos, lista); !o) {
      Aviso(o.error);
      return rt::kLevelBenign;
    }
    // Set before the mail is handed over, so a second press of Send while it is going out returns
    // at the top of Enviar.
    enviado_ = true;
    GetWindow().Control(enviar_).enabled = false;
    // Date and time are taken at the moment of sending, not when the window opened. The named
    // fields must stay in the order DatosTicket declares them.
    const Ticket t = ArmaTicket({.organizacion = organizacion_.Text(),
                                 .sistema = TextoDeSistema(),
                                 .fecha = TodayText(),
                                 .hora = NowText(),
                                 .usuario = usuario_.Text(),
                                 .terminal = dic::VariableEntorno(6),
                                 .id_remoto = rt::ReadRegistryText(rt::RegistryHive::kLocalMachine,
                                                                   kClaveRemota, "ClientID"),
                                 .descripcion = texto_.Text()});
    // For texts that are still UTF-8. The two bodies are set further down without it because
    // ArmaTicket has already converted them; converting twice would spoil the accented letters.
    auto cp = [](std::string_view s) { return core::Utf8ToCp1252(core::Clip(s)); };
    mailer_.SERVER = cp(servidor_);
    mailer_.PORT = static_cast<std::uint16_t>(puerto_);
    mailer_.TOLIST = cp(para_);
    mailer_.CCLIST = "";
    mailer_.BCCLIST = "";
    mailer_.FROM = cp(remitente_);
    mailer_.HELO = cp(helo_);
    mailer_.SUBJECT = cp(t.asunto);
    mailer_.REPLYTO = cp(respuesta_);
    mailer_.ORGANIZATION = cp(organizacion_);
    mailer_.ATTACHMENTLIST = core::Utf8ToCp1252(lista.ForMail());
    mailer_.EMBEDLIST = "";
    mailer_.AUTHUSER = cp(usuario_smtp_);
    mailer_.AUTHPASSWORD = cp(clave_smtp_);
    mailer_.ALLOWPLAINTEXTAUTH = permite_auth_sin_tls_;
    mailer_.SSL = ssl_siempre_;
    mailer_.SECUREEMAILSTARTTLS = starttls_;
    mailer_.SSLCERTIFICATEOPTIONS.CAROOTFILE = core::Clip(ca_root_);
    mailer_.MESSAGETEXTST->SetValue(t.texto);
    mailer_.MESSAGEHTMLST->SetValue(t.html);
    // Displayed before SendMail so that the busy state is visible during the call, and cleared
    // again as soon as it returns.
    GetWindow().State().busy = true;
    GetWindow().Display();
    mailer_.SendMail(2);
    GetWindow().State().busy = false;
    // An error takes precedence over the count. SendMail can return with mails still queued, for
    // example "Enviando 1 Email(s)"; on_done then reports the end. With neither, the line is
    // blank.
    estado_ = mailer_.ERROR != 0 ? "No es posible conectar con el Servidor."
              : mailer_.Queued() ? "Enviando " + std::to_string(mailer_.Queued()) + " Email(s)"
                                 : "";
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  void Aviso(const std::string& texto) { rt::Message(texto, kTituloSoporte, rt::kIconExclamation); }

  void Coloca(int control, int x, int y, int ancho, int alto = 12) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }
  // Adds one row, the prompt at the left and its entry from x 78, and returns the id of the entry,
  // the one to bind. The entry is 320 - 96 = 224 wide and ends at 302, inside the group box. The
  // prompt sits 2 lower to line up with the text.
  int Campo(int padre, const char* nombre, const char* rotulo, int y) {
    rt::Window& w = GetWindow();
    Coloca(w.Add(rt::ControlType::Prompt, std::string(nombre) + ":Prompt", rotulo, padre), 14,
           y + 2, 60, 10);
    int c = w.Add(rt::ControlType::Entry, nombre, "", padre);
    Coloca(c, 78, y, kAnchoSoporte - 96);
    return c;
  }

  // A text too long for one line, as prompts of one line each from `y`; the y below them.
  int Renglones(int padre, const std::string& nombre, std::string_view texto, int y, int x = 8) {
    constexpr std::size_t kPorRenglon = 84;
    int n = 0;
    while (!texto.empty()) {
      std::size_t corte = texto.size();
      if (core::CharCount(texto) > kPorRenglon) {
        // Breaks at the last blank at or before byte 84, or at 84 if there is none. The limit is
        // tested in characters but the cut is in bytes, so accented letters make a line break
        // slightly earlier.
        corte = texto.rfind(' ', kPorRenglon);
        if (corte == std::string_view::npos || corte == 0) corte = kPorRenglon;
      }
      Coloca(GetWindow().Add(rt::ControlType::Prompt, nombre + ":" + std::to_string(++n),
                             std::string(texto.substr(0, corte)), padre),
             x, y, kAnchoSoporte - 2 * x, 10);
      y += 9;
      // Trimming drops the blank at the break, so the next line starts with a word. corte is at
      // least 1, so the text shrinks in each round and the loop ends.
      texto = core::TrimBlanks(texto.substr(corte));
    }
    return y;
  }

  // Lays the tab out from top to bottom: each Renglones call returns the y below its last line,
  // and what follows is placed from there. Rewording a prompt may therefore move the controls
  // under it.
  void Build() {
    rt::Window& w = GetWindow();
    w.State().width = kAnchoSoporte;
    w.State().height = kAltoSoporte;
    w.State().icon = "KVSup.ico";
    int hoja = w.Add(rt::ControlType::Sheet, "?SHEET1");
    Coloca(hoja, 4, 4, kAnchoSoporte - 8, kAltoSoporte - 28);
    int general = w.Add(rt::ControlType::Tab, "?TAB1", " &General", hoja);
    Coloca(w.Add(rt::ControlType::Group, "?GROUP1", " Email Details ", general), 8, 22,
           kAnchoSoporte - 16, 56);
    organizacion_control_ = Campo(general, "?ORGANIZATION", "Razón Social:", 32);
    w.Bind(organizacion_control_, rt::BindText(organizacion_));
    respuesta_control_ = Campo(general, "?REPLYTO", "Su email:", 46);
    w.Bind(respuesta_control_, rt::BindText(respuesta_));
    w.Bind(Campo(general, "?USUARIO", "Usuario:", 60), rt::BindText(usuario_));
    int y = Renglones(general, "?PROMPT:IMPORTANTE",
                      "Importante: Todos los campos coloreados deben ser completados. Si algún "
                      "campo no amerita, completar con \"No es necesario\".",
                      82);
    y = Renglones(general, "?PROMPT:DESCARTE",
                  "De considerarse que los datos son insuficientes, o se omite alguno, se "
                  "descartará el ticket de soporte.",
                  y + 2);
    // Top and height are both derived from y, so the lower edge stays at 216 however many lines
    // the prompts take: with y at 120 the box starts at 122 and is 94 high.
    Coloca(w.Add(rt::ControlType::Group, "?GROUP2", "Texto del Mensaje:", general), 8, y + 2,
           kAnchoSoporte - 16, 214 - y);
    y = Renglones(general, "?PROMPT:HINT",
                  "Describa con el mayor lujo de detalles posible cual es la consulta, duda, "
                  "error o comportamiento que motiva la solicitud de soporte. Si accede al "
                  "sistema en forma remota, por favor copie en el mensaje su ID de Teamviewer",
                  y + 12, 14);
    int texto = w.Add(rt::ControlType::Text, "?MESSAGETEXT", "", general);
    w.Control(texto).required = true;
    w.Bind(texto, rt::BindText(texto_));
    // The same device keeps the lower edge at 212: with y at 159 the box starts at 161 and is 51
    // high. More prompt lines above make it smaller, never overlapping the status line at 218.
    Coloca(texto, 14, y + 2, kAnchoSoporte - 28, 210 - y);
    int estado = w.Add(rt::ControlType::String, "?STATUS", "", general);
    w.Bind(estado, rt::BindText(estado_));
    Coloca(estado, 8, 218, 180, 10);
    int casilla = w.Add(rt::ControlType::Check, "?ADJUNTARPANTALLA:2",
                        "¿Adjuntar Captura de Pantalla?", general);
    w.Bind(casilla, rt::BindCheck(adjuntar_pantalla_));
    w.Control(casilla).tip = "Marca que indica que se debe adjuntar la pantalla";
    Coloca(casilla, 190, 218, 120, 10);
    progreso_ = w.Add(rt::ControlType::Progress, "?OURPROGRESS", "", general);
    Coloca(progreso_, 8, 230, kAnchoSoporte - 16, 8);
    for (int c : {organizacion_control_, respuesta_control_}) w.Control(c).required = true;
    // The buttons are added without a parent, so they belong to the window and not to the tab.
    // They start at 270 - 20 = 250, just below the sheet, which ends at 246.
    enviar_ = w.Add(rt::ControlType::Button, "?SEND", "  &Enviar");
    w.Control(enviar_).icon = "WAOK.ICO";
    Coloca(enviar_, kAnchoSoporte - 170, kAltoSoporte - 20, 54, 16);
    abortar_ = w.Add(rt::ControlType::Button, "?ABORT", "Abortar");
    Coloca(abortar_, kAnchoSoporte - 112, kAltoSoporte - 20, 50, 16);
    cerrar_ = w.Add(rt::ControlType::Button, "?CLOSE", "Cerrar");
    w.Control(cerrar_).icon = "WACLOSE.ICO";
    Coloca(cerrar_, kAnchoSoporte - 58, kAltoSoporte - 20, 54, 16);
  }

  WindowMailer mailer_;
  // Path of the picture, or empty when none could be made; the destructor deletes it.
  std::string captura_;
  core::FixedString<255> organizacion_, respuesta_;
  core::FixedString<80> usuario_;
  core::FixedString<64000> texto_;
  std::string estado_;
  long adjuntar_pantalla_ = 0;
  std::string servidor_, usuario_smtp_, clave_smtp_, para_, ca_root_, remitente_, helo_;
  long puerto_ = 0;
  long ssl_siempre_ = 0, starttls_ = 0;
  // ajeno_ means that the settings file could not be restricted to its owner. enviado_ means that
  // a sending attempt has begun, not that the mail arrived.
  bool permite_auth_sin_tls_ = false, configurado_ = false, ajeno_ = false, enviado_ = false;
  int enviar_ = 0, abortar_ = 0, cerrar_ = 0, progreso_ = 0;
  int organizacion_control_ = 0, respuesta_control_ = 0;
};

}  // namespace

// Runs the dialog to its end and leaves its response in RespuestaGlobal for the caller, replacing
// the 0 that Init put there. The picture is deleted on return, when ventana goes out of scope.
void KVSoporte() {
  Soporte ventana;
  dic::RespuestaGlobal() = static_cast<std::uint8_t>(ventana.Run());
}

}  // namespace merix::net
