// The sales voucher form: the header (date, customer, type, number), its confirmation, which
// fixes the customer's VAT category and the voucher's letter, the amounts and their totals
// (importes_ventas.h) and the close of the voucher.
//
// Every write that stores a voucher number checks in the same transaction that no other voucher
// of the same type and letter has it, since two stations may confirm one number at once; the
// form's read is watched, so a write never overwrites a voucher changed elsewhere meanwhile.
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/error_reporter.h"
#include "dictionary/globales.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/data/transaction.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"
#include "shell/services/update_form.h"
#include "vouchers/importes_ventas.h"
#include "vouchers/ventas.h"
#include "vouchers/ventas_comunes.h"

namespace merix::vouchers {

using dictionary::VentasRecord;
using services::FieldKind;
using services::FormControl;
using services::FormDecl;
using services::FormField;

namespace {

constexpr const char* kTitulo = "Actualizando un registro de Comprobante de Ventas";

// The form's own variable: the name of the user who entered the voucher.
struct LocalesVentas {
  core::FixedString<60> NombreUsuario;
};

const rt::FileDeclOf<LocalesVentas>& LocalesVentasDecl() {
  static const rt::FileDeclOf<LocalesVentas> decl =
      rt::RecordDecl<LocalesVentas>("LocalesVentas", "LVE", "")
          .Field("LVE:NombreUsuario", &LocalesVentas::NombreUsuario)
          .Build();
  return decl;
}

class VentanaFormularioVentas;
VentanaFormularioVentas& Formulario(services::UpdateForm& form);

int ConfirmarEncabezado(services::UpdateForm& form, int);
int CerrarComprobante(services::UpdateForm& form, int);
int HabilitarRecalculo(services::UpdateForm& form, int);
int DeshabilitarRecalculo(services::UpdateForm& form, int);

std::vector<FormField> Encabezado() {
  return {
      FormField("Fecha:", "VEN:Fecha", "@d17", "Fecha de la Operación")
          .WithCalendar("Fecha del Comprobante"),
      FormField("Cliente:", "VEN:Cod_Cliente", "@n6", "Código de Cliente"),
      FormField("Cpte:", "VEN:TipoComprobante", "", "")
          .As(FieldKind::kDropList)
          .Choices("Factuta|#FC|Nota de Crédito|#NC|Nota de Débito|#ND|Cierre Z|#CZ|Ticket|"
                   "#TK|Liquidación de Granos|#LG"),
      FormField("", "VEN:LETRACOMPROBANTE", "@s1", "").ReadOnly().Beside(),
      FormField("", "VEN:NROCOMPROBANTE", "@P####-########P", "Nro. de Comprobante de la operacion")
          .Beside(),
      FormField("Remito", "VEN:NroRemito", "@P####-########P", "Nro. de Remito para la operación")};
}

constexpr const char* kImporte = "@N$-16.2";

FormField Monto(const char* prompt, std::string field) {
  return FormField(prompt, std::move(field), kImporte, "");
}

// A computed amount: shown, never typed, and outside the field history.
FormField Calculado(const char* prompt, std::string field, const char* picture = kImporte) {
  return FormField(prompt, std::move(field), picture, "").ReadOnly().WithoutHistory();
}

std::vector<FormField> Totales() {
  std::vector<FormField> filas;
  for (int n = 1; n <= 4; ++n) {
    std::string s = std::to_string(n);
    filas.push_back(Monto("Gravado:", "VEN:MONTOGRAVADO_" + s));
    filas.push_back(
        FormField("", "VEN:ALICUOTA_GRAVADO_" + s, "@N~%~-7.`2B", "").ReadOnly().Beside());
  }
  filas.push_back(Monto("Exentos:", "VEN:MONTOEXENTOS"));
  filas.push_back(Monto("Ret. s/ Imp.Nac.:", "VEN:RETENCIONESIMPUESTOSNACIONALES").Beside());
  filas.push_back(Monto("s/ I. Brutos:", "VEN:RetencionesIngresosBrutos"));
  filas.push_back(Monto("s/ Imp. Mun.:", "VEN:RetencionesImpuestosMunicipales").Beside());
  filas.push_back(Monto("s/ I. Ganancias:", "VEN:RETENCIONESGANANCIAS"));
  filas.push_back(Monto("s/ I.V.A.:", "VEN:RETENCIONESIVA").Beside());
  filas.push_back(Calculado("Monto Gravado:", "VEN:MONTOGRAVADO"));
  filas.push_back(Calculado("Monto Exentos:", "VEN:MONTOEXENTOS").Beside());
  filas.push_back(FormField("Descuento", "VEN:Porc_Dcto_1", "@n-6.2", ""));
  filas.push_back(Calculado("", "VEN:MONTO_DESC_1").Beside());
  filas.push_back(FormField("Recargo:", "VEN:PORC_REC_1", "@n-6.2", ""));
  filas.push_back(Calculado("", "VEN:Monto_Rec_1").Beside());
  filas.push_back(Calculado("Monto Subtotal:", "VEN:MontoSubtotal"));
  filas.push_back(Calculado("Monto IVA Inscr..:", "VEN:MontoIVAInscripto").Beside());
  filas.push_back(Calculado("Monto IVA No Inscr..:", "VEN:MontoIVANoInscripto"));
  filas.push_back(Calculado("Total:", "VEN:MontoTotal").Beside());
  return filas;
}

// The second tab repeats computed amounts of the first: the controls found by field are the
// first tab's, so these are shown only.
std::vector<FormField> ControlKV() {
  constexpr const char* kKV = "@N$(15.2)";
  std::vector<FormField> filas;
  for (int n = 1; n <= 4; ++n)
    filas.push_back(
        Calculado("Monto Subtotal:", "VEN:MONTOSUBTOTALGRAVADO_" + std::to_string(n), kKV));
  filas.push_back(Calculado("Monto Gravado:", "VEN:MONTOGRAVADO", kKV));
  filas.push_back(Calculado("Monto Subtotal:", "VEN:MontoSubtotalExento", kKV));
  filas.push_back(Calculado("Monto Subtotal:", "VEN:MontoSubtotal", kKV));
  filas.push_back(Calculado("% Descuento:", "VEN:MONTO_DESC_1", kKV));
  filas.push_back(Calculado("% Recargo:", "VEN:Monto_Rec_1", kKV));
  filas.push_back(Calculado("Monto IVA Inscripto:", "VEN:MontoIVAInscripto", kKV));
  filas.push_back(Calculado("Monto IVA No Inscripto:", "VEN:MontoIVANoInscripto", kKV));
  for (int n = 1; n <= 4; ++n) {
    std::string s = std::to_string(n);
    filas.push_back(
        Calculado(("IVA Inscripto " + s + ":").c_str(), "VEN:MontoIVAInscripto_" + s, kKV));
  }
  filas.push_back(Calculado("Monto Total:", "VEN:MontoTotal", kKV));
  return filas;
}

services::FormLookup LookupCliente() {
  services::FormLookup l;
  l.field = "VEN:Cod_Cliente";
  l.button = "?CALLLOOKUP";
  l.browse = "ExaminarClientes";
  l.related = &dictionary::ClientesDecl();
  l.related_key = "CLI:CLI01";
  l.related_field = "CLI:Cod_Cliente";
  // No customer shows no tax number (blank when 0), not "00-00000000-0". The name and address
  // stand on rows of their own under the header's fields, where they show whole.
  l.descriptions = {{"?CLI:CUIT_CLIENTE", "CLI:CUIT_CLIENTE", "@P##-########-#PB"}};
  l.chained = {{"CLI:COD_IVA", &dictionary::CategIVADecl(), "IVA:IVA01", "IVA:Cod_Iva"},
               {"CLI:COD_POSTAL", &dictionary::LocalidadesDecl(), "LOC:LOC01", "LOC:Cod_Postal"}};
  return l;
}

const FormDecl& DeclFormularioVentas() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioVentas";
    d.title = kTitulo;
    d.file = &dictionary::VentasDecl();
    d.locals = &LocalesVentasDecl();
    d.tabs = {
        {"Datos de Cliente y Detalle",
         {},
         {FormControl::Group("?ENCABEZADO", "", Encabezado(),
                             {FormControl::Display("", "IVA:Descripcion", "@s30").Beside(),
                              FormControl::Display("", "CLI:Nombre_Cliente", "@s40"),
                              FormControl::Display("", "CLI:Domicilio_Cliente", "@s40"),
                              FormControl::Display("", "LOC:NombreLocalidad", "@s50")}),
          FormControl::Button("?BUTTON5", "Confirmar Encabezado")
              .Icon("WAOK.ICO")
              .OnPress(ConfirmarEncabezado),
          FormControl::Display("Usuario:", "LVE:NombreUsuario", "@s60").Beside(),
          FormControl::Group(
              "?DETALLE", "",
              {FormField("Inactivo", "VEN:Inactivo", "", "").As(FieldKind::kCheck),
               FormField("Comprobante MIPyMEs?", "VEN:CpteMIPyMEs", "",
                         "Indica que el comprobante es de Crédito Electrónico")
                   .As(FieldKind::kCheck)
                   .Beside(),
               FormField("Descripcion:", "VEN:Descripcion", "@s120", "Descripción de la operación"),
               FormField("Notas:", "VEN:Notas", "", "").As(FieldKind::kText)}),
          FormControl::Group("?TOTALES", "Totales:", Totales(),
                             {FormControl::Button("?CERRARCPTE", "Cerrar Comprobante")
                                  .OnPress(CerrarComprobante)})}},
        {"Control KV",
         ControlKV(),
         {FormControl::Display("", "LVE:NombreUsuario", "@s60"),
          FormControl::Button("?BUTTON16", "Habilitar Recalculo")
              .Hidden()
              .OnPress(HabilitarRecalculo),
          FormControl::Button("?BUTTON17", "Deshabilitar Recalculo")
              .Hidden()
              .OnPress(DeshabilitarRecalculo)}}};
    d.lookups = {LookupCliente()};
    d.audit_field = "VEN:Cod_CpteVenta";
    d.delete_style = services::DeleteStyle::kOnForm;
    d.texts = {{"?CANCEL", "Cancelar"}};  // this form's cancel button has no access key
    return d;
  }();
  return f;
}

// ---- the form's window
// ---------------------------------------------------------------------------

constexpr const char* kTextoDuplicado =
    "El Nro. de Comprobante ya está cargado en el sistema.|Compruebelo...";
constexpr const char* kTituloDuplicado = "Nro. de Comprobante Duplicado";
constexpr const char* kTextoDescuento = "El Descuento debe estar entre -999,99 y 100,00 %.";
constexpr const char* kTituloDescuento = "Descuento fuera de rango";

class VentanaFormularioVentas : public services::UpdateForm {
 public:
  VentanaFormularioVentas() : UpdateForm(DeclFormularioVentas()) {}

  int Init() override {
    CargaDatosIVA();  // before the files open
    usuarios_abiertos_ = dictionary::Access(dictionary::UsuariosDecl()).Open();
    return UpdateForm::Init();
  }

  int Kill() override {
    int rv = UpdateForm::Kill();
    if (usuarios_abiertos_) dictionary::Access(dictionary::UsuariosDecl()).Close();
    usuarios_abiertos_ = false;
    return rv;
  }

  int PrimeRecord() override {
    VentasRecord& v = Venta();
    v.Fecha = core::Today();
    v.Hora = core::Clock();
    v.Cod_Usuario = dictionary::UsuarioActual.Get().codigo;
    return UpdateForm::PrimeRecord();
  }

  // The rates are taken before the frame keeps the record's starting values, so that Cancel on a
  // voucher left as it opened asks nothing.
  int PrepareRecord() override {
    int rv = UpdateForm::PrepareRecord();
    if (rv == rt::kLevelBenign) TomaAlicuotas();
    return rv;
  }

  void Refresh() override {
    UpdateForm::Refresh();
    if (AcceptingAll()) return;
    dictionary::TableAccess& usuarios = dictionary::Access(dictionary::UsuariosDecl());
    usuarios.Buffer<dictionary::UsuariosRecord>().Cod_Usuario = Venta().Cod_Usuario;
    LocalesVentas& l = Locals<LocalesVentas>();
    l.NombreUsuario = usuarios.FetchOrClear("USU:USU01")
                          ? usuarios.Buffer<dictionary::UsuariosRecord>().Nombre_Usuario
                          : core::FixedString<60>();
    GetWindow().Display();
  }

  int OnSelected(int control) override {
    if (control == ControlOf("VEN:Cod_Cliente") || control == GetWindow().Find("?CALLLOOKUP"))
      cliente_recordado_ = Venta().Cod_Cliente;
    return UpdateForm::OnSelected(control);
  }

  int OnAccepted(int control) override {
    int rv = UpdateForm::OnAccepted(control);
    if (control == ControlOf("VEN:Fecha")) {
      ControlaFecha();
    } else if (control == ControlOf("VEN:Porc_Dcto_1")) {
      return ControlaDescuento(control);
    } else if (control == ControlOf("VEN:Cod_Cliente") ||
               control == GetWindow().Find("?CALLLOOKUP")) {
      if (rv == rt::kLevelNotify) return rv;  // the lookup was cancelled: the entry stays
      Refresh();
      CambiaCliente();
    }
    return rv;
  }

  bool Complete() override;

  // The routines of the buttons.
  int ConfirmarEncabezado();
  int CerrarComprobante();
  int CambiaCierre(std::uint8_t cerrado);

 protected:
  void OwnSteps() override;
  void EachEvent(const rt::Event& e) override;

 private:
  VentasRecord& Venta() { return Access().Buffer<VentasRecord>(); }
  dictionary::ClientesRecord& Cliente() {
    return dictionary::Access(dictionary::ClientesDecl()).Buffer<dictionary::ClientesRecord>();
  }
  dictionary::CategIVARecord& Categoria() {
    return dictionary::Access(dictionary::CategIVADecl()).Buffer<dictionary::CategIVARecord>();
  }
  void TomaAlicuotas();
  bool LeeCliente();
  bool LeeCategoria();
  void TomaCategoria();
  void HabilitaControles();
  void ControlaFecha();
  int ControlaDescuento(int control);
  void CambiaCliente();
  void ConfirmaEncabezado();
  bool Guardar();
  bool TerminaPrimado();
  void Deshace(const VentasRecord& antes);
  void MuestraDuplicado();
  bool Recalcula();

  std::uint16_t cliente_recordado_ = 0;
  core::Decimal descuento_aceptado_;  // the discount as last accepted
  core::Decimal descuento_leido_;     // the discount as the voucher was read, accepted as it is
  bool importe_excedido_ = false;
  bool usuarios_abiertos_ = false;
};

VentanaFormularioVentas& Formulario(services::UpdateForm& form) {
  return dynamic_cast<VentanaFormularioVentas&>(form);
}

int ConfirmarEncabezado(services::UpdateForm& form, int) {
  return Formulario(form).ConfirmarEncabezado();
}
int CerrarComprobante(services::UpdateForm& form, int) {
  return Formulario(form).CerrarComprobante();
}
int HabilitarRecalculo(services::UpdateForm& form, int) {
  return Formulario(form).CambiaCierre(0);
}
int DeshabilitarRecalculo(services::UpdateForm& form, int) {
  return Formulario(form).CambiaCierre(1);
}

// A closed voucher keeps the rates it was closed with: its VAT may already stand in a definitive
// book and a tax file. The others take the current article rates.
void VentanaFormularioVentas::TomaAlicuotas() {
  VentasRecord& v = Venta();
  if (v.ComprobanteCerrado != 0) return;
  v.Alicuota_Gravado_1 = AlicuotaArticuloActual(1).alicuota;
  v.Alicuota_Gravado_2 = AlicuotaArticuloActual(2).alicuota;
  v.Alicuota_Gravado_3 = AlicuotaArticuloActual(3).alicuota;
  v.Alicuota_Gravado_4 = AlicuotaArticuloActual(4).alicuota;
}

void VentanaFormularioVentas::OwnSteps() {
  VentasRecord& v = Venta();
  TomaAlicuotas();                                     // view mode prepares no record
  GetWindow().Control("?CERRARCPTE").enabled = false;  // until the header is confirmed
  HabilitaControles();
  for (const char* boton : {"?BUTTON16", "?BUTTON17"}) {
    rt::ControlState& c = GetWindow().Control(boton);
    c.hidden = false;
    c.enabled = true;
  }
  cliente_recordado_ = v.Cod_Cliente;
  // A discount stored before the range was checked stays as it was read: the check is for what
  // the user types.
  descuento_leido_ = v.Porc_Dcto_1.Value();
  descuento_aceptado_ = descuento_leido_;
  Recalcula();
  GetWindow().Display();
}

// The totals follow the amounts typed; one that does not fit its field is said once, and OK
// waits until it fits. Totals that do not fit change nothing: the voucher keeps what it had.
bool VentanaFormularioVentas::Recalcula() {
  try {
    VentasRecord calculada = Venta();
    CalculaTotales(calculada);
    Venta() = calculada;
    importe_excedido_ = false;
    return true;
  } catch (const core::DecimalError& e) {
    if (!importe_excedido_) {
      importe_excedido_ = true;
      rt::Message(std::string("Un importe o total del comprobante no cabe en su campo: ") +
                      e.what() + "|Corrija los importes.",
                  "Importe fuera de rango", rt::kIconHand);
    }
    return false;
  }
}

void VentanaFormularioVentas::EachEvent(const rt::Event&) {
  Recalcula();
  rt::ControlState& cancelar = GetWindow().Control("?CANCEL");
  if (Venta().ComprobanteCerrado == 1) {
    cancelar.enabled = false;
    (void)LeeCliente();
  } else {
    cancelar.enabled = true;
  }
}

bool VentanaFormularioVentas::LeeCliente() {
  dictionary::TableAccess& cli = dictionary::Access(dictionary::ClientesDecl());
  cli.File().Clear();
  Cliente().Cod_Cliente = Venta().Cod_Cliente;
  return cli.FetchByKey("CLI:CLI01");
}

bool VentanaFormularioVentas::LeeCategoria() {
  dictionary::TableAccess& iva = dictionary::Access(dictionary::CategIVADecl());
  iva.File().Clear();
  Categoria().Cod_Iva = Cliente().COD_IVA;
  return iva.FetchByKey("IVA:IVA01");
}

// The customer's category on the voucher, and its letter ("Z" for a daily closing).
void VentanaFormularioVentas::TomaCategoria() {
  VentasRecord& v = Venta();
  const dictionary::CategIVARecord& iva = Categoria();
  v.Cod_Iva = iva.Cod_Iva;
  v.Alicuota1 = iva.Alicuota1;
  v.Alicuota2 = iva.ALICUOTA2;
  v.DiscriminaIVA = iva.DiscriminaIVA;
  v.LetraComprobante =
      v.TipoComprobante.Text() == "CZ" ? std::string("Z") : iva.LETRACOMPROBANTE.Text();
}

void VentanaFormularioVentas::HabilitaControles() {
  const VentasRecord& v = Venta();
  rt::Window& w = GetWindow();
  bool cerrado = v.ComprobanteCerrado == 1;
  bool confirmado = !cerrado && v.ClienteConfirmado == 1;
  w.Control("?ENCABEZADO").enabled = !cerrado && !confirmado;
  w.Control("?BUTTON5").enabled = !cerrado && !confirmado;
  w.Control("?TOTALES").enabled = !cerrado;
  if (confirmado) w.Control("?CERRARCPTE").enabled = true;
  w.Display();
}

void VentanaFormularioVentas::ControlaFecha() {
  if (Request() != rt::RequestInsert) return;
  long tolerancia = dictionary::GLO.DIASTOLERANCIACARGAFECHA.load();
  long hoy = core::Today();
  long fecha = Venta().Fecha;
  if (fecha >= hoy - tolerancia && fecha <= hoy + tolerancia) return;
  rt::Beep(rt::Sound::Asterisk);
  rt::Message("La Fecha de la Venta difiere en mas de|" + std::to_string(tolerancia) +
                  " dias de la fecha actual.||Verifiquela!!",
              "Control de Fecha de la Venta", rt::kIconAsterisk);
}

// A discount of more than the whole amount would store a voucher whose total is below zero: it
// is refused as it is typed, and the discount goes back to the one accepted before, so that no
// write of the form stores it. Negative discounts are taken as typed, and so is the discount the
// voucher was read with, whatever it is: a voucher stored before this check may stand in a
// definitive book and a tax file as it is.
int VentanaFormularioVentas::ControlaDescuento(int control) {
  VentasRecord& v = Venta();
  if (v.Porc_Dcto_1.Value() <= kDescuentoMaximo || v.Porc_Dcto_1.Value() == descuento_leido_) {
    descuento_aceptado_ = v.Porc_Dcto_1.Value();
    return rt::kLevelBenign;
  }
  v.Porc_Dcto_1 = descuento_aceptado_;
  Recalcula();
  GetWindow().Display();
  rt::Beep(rt::Sound::Exclamation);
  rt::Message(kTextoDescuento, kTituloDescuento, rt::kIconExclamation);
  return SelectAgain(control);
}

void VentanaFormularioVentas::CambiaCliente() {
  VentasRecord& v = Venta();
  if (v.Cod_Cliente == cliente_recordado_) return;
  v.Cod_Cliente = Cliente().Cod_Cliente;
  cliente_recordado_ = v.Cod_Cliente;
  (void)LeeCategoria();  // a category not found leaves the cleared buffer's values
  TomaCategoria();
  GetWindow().Display();
}

void VentanaFormularioVentas::MuestraDuplicado() {
  rt::Beep(rt::Sound::Hand);
  rt::Message(kTextoDuplicado, kTituloDuplicado, rt::kIconHand);
  Venta().NroComprobante = 0;
  GetWindow().Display();
  GetWindow().Select(ControlOf("VEN:NROCOMPROBANTE"));
}

// Writes the voucher over the one read, checking again, inside the same transaction, that no
// other voucher took its number meanwhile. False when nothing was written (already said).
//
// A new voucher stored so is the user's from then on: the same write ends its priming, so that
// the voucher stays when this station dies before OK (a closed voucher may already stand in a
// definitive book). Cancel still deletes it, as it deletes any new voucher not accepted.
bool VentanaFormularioVentas::Guardar() {
  bool duplicado = false, escrito = false;
  {
    rt::Transaction t;
    if (!t.Started()) {
      rt::Message("No se pudo iniciar la grabación del comprobante.|Intente nuevamente.", "Error",
                  rt::kIconHand);
      return false;
    }
    duplicado = NumeroDuplicado(Venta(), Venta().Cod_CpteVenta);
    if (duplicado) {
      t.Rollback();
    } else {
      escrito = Relations().Update() && TerminaPrimado() && t.Commit();
    }
  }
  if (duplicado) MuestraDuplicado();
  GetWindow().Display();
  return escrito;
}

bool VentanaFormularioVentas::TerminaPrimado() {
  if (Request() != rt::RequestInsert || !Access().Held() || Access().File().EndPriming())
    return true;
  dictionary::ErroresGlobales().Show(dictionary::MessageId::kUpdateFailed,
                                     dictionary::MessageContext::ForFile(Decl().file->label));
  return false;
}

int VentanaFormularioVentas::ConfirmarEncabezado() {
  VentasRecord& v = Venta();
  if (NumeroDuplicado(v, v.Cod_CpteVenta)) {
    MuestraDuplicado();
    return rt::kLevelBenign;
  }
  if (v.NroComprobante == 0) return rt::kLevelBenign;
  if (!LeeCliente()) return rt::kLevelBenign;
  if (Cliente().MOROSO == 1) {
    rt::Beep(rt::Sound::Hand);
    rt::Message(
        "El Cliente que ud. ha seleccionado esta |marcado como MOROSO.||No se habilita la "
        "entrega de mercaderia a|los clientes mientras mantengan esta condición",
        "No se puede facturar a este Cliente", rt::kIconHand);
    return rt::kLevelBenign;
  }
  ConfirmaEncabezado();
  return rt::kLevelBenign;
}

void VentanaFormularioVentas::ConfirmaEncabezado() {
  VentasRecord& v = Venta();
  if (v.Cod_Cliente == 0 || core::TrimBlanks(v.TipoComprobante.Text()).empty() ||
      Cliente().COD_IVA == 0)
    return;
  if (!Guardar()) return;  // the header as typed is stored at once
  (void)LeeCliente();
  (void)LeeCategoria();
  if (core::TrimBlanks(Categoria().LETRACOMPROBANTE.Text()).empty() &&
      v.TipoComprobante.Text() != "CZ") {
    rt::Message("No esta asignada la letra del Comprobante. Verifiquelo!");
    GetWindow().Select(ControlOf("VEN:Cod_Cliente"));
  } else {
    TomaCategoria();
    v.Cod_Lista = Cliente().COD_LISTA;
    if (v.Presupuesto == 1 || v.TipoComprobante.Text() == "PR") {
      v.TipoComprobante = std::string("PR");
      v.Presupuesto = 1;
    }
    v.ClienteConfirmado = 1;
    if (!Guardar()) v.ClienteConfirmado = 0;
  }
  HabilitaControles();
}

int VentanaFormularioVentas::CerrarComprobante() {
  VentasRecord& v = Venta();
  if (v.MontoTotal.Value() <= 0) return rt::kLevelBenign;
  std::string numero = core::FormatPicture(
      core::PictureValue(static_cast<std::int64_t>(v.NroComprobante)), "@P####-########P");
  rt::Beep(rt::Sound::Question);
  unsigned r = rt::Message("Ud. ha seleccionado la opción de Cierre de Comprobante|Nº. de Cpte: " +
                               v.TipoComprobante.Text() + "-" + v.LetraComprobante.Text() + "-" +
                               numero + "||¿Está seguro de llevar a cabo tal operación?",
                           "Cierre de Comprobante", rt::kIconQuestion,
                           rt::button::Yes | rt::button::No, rt::button::Yes);
  if (r != rt::button::Yes) return rt::kLevelBenign;
  VentasRecord antes = v;
  v.ComprobanteImpreso = 1;
  v.ListoParaImprimir = 0;
  v.ComprobanteCerrado = 1;
  v.Inactivo = 1;
  if (!Guardar()) {
    Deshace(antes);
    return rt::kLevelBenign;
  }
  Post(rt::ev::Completed);
  return rt::kLevelBenign;
}

// A write refused leaves the voucher as it stood before, except for a number found taken
// meanwhile, which stays cleared.
void VentanaFormularioVentas::Deshace(const VentasRecord& antes) {
  VentasRecord& v = Venta();
  const double numero = v.NroComprobante;
  v = antes;
  v.NroComprobante = numero;
  GetWindow().Display();
}

int VentanaFormularioVentas::CambiaCierre(std::uint8_t cerrado) {
  VentasRecord& v = Venta();
  VentasRecord antes = v;
  v.ComprobanteCerrado = cerrado;
  v.Inactivo = cerrado;
  if (!Guardar()) Deshace(antes);
  HabilitaControles();
  return rt::kLevelBenign;
}

// OK: the entries and the file's rules first, then the number checked again and the record
// written in one transaction; a message waits until that transaction has ended.
bool VentanaFormularioVentas::Complete() {
  if (Request() == rt::RequestDelete) return UpdateForm::Complete();
  if (!AcceptAll()) return false;
  // A closed voucher can only be left with OK, and its amounts are as they were read: they stay.
  if (!Recalcula() && Venta().ComprobanteCerrado != 1) {
    rt::Message("Un importe o total del comprobante no cabe en su campo.|Corrija los importes.",
                "Importe fuera de rango", rt::kIconHand);
    return false;
  }
  bool duplicado = false, hecho = false, grabado = true;
  {
    rt::Transaction t;
    if (!t.Started()) {
      rt::Message("No se pudo iniciar la grabación del comprobante.|Intente nuevamente.", "Error",
                  rt::kIconHand);
      return false;
    }
    duplicado = NumeroDuplicado(Venta(), Venta().Cod_CpteVenta);
    if (duplicado) {
      t.Rollback();
    } else {
      hecho = CompleteAccepted();
      if (hecho) grabado = t.Commit();
    }
  }
  if (duplicado) {
    MuestraDuplicado();
    return false;
  }
  if (!grabado) {
    SetResponse(rt::ResponseCancelled);
    rt::Message("No se pudo grabar el comprobante.|Intente nuevamente.", "Error", rt::kIconHand);
  }
  return hecho && grabado;
}

}  // namespace

void FormularioVentas() {
  VentanaFormularioVentas form;
  form.Run();
}

}  // namespace merix::vouchers
