// The login window, top to bottom as it runs: its controls, Init, the login and password
// entries, "&Ok", the close, and Relogin.
//
// The password is checked only against the user that this window's login step accepted (typed,
// or remembered in "win.ini"): a refused login clears that user, so an inactive user never gets
// in through a record left in the buffer.
#include "shell/login.h"

#include <optional>
#include <string>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/core/clock.h"
#include "runtime/core/text.h"
#include "runtime/data/password.h"
#include "runtime/settings/environment.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;
using dic::LogSistemaRecord;
using dic::UsuariosRecord;

constexpr const char* kSeccionUltimo = "Sistema";
constexpr const char* kClaveUltimo = "Usuario";
constexpr std::size_t kNombrePC = 40;

// A display string of a shared value.
std::unique_ptr<rt::Binding> MuestraTexto(std::function<std::string()> texto) {
  return rt::BindWith(std::move(texto), [](std::string_view, std::string&) { return true; });
}

class VentanaLogin : public services::CommonWindow {
 public:
  VentanaLogin()
      : services::CommonWindow(rt::WindowKind::Dialog, "", "VentanaPresentacionLogin"),
        usuarios_(dic::Access(dic::UsuariosDecl())),
        log_(dic::Relations(dic::LogSistemaDecl())) {
    Build();
  }

  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    if (!log_.OpenAll()) return Ilegible();
    log_abierto_ = true;
    if (!usuarios_.Open()) return Ilegible();
    usuarios_abierto_ = true;
    Open();
    PrepareOpenedWindow();
    std::int64_t registros = usuarios_.File().Records();
    if (registros < 0) return Ilegible();
    hay_usuarios_ = registros > 0;
    if (!hay_usuarios_) {
      dic::Usuario u = dic::UsuarioActual.Get();
      u.nombre = kSinRestriccion;
      u.nivel = 9;
      dic::UsuarioActual.Set(u);
      Post(rt::ev::CloseWindow);
    }
    UltimoLogin();
    valido_ = false;
    return rt::kLevelBenign;
  }

  int OnAccepted(int control) override {
    if (control == login_) return LoginAceptado();
    if (control == password_) return PasswordAceptado();
    if (control == ok_) return Aceptar();
    if (control == cancelar_) Post(rt::ev::CloseWindow);
    return rt::kLevelBenign;
  }

  // Enter on the password checks it there, as leaving the entry would, and stays: moving on as
  // Tab does would reach "&Cancelar" before the check put the focus on "&Ok", and an Enter typed
  // right after it would cancel (ending the program, or leaving the user current with no login
  // recorded) instead of logging in. An Enter that still finds the focus there after the check
  // passed (typed while the check ran) logs in as "&Ok" does.
  int OnWindowEvent(const rt::Event& e) override {
    if (e.code != rt::ev::AlertKey || e.keycode != rt::key::Enter || e.control != password_)
      return services::CommonWindow::OnWindowEvent(e);
    int rv = rt::ProcedureWindow::OnWindowEvent(e);
    if (valido_ && verificada_ && *verificada_ == password_texto_.Text())
      Aceptar();
    else
      PasswordAceptado();
    return rv;
  }

  int OnCloseWindow() override {
    int rv = services::CommonWindow::OnCloseWindow();
    if (rv != rt::kLevelBenign) return rv;
    if (!valido_ && (hay_usuarios_ || ilegible_)) {
      CierraLoginAnterior();
      rt::RequestProgramEnd();
    }
    return rt::kLevelBenign;
  }

  int Kill() override {
    int rv = services::CommonWindow::Kill();
    if (usuarios_abierto_) usuarios_.Close();
    if (log_abierto_) log_.CloseAll();
    return rv;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    w.State().font = {"MS Sans Serif", 8};
    int empresa = w.Add(rt::ControlType::String, "?NombreEmpresa");
    w.Bind(empresa, MuestraTexto([] { return dic::NombreEmpresa.Get(); }));
    w.Control(empresa).font = {"Arial", 0, rt::kNoColor, rt::kFontBold};
    int grupo = w.Add(rt::ControlType::Group, "?Grupo");
    w.Add(rt::ControlType::String, "?Validacion", "Validación de Ingreso al Sistema", grupo);
    w.Control("?Validacion").value = "Validación de Ingreso al Sistema";
    w.Add(rt::ControlType::Prompt, "?LOC:LOGIN:Prompt", "Login:", grupo);
    login_ = w.Add(rt::ControlType::Entry, "?LOC:LOGIN", "", grupo);
    w.Bind(login_, login_texto_, "@s20");
    nombre_ = w.Add(rt::ControlType::String, "?NombreUsuarioActual", "", grupo);
    w.Bind(nombre_, MuestraTexto([] { return dic::UsuarioActual.Get().nombre; }));
    w.Add(rt::ControlType::Prompt, "?LOC:PASSWORD:Prompt", "Contraseña:", grupo);
    password_ = w.Add(rt::ControlType::Entry, "?LOC:PASSWORD", "", grupo);
    w.Bind(password_, password_texto_, "@s20");
    rt::ControlState& p = w.Control(password_);
    p.password = true;
    p.tip = p.message = "Contraseña para ingreso al sistema";
    cancelar_ = w.Add(rt::ControlType::Button, "?Cancelar", "&Cancelar", grupo);
    w.Control(cancelar_).icon = "wacancel.ico";
    ok_ = w.Add(rt::ControlType::Button, "?Ok", "&Ok", grupo);
    w.Control(ok_).icon = "waok.ico";
    w.Control(ok_).enabled = false;
  }

  // Init step 6: the login name remembered from the last "&Ok", through the login step.
  void UltimoLogin() {
    login_texto_ = rt::DefaultIni().Fetch(kSeccionUltimo, kClaveUltimo, "");
    if (!login_texto_.Empty() && BuscaUsuario()) {
      MuestraUsuario();
      GetWindow().Select(password_);
    } else {
      login_texto_.Clear();
      GetWindow().Select(login_);
    }
    GetWindow().Display();
  }

  // The active user whose login is the one typed (the first in the order of the login key);
  // false when there is none or it is inactive. Remembers the user found only when accepted.
  bool BuscaUsuario() {
    aceptado_.reset();
    verificada_.reset();
    auto& u = usuarios_.Buffer<UsuariosRecord>();
    u = UsuariosRecord{};
    u.Login_Usuario = login_texto_.Text();
    if (!usuarios_.FetchByKey("USU:USU03") || u.Inactivo != 0) return false;
    aceptado_ = u;
    return true;
  }

  void MuestraUsuario() {
    dic::Usuario actual = dic::UsuarioActual.Get();
    actual.nombre = aceptado_->Nombre_Usuario.Text();
    dic::UsuarioActual.Set(actual);
  }

  void VaciaNombre() {
    dic::Usuario actual = dic::UsuarioActual.Get();
    actual.nombre.clear();
    dic::UsuarioActual.Set(actual);
  }

  int LoginAceptado() {
    if (!BuscaUsuario()) {
      rt::Beep(rt::Sound::Hand);
      rt::Message(kTextoLoginInvalido, kTituloErrorAcceso, rt::kIconHand, rt::button::Ok);
      VaciaNombre();
      login_texto_.Clear();
      GetWindow().Select(login_);
    } else {
      MuestraUsuario();
    }
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  int PasswordAceptado() {
    if (!aceptado_ || !rt::VerifyPassword(password_texto_.Text(), aceptado_->PASSWORD_USUARIO)) {
      RechazaPassword();
      GetWindow().Display();
      return rt::kLevelBenign;
    }
    const UsuariosRecord& u = *aceptado_;
    dic::UsuarioActual.Set({u.Cod_Usuario, u.Nombre_Usuario.Text(), u.NIVELACCESO});
    valido_ = true;
    verificada_ = password_texto_.Text();
    dic::NombreArchivoLog.Set(dic::ArmaNombreArchivoLog());
    if (!rt::IsPasswordHash(u.PASSWORD_USUARIO)) GuardaHash();
    GetWindow().Control(ok_).enabled = true;
    GetWindow().Select(ok_);
    GetWindow().Display();
    return rt::kLevelBenign;
  }

  void RechazaPassword() {
    rt::Beep(rt::Sound::Hand);
    rt::Message(kTextoPasswordInvalido, kTituloErrorAcceso, rt::kIconHand, rt::button::Ok);
    aceptado_.reset();
    verificada_.reset();
    VaciaNombre();
    login_texto_.Clear();
    password_texto_.Clear();
    GetWindow().Control(ok_).enabled = false;
    GetWindow().Select(login_);
  }

  // A password kept as typed is replaced by its hash once it has been shown to be right. A
  // failure leaves the record as it was (shown by the file's own messages); the login stands.
  void GuardaHash() {
    std::string hash = rt::HashPassword(password_texto_.Text());
    if (hash.empty()) return;
    dic::TableRelations& rel = dic::Relations(dic::UsuariosDecl());
    auto& u = usuarios_.Buffer<UsuariosRecord>();
    u = UsuariosRecord{};
    u.Cod_Usuario = aceptado_->Cod_Usuario;
    if (!usuarios_.FetchByKey("USU:USU01") || rt::IsPasswordHash(u.PASSWORD_USUARIO)) return;
    u.PASSWORD_USUARIO = hash;
    if (rel.Update()) aceptado_->PASSWORD_USUARIO = hash;
  }

  int Aceptar() {
    (void)rt::DefaultIni().Update(kSeccionUltimo, kClaveUltimo, login_texto_.Text());
    CierraLoginAnterior();
    dic::TableAccess& log = log_.Access();
    if (log.PrepareInsert()) {
      auto& r = log.Buffer<LogSistemaRecord>();
      core::DateTime ahora = core::LocalNow();
      r.FECHA_INICIO = ahora.date;
      r.HORA_INICIO = ahora.time;
      r.COD_USUARIO = dic::UsuarioActual.Get().codigo;
      std::string pc = rt::ComputerName();
      r.NOMBRE_PC = pc.empty() ? std::string("Desconocido") : core::FitText(pc, kNombrePC);
      if (log_.Insert()) dic::CodLoginActual.store(r.COD_LOGIN);
    }
    Post(rt::ev::CloseWindow);
    return rt::kLevelBenign;
  }

  // The login record this run added last gets its end date and time.
  void CierraLoginAnterior() {
    std::uint32_t codigo = dic::CodLoginActual.load();
    if (codigo == 0 || !log_abierto_) return;
    dic::TableAccess& log = log_.Access();
    auto& r = log.Buffer<LogSistemaRecord>();
    r = LogSistemaRecord{};
    r.COD_LOGIN = codigo;
    if (!log.FetchByKey("LOG:LOG01")) return;
    core::DateTime ahora = core::LocalNow();
    r.FECHA_FINAL = ahora.date;
    r.HORA_FINAL = ahora.time;
    (void)log_.Update();
  }

  // The users file (or the login records beside it) cannot be read: that is not "no users", and
  // nobody gets in.
  int Ilegible() {
    ilegible_ = true;
    rt::Beep(rt::Sound::Hand);
    rt::Message(kTextoUsuariosIlegibles, kTituloErrorAcceso, rt::kIconHand, rt::button::Ok);
    CierraLoginAnterior();
    rt::RequestProgramEnd();
    return rt::kLevelFatal;
  }

  dic::TableAccess& usuarios_;
  dic::TableRelations& log_;
  core::FixedString<20> login_texto_;
  core::FixedString<20> password_texto_;
  std::optional<UsuariosRecord> aceptado_;
  std::optional<std::string> verificada_;  // the password that passed the check
  bool valido_ = false;
  bool hay_usuarios_ = false;
  bool ilegible_ = false;
  bool usuarios_abierto_ = false;
  bool log_abierto_ = false;
  int login_ = 0, nombre_ = 0, password_ = 0, cancelar_ = 0, ok_ = 0;
};

}  // namespace

void VentanaPresentacionLogin() {
  VentanaLogin ventana;
  ventana.Run();
}

void Relogin() {
  dictionary::ProcedureScope scope("Relogin");
  dictionary::Usuario u = dictionary::UsuarioActual.Get();
  u.codigo = 0;
  u.nivel = 0;
  dictionary::UsuarioActual.Set(u);
  VentanaPresentacionLogin();
}

}  // namespace merix::shell
