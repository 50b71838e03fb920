// Document types of the tax authority: a browse without a form, whose rows are edited in the
// list itself. A validity is typed as a date of the short-date picture, or left empty, and kept as
// typed; the list shows one that reads as a date through that picture, and any other (stored
// before) as it stands.
#include "masters/maestros.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "shell/services/browse_in_place.h"

namespace merix::masters {

using services::BrowseDecl;

namespace {

constexpr std::size_t kColumnaDesde = 2, kColumnaHasta = 3;

// A validity typed in the list: empty (no limit), or a date that exists as the short-date picture
// reads it. It is kept as typed.
bool VigenciaValida(std::string_view texto, std::string& error) {
  std::string_view t = core::TrimBlanks(texto);
  if (t.empty()) return true;
  core::Deformatted fecha = core::DeformatPicture(t, "@d17");
  if (fecha) return true;
  error = "La vigencia «" + std::string(t) + "» no es una fecha válida: escríbala como dd/mm/aaaa.";
  return false;
}

}  // namespace

std::string VigenciaComoSeMuestra(std::string_view texto) {
  std::string_view t = core::TrimBlanks(texto);
  core::Deformatted fecha = core::DeformatPicture(t, "@d17");
  if (t.empty() || !fecha) return std::string(t);
  return core::FormatPicture(*fecha.value, "@d17");
}

const BrowseDecl& DeclExaminarTiposDocumento() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarTiposDocumento";
    d.title = "Examinar Tipos de Documentos (AFIP)";
    d.file = &dictionary::TiposDocumentoDecl();
    d.orders = {{"Por Código", "TDO:TDO01", "", "Código:", "n-7", "TDO:IdTipoDoc"}};
    d.format =
        "30R(1)|M~Código~C(0)@n_7@260L(1)|M~Descripción~C(0)@s250@"
        "[48R(1)|M~Desde~C(0)@s11@44R(1)|M~Hasta~C(0)@s11@]|~Vigencia~C";
    d.columns = {"TDO:IdTipoDoc", "TDO:Desc", "TDO:FchDesde", "TDO:FchHasta"};
    d.find_spec =
        "Código|@n_7|TDO:IdTipoDoc|Descripción|@s250|TDO:Desc|Desde|@d17|TDO:FchDesde|Hasta|"
        "@d17|TDO:FchHasta|";
    d.end_of_find = "No hay más ocurrencias.";
    d.export_fields = "1,2,3,4,";
    d.export_columns = {
        {"Código", "@n_7"}, {"Descripción", "@s250"}, {"Desde", "@d17"}, {"Hasta", "@d17"}};
    d.export_number = 2;
    d.query_name = "TiposDocumento";
    d.options.narrow = false;
    d.options.edits_in_place = true;
    d.options.close_icon = "WACLOSE.ICO";
    auto ayuda = [](const char* control, const char* texto) {
      return services::ControlTexts{control, {}, texto, texto};
    };
    d.texts = {ayuda("?List", "Browsing Records"),
               ayuda("?QUERY", "Ejecuta una consulta sobre la vista"),
               ayuda("?INSERT", "Agregar un Registro"),
               ayuda("?CHANGE", "Modificar el Registro resaltado"),
               ayuda("?DELETE", "Borrar el Registro resaltado"),
               ayuda("?SELECT", "Seleccionar el Registro resaltado"),
               {"?CLOSE", "Cerrar", "Cierra la ventana.", "Cierra la ventana"}};
    return d;
  }();
  return b;
}

namespace {

class VentanaExaminarTiposDocumento : public services::BrowseWindow {
 public:
  VentanaExaminarTiposDocumento()
      : BrowseWindow(DeclExaminarTiposDocumento()),
        editor_(*this, {{"TDO:IdTipoDoc", "@n7", 0},
                        {"TDO:Desc", "@s250", 1},
                        {"TDO:FchDesde", "@s11", 2, VigenciaValida},
                        {"TDO:FchHasta", "@s11", 3, VigenciaValida}}) {}

  int HandleEvent(const rt::Event& e) override {
    if (editor_.HandleEvent(e) == rt::kLevelNotify) return rt::kLevelNotify;
    int rv = BrowseWindow::HandleEvent(e);
    if (e.code == rt::ev::Sized) editor_.Follow();  // the list was reloaded and laid anew
    return rv;
  }

  int OnAccepted(int control) override {
    rt::Window& w = GetWindow();
    bool editable = Request() != rt::RequestView;
    if (control == w.Find("?INSERT")) {
      if (editable) editor_.Insert();
      return rt::kLevelBenign;
    }
    if (control == w.Find("?CHANGE")) {
      if (editable) editor_.Change();
      return rt::kLevelBenign;
    }
    if (control == w.Find("?DELETE")) {
      if (editable) (void)editor_.Delete();  // a refusal was shown
      return rt::kLevelBenign;
    }
    return BrowseWindow::OnAccepted(control);
  }

 protected:
  void Refresh() override {
    BrowseWindow::Refresh();
    bool filas = !List().Empty();
    GetWindow().Control("?CHANGE").enabled = filas;
    GetWindow().Control("?DELETE").enabled = filas;
  }

  void FillRow(services::BrowseRow& row) override {
    const auto& tdo = Access().Buffer<dictionary::TiposDocumentoRecord>();
    row.cells[kColumnaDesde].text = VigenciaComoSeMuestra(tdo.FchDesde.Text());
    row.cells[kColumnaHasta].text = VigenciaComoSeMuestra(tdo.FchHasta.Text());
  }

 private:
  services::BrowseInPlaceEdit editor_;
};

}  // namespace

void ExaminarTiposDocumento() {
  VentanaExaminarTiposDocumento browse;
  browse.Run();
}

}  // namespace merix::masters
