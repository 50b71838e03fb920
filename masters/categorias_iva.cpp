// VAT categories: the browse, whose mode letter restricts it to the taxpayer categories or to
// the article rates, with its row colours and check icons; and the form of one category, whose
// voucher letter only an administrator may change.
#include "dictionary/globales.h"
#include "masters/maestros.h"
#include "runtime/data/view.h"

namespace merix::masters {

using services::BrowseDecl;
using services::FieldKind;
using services::FormDecl;
using services::FormField;

namespace {

// The list's icon table: an empty box and the green tick, twice.
constexpr const char* kIconoVacio = "~BoxOff.ico";
// Positions, counted from 1, in the icon table that OwnSteps gives the list: 1 is the empty box, 2
// the tick of the articles column, 3 the tick of the D column. Reordering that table means
// changing these numbers.
constexpr int kSinMarca = 1, kMarcaArticulos = 2, kMarcaDiscrimina = 3;
// The description's text colour: taxpayer categories and article rates.
constexpr rt::Color kColorContribuyente = 4210816, kColorArticulos = 8404992;
// Indexes, counted from 0, into a row's cells, in the order of the declaration's `columns`: the
// code is cell 0, so the description is 1. Moving a column there without changing these would put
// colours and icons on the wrong cells.
constexpr std::size_t kColumnaDescripcion = 1, kColumnaD = 2, kColumnaA = 3;

}  // namespace

// Looks at the first letter only, and in upper case only. An empty string means a filter that lets
// everything through, while nullopt, for an empty or unknown mode, means that no filter is set at
// all. "F", which the customer form's lookup passes, gives `IVA:SoloArticulos = 0`, that is,
// default categories 1 to 5.
std::optional<std::string> FiltroModoCategIVA(std::string_view modo) {
  switch (modo.empty() ? ' ' : modo.front()) {
    case 'A':
      return std::string("IVA:SoloArticulos = 1");
    case 'F':
      return std::string("IVA:SoloArticulos = 0");
    case 'G':
      return std::string();
    default:
      return std::nullopt;
  }
}

// One declaration, built on the first call and shared by every browse opened later, so whatever
// depends on the mode belongs in the window and not here.
const BrowseDecl& DeclExaminarCategIVA() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = "ExaminarCategIVA";
    d.title = "Examinando el archivo de Cat. de I.V.A.";
    d.file = &dictionary::CategIVADecl();
    // FillRow reads DiscriminaIVA and SoloArticulos from the record to choose icons and colours,
    // so both must stay in this list.
    d.projection = {"IVA:Cod_Iva", "IVA:Descripcion", "IVA:DiscriminaIVA", "IVA:SoloArticulos",
                    "IVA:Alicuota1"};
    d.orders = {{"Por Descripción:", "IVA:IVA02", "", "Descripción:", "@s20", "IVA:Descripcion"}};
    // One piece for each column, in the same order as `columns`, `find_spec` and `export_columns`;
    // a column added or moved in one has to be added or moved in all of them.
    d.format =
        "21C(2)|MPQ'Codigo'~Cód.~C(0)@N2@"
        "182L(2)|M*PQ'Descripción'~Descripción~C(0)@s30@"
        "10L(2)|IPQ'Discrimina IVA?'~D~C(0)@n3@"
        "12L(2)|IPQ'Solo para Articulos'~A~C(0)@n3@"
        "10R(2)|PQ'% de Alicuota de IVA'~Alicuota~C(0)@n_5.2@";
    d.columns = {"IVA:Cod_Iva", "IVA:Descripcion", "IVA:DiscriminaIVA", "IVA:SoloArticulos",
                 "IVA:Alicuota1"};
    d.find_spec =
        "Cód.|@N2|IVA:Cod_Iva|Descripción|@s30|IVA:Descripcion|D|@n3|IVA:DiscriminaIVA|A|@n3|"
        "IVA:SoloArticulos|Alicuota|@n_5.2|IVA:Alicuota1|";
    d.end_of_find = "No hay más ocurrencias";
    d.export_fields = "1,3,9,12,15,";
    d.export_columns = {{"Cód.", "@N2"},
                        {"Descripción", "@s30"},
                        {"D", "@n3"},
                        {"A", "@n3"},
                        {"Alicuota", "@n_5.2"}};
    d.export_number = 7;
    d.query_fields = {{"Descripción", "UPPER(IVA:Descripcion)", "@s30"}};
    // The form is named by text, which must match the `procedure` of its own declaration below.
    d.form = "FormularioCategIVA";
    return d;
  }();
  return b;
}

const FormDecl& DeclFormularioCategIVA() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioCategIVA";
    d.title = "Actualizando un registro de Categoría de IVA";
    d.file = &dictionary::CategIVADecl();
    // Check boxes have no picture, so this helper passes an empty one and leaves only text, field
    // and tip to give.
    auto check = [](const char* text, const char* field, const char* tip) {
      return FormField(text, field, "", tip).As(FieldKind::kCheck);
    };
    // The voucher letter is declared read-only, so the form starts with it locked for everyone;
    // OwnSteps of the form's window lifts that on its own control, leaving this shared declaration
    // as it is.
    d.tabs = {{"General",
               {{"Código de Categoría de IVA:", "IVA:Cod_Iva", "@N2", "Código de Categoria de IVA"},
                {"Descripción de categoría de IVA:", "IVA:Descripcion", "@s30",
                 "Descripción de categoría de IVA"},
                {"Primer porcentaje de alicuota:", "IVA:Alicuota1", "@n_5.2",
                 "Primer porcentaje de alicuota"},
                {"Segundo porcentaje de alicuota:", "IVA:ALICUOTA2", "@n_5.2",
                 "Segundo porcentaje de alicuota"},
                check("Discrimina IVA", "IVA:DiscriminaIVA",
                      "Indica que la categoria discrimina IVA por la primer alicuota"),
                FormField("Letra Comprobante:", "IVA:LETRACOMPROBANTE", "@s1",
                          "Indica la letra predeterminada para un comprobante")
                    .ReadOnly(),
                check("Monotributo", "IVA:MONOTRIBUTO",
                      "Marca que indica que corresponde a una categoria de Monotributo"),
                check("Responsable Inscripto", "IVA:RESPONSABLEINSCRIPTO",
                      "Marca que indica que corresponde a una categoria de Responsable Inscripto"),
                check("Para Articulos", "IVA:SoloArticulos",
                      "Marca que corresponde a una categoria de IVA exclusiva para Articulos"),
                check("IVA Exento", "IVA:IVAEXENTO", "Para Articulos, Indica que es Exento de IVA"),
                FormField("Notas:", "IVA:Notas", "", "").As(FieldKind::kText)}}};
    d.audit_field = "IVA:Cod_Iva";
    d.options.window.size_rule = services::SizeRule::kHeightAtLeast9;
    return d;
  }();
  return f;
}

namespace {

class VentanaExaminarCategIVA : public services::BrowseWindow {
 public:
  explicit VentanaExaminarCategIVA(std::string modo)
      : BrowseWindow(DeclExaminarCategIVA()), modo_(std::move(modo)) {}

 protected:
  void OwnSteps() override {
    // The order here is what the icon numbers count on; both tick entries are needed because each
    // column has its own number.
    GetWindow().Control("?List").choices = {kIconoVacio, "~BoxOn.ICO", "~BoxOn.ico"};
    // The mode's filter is in place before the first page is read.
    if (auto filtro = FiltroModoCategIVA(modo_)) View().SetFilter("Filtro_1", *filtro);
  }

  // Dresses one row from the record in the file's buffer. Default category 3 (itemises VAT, not
  // for articles) gets icon 3 under D, icon 1 under A and the taxpayer colour; category 7 gets
  // icons 1 and 2 and the article colour.
  void FillRow(services::BrowseRow& row) override {
    const auto& iva = Access().Buffer<dictionary::CategIVARecord>();
    for (rt::ListCell& cell : row.cells) cell.tip.clear();  // each column its fixed tip
    rt::ListCell& descripcion = row.cells[kColumnaDescripcion];
    // Colours are reset first, so a flag that is neither 0 nor 1 leaves the description in the
    // default colours.
    descripcion.colors = {};
    if (iva.SoloArticulos == 0)
      descripcion.colors.fg = kColorContribuyente;
    else if (iva.SoloArticulos == 1)
      descripcion.colors.fg = kColorArticulos;
    row.cells[kColumnaD].icon = iva.DiscriminaIVA == 1 ? kMarcaDiscrimina : kSinMarca;
    row.cells[kColumnaA].icon = iva.SoloArticulos == 1 ? kMarcaArticulos : kSinMarca;
  }

 private:
  std::string modo_;
};

class VentanaFormularioCategIVA : public services::UpdateForm {
 public:
  VentanaFormularioCategIVA() : UpdateForm(DeclFormularioCategIVA()) {}

 protected:
  // The administrator may type the voucher letter and reaches it with Tab.
  void OwnSteps() override {
    // Any level other than 9 leaves here, and the letter stays read-only as declared.
    if (dictionary::UsuarioActual.Get().nivel != 9) return;
    // The control is found through its field's name, so this keeps working when fields are added
    // to or moved within the tab.
    GetWindow().Control(ControlOf("IVA:LETRACOMPROBANTE")).read_only = false;
    GetWindow().Display();
  }
};

}  // namespace

// The mode is copied into the window, which needs it later, when its own steps run inside Run.
void ExaminarCategIVA(const std::string& modo) {
  VentanaExaminarCategIVA browse(modo);
  browse.Run();
}

void FormularioCategIVA() {
  VentanaFormularioCategIVA form;
  form.Run();
}

}  // namespace merix::masters
