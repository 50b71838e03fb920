// Commercial categories: the browse and the form of one category, both resizable from their
// designed size up. The form departs from the pattern: its title says what it does, closing a
// changed record asks whether to cancel, its history key is Ctrl+H, Esc is left alone and its
// close box stays enabled, and while it is open the shared toolbar offers the buttons of its
// request. An empty description is not stored.
#include "masters/maestros.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/toolbar_state.h"
#include "shell/services/window_resizer.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

const BrowseDecl& DeclExaminarRubrosComerciales() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarRubrosComerciales";
    d.title = "Examinar el Archivo de Rubros Comerciales";
    d.file = &dictionary::RubrosComercialesDecl();
    d.orders = {{"Descripcion:", "RCM:RCM02", "", "Descripción:", "@s20", "RCM:Descripcion"}};
    d.format = "28R(2)|M~Cod.~C(0)@n6@80L(2)|M~Rubro~L(0)@s80@";
    d.columns = {"RCM:Cod_RubComercial", "RCM:Descripcion"};
    d.filters = {{"?SoloActivos", "Solo Registros Activos",
                  "Se muestran solamente los Registros Activos?", "Filtro_1", "RCM:Inactivo = 0"}};
    d.find_spec = "Cod.|@n6|RCM:Cod_RubComercial|Rubro|@s80|RCM:Descripcion|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,2,";
    d.export_columns = {{"Cod.", "@n6"}, {"Rubro", "@s80"}};
    d.export_number = 8;
    d.form = "FormularioRubrosComerciales";
    d.options.close_icon = "WACLOSE.ICO";
    const char* lista = "Examinando el archivo de  RubrosComerciales";
    d.texts = {{"?List", {}, lista, lista},
               {"?SELECT", {}, "Seleccionar el Registro", {}},
               {"?INSERT", {}, "Agregar un Registro", {}},
               {"?CHANGE", {}, "Modificar un Registro", {}},
               {"?DELETE", {}, "Borrar un Registro", {}}};
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioRubrosComerciales() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioRubrosComerciales";
    d.title = "Actualizando un Registro de Rubros Comerciales";
    d.file = &dictionary::RubrosComercialesDecl();
    d.tabs = {
        {"General",
         {{"Código:", "RCM:Cod_RubComercial", "@n6", "Código de Rubro"},
          FormField("Descripción:", "RCM:Descripcion", "@s80", "Descripción del Rubro").Required(),
          FormField("Notas:", "RCM:Notas", "", "").As(FieldKind::kText),
          FormField("Inactivo?", "RCM:Inactivo", "", "Marca que indica que el rubro está inactivo")
              .As(FieldKind::kCheck)}}};
    d.audit_field = "RCM:Cod_RubComercial";
    d.options.title_by_request = true;
    d.options.close_question = rt::CloseQuestion::kConfirmCancel;
    d.options.history_key = rt::key::Ctrl + 'H';
    d.options.window.esc_to_ok = false;
    d.options.window.grey_close = false;
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    d.texts = {{"?OK", {}, "Aceptar los datos y cerrar la ventana", {}},
               {"?CANCEL", {}, "Cancelar la operación", {}}};
    return d;
  }();
  return f;
}

inline constexpr const char* kDescripcionVacia = "La descripción del rubro no puede quedar vacía.";

namespace {

class VentanaExaminarRubrosComerciales : public services::BrowseWindow {
 public:
  VentanaExaminarRubrosComerciales()
      : BrowseWindow(DeclExaminarRubrosComerciales()), resizer_(GetWindow()) {}

  int OnWindowEvent(const rt::Event& e) override {
    if (e.code == rt::ev::Sized) return BrowseWindow::OnWindowEvent(resizer_.Resized(e));
    return BrowseWindow::OnWindowEvent(e);
  }

 protected:
  void OwnSteps() override { resizer_.Design(); }  // the browse lays out its own controls

 private:
  services::WindowResizer resizer_;
};

class VentanaFormularioRubrosComerciales : public services::UpdateForm {
 public:
  VentanaFormularioRubrosComerciales()
      : UpdateForm(DeclFormularioRubrosComerciales()), resizer_(GetWindow()) {
    rt::Window& w = GetWindow();
    using services::kMoveDown, services::kMoveRight, services::kStretchHeight,
        services::kStretchWidth;
    resizer_.Anchor(w.Find("?CurrentTab"), kStretchWidth | kStretchHeight);
    resizer_.Anchor(ControlOf("RCM:Descripcion"), kStretchWidth);
    resizer_.Anchor(ControlOf("RCM:Notas"), kStretchWidth | kStretchHeight);
    resizer_.Anchor(ControlOf("RCM:Inactivo"), kMoveDown);
    resizer_.Anchor(w.Find("?RCM:Inactivo:Prompt"), kMoveDown);
    resizer_.Anchor(w.Find("?OK"), kMoveRight | kMoveDown);
    resizer_.Anchor(w.Find("?CANCEL"), kMoveRight | kMoveDown);
  }

  int OnWindowEvent(const rt::Event& e) override {
    if (e.code == rt::ev::Sized) return UpdateForm::OnWindowEvent(resizer_.Resized(e));
    return UpdateForm::OnWindowEvent(e);
  }

  // While the form is open the shared toolbar offers the buttons of its request.
  int OnOpenWindow() override {
    services::RegistrarEnBarra(GetWindow().Id(), services::OfertaDeFormulario(Request()));
    return UpdateForm::OnOpenWindow();
  }

  int Kill() override {
    services::RetirarDeBarra(GetWindow().Id());
    return UpdateForm::Kill();
  }

  // An empty description is not stored: the form stays open on it.
  bool Complete() override {
    if (Request() == rt::RequestInsert || Request() == rt::RequestChange) {
      Update();
      if (core::TrimBlanks(
              Access().Buffer<dictionary::RubrosComercialesRecord>().Descripcion.Text())
              .empty()) {
        rt::Message(kDescripcionVacia, "Rubros Comerciales", rt::kIconExclamation);
        GetWindow().Select(ControlOf("RCM:Descripcion"));
        return false;
      }
    }
    return UpdateForm::Complete();
  }

 protected:
  void OwnSteps() override {
    // Viewed only, the entries keep their editable colour but take no typing.
    if (Request() == rt::RequestView)
      for (const char* f : {"RCM:Cod_RubComercial", "RCM:Descripcion"})
        GetWindow().Control(ControlOf(f)).read_only = true;
    resizer_.Design();
  }

 private:
  services::WindowResizer resizer_;
};

}  // namespace

void ExaminarRubrosComerciales() {
  VentanaExaminarRubrosComerciales browse;
  browse.Run();
}

void FormularioRubrosComerciales() {
  VentanaFormularioRubrosComerciales form;
  form.Run();
}

}  // namespace merix::masters
