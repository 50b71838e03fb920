// EnvioEmailKVFull, the general mail window, as it runs: the settings of ".\KVMail.ini" and the
// arguments at opening, the subject, the automatic send of mode 0 on the first timer tick,
// "Enviar" with its checks, the dialogue's log, and the settings written back at closing.
#include <algorithm>
#include <string>

#include "dictionary/por_hilo.h"
#include "net/windows/mail_texts.h"
#include "net/windows/ventanas_correo.h"
#include "net/windows/window_mailer.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::net {
namespace {

namespace dic = merix::dictionary;

// Build works out most positions from this size, so a change here moves the sheet, the groups and
// the lower buttons together.
constexpr int kAncho = 340;
constexpr int kAlto = 262;
// Checked in Enviar and counted in characters, while the limit for the argument below is checked
// at opening and counted in bytes.
constexpr std::size_t kLargoAdjuntos = 1024;
constexpr std::size_t kLargoParametroAdjuntos = 1500;
// Counted in bytes; beyond it Registra drops the oldest part of the log.
constexpr std::size_t kLargoLog = 8192;
constexpr const char* kCARootPorDefecto = ".\\certs\\CA Roots\\CA_Roots.pem";
constexpr const char* kFiltroCertificados =
    "Certificate Files (*.pem; *.crt; *.cer)|*.pem;*.crt;*.cer|All Files|*.*";
constexpr const char* kFiltroClaves = "Private Key Files (*.pem; *.key)|*.pem;*.key|All Files|*.*";
constexpr const char* kTipSoloLectura =
    "La conexión segura siempre verifica el certificado del servidor. Un servidor con "
    "certificado propio se acepta nombrando su autoridad en \"Archivo Principal CA:\".";

// The settings of the window's section: key, where it lives in the window, its default.
struct Ajustes {
  core::FixedString<80> servidor;
  long puerto = 0;
  // Switches are held as long because the check boxes bind to a long.
  long ssl_siempre = 0, starttls = 0, tls_v1 = 0;
  core::FixedString<255> remitente, organizacion, usuario, contrasena;
  core::FixedString<80> helo;
  core::FixedString<252> certificado, clave_privada, ca_root;
  // These two, like tls_v1, are shown read-only and written back to the file; Enviar passes none
  // of them to the mailer.
  long no_verificar_nombre = 0, no_verificar_ca = 0;
  // Comes from the settings file alone: no control shows it and GuardaAjustes does not write it.
  long permite_auth_sin_tls = 0;
};

// The window owns the mailer and drives it by events. Init loads the settings and connects the
// callbacks, EachEvent hands the events to the mailer, and the callbacks change bound texts and
// redraw. A send therefore starts in Enviar but may finish several events later, when on_done
// closes the window.
class EnvioEmail : public services::CommonWindow {
 public:
  // The arguments are, in order: recipients, copy, subject prefix, attachments, message text and
  // mode.
  EnvioEmail(const rt::ProcedureArgs& a)
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloEnvioEmail, "EnvioEmailKVFull",
                               services::WindowOptions{.grey_close = false}) {
    // A caller may pass fewer arguments; each one left out reads as "".
    auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
    para_ = arg(0);
    copia_ = arg(1);
    prefijo_ = core::FitText(arg(2), 120);
    parametro_adjuntos_ = arg(3);
    texto_ = arg(4);
    // Only the exact text "0" asks for the automatic send; a missing argument or another value
    // gives mode 1.
    modo_ = arg(5) == "0" ? 0 : 1;
    // Comes last and binds the controls to this object's members, so the object has to stay where
    // it is while the window lives.
    Build();
  }

  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    Open();
    // The mailer's notifications go to the window that is innermost when its Init runs, so this
    // window has to be open by now.
    mailer_.Init(0);
    mailer_.SetOwnerWindow(&GetWindow());
    mailer_.SetWindowId(GetWindow().Id());
    mailer_.PROGRESSCONTROL = progreso_;
    // The callbacks hold this window's pointer; the mailer is a member, so it does not outlive the
    // window.
    mailer_.on_status = [this](const std::string& t) { Estado(t); };
    // The close is posted, not carried out here, so that the mailer can finish handling the event
    // in which it reports the end.
    mailer_.on_done = [this] {
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
    };
    mailer_.on_packet = [this](long estado, char dir, std::string_view bytes) {
      Registra(estado, dir, bytes);
    };
    PrepareOpenedWindow();
    // The ticks drive OnTimer, which starts the automatic send and refreshes the button and the
    // progress bar.
    GetWindow().SetTimer(15);
    if (parametro_adjuntos_.size() > kLargoParametroAdjuntos)
      Aviso("La lista de archivos adjuntos recibida es demasiado larga (" +
            std::to_string(parametro_adjuntos_.size()) + " caracteres, admite " +
            std::to_string(kLargoParametroAdjuntos) + "): no se adjunta ningún archivo.");
    // A list over the limit is dropped whole: cut at 1500 bytes it could end in the middle of a
    // file name.
    adjuntos_ = parametro_adjuntos_.size() > kLargoParametroAdjuntos
                    ? std::string()
                    : KeptAttachmentArgument(parametro_adjuntos_);
    // Has to precede Completo and ArmaAsunto, which read the server, port, sender and organisation
    // loaded here.
    LeeAjustes();
    if (!Completo()) {
      rt::Message(kCamposNecesariosTexto, kCamposNecesariosTitulo, rt::kIconAsterisk);
    }
    asunto_ = ArmaAsunto();
    // In the automatic mode the text, sender and organisation are locked, but only when the last
    // two are filled in; otherwise the user must still be able to complete them.
    if (modo_ == 0 && !a_.remitente.Empty() && !a_.organizacion.Empty()) {
      for (int c : {texto_control_, remitente_control_, organizacion_control_})
        GetWindow().Control(c).enabled = false;
    }
    MuestraAdjuntos();
    ActualizaEnviar();
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  // While a needed setting is missing the automatic send waits, and a later tick starts it once
  // the fields are complete.
  int OnTimer() override {
    if (modo_ == 0 && !envio_automatico_hecho_ && PuedeEnviar()) {
      // Set before the event is posted, so the next tick cannot post a second one. It is never
      // reset, so a failed automatic send is not repeated by the timer.
      envio_automatico_hecho_ = true;
      // Posted as a press of "Enviar", so the automatic mail passes the same checks as one sent by
      // hand.
      Post(rt::ev::Accepted, enviar_);
    }
    ActualizaEnviar();
    mailer_.UpdateProgress();
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    if (control == enviar_) return Enviar();
    if (control == abortar_) {
      Update();
      mailer_.Abort();
    } else if (control == cerrar_) {
      Post(rt::ev::CloseWindow);
    } else if (control == elegir_certificado_) {
      Elige(a_.certificado, "Choose your Certificate File", kFiltroCertificados);
    } else if (control == elegir_clave_) {
      Elige(a_.clave_privada, "Choose your Private Key File", kFiltroClaves);
    } else if (control == elegir_ca_) {
      Elige(a_.ca_root, "Choose your CA Certicate File", kFiltroCertificados);
    } else if (control == limpiar_) {
      log_.clear();
      // The log control is bound to log_, so the emptied text shows after a redraw.
      GetWindow().Display();
    } else if (control == adjuntos_control_) {
      MuestraAdjuntos();
    }
    return rt::kLevelBenign;
  }

  // Asks only while mail is queued, with No as the default button. Any answer but Yes returns
  // before the base class closes the window.
  int OnCloseWindow() override {
    if (mailer_.Queued() > 0 &&
        rt::Message(kPreguntaSalirTexto, kPreguntaSalirTitulo, rt::kIconQuestion,
                    rt::button::Yes | rt::button::No, rt::button::No) != rt::button::Yes)
      return rt::kLevelNotify;
    return services::CommonWindow::OnCloseWindow();
  }

  // The mailer is ended first because its notifications are addressed to this window. The settings
  // are written whether or not a mail was sent.
  int Kill() override {
    mailer_.Kill();
    int rv = services::CommonWindow::Kill();
    GuardaAjustes();
    return rv;
  }

 protected:
  // The mailer advances only through the events it receives here. One of them may have emptied its
  // queue or set ERROR, so the state of "Enviar" is worked out again.
  void EachEvent(const rt::Event& e) override {
    mailer_.TakeEvent(e);
    ActualizaEnviar();
  }

 private:
  // ---- settings ----
  rt::IniFile Ini() const { return rt::IniFile(kArchivoKVMail).OwnerOnly(); }

  void LeeAjustes() {
    rt::IniFile ini = Ini();
    // A failure here does not stop the reading: the values are still loaded, but ini_ajeno_ keeps
    // GuardaAjustes from writing at closing.
    if (core::Outcome o = ini.Restrict(); !o) {
      ini_ajeno_ = true;
      Aviso(o.error);
    }
    auto texto = [&](const char* clave, const char* defecto = "") {
      return ini.Fetch(kSeccionKVMail, clave, defecto);
    };
    // Text that does not begin with a number, or a number too large for a long, gives 0 in place
    // of an exception; "587abc" gives 587.
    auto numero = [&](const char* clave) {
      try {
        return std::stol(texto(clave, "0"));
      } catch (...) {
        return 0L;
      }
    };
    a_.servidor = texto("Server");
    // Brings the file's value into the range of a port: 70000 becomes 65535 and -1 becomes 0,
    // which Completo counts as missing.
    a_.puerto = std::clamp(numero("Port"), 0L, 65535L);
    // Comparing with 0 turns any nonzero number into 1, the value the check box works with.
    a_.ssl_siempre = numero("SecureEmailAlways") != 0;
    a_.starttls = numero("SecureEmailStartTLS") != 0;
    a_.remitente = texto("From");
    a_.helo = texto("Helo");
    a_.organizacion = texto("Organization");
    a_.usuario = texto("User");
    a_.contrasena = texto("Password");
    a_.certificado = texto("CertificateFile");
    a_.clave_privada = texto("PrivateKeyFile");
    a_.ca_root = texto("CARootFile", kCARootPorDefecto);
    a_.no_verificar_nombre = numero("DontVerifyRemoteCertificateCommonName") != 0;
    a_.no_verificar_ca = numero("DontVerifyRemoteCertificateWithCARoot") != 0;
    a_.tls_v1 = numero("SSLMethodTLSv1") != 0;
    // Stricter than the other switches: just the number 1 turns it on, so a 2 or a -1 still keeps
    // the user and password off an unencrypted connection.
    a_.permite_auth_sin_tls = numero("AllowAuthWithoutTLS") == 1;
  }

  void GuardaAjustes() {
    if (ini_ajeno_) return;  // said at opening; no password goes to another user's file
    // ToField, CC, Subject, ReplyTo and AttachmentList record the last mail; LeeAjustes does not
    // read them back. AllowAuthWithoutTLS is not in the list, so closing the window does not write
    // it.
    const std::pair<const char*, std::string> claves[] = {
        {"Server", a_.servidor.Text()},
        {"Port", std::to_string(a_.puerto)},
        {"SecureEmailAlways", std::to_string(a_.ssl_siempre)},
        {"SecureEmailStartTLS", std::to_string(a_.starttls)},
        {"From", a_.remitente.Text()},
        {"Helo", a_.helo.Text()},
        {"ToField", para_},
        {"CC", copia_},
        {"BCC", ""},
        {"Subject", asunto_.Text()},
        {"ReplyTo", a_.remitente.Text()},
        {"Organization", a_.organizacion.Text()},
        {"AttachmentList", adjuntos_},
        {"EmbedList", ""},
        {"User", a_.usuario.Text()},
        {"Password", a_.contrasena.Text()},
        {"CertificateFile", a_.certificado.Text()},
        {"PrivateKeyFile", a_.clave_privada.Text()},
        {"CARootFile", a_.ca_root.Text()},
        {"DontVerifyRemoteCertificateCommonName", std::to_string(a_.no_verificar_nombre)},
        {"DontVerifyRemoteCertificateWithCARoot", std::to_string(a_.no_verificar_ca)},
        {"SSLMethodTLSv1", std::to_string(a_.tls_v1)},
    };
    rt::IniFile ini = Ini();
    for (const auto& [clave, valor] : claves) {
      // A value with a line break cannot be a key's value; it stays out of the file.
      if (core::Outcome o = ini.Update(kSeccionKVMail, clave, valor); !o) {
        // The owner's failure is recognised by the wording of the error, so that text and this one
        // must change together. It ends the loop, since the file is the same for the remaining
        // keys and the warning would be repeated. Another failure skips its own key and the rest
        // are still written.
        if (o.error.find("pertenece a otro usuario") != std::string::npos) {
          Aviso(o.error);
          return;
        }
      }
    }
  }

  // ---- the rules ----
  bool Completo() const {
    // A port of 0 counts as not filled in, which is also what numero gives for a missing or
    // unreadable value.
    return !a_.remitente.Empty() && !a_.organizacion.Empty() && !a_.servidor.Empty() &&
           a_.puerto != 0;
  }
  // The one rule for "Enviar" and the automatic send: every needed field, and no mail on its
  // way (a failed one may be sent again).
  bool PuedeEnviar() const { return Completo() && (mailer_.Queued() == 0 || mailer_.ERROR != 0); }
  void ActualizaEnviar() {
    rt::ControlState& c = GetWindow().Control(enviar_);
    // PuedeEnviar is asked on each tick and event, and the control is touched only when the answer
    // changes.
    if (c.enabled != PuedeEnviar()) {
      c.enabled = PuedeEnviar();
    }
  }

  // Reads the clock at each call, so the subject made at opening and the one made at sending can
  // differ in their time.
  std::string ArmaAsunto() const {
    return MailSubject({prefijo_, FrameTitle(), a_.organizacion.Text(), TodayText(), NowText()});
  }

  // The checks come first and return before the mailer is changed, so a refused send leaves its
  // queue and ERROR as they were. Once they pass, the fields are copied to the mailer and SendMail
  // starts the work.
  int Enviar() {
    Update();
    if (!PuedeEnviar()) return rt::kLevelBenign;  // a second press while the mail is on its way
    // The argument's limit at opening is higher, so a list of 1200 characters can be accepted
    // there and still be refused here.
    if (core::CharCount(adjuntos_) > kLargoAdjuntos) {
      Aviso("La lista de archivos adjuntos tiene " + std::to_string(core::CharCount(adjuntos_)) +
            " caracteres y admite hasta " + std::to_string(kLargoAdjuntos) +
            ": el email no se envía.");
      return rt::kLevelBenign;
    }
    AttachmentList lista;
    // One list that cannot be read stops the mail, so it does not leave without its attachments.
    if (core::Outcome o = ReadAttachmentList(adjuntos_, lista); !o) {
      Aviso(o.error);
      return rt::kLevelBenign;
    }
    const bool tls = a_.ssl_siempre || a_.starttls;
    // Either of the two is enough to count as credentials, so a password without a user is held
    // back as well.
    const bool con_clave = !a_.usuario.Empty() || !a_.contrasena.Empty();
    if (con_clave && !tls && !a_.permite_auth_sin_tls) {
      Aviso(
          "La conexión con el servidor no es segura: el usuario y la contraseña no se envían "
          "sin cifrar.|Marque \"Email Seguro (Siempre)\" o \"Email Seguro (Comenzar TLS)\" en "
          "Opciones.");
      return rt::kLevelBenign;
    }
    if (mailer_.ERROR != 0) {  // "Enviar" clears the earlier failure and tries again
      // A connection left open by the failed attempt is dropped before a new one is made.
      if (mailer_.OPENFLAG != 0) mailer_.Abort();
      // The failed mail is still queued; left there, it could go out beside the new one.
      mailer_.DeleteAllMessagesInDataQueue_();
      // Cleared so that the test after SendMail sees this attempt's result and not the last one's.
      mailer_.ERROR = 0;
    }
    // Built again so that its date and time are those of this attempt; it replaces what the
    // subject field held.
    asunto_ = ArmaAsunto();
    // The window's texts are UTF-8 and the mail is written in Windows-1252. The text is clipped
    // first, so the padding of the fixed-length fields does not travel.
    auto cp = [](std::string_view t) { return core::Utf8ToCp1252(core::Clip(t)); };
    mailer_.SERVER = cp(a_.servidor);
    mailer_.PORT = static_cast<std::uint16_t>(a_.puerto);
    mailer_.TOLIST = cp(para_);
    mailer_.CCLIST = cp(copia_);
    // The mailer is kept from one send to the next, so the fields this window does not use are
    // blanked each time.
    mailer_.BCCLIST = "";
    mailer_.FROM = cp(a_.remitente);
    mailer_.HELO = cp(a_.helo);
    mailer_.SUBJECT = cp(asunto_);
    mailer_.REPLYTO = cp(a_.remitente);
    mailer_.ORGANIZATION = cp(a_.organizacion);
    mailer_.DELIVERYRECEIPTTO = "";
    mailer_.DISPOSITIONNOTIFICATIONTO = "";
    mailer_.REFERENCES = "";
    mailer_.ATTACHMENTLIST = core::Utf8ToCp1252(lista.ForMail());
    mailer_.EMBEDLIST = "";
    mailer_.AUTHUSER = cp(a_.usuario);
    mailer_.AUTHPASSWORD = cp(a_.contrasena);
    // The same setting that let the check above pass, so the window and the mailer apply one rule.
    mailer_.ALLOWPLAINTEXTAUTH = a_.permite_auth_sin_tls;
    // SSL secures the connection from its start; SECUREEMAILSTARTTLS begins in clear and switches
    // afterwards.
    mailer_.SSL = a_.ssl_siempre;
    mailer_.SECUREEMAILSTARTTLS = a_.starttls;
    if (tls) {
      // File paths are handed over without the conversion that the mail's own texts get.
      mailer_.SSLCERTIFICATEOPTIONS.CERTIFICATEFILE = core::Clip(a_.certificado);
      mailer_.SSLCERTIFICATEOPTIONS.PRIVATEKEYFILE = core::Clip(a_.clave_privada);
      mailer_.SSLCERTIFICATEOPTIONS.CAROOTFILE = core::Clip(a_.ca_root);
    }
    const std::string texto = ToMailText(core::Clip(texto_.Text()));
    mailer_.MESSAGETEXTST->SetValue(texto);
    mailer_.MESSAGEHTMLST->SetValue("");
    GetWindow().State().busy = true;
    // Shows the busy state before SendMail, which runs in this same thread.
    GetWindow().Display();
    mailer_.SendMail(2);
    GetWindow().State().busy = false;
    // Written after SendMail, so it replaces any status the callback set during the call. No error
    // and a nonempty queue mean that the mail is still on its way.
    if (mailer_.ERROR != 0)
      Estado("No es posible conectar con el Servidor.");
    else if (mailer_.Queued() > 0)
      Estado("Enviando " + std::to_string(mailer_.Queued()) + " Email(s)");
    else
      Estado("");
    ActualizaEnviar();
    return rt::kLevelBenign;
  }

  void Elige(core::FixedString<252>& campo, const char* titulo, const char* filtro) {
    Update();
    rt::FileDialog d{.kind = rt::FileDialog::Open, .title = titulo, .start = "", .filter = filtro};
    // A cancelled dialog gives no value and leaves the field as it was.
    if (std::optional<std::string> f = rt::ChooseFile(GetWindow().Id(), d)) {
      // A path longer than the field's 252 characters is refused, because a shortened one would
      // name a different file.
      if (core::CharCount(core::Clip(*f)) > campo.Size()) {
        Aviso("El nombre del archivo elegido es demasiado largo (admite " +
              std::to_string(campo.Size()) + " caracteres).");
      } else {
        campo = core::Clip(*f);
      }
    }
    GetWindow().Display();
  }

  // ---- what the window shows ----
  void Estado(const std::string& t) {
    estado_ = t;
    GetWindow().Display();
  }

  // An entry is the state, the direction and the bytes: state 3, '<' and "250 OK" append "3 < 250
  // OK". A direction other than '<' is shown as '>'.
  void Registra(long estado, char dir, std::string_view bytes) {
    // Ticking the box stops new entries; those already shown stay.
    if (no_log_) return;
    log_ = core::Clip(log_) + std::to_string(estado) + (dir == '<' ? " < " : " > ") +
           core::Cp1252ToUtf8(core::Clip(bytes));
    // Keeps the newest end of the log: at 8200 bytes the first 8 are removed.
    if (log_.size() > kLargoLog) log_.erase(0, log_.size() - kLargoLog);
    GetWindow().Display();
  }

  // Fills the read-only list of the options tab, one file on each line. When the list cannot be
  // read the raw text is shown instead, so the user can see what was received.
  void MuestraAdjuntos() {
    AttachmentList lista;
    std::string texto;
    if (ReadAttachmentList(adjuntos_, lista)) {
      for (const std::string& f : lista.files) texto += f + "\n";
    } else {
      texto = adjuntos_;
    }
    lista_adjuntos_ = texto;
  }

  void Aviso(const std::string& texto) {
    rt::Message(texto, kTituloEnvioEmail, rt::kIconExclamation);
  }

  // ---- the controls ----
  void Build();
  int Campo(int padre, const char* nombre, const char* rotulo, int y, int ancho = 240,
            int x_rotulo = 12, int x = 80);
  void Coloca(int control, int x, int y, int ancho, int alto = 12) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  WindowMailer mailer_;
  Ajustes a_;
  // parametro_adjuntos_ is the argument as received; adjuntos_ is what remains after the check at
  // opening, and it is the one edited, sent and saved.
  std::string para_, copia_, prefijo_, parametro_adjuntos_, adjuntos_;
  core::FixedString<255> asunto_;
  core::FixedString<64000> texto_;
  std::string estado_, log_, lista_adjuntos_;
  long modo_ = 1;
  long no_log_ = 0;
  // Held for the life of the window, so the timer sends at most once.
  bool envio_automatico_hecho_ = false;
  bool ini_ajeno_ = false;
  // Control numbers given by Build; OnAccepted compares them with the control of each event.
  int enviar_ = 0, abortar_ = 0, cerrar_ = 0, limpiar_ = 0, progreso_ = 0;
  int elegir_certificado_ = 0, elegir_clave_ = 0, elegir_ca_ = 0;
  int texto_control_ = 0, remitente_control_ = 0, organizacion_control_ = 0, adjuntos_control_ = 0;
};

// Adds the label and its entry and returns the entry's number, which the caller needs for binding.
// The label takes the space up to the entry: with the default positions its width is 80 - 12 - 2 =
// 66.
int EnvioEmail::Campo(int padre, const char* nombre, const char* rotulo, int y, int ancho,
                      int x_rotulo, int x) {
  rt::Window& w = GetWindow();
  Coloca(w.Add(rt::ControlType::Prompt, std::string(nombre) + ":Prompt", rotulo, padre), x_rotulo,
         y + 2, x - x_rotulo - 2, 10);
  int c = w.Add(rt::ControlType::Entry, nombre, "", padre);
  Coloca(c, x, y, ancho);
  return c;
}

void EnvioEmail::Build() {
  rt::Window& w = GetWindow();
  w.State().width = kAncho;
  w.State().height = kAlto;
  int hoja = w.Add(rt::ControlType::Sheet, "?SHEET1");
  // The sheet ends at 4 + 234 = 238, just above the row of buttons that begins at 242.
  Coloca(hoja, 4, 4, kAncho - 8, kAlto - 28);

  // " &General"
  int general = w.Add(rt::ControlType::Tab, "?TAB1", " &General", hoja);
  Coloca(w.Add(rt::ControlType::Group, "?GROUP1", " Email Details ", general), 8, 22, kAncho - 16,
         84);
  organizacion_control_ = Campo(general, "?ORGANIZATION", "Razón Social:", 32);
  w.Bind(organizacion_control_, rt::BindText(a_.organizacion));
  remitente_control_ = Campo(general, "?FROM", "Su email:", 46);
  w.Bind(remitente_control_, rt::BindText(a_.remitente));
  w.Bind(Campo(general, "?TOFIELD", "Para:", 60), rt::BindText(para_));
  w.Bind(Campo(general, "?SUBJECT", "Asunto:", 74), rt::BindText(asunto_));
  adjuntos_control_ = Campo(general, "?ATTACHMENTLIST", "Adjunto:", 88);
  w.Bind(adjuntos_control_, rt::BindText(adjuntos_));
  Coloca(w.Add(rt::ControlType::Group, "?GROUP2", "Texto del Mensaje:", general), 8, 108,
         kAncho - 16, 96);
  Coloca(w.Add(rt::ControlType::Prompt, "?PROMPT:HINT",
               "Describa aquí, con el mayor detalle posible, su consulta...", general),
         14, 118, kAncho - 28, 10);
  texto_control_ = w.Add(rt::ControlType::Text, "?MESSAGETEXT", "", general);
  w.Bind(texto_control_, rt::BindText(texto_));
  Coloca(texto_control_, 14, 130, kAncho - 28, 70);
  progreso_ = w.Add(rt::ControlType::Progress, "?OURPROGRESS", "", general);
  Coloca(progreso_, 8, 208, kAncho - 16, 8);
  int estado = w.Add(rt::ControlType::String, "?STATUS", "", general);
  w.Bind(estado, rt::BindText(estado_));
  Coloca(estado, 8, 218, kAncho - 16, 10);

  // "Opciones"
  int opciones = w.Add(rt::ControlType::Tab, "?TAB2", "Opciones", hoja);
  Coloca(w.Add(rt::ControlType::Group, "?GROUP3", " Servidor", opciones), 8, 22, kAncho - 16, 44);
  w.Bind(Campo(opciones, "?SERVER", "Servidor SMTP:", 30, 150), rt::BindText(a_.servidor));
  // Made without Campo because it shares the server's row and binds a number: the server entry
  // ends at 80 + 150 = 230 and this label begins at 238.
  int puerto = w.Add(rt::ControlType::Entry, "?PORT", "", opciones);
  w.Control(puerto).picture = "@n5";
  w.Bind(puerto, rt::BindNumber(a_.puerto));
  Coloca(w.Add(rt::ControlType::Prompt, "?PORT:Prompt", "Puerto:", opciones), 238, 32, 30, 10);
  Coloca(puerto, 270, 30, 50);
  struct Casilla {
    const char* nombre;
    const char* texto;
    // Points into a_, so ticking a box changes the setting itself.
    long* variable;
    const char* tip;
    bool solo_lectura;
    int x, y;
  };
  const Casilla casillas[] = {
      {"?SECUREEMAILALWAYS", "Email Seguro (Siempre)", &a_.ssl_siempre,
       "There are two modes of SSL. This one uses SSL (or TLS) from the start of the "
       "connection. GMail uses this option.",
       false, 12, 48},
      {"?SECUREEMAILSTARTTLS", "Email Seguro (Comenzar TLS)", &a_.starttls,
       "There are two modes of SSL. This one switches to SSL after issueing the STARTTLS "
       "command.",
       false, 112, 48},
      {"?SSLMETHODTLSV1", "Forzar SSL/TLS v1", &a_.tls_v1,
       "Nunca se usa una versión anterior a TLS 1.2.", true, 246, 48},
      {"?DONTVERIFYREMOTECERTIFICATEWITHCAROOT", "No verificar Certificado Remoto con CA",
       &a_.no_verificar_ca, kTipSoloLectura, true, 12, 186},
      {"?DONTVERIFYREMOTECERTIFICATECOMMONNAME", "No veriicar Nombre Común de Certificado Remoto",
       &a_.no_verificar_nombre, kTipSoloLectura, true, 12, 198},
  };
  for (const Casilla& c : casillas) {
    int id = w.Add(rt::ControlType::Check, c.nombre, c.texto, opciones);
    w.Bind(id, rt::BindCheck(*c.variable));
    w.Control(id).tip = c.tip;
    w.Control(id).read_only = c.solo_lectura;
    w.Control(id).enabled = !c.solo_lectura;
    // The widths keep the three boxes of the upper row apart: 12 + 96 ends at 108 before 112, 112
    // + 130 ends at 242 before 246, and the last takes 80. The two lower boxes stand alone in
    // their rows and get 220.
    Coloca(id, c.x, c.y, c.y > 100 ? 220 : c.x == 112 ? 130 : c.x == 12 ? 96 : 80, 10);
  }
  Coloca(w.Add(rt::ControlType::Group, "?GROUP4", "Autenticación SMTP (Opcional)", opciones), 8, 68,
         kAncho - 16, 46);
  int usuario = Campo(opciones, "?USER", "Usuario:", 76, 150);
  w.Bind(usuario, rt::BindText(a_.usuario));
  w.Control(usuario).tip = "User name if SMTP Server requires Authorised Login";
  int clave = Campo(opciones, "?PASSWORD", "Contraseña:", 90, 150);
  w.Bind(clave, rt::BindText(a_.contrasena));
  w.Control(clave).password = true;
  w.Control(clave).tip = "Password if SMTP Server requires Authorised Login";
  Coloca(w.Add(rt::ControlType::Prompt, "?PROMPT:NOTA",
               "No utilize Usuario ni Contraseña si su Servidor SMTP no lo requiere.", opciones),
         12, 104, kAncho - 28, 10);
  Coloca(w.Add(rt::ControlType::Group, "?GROUP5", "Opciones de Email Seguro SSL:", opciones), 8,
         116, kAncho - 16, 34);
  // Makes a path field with its "..." button. The button's number is written through the reference
  // into the member that OnAccepted tests, so each call has to pass the member belonging to its
  // own field.
  auto archivo = [&](const char* nombre, const char* rotulo, int y, core::FixedString<252>& v,
                     int& boton, const char* nombre_boton) {
    w.Bind(Campo(opciones, nombre, rotulo, y, 192, 12, 114), rt::BindText(v));
    boton = w.Add(rt::ControlType::Button, nombre_boton, "...", opciones);
    Coloca(boton, 310, y, 16, 12);
  };
  archivo("?CERTIFICATEFILE", "Archivo de Certificado: (*)", 122, a_.certificado,
          elegir_certificado_, "?LOOKUPCERTIFICATEFILE");
  archivo("?PRIVATEKEYFILE", "Archivo de Clave Privada: (*)", 136, a_.clave_privada, elegir_clave_,
          "?LOOKUPPRIVATEKEYFILE");
  Coloca(w.Add(rt::ControlType::Group, "?GROUP6",
               " Verificación de Certificado SSL Remoto:", opciones),
         8, 152, kAncho - 16, 58);
  archivo("?CAROOTFILE", "Archivo Principal CA:", 162, a_.ca_root, elegir_ca_, "?LOOKUPCAROOTFILE");
  Coloca(w.Add(rt::ControlType::Prompt, "?ATTACHMENTLIST:2:Prompt", "Adjuntos:", opciones), 12, 214,
         40, 10);
  int adjuntos = w.Add(rt::ControlType::Text, "?ATTACHMENTLIST:2", "", opciones);
  // Shows the text made by MuestraAdjuntos; the editable list on the first tab is bound to
  // adjuntos_.
  w.Bind(adjuntos, rt::BindText(lista_adjuntos_));
  w.Control(adjuntos).read_only = true;
  Coloca(adjuntos, 56, 212, kAncho - 68, 18);

  // " Log "
  int registro = w.Add(rt::ControlType::Tab, "?TAB3", " Log ", hoja);
  int log = w.Add(rt::ControlType::Text, "?ELOG", "", registro);
  w.Bind(log, rt::BindText(log_));
  w.Control(log).read_only = true;
  Coloca(log, 8, 22, kAncho - 16, 186);
  limpiar_ = w.Add(rt::ControlType::Button, "?CLEAR", "&Limpiar Registro", registro);
  Coloca(limpiar_, 8, 212, 70, 14);
  int no_log = w.Add(rt::ControlType::Check, "?DONTLOG", "No generar Registro", registro);
  w.Bind(no_log, rt::BindCheck(no_log_));
  Coloca(no_log, 90, 214, 100, 10);

  // These three are added without a parent tab, so they belong to the window itself. They fill 170
  // to 224, 228 to 278 and 282 to 336 of the 340 units.
  enviar_ = w.Add(rt::ControlType::Button, "?SEND", "  &Enviar");
  w.Control(enviar_).icon = "WAOK.ICO";
  w.Control(enviar_).is_default = true;
  Coloca(enviar_, kAncho - 170, kAlto - 20, 54, 16);
  abortar_ = w.Add(rt::ControlType::Button, "?ABORT", "Abortar");
  Coloca(abortar_, kAncho - 112, kAlto - 20, 50, 16);
  cerrar_ = w.Add(rt::ControlType::Button, "?CLOSE", "Cerrar");
  w.Control(cerrar_).icon = "WACLOSE.ICO";
  Coloca(cerrar_, kAncho - 58, kAlto - 20, 54, 16);
}

}  // namespace

// The caller finds the outcome in RespuestaGlobal: Init sets it to 0 and the value returned by Run
// replaces it when the window ends.
void EnvioEmailKVFull(const rt::ProcedureArgs& args) {
  EnvioEmail ventana(args);
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(ventana.Run());
}

void RegistrarVentanasCorreo() {
  // Procedures called by name return a text; this one returns "" because its answer travels in
  // RespuestaGlobal.
  rt::RegisterProcedure("EnvioEmailKVFull", [](const rt::ProcedureArgs& a) {
    EnvioEmailKVFull(a);
    return std::string();
  });
  rt::RegisterPlainProcedure<KVSoporte>("KVSoporte");
}

}  // namespace merix::net
