// The users browse and form: their declarations on the browse and update-form frames, then what
// each adds to its frame (the browse: insert and delete for level 9 only; the form: the password
// entry on a text of its own, the access rule at opening, the hash written on OK).
#include "shell/usuarios.h"

#include <string>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "runtime/data/password.h"
#include "runtime/ui/binding.h"
#include "runtime/ui/message.h"
#include "shell/login.h"
#include "shell/services/browse.h"
#include "shell/services/update_form.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;
using services::FieldKind;
using services::FormField;

const services::BrowseDecl& Examinar() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d;
    d.procedure = "ExaminarUsuarios";
    d.title = kTituloExaminarUsuarios;
    d.file = &dic::UsuariosDecl();
    // The password is never read into the list.
    d.projection = {"USU:Cod_Usuario", "USU:Nombre_Usuario", "USU:Login_Usuario", "USU:Inactivo"};
    d.orders = {{"Por Nombre", "USU:USU02", "", "Nombre:", "@s20", "USU:Nombre_Usuario"}};
    d.format = "24R(2)~Cod~C(0)@n6@|M127L(2)~Nombre~C(0)@s60@|M80L(2)~Login~C(0)@s20@|M";
    d.columns = {"USU:Cod_Usuario", "USU:Nombre_Usuario", "USU:Login_Usuario"};
    d.filters = {{"?SoloActivos", "Solo Usuarios Activos",
                  "Se muestran solamente los Usuarios Activos?", "Filtro_1", "USU:Inactivo = 0"}};
    d.find_spec =
        "Cod|@n6|USU:Cod_Usuario|Nombre|@s60|USU:Nombre_Usuario|Login|@s20|"
        "USU:Login_Usuario|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,3,";
    d.export_columns = {{"Cod", "@n6"}, {"Nombre", "@s60"}, {"Login", "@s20"}};
    d.export_number = 7;
    d.query_fields = {{"Cod", "USU:Cod_Usuario", "@n6"},
                      {"Nombre", "UPPER(USU:Nombre_Usuario)", "@s60"},
                      {"Login", "UPPER(USU:Login_Usuario)", "@s20"}};
    d.form = "FormularioUsuario";
    d.options.close_icon = "WACLOSE.ICO";
    return d;
  }();
  return b;
}

// Below level 9 the browse has no insert and no delete: the buttons are hidden and never act.
class BrowseUsuarios : public services::BrowseWindow {
 public:
  BrowseUsuarios() : services::BrowseWindow(Examinar()) {}

  void Refresh() override {
    services::BrowseWindow::Refresh();
    if (administrador_) return;
    for (const char* b : {"?INSERT", "?DELETE"}) {
      rt::ControlState& c = GetWindow().Control(b);
      c.enabled = false;
      c.hidden = true;
    }
  }

 protected:
  bool MayAct(int request) override {
    return administrador_ || (request != rt::RequestInsert && request != rt::RequestDelete);
  }
  void OwnSteps() override {
    administrador_ = dic::UsuarioActual.Get().nivel == 9;
    Refresh();
  }

 private:
  bool administrador_ = false;
};

const services::FormDecl& Formulario() {
  static const services::FormDecl f = [] {
    services::FormDecl d;
    d.procedure = "FormularioUsuario";
    d.title = kTituloFormularioUsuario;
    d.file = &dic::UsuariosDecl();
    d.tabs = {
        {"General",
         {FormField("Código:", "USU:Cod_Usuario", "@n6", "Código Interno de Usuario").ReadOnly(),
          FormField("", "USU:Inactivo", "", "Marca que indica que el usuario está inactivo")
              .As(FieldKind::kCheck),
          {"Nombre:", "USU:Nombre_Usuario", "@s60", "Nombre del Usuario"},
          {"Login de Usuario:", "USU:Login_Usuario", "@s20",
           "Login del Usuario (Para ingreso al sistema)"},
          // Bound below to a text of the form's own; a copied hash must never be typed back.
          FormField("Contraseña:", "USU:PASSWORD_USUARIO", "@s20",
                    "Contraseña para ingreso al sistema")
              .WithoutHistory(),
          FormField("Nivel de Acceso:", "USU:NIVELACCESO", "@n3", "Nivel de Acceso al Sistema")
              .As(FieldKind::kSpin),
          FormField("Notas:", "USU:Notas", "", "Notas").As(FieldKind::kText)}}};
    d.audit_field = "USU:Cod_Usuario";
    return d;
  }();
  return f;
}

class FormUsuario : public services::UpdateForm {
 public:
  FormUsuario() : services::UpdateForm(Formulario()) {
    rt::Window& w = GetWindow();
    w.Control(ControlOf("USU:Inactivo")).text = "Inactivo";
    password_ = ControlOf("USU:PASSWORD_USUARIO");
    w.Control(password_).password = true;
    w.Bind(password_, rt::BindText(clave_));
    rt::ControlState& nivel = w.Control(ControlOf("USU:NIVELACCESO"));
    nivel.range_low = 0;
    nivel.range_high = 9;
  }

  int OnAccepted(int control) override {
    if (control == password_ && !AcceptingAll()) tocada_ = true;
    return services::UpdateForm::OnAccepted(control);
  }

  // The access rule holds for the form itself, whoever calls it and with whatever request: below
  // level 9 nobody adds or deletes users (the browse only hides its buttons).
  int PrepareRecord() override {
    int solicitud = Request();
    if ((solicitud == rt::RequestInsert || solicitud == rt::RequestDelete) &&
        dic::UsuarioActual.Get().nivel != 9) {
      rt::Beep(rt::Sound::Hand);
      rt::Message(kTextoSoloAdministrador, kTituloErrorAcceso, rt::kIconHand, rt::button::Ok);
      if (solicitud == rt::RequestInsert && Access().Held()) (void)Access().CancelInsert();
      SetResponse(rt::ResponseCancelled);
      return rt::kLevelNotify;
    }
    return services::UpdateForm::PrepareRecord();
  }

  bool Complete() override {
    auto& u = Access().Buffer<dic::UsuariosRecord>();
    if (Request() == rt::RequestInsert || (Request() == rt::RequestChange && tocada_)) {
      if (!AcceptAll()) return false;
      std::string hash = rt::HashPassword(clave_.Text());
      if (hash.empty()) return false;
      u.PASSWORD_USUARIO = hash;
    }
    return services::UpdateForm::Complete();
  }

 protected:
  // The access rule, read once as the window opens.
  void OwnSteps() override {
    dic::Usuario actual = dic::UsuarioActual.Get();
    bool administrador = actual.nivel == 9;
    bool propio = Access().Buffer<dic::UsuariosRecord>().Cod_Usuario == actual.codigo;
    rt::Window& w = GetWindow();
    for (const char* campo : {"USU:Nombre_Usuario", "USU:Login_Usuario", "USU:PASSWORD_USUARIO"})
      w.Control(ControlOf(campo)).enabled = administrador || propio;
    w.Control(ControlOf("USU:NIVELACCESO")).enabled = administrador;
    // Below level 9 nobody marks another user inactive: the administrator would be locked out.
    w.Control(ControlOf("USU:Inactivo")).enabled = administrador || propio;
  }

 private:
  core::FixedString<20> clave_;
  bool tocada_ = false;
  int password_ = 0;
};

}  // namespace

void ExaminarUsuarios() {
  BrowseUsuarios browse;
  browse.Run();
}

void FormularioUsuario() {
  FormUsuario form;
  form.Run();
}

}  // namespace merix::shell
