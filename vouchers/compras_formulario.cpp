// The form of one purchase voucher: the supplier with its category and phones, three dates with
// their tolerance warnings, the voucher's type, letter and number and the supplier's remito (each
// typed as point of sale and number), and the amounts typed in the payment means' currency beside
// their peso values. The header locks while the voucher has a total; a voucher already recorded
// for the same supplier, type, letter and number cannot be accepted, checked as it is typed and
// again, with the write, at OK.
#include <cstdint>
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/transaction.h"
#include "runtime/ui/message.h"
#include "shell/services/form_layout.h"
#include "vouchers/compras.h"
#include "vouchers/importes_compras.h"

namespace merix::vouchers {

using dictionary::ComprasRecord;
using services::FieldKind;
using services::FormControl;
using services::FormDecl;
using services::FormField;

namespace {

// The form's own variables: the voucher's and the remito's point of sale and number as typed,
// and the fixed texts it shows.
struct LocalesCompras {
  std::uint32_t SUFIJOFACTURA = 0;
  std::uint32_t PREFIJOFACTURA = 0;
  std::uint32_t SUFIJOREMITO = 0;
  std::uint32_t PREFIJOREMITO = 0;
  core::FixedString<30> STRING10;
  core::FixedString<80> TEXTO1;
  core::FixedString<80> TEXTO2;
};

const rt::FileDeclOf<LocalesCompras>& LocalesComprasDecl() {
  static const rt::FileDeclOf<LocalesCompras> decl =
      rt::RecordDecl<LocalesCompras>("LocalesCompras", "LOC", "")
          .Field("LOC:SUFIJOFACTURA", &LocalesCompras::SUFIJOFACTURA)
          .Field("LOC:PREFIJOFACTURA", &LocalesCompras::PREFIJOFACTURA)
          .Field("LOC:SUFIJOREMITO", &LocalesCompras::SUFIJOREMITO)
          .Field("LOC:PREFIJOREMITO", &LocalesCompras::PREFIJOREMITO)
          .Field("LOC:STRING10", &LocalesCompras::STRING10)
          .Field("LOC:TEXTO1", &LocalesCompras::TEXTO1)
          .Field("LOC:TEXTO2", &LocalesCompras::TEXTO2)
          .Build();
  return decl;
}

constexpr const char* kBorrado = "¡ El registro será borrado !";
constexpr const char* kTextoDescuentos =
    "Descuentos y Recargos solo como referencia. No se considera en el Cálculo. ";
constexpr const char* kTextoMoneda =
    "Los montos deben cargarse en el medio financiero indicado para el comprobante.";
constexpr const char* kTituloDuplicado = "Comprobante ya Cargado ";
constexpr const char* kTextoDuplicado =
    "El Comprobante que está intentando cargar|aparentemente ya fue cargado.||Verifique los "
    "datos...";

// The amount entries, in the window's order, two to a row where they fit: prompt and typed
// field.
struct Monto {
  const char* prompt;
  const char* campo;
};
constexpr Monto kMontos[] = {
    {"Gravado IVA 21%:", "CMP:MONTOMEDIOCOBROGRAVADO21"},
    {"Gravado IVA 10,5%:", "CMP:MONTOMEDIOCOBROGRAVADO10"},
    {"Gravado IVA 27%:", "CMP:MONTOMEDIOCOBROGRAVADO27"},
    {"Gravado IVA 5%:", "CMP:MONTOMEDIOCOBROGRAVADO05"},
    {"Gravado IVA 2,5%:", "CMP:MontoMedioCobroGravado025"},
    {"Exentos:", "CMP:MONTOEXENTOSMEDIOCOBRO"},
    {"No Gravado:", "CMP:MONTOMEDIOCOBRONOGRAVADO"},
    {"a Monotributistas:", "CMP:MONTOMONOTRIBUTISTASMEDIOCOBRO"},
    {"IVA:", "CMP:MONTOIVAMEDIOCOBRO"},
    {"Percepciones I.V.A.:", "CMP:MONTOPERCEPIVAMEDIOCOBRO"},
    {"Percepciones Ganancias:", "CMP:MONTOPERCEPGANANMEDIOCOBRO"},
    {"Percepciones I. Brutos:", "CMP:MONTOPERCINGBRUTMEDIOCOBRO"},
    {"I. Internos:", "CMP:MONTOIINTERNOSMEDIOCOBRO"},
    {"Total:", "CMP:MontoMedioCobro"},
};

services::FormLookup LookupProveedor() {
  services::FormLookup l;
  l.field = "CMP:Cod_Proveedor";
  l.button = "?CALLLOOKUP";
  l.button_text = "...";
  l.browse = "ExaminarProveedores";
  l.arguments = {" "};  // every supplier, carriers or not
  l.related = &dictionary::ProveedoresDecl();
  l.related_key = "PRO:PRO01";
  l.related_field = "PRO:Cod_Proveedor";
  l.zero_looked_up = true;  // every typed code is looked up, 0 included
  l.descriptions = {{"?PRO:NOMBRE_PROVEEDOR", "PRO:Nombre_Proveedor", "@s60"}};
  l.chained = {{"PRO:COD_IVA", &dictionary::CategIVADecl(), "IVA:IVA01", "IVA:Cod_Iva"}};
  return l;
}

std::vector<FormField> FilasMontos() {
  std::vector<FormField> filas;
  for (const Monto& m : kMontos) {
    filas.emplace_back(m.prompt, m.campo, "@N$-16.2", "");
    if (filas.size() > 1) filas.back().Beside();  // where the row has room
  }
  // The peso total beside the total in the currency.
  filas.push_back(FormField("", "CMP:Monto", "@N$-16.2", "Total en pesos").ReadOnly().Beside());
  return filas;
}

FormControl Texto(const char* nombre, const char* campo, const char* picture) {
  FormControl c = FormControl::Display("", campo, picture);
  c.name = nombre;
  return c;
}

}  // namespace

const FormDecl& DeclFormularioCompras() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioCompras";
    d.title = "Actualizando un registro de Compras";
    d.file = &dictionary::ComprasDecl();
    d.locals = &LocalesComprasDecl();
    std::vector<FormField> encabezado = {
        FormField("Proveedor:", "CMP:Cod_Proveedor", "@n6", "Código de Proveedor (Uso interno)"),
        FormField("Nro. Interno:", "CMP:Cod_Compra", "@n13", "").ReadOnly(),
        FormField("Descripcion:", "CMP:Descripcion", "@s120", ""),
        FormField("Fecha:", "CMP:Fecha", "@d17", "").WithCalendar("Fecha de Compra"),
        FormField("Vencimiento:", "CMP:Fecha_Pago", "@d17", "")
            .WithCalendar("Fecha de Vencimiento")
            .Beside(),
        FormField("Contabilizacion:", "CMP:Fecha_Contabilizacion", "@d17", "")
            .WithCalendar("Fecha de Contabilizacion"),
        FormField("Comprobante:", "CMP:TipoComprobante", "@s2", "")
            .As(FieldKind::kDropList)
            .Choices(
                "FC|#FC|NC|#NC|ND|#ND|TK|#TK|TF|#TF|ID|#ID|IC|#IC|RC|#RC|OT|#OT|OC|#OC|PC|#PC"),
        FormField("", "CMP:LetraComprobante", "@s1", "")
            .As(FieldKind::kDropList)
            .Choices("A|#A|B|#B|C|#C|M|#M|E|#E|R|#R|X|#X")
            .Beside()};
    std::vector<FormControl> del_encabezado = {
        FormControl::Variable("", "LOC:SUFIJOFACTURA", "@P####P", "Punto de venta").Beside(),
        FormControl::Variable("", "LOC:PREFIJOFACTURA", "@P########P", "Número del comprobante")
            .Beside(),
        FormControl::Display("Categoría:", "IVA:Descripcion", "@s30"),
        FormControl::Display("Teléfonos:", "PRO:Telefono1_Proveedor", "@s20"),
        FormControl::Display("", "PRO:TELEFONO2_PROVEEDOR", "@s20").Beside(),
        FormControl::Variable("Remito:", "LOC:SUFIJOREMITO", "@P####P",
                              "Punto de venta del remito"),
        FormControl::Variable("", "LOC:PREFIJOREMITO", "@P########P", "Número del remito")
            .Beside()};
    // The fixed texts and the delete warning stand under the header, where the first column
    // has room.
    d.tabs = {
        {"General",
         {},
         {FormControl::Group("?ENCABEZADO", "", encabezado, del_encabezado),
          Texto("?TEXTO1", "LOC:TEXTO1", "@s80"), Texto("?TEXTO2", "LOC:TEXTO2", "@s80"),
          Texto("?STRING10", "LOC:STRING10", "@s30").Hidden(),
          FormControl::Group("?GROUP3", "Totales:", FilasMontos()),
          FormControl::Group("?NOTAS", "",
                             {FormField("Notas:", "CMP:Notas", "", "").As(FieldKind::kText)})}}};
    d.lookups = {LookupProveedor()};
    d.audit_field = "CMP:Cod_Compra";
    d.delete_style = services::DeleteStyle::kOnForm;
    d.edit_guard_field = "CMP:EnEdicion";
    return d;
  }();
  return f;
}

namespace {

class VentanaFormularioCompras : public services::UpdateForm {
 public:
  VentanaFormularioCompras() : UpdateForm(DeclFormularioCompras()) { AnchoDeLosTextos(); }

  int PrimeRecord() override {
    ComprasRecord& c = Compra();
    c.Cod_Medio = 1;
    c.Fecha = core::Today();
    c.Cotizacion = core::Decimal(1);
    c.TipoComprobante = "FC";
    c.Cod_Usuario = dictionary::UsuarioActual.Get().codigo;
    c.FechaCarga = core::Today();
    c.HoraCarga = core::Clock();
    c.Fecha_Contabilizacion = core::Today();
    return UpdateForm::PrimeRecord();
  }

  int OnAccepted(int control) override;
  bool Complete() override;
  void Refresh() override {
    UpdateForm::Refresh();
    SigueAlTotal();
  }

 protected:
  void OwnSteps() override;
  void EachEvent(const rt::Event& e) override;

 private:
  ComprasRecord& Compra() { return Access().Buffer<ComprasRecord>(); }
  LocalesCompras& Locales() { return Locals<LocalesCompras>(); }
  std::string Nombre(int control) { return GetWindow().Control(control).name; }
  bool Es(int control, const char* campo) { return control != 0 && control == ControlOf(campo); }

  void AnchoDeLosTextos();
  void SigueAlTotal();
  void BloqueaEncabezado(bool bloquear);
  void MedioFinanciero();
  int Recalcula(int control);
  bool DiscriminaIVA();
  // The other purchase with the voucher's supplier, type, letter and number; false when none or
  // when the check does not apply.
  bool Duplicado();
  void ControlDuplicados();
  void ControlFecha(long fecha, long base, const char* titulo, const std::string& texto);

  bool control_pendiente_ = false;
  bool con_total_aplicado_ = false;
};

// The fixed texts and the delete warning are sentences, not fields beside a prompt: each takes its
// row's whole width, from the prompts' edge to the column's.
void VentanaFormularioCompras::AnchoDeLosTextos() {
  using namespace services::medidas;
  for (const char* nombre : {"?TEXTO1", "?TEXTO2", "?STRING10"}) {
    rt::ControlState& c = GetWindow().Control(nombre);
    const int columna = c.x - kFieldX;  // a text without a prompt stands where fields start
    c.x = columna + kPromptX;
    c.width = columna + kColumn - 12 - c.x;
  }
}

void VentanaFormularioCompras::OwnSteps() {
  ComprasRecord& c = Compra();
  LocalesCompras& l = Locales();
  if (c.NroComprobante != 0) {
    NumeroComprobante n = SeparaNumeroComprobante(c.NroComprobante);
    l.SUFIJOFACTURA = n.punto_venta;
    l.PREFIJOFACTURA = n.numero;
  }
  if (c.Nro_Remito_Proveedor != 0) {
    NumeroComprobante n = SeparaNumeroComprobante(c.Nro_Remito_Proveedor);
    l.SUFIJOREMITO = n.punto_venta;
    l.PREFIJOREMITO = n.numero;
  }
  l.STRING10 = kBorrado;
  l.TEXTO1 = kTextoDescuentos;
  l.TEXTO2 = kTextoMoneda;
  if (Request() == rt::RequestDelete) GetWindow().Control("?STRING10").hidden = false;
  GetWindow().Display();
}

// The pending duplicate check runs on the event after the edit that asked for it.
void VentanaFormularioCompras::EachEvent(const rt::Event&) {
  SigueAlTotal();
  if (control_pendiente_) {
    control_pendiente_ = false;
    ControlDuplicados();
  }
}

// The header and every control inside it follow the total, before each event and after it;
// Cancel is there only without one.
void VentanaFormularioCompras::SigueAlTotal() {
  const bool con_total = !Compra().Monto.Value().IsZero();
  if (con_total != con_total_aplicado_) {
    BloqueaEncabezado(con_total);
    con_total_aplicado_ = con_total;
  }
  rt::ControlState& cancelar = GetWindow().Control("?CANCEL");
  cancelar.enabled = !con_total;
  cancelar.hidden = con_total;
}

void VentanaFormularioCompras::BloqueaEncabezado(bool bloquear) {
  rt::Window& w = GetWindow();
  const int grupo = w.Find("?ENCABEZADO");
  for (int id = 1; id <= w.ControlCount(); ++id) {
    bool dentro = id == grupo;
    for (int p = w.Control(id).parent; p != 0 && !dentro; p = w.Control(p).parent)
      dentro = p == grupo;
    if (dentro) w.Control(id).enabled = !bloquear;
  }
}

int VentanaFormularioCompras::OnAccepted(int control) {
  int rv = UpdateForm::OnAccepted(control);
  if (control == 0) return rv;
  const std::string nombre = Nombre(control);
  if (Es(control, "CMP:Cod_Proveedor") || nombre == "?CALLLOOKUP") {
    if (rv == rt::kLevelNotify) return rv;  // the lookup was cancelled: the code stays to correct
    Refresh();
    control_pendiente_ = true;
    MedioFinanciero();
    return rv;
  }
  ComprasRecord& c = Compra();
  const long t = dictionary::GLO.DIASTOLERANCIACARGAFECHA;
  const std::string n(core::TrimBlanks(core::FormatPicture(t, "n6")));
  if (Es(control, "CMP:Fecha")) {
    if (Request() == rt::RequestInsert)
      ControlFecha(c.Fecha, core::Today(), "Control de Fecha de la Compra",
                   "La Fecha de la Compra difiere en mas de|" + n +
                       " dias de la fecha actual.||Verifiquela!!");
  } else if (Es(control, "CMP:Fecha_Pago")) {
    ControlFecha(
        c.Fecha_Pago, c.Fecha, "Control de Fecha de Pago",
        "La Fecha de Pago difiere en mas de|" + n + " dias de la Fecha de Compra||Verifiquela!!");
  } else if (Es(control, "CMP:Fecha_Contabilizacion")) {
    ControlFecha(c.Fecha_Contabilizacion, c.Fecha, "Control de Fecha de Contabilización",
                 "La Fecha de Contabilización difiere en mas de|" + n +
                     " dias de la Fecha de la Compra||Verifiquela!!");
  } else if (Es(control, "CMP:TipoComprobante") || Es(control, "CMP:LetraComprobante")) {
    control_pendiente_ = true;
  } else if (nombre == "?LOC:SUFIJOFACTURA" || nombre == "?LOC:PREFIJOFACTURA") {
    control_pendiente_ = true;
    c.NroComprobante =
        ComponeNumeroComprobante({Locales().SUFIJOFACTURA, Locales().PREFIJOFACTURA});
  } else if (nombre == "?LOC:SUFIJOREMITO" || nombre == "?LOC:PREFIJOREMITO") {
    c.Nro_Remito_Proveedor =
        ComponeNumeroComprobante({Locales().SUFIJOREMITO, Locales().PREFIJOREMITO});
  } else {
    for (const Monto& m : kMontos)
      if (Es(control, m.campo)) return Recalcula(control);
  }
  return rv;
}

void VentanaFormularioCompras::ControlFecha(long fecha, long base, const char* titulo,
                                            const std::string& texto) {
  const long t = dictionary::GLO.DIASTOLERANCIACARGAFECHA;
  if (fecha > base + t || fecha < base - t) rt::Message(texto, titulo, rt::kIconExclamation);
}

// The supplier's payment means; its exchange rate only when the voucher has none.
void VentanaFormularioCompras::MedioFinanciero() {
  ComprasRecord& c = Compra();
  const auto& pro =
      dictionary::Access(dictionary::ProveedoresDecl()).Buffer<dictionary::ProveedoresRecord>();
  if (c.Cod_Medio != pro.COD_MEDIO) c.Cod_Medio = pro.COD_MEDIO;
  if (c.Cotizacion.Value().IsZero()) {
    dictionary::TableAccess& med = dictionary::Access(dictionary::MediosFinancierosDecl());
    if (med.Open()) {
      med.Buffer<dictionary::MediosFinancierosRecord>().Cod_Medio = pro.COD_MEDIO;
      (void)med.FetchOrClear("MED:MED01");  // a means not found gives a rate of 0
      c.Cotizacion = med.Buffer<dictionary::MediosFinancierosRecord>().Cotizacion.Value();
      med.Close();
    }
  }
  GetWindow().Display();
}

bool VentanaFormularioCompras::DiscriminaIVA() {
  dictionary::TableAccess& pro = dictionary::Access(dictionary::ProveedoresDecl());
  dictionary::TableAccess& iva = dictionary::Access(dictionary::CategIVADecl());
  pro.Buffer<dictionary::ProveedoresRecord>().Cod_Proveedor = Compra().Cod_Proveedor;
  (void)pro.FetchOrClear("PRO:PRO01");
  iva.Buffer<dictionary::CategIVARecord>().Cod_Iva =
      pro.Buffer<dictionary::ProveedoresRecord>().COD_IVA;
  (void)iva.FetchOrClear("IVA:IVA01");
  return iva.Buffer<dictionary::CategIVARecord>().DiscriminaIVA == 1;
}

int VentanaFormularioCompras::Recalcula(int control) {
  core::Outcome o = RecalculaImportesCompra(Compra(), DiscriminaIVA());
  GetWindow().Display();
  if (o) return rt::kLevelBenign;
  rt::Message(o.error, "Importes de la Compra", rt::kIconExclamation);
  return SelectAgain(control);
}

bool VentanaFormularioCompras::Duplicado() {
  const ComprasRecord& c = Compra();
  const auto& pro =
      dictionary::Access(dictionary::ProveedoresDecl()).Buffer<dictionary::ProveedoresRecord>();
  if (pro.Cod_Proveedor == c.Cod_Proveedor && pro.OMITECONTROLDUPLICADOS != 0) return false;
  if (c.Cod_Proveedor == 0 || core::TrimBlanks(c.TipoComprobante.Text()).empty() ||
      core::TrimBlanks(c.LetraComprobante.Text()).empty() || c.NroComprobante == 0)
    return false;
  dictionary::TableAccess& copia = dictionary::Access(dictionary::CopiaComprasDecl());
  if (!copia.Open()) return false;
  ComprasRecord& otra = copia.Buffer<ComprasRecord>();
  otra = ComprasRecord{};
  otra.Cod_Proveedor = c.Cod_Proveedor;
  otra.TipoComprobante = c.TipoComprobante;
  otra.LetraComprobante = c.LetraComprobante;
  otra.NroComprobante = c.NroComprobante;
  rt::DataFile& f = copia.File();
  f.SetAt(copia.Decl().KeyIndex("C_CMP:CMP09"));
  bool hallado = false;
  while (!hallado && f.Next()) {
    if (otra.Cod_Proveedor != c.Cod_Proveedor || otra.TipoComprobante != c.TipoComprobante ||
        otra.LetraComprobante != c.LetraComprobante || otra.NroComprobante != c.NroComprobante)
      break;
    hallado = otra.Cod_Compra != c.Cod_Compra;
  }
  copia.Close();
  return hallado;
}

void VentanaFormularioCompras::ControlDuplicados() {
  // The supplier's flag is read as the supplier stands now.
  (void)DiscriminaIVA();
  const ComprasRecord& c = Compra();
  const auto& pro =
      dictionary::Access(dictionary::ProveedoresDecl()).Buffer<dictionary::ProveedoresRecord>();
  if (pro.OMITECONTROLDUPLICADOS != 0 || c.Cod_Proveedor == 0 ||
      core::TrimBlanks(c.TipoComprobante.Text()).empty() ||
      core::TrimBlanks(c.LetraComprobante.Text()).empty() || c.NroComprobante == 0)
    return;  // OK keeps its state
  rt::ControlState& ok = GetWindow().Control("?OK");
  ok.enabled = true;
  if (!Duplicado()) return;
  rt::Message(kTextoDuplicado, kTituloDuplicado, rt::kIconExclamation);
  GetWindow().Control("?OK").enabled = false;
}

// OK: every control accepted and the file's rules passed first; then, in one transaction, the
// duplicate check once more and the write, so that two stations cannot both store one voucher.
// A refusal is said once the transaction has ended.
bool VentanaFormularioCompras::Complete() {
  if (Request() == rt::RequestDelete || Request() == rt::RequestView) return UpdateForm::Complete();
  if (!AcceptAll()) return false;
  if (core::Outcome o = ControlaCotizacion(Compra()); !o) {
    rt::Message(o.error, "Cotización del Comprobante", rt::kIconExclamation);
    return false;
  }
  if (!ValidateFields()) return false;
  bool escrito = false, duplicado = false;
  {
    rt::Transaction transaction;
    if (!transaction.Started()) {
      dictionary::ErroresGlobales().Show(dictionary::MessageId::kTransactionFailed,
                                         dictionary::MessageContext::ForFile(Decl().file->label));
      return false;
    }
    duplicado = Duplicado();
    if (!duplicado) {
      escrito = Request() == rt::RequestInsert
                    ? Relations().Insert()
                    : Relations().Update(Decl().options.changed_elsewhere);
      if (escrito && !transaction.Commit()) escrito = false;
    }
    if (!escrito) transaction.Rollback();
  }
  if (duplicado) {
    rt::Message(kTextoDuplicado, kTituloDuplicado, rt::kIconExclamation);
    GetWindow().Control("?OK").enabled = false;
  }
  if (!escrito) {
    GetWindow().Display();
    return false;
  }
  return CommonWindow::Complete();
}

}  // namespace

void FormularioCompras() {
  VentanaFormularioCompras form;
  form.Run();
}

}  // namespace merix::vouchers
