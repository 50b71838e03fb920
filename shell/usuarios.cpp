// The users form: its declaration on the update-form frame, then what it adds to the frame (the
// password entry on a text of its own, the access rule at opening, the hash written on OK).
#include "shell/usuarios.h"

#include <string>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "runtime/data/password.h"
#include "runtime/ui/binding.h"
#include "shell/services/update_form.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;
using services::FieldKind;
using services::FormField;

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

void FormularioUsuario() {
  FormUsuario form;
  form.Run();
}

}  // namespace merix::shell
