// Notes: the browse of the notes in description order, with the highlighted note's text in a
// box under the list where it is edited in place, copied to the clipboard or printed; and the
// form of one note.
//
// The text typed in the box is written only when it differs from the note as it was shown, into
// that same record (the version read then is watched), so a note changed meanwhile by another
// form or station is never overwritten: the change is refused with the file's message, the box
// keeps the typed text over the other station's record, and the next write offers it again. A
// pending text is written before anything reads the note again: another row highlighted, a
// button pressed, the window closed.
#include <optional>
#include <string>

#include "agenda/notas_temas.h"
#include "dictionary/por_hilo.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"

namespace merix::agenda {

using services::BrowseDecl;
using services::FormDecl;
using services::FormField;

namespace {

constexpr const char* kControlNota = "?TEX:NOTA";

}  // namespace

const BrowseDecl& DeclNotas() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "Notas";
    d.title = "Examinando el archivo de Textos";
    d.file = &dictionary::NotasDecl();
    d.projection = {"TEX:DESCRIPCION", "TEX:Nota", "TEX:CODIGOINTERNO"};
    d.orders = {{"", "TEX:TEX02", "", "", "", ""}};
    d.format = "80L(2)|M~Descripcion~C(1)@s60@0L(2)|M~Nota~C(1)@s255@";
    d.columns = {"TEX:DESCRIPCION", "TEX:Nota"};
    d.hidden = {"TEX:CODIGOINTERNO"};
    d.query_fields = {{"Descripcion", "TEX:DESCRIPCION", "@s60"}, {"Nota", "TEX:Nota", "@s255"}};
    d.form = "FormularioNotas";
    d.controls = {{services::BrowseControlKind::kRecordText, kControlNota, "", "TEX:Nota"}};
    d.options.find = false;
    d.options.exports = false;
    d.options.close_icon = "WACLOSE.ICO";
    d.options.own_buttons_row = true;
    services::BrowseAction portapapeles;
    portapapeles.control = "?BUTTON7";
    portapapeles.text = "Al Portapapeles...";
    portapapeles.needs_row = true;
    portapapeles.run = [](services::BrowseWindow& browse) {
      if (browse.FetchCurrent())
        rt::SetClipboardText(browse.Access().Buffer<dictionary::NotasRecord>().Nota);
    };
    auto imprimir = [](std::string control, std::string text, std::string tip, bool una) {
      services::BrowseAction a;
      a.control = std::move(control);
      a.text = std::move(text);
      a.tip = std::move(tip);
      a.needs_row = una;
      a.run = [una](services::BrowseWindow& browse) {
        std::string codigo = "0";
        if (una) {
          if (!browse.FetchCurrent()) return;
          codigo = std::to_string(browse.Access().Buffer<dictionary::NotasRecord>().CODIGOINTERNO);
        }
        rt::CallProcedure("ListadoDeNotas", {codigo});
        browse.AplicarFiltros();  // the report used the buffer: the list is loaded again
      };
      return a;
    };
    d.actions = {
        services::BotonBotonera("?TOOLBOX:4", "Bo&tonera", services::ActionPlace::kButtons),
        portapapeles, imprimir("?BUTTONIMPNOTA", "Imprimir Nota", "Imprimir la Nota Actual", true),
        imprimir("?BUTTONIMPTODAS", "Imprimir Todas", "Imprimir Todas las Notas", false)};
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioNotas() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioNotas";
    d.title = "Actualizando un registro de Textos";
    d.file = &dictionary::NotasDecl();
    d.tabs = {{"General:",
               {{"Descripcion:", "TEX:DESCRIPCION", "@s60", ""},
                FormField("", "TEX:Nota", "", "").As(services::FieldKind::kText)}}};
    d.audit_field = "TEX:CODIGOINTERNO";
    d.delete_style = services::DeleteStyle::kFramework;
    return d;
  }();
  return f;
}

namespace {

class VentanaNotas : public services::BrowseWindow {
 public:
  VentanaNotas() : BrowseWindow(DeclNotas()) {}

  int OnAccepted(int control) override {
    if (control == nota_) {
      int level = BrowseWindow::OnAccepted(control);
      GrabarPendiente();
      return level;
    }
    if (!GrabarPendiente()) return rt::kLevelNotify;
    return BrowseWindow::OnAccepted(control);
  }
  int OnNewSelection(int control) override {
    if (!GrabarPendiente()) return rt::kLevelNotify;
    return BrowseWindow::OnNewSelection(control);
  }
  // After each event the box shows the highlighted note: remembered as it was read.
  void Refresh() override {
    BrowseWindow::Refresh();
    Mostrada();
  }
  int OnFieldEvent(const rt::Event& e) override {
    if (e.control == nota_)
      GrabarPendiente();
    else if (e.control != 0 && !GrabarPendiente())
      return rt::kLevelNotify;
    return BrowseWindow::OnFieldEvent(e);
  }
  int OnCloseWindow() override {
    GrabarPendiente();  // a refused write was shown; the window closes all the same
    return BrowseWindow::OnCloseWindow();
  }
  int Kill() override {
    GrabarPendiente();
    return BrowseWindow::Kill();
  }

 protected:
  void OwnSteps() override { nota_ = ControlOf(kControlNota); }
  // After each load the box shows the highlighted note as it was read now.
  void Reloaded() override { Mostrada(); }

 private:
  dictionary::NotasRecord& Buffer() { return Access().Buffer<dictionary::NotasRecord>(); }

  // The note in the buffer is the one the box shows: remembered as read, its version watched.
  void Mostrada() {
    const services::BrowseRow* row = List().Current();
    if (!row || row->record == 0) {
      mostrada_.reset();
      return;
    }
    if (mostrada_ && posicion_ == row->record) return;  // the same note, perhaps edited
    mostrada_ = Buffer();
    posicion_ = row->record;
    Access().File().WatchCurrent();
  }

  // Writes the text typed in the box when it differs from the note as shown. False when the
  // write was refused (already shown): the typed text stays in the box, over the record the
  // file holds now, for the next write.
  bool GrabarPendiente() {
    if (!mostrada_ || nota_ == 0) return true;
    Update();
    std::string texto = Buffer().Nota;
    if (texto == mostrada_->Nota) return true;
    Buffer() = *mostrada_;
    Buffer().Nota = texto;
    if (dictionary::Relations(dictionary::NotasDecl()).Update()) {
      rt::FilePosition place;
      place.position = posicion_;
      if (Access().File().Reget(place)) {
        mostrada_ = Buffer();
        Access().File().WatchCurrent();
      } else {
        mostrada_.reset();
      }
      GetWindow().Display();
      return true;
    }
    // The buffer holds the file's record now (another station's change); the typed text is
    // offered again over it.
    mostrada_ = Buffer();
    Access().File().WatchCurrent();
    Buffer().Nota = texto;
    GetWindow().Display();
    return false;
  }

  int nota_ = 0;
  std::optional<dictionary::NotasRecord> mostrada_;
  std::int64_t posicion_ = 0;
};

}  // namespace

void Notas() {
  VentanaNotas browse;
  browse.Run();
}

void FormularioNotas() {
  services::UpdateForm form(DeclFormularioNotas());
  form.Run();
}

}  // namespace merix::agenda
