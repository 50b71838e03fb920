// The update form's declared additions over small forms of the tests' own: the window kind, a
// lookup's arguments to its browse and its check's own message (or none), and the controls beyond
// the field rows (buttons, groups, entries on the form's variables, displays chained to a lookup)
// placed inside the window and apart.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/form_fields.h"
#include "shell/services/form_layout.h"
#include "shell/services/update_form.h"
#include "tests/shell/services/formulario_fixture.h"
#include "tests/support/table_records.h"

namespace merix::services {
namespace {

using dictionary::LocalidadesRecord;
using dictionary::ProvinciasRecord;

// ---- an order of the tests' own: a postcode looked up, the locality's province chained to it --

struct PedidoRecord {
  std::uint16_t Codigo = 0;
  std::uint32_t Cod_Postal = 0;
  std::int32_t Numero = 0;
  std::int32_t Cantidad = 0;
};

const rt::FileDeclOf<PedidoRecord>& PedidosDecl() {
  static const rt::FileDeclOf<PedidoRecord> decl =
      rt::RecordDecl<PedidoRecord>("PedidosPrueba", "PED", "PedPrue")
          .Field("PED:Codigo", &PedidoRecord::Codigo)
          .Field("PED:Cod_Postal", &PedidoRecord::Cod_Postal)
          .Field("PED:Numero", &PedidoRecord::Numero)
          .Field("PED:Cantidad", &PedidoRecord::Cantidad)
          .Key("PED:PED01", "Codigo", {"PED:Codigo"}, rt::kPrimary, rt::AutoNumber::kLast)
          .Build();
  return decl;
}

// The form's own variables: the point of sale and the number, typed apart.
struct LocalesPedido {
  std::int32_t Prefijo = 0;
  std::int32_t Numero = 0;
};

const rt::FileDeclOf<LocalesPedido>& LocalesPedidoDecl() {
  static const rt::FileDeclOf<LocalesPedido> decl =
      rt::RecordDecl<LocalesPedido>("LocalesPedido", "LOC", "")
          .Field("LOC:Prefijo", &LocalesPedido::Prefijo)
          .Field("LOC:Numero", &LocalesPedido::Numero)
          .Build();
  return decl;
}

constexpr const char* kTituloPedido = "Actualizando un Pedido";

const FormDecl& FormPedido() {
  static const FormDecl f = [] {
    FormDecl d;
    d.procedure = "FormularioPedidoPrueba";
    d.title = kTituloPedido;
    d.file = &PedidosDecl();
    d.locals = &LocalesPedidoDecl();
    auto confirmar = [](UpdateForm& form, int) {
      LocalesPedido& l = form.Locals<LocalesPedido>();
      form.Access().Buffer<PedidoRecord>().Numero = l.Prefijo * 100000 + l.Numero;
      form.GetWindow().Display();
      return rt::kLevelBenign;
    };
    auto limpiar = [](UpdateForm& form, int) {
      form.Locals<LocalesPedido>() = {};
      form.GetWindow().Display();
      return rt::kLevelBenign;
    };
    d.tabs = {
        {"General",
         {FormField("Código:", "PED:Codigo", "@n5", "Código").ReadOnly(),
          FormField("Número:", "PED:Numero", "@n_10", "Número").ReadOnly()},
         {FormControl::Group("?ENCABEZADO",
                             "Encabezado:", {{"C.P.:", "PED:Cod_Postal", "@n_4", "Código Postal"}},
                             {FormControl::Display("Localidad:", "LOC:NombreLocalidad", "@s30"),
                              FormControl::Display("Provincia:", "PRV:Provincia", "@s30")}),
          FormControl::Variable("Prefijo:", "LOC:Prefijo", "@n4", "Punto de venta"),
          FormControl::Variable("Nro.:", "LOC:Numero", "@n5", "Número").Beside(),
          FormControl::Button("?Confirmar", "Confirmar Encabezado")
              .Icon("WAOK.ICO")
              .OnPress(confirmar),
          FormControl::Button("?Limpiar", "Limpiar").OnPress(limpiar),
          FormControl::Group("?TOTALES",
                             "Totales:", {{"Cantidad:", "PED:Cantidad", "@n6", "Cantidad"}},
                             {FormControl::Button("?Recalcular", "Recalcular")})}}};
    FormLookup postal;
    postal.field = "PED:Cod_Postal";
    postal.button = "?BuscarLocalidad";
    postal.key = rt::key::F3;
    postal.browse = "ExaminarLocalidadPrueba";
    postal.related = &dictionary::LocalidadesDecl();
    postal.related_key = "LOC:LOC01";
    postal.related_field = "LOC:Cod_Postal";
    postal.arguments = {"F"};
    postal.chained = {
        {"LOC:COD_PROVINCIA", &dictionary::ProvinciasDecl(), "PRV:PRV01", "PRV:Cod_Provincia"}};
    d.lookups = {postal};
    d.audit_field = "PED:Codigo";
    return d;
  }();
  return f;
}

class ControlesFormularioTest : public FormularioTest {
 protected:
  void SetUp() override {
    FormularioTest::SetUp();
    AgregarProvincia(1, "Chaco");
    AgregarProvincia(2, "Formosa");
    LocalidadesRecord loc;
    loc.Cod_Postal = 3500;
    loc.NombreLocalidad = "Resistencia";
    loc.COD_PROVINCIA = "1";
    testing::AddRecord(dictionary::LocalidadesDecl(), loc);
    loc.Cod_Postal = 3600;
    loc.NombreLocalidad = "Formosa";
    loc.COD_PROVINCIA = "2";
    testing::AddRecord(dictionary::LocalidadesDecl(), loc);
    // The localities browse stand-in: answers with `elegir_postal_` (0 cancels) and keeps the
    // arguments of each call.
    rt::RegisterProcedure("ExaminarLocalidadPrueba", [this](const rt::ProcedureArgs& args) {
      {
        std::lock_guard lock(mutex_);
        argumentos_.push_back(args);
      }
      dictionary::TableAccess& t = dictionary::Access(dictionary::LocalidadesDecl());
      if (elegir_postal_ == 0) {
        dictionary::RespuestaGlobal() = rt::ResponseCancelled;
        return std::string();
      }
      EXPECT_TRUE(t.Open());
      t.Buffer<LocalidadesRecord>().Cod_Postal = static_cast<std::uint32_t>(elegir_postal_.load());
      EXPECT_TRUE(t.FetchByKey(0));
      t.Close();
      dictionary::RespuestaGlobal() = rt::ResponseCompleted;
      return std::string();
    });
  }
  void TearDown() override {
    FormularioTest::TearDown();
    rt::UnregisterProcedure("ExaminarLocalidadPrueba");
  }

  std::vector<rt::ProcedureArgs> Argumentos() {
    std::lock_guard lock(mutex_);
    return argumentos_;
  }

  std::atomic<int> elegir_postal_{0};

 private:
  std::mutex mutex_;
  std::vector<rt::ProcedureArgs> argumentos_;
};

std::function<void()> PrepararPedido() {
  return [] {
    dictionary::TableAccess& t = dictionary::Access(PedidosDecl());
    ASSERT_TRUE(t.Open());
    ASSERT_TRUE(t.PrepareInsert());
  };
}

// ---- the window kind ----------------------------------------------------------------------------

const FormDecl& FormProvinciaHija() {
  static const FormDecl f = [] {
    FormDecl d = FormProvincia();
    d.options.kind = rt::WindowKind::MdiChild;
    return d;
  }();
  return f;
}

// Where windows keep their place, here in memory: a place and a size smaller than the form's.
class LugarEnMemoria : public rt::PlaceStore {
 public:
  std::optional<std::string> Get(std::string_view, std::string_view key) override {
    if (key == "xpos") return "33";
    if (key == "ypos") return "44";
    if (key == "width") return "100";
    if (key == "height") return "50";
    return "0";
  }
  void Put(std::string_view, std::string_view, std::string_view) override {}
};

// Either kind comes back where it was and at the size of its layout, its buttons in sight.
TEST_F(ControlesFormularioTest, TheFormOpensAsADialogOrAsAChildOfTheFrame) {
  rt::SetPlaceStore(std::make_shared<LugarEnMemoria>());
  struct Caso {
    const FormDecl& form;
    rt::WindowKind kind;
  };
  const Caso casos[] = {{FormProvincia(), rt::WindowKind::Dialog},
                        {FormProvinciaHija(), rt::WindowKind::MdiChild}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Llamar(
        [] {
          dictionary::TableAccess& prv = dictionary::Access(dictionary::ProvinciasDecl());
          ASSERT_TRUE(prv.Open());
          prv.Buffer<ProvinciasRecord>().Cod_Provincia = 1;
          ASSERT_TRUE(prv.FetchByKey(0));
        },
        rt::RequestChange, c.form);
    int w = Ventana(kTituloProvincia);
    EXPECT_EQ(ui_.Window(w).kind, c.kind);
    EXPECT_EQ(ui_.Window(w).x, 33);
    EXPECT_EQ(ui_.Window(w).width, medidas::kColumn);
    EXPECT_GT(ui_.Window(w).height, ui_.Control(w, "?OK").y);
    EXPECT_FALSE(ui_.Window(w).close_enabled);  // the frame's steps all the same
    ui_.Type(w, "?PRV:Provincia", "Chaco Austral");
    ui_.Press(w, "?OK");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
    EXPECT_EQ(respuesta_, rt::ResponseCompleted);
  }
  rt::SetPlaceStore(nullptr);
  EXPECT_EQ(Provincias().at(0).Provincia, "Chaco Austral");
  EXPECT_EQ(Auditoria().back(), "FORMULARIOPROVINCIA - Aceptado - Cod. 1 - Salida");
}

// ---- a lookup's arguments, and the records chained to it ---------------------------------------

// The browse gets the lookup's arguments from the entry and from the button; the locality and its
// province follow the code.
TEST_F(ControlesFormularioTest, TheBrowseGetsItsArgumentsAndTheChainFollowsTheCode) {
  Llamar(PrepararPedido(), rt::RequestInsert, FormPedido());
  int w = Ventana(kTituloPedido);
  ui_.Type(w, "?PED:Cod_Postal", "3600");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(Argumentos().empty());  // found without the browse
  EXPECT_EQ(ui_.Value(w, "?LOC:NombreLocalidad"), "Formosa");
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Formosa");

  elegir_postal_ = 3500;
  ui_.Type(w, "?PED:Cod_Postal", "9999");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?PED:Cod_Postal"), "3500");
  EXPECT_EQ(ui_.Value(w, "?LOC:NombreLocalidad"), "Resistencia");
  EXPECT_EQ(ui_.Value(w, "?PRV:Provincia"), "Chaco");

  elegir_postal_ = 0;
  ui_.Key(w, rt::key::F3);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Argumentos(), (std::vector<rt::ProcedureArgs>{{"F"}, {"F"}}));
  EXPECT_EQ(ui_.Value(w, "?PED:Cod_Postal"), "3500");  // the cancelled browse changes nothing

  Responder({rt::button::No});
  ui_.Press(w, "?CANCEL");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
}

// ---- a lookup's check: the rule's message, the form's own, or none -----------------------------

// The browse answers with a province that another station has just deleted: the code comes back,
// and the file's rule refuses it.
constexpr int kProvinciaBorrada = 9;

const FormDecl& FormLocalidadAviso(LookupMessage mensaje) {
  auto make = [](LookupMessage m) {
    FormDecl d = FormLocalidad(true);
    d.lookups[0].browse = "ExaminarProvinciaBorrada";
    d.lookups[0].message = m;
    if (m == LookupMessage::kOwn) {
      d.lookups[0].message_title = "Provincia Inexistente";
      d.lookups[0].message_text = "La provincia elegida ya no existe.|Elija otra.";
    }
    return d;
  };
  static const FormDecl regla = make(LookupMessage::kRule), propio = make(LookupMessage::kOwn),
                        ninguno = make(LookupMessage::kNone);
  return mensaje == LookupMessage::kRule  ? regla
         : mensaje == LookupMessage::kOwn ? propio
                                          : ninguno;
}

TEST_F(ControlesFormularioTest, ALookupsCheckSpeaksWithTheRuleTheFormOrNotAtAll) {
  rt::RegisterProcedure("ExaminarProvinciaBorrada", [](const rt::ProcedureArgs&) {
    dictionary::Access(dictionary::ProvinciasDecl()).Buffer<ProvinciasRecord>().Cod_Provincia =
        kProvinciaBorrada;
    dictionary::RespuestaGlobal() = rt::ResponseCompleted;
    return std::string();
  });
  struct Caso {
    LookupMessage mensaje;
    const char* titulo;  // of the message shown, each time the check fails; "" for none
    const char* texto;
  };
  const Caso casos[] = {
      {LookupMessage::kRule, "", "Provincias"},
      {LookupMessage::kOwn, "Provincia Inexistente",
       "La provincia elegida ya no existe.|Elija otra."},
      {LookupMessage::kNone, nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.mensaje));
    std::size_t antes = Mostrados().size();
    Llamar(
        [] {
          dictionary::TableAccess& t = dictionary::Access(dictionary::LocalidadesDecl());
          ASSERT_TRUE(t.Open());
          ASSERT_TRUE(t.PrepareInsert());
        },
        rt::RequestInsert, FormLocalidadAviso(c.mensaje));
    int w = Ventana(kTituloLocalidad);
    ui_.Type(w, "?LOC:Cod_Postal", "370");   // "@n4" shows at most 999 (1,000 needs five)
    ui_.Type(w, "?LOC:COD_PROVINCIA", "8");  // unknown: the browse answers with the deleted one
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_EQ(ui_.Value(w, "?LOC:COD_PROVINCIA"), "9");
    EXPECT_EQ(ui_.FocusName(w), "?LOC:COD_PROVINCIA");
    EXPECT_EQ(ui_.Control(w, "?LOC:COD_PROVINCIA").bg, kColorFallido);
    ui_.Press(w, "?OK");  // OK checks the field the same way, and stays
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.IsOpen(w));
    EXPECT_EQ(ui_.FocusName(w), "?LOC:COD_PROVINCIA");

    std::vector<Mostrado> mostrados = Mostrados();
    mostrados.erase(mostrados.begin(), mostrados.begin() + static_cast<std::ptrdiff_t>(antes));
    if (!c.texto) {
      EXPECT_TRUE(mostrados.empty());
    } else {
      ASSERT_FALSE(mostrados.empty());
      for (const Mostrado& m : mostrados) {
        if (*c.titulo) {
          EXPECT_EQ(m.caption, c.titulo);
        }
        EXPECT_NE(m.text.find(c.texto), std::string::npos) << m.text;
      }
    }
    ui_.Type(w, "?LOC:COD_PROVINCIA", "2");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_NE(ui_.Control(w, "?LOC:COD_PROVINCIA").bg, kColorFallido);
    Responder({rt::button::No});
    ui_.Press(w, "?CANCEL");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EsperarFin();
  }
  EXPECT_EQ(Localidades().size(), 2u);  // the fixture's two, none added
  rt::UnregisterProcedure("ExaminarProvinciaBorrada");
}

// ---- buttons, groups and entries on the form's variables ---------------------------------------

// A declared button runs its routine with the screen's values in the record and the variables;
// the variables start cleared for each form and are never written to the file.
TEST_F(ControlesFormularioTest, DeclaredButtonsRunTheirRoutineOverTheVariables) {
  Llamar(PrepararPedido(), rt::RequestInsert, FormPedido());
  int w = Ventana(kTituloPedido);
  EXPECT_EQ(ui_.Control(w, "?PED:Cod_Postal").parent, ui_.Control(w, "?ENCABEZADO").id);
  EXPECT_EQ(ui_.Control(w, "?ENCABEZADO").text, "Encabezado:");
  EXPECT_EQ(ui_.Control(w, "?Confirmar").icon, "WAOK.ICO");
  EXPECT_EQ(ui_.Value(w, "?LOC:Prefijo"), "   0");
  ui_.Type(w, "?PED:Cod_Postal", "3500");
  ui_.Type(w, "?LOC:Prefijo", "12");
  ui_.Type(w, "?LOC:Numero", "345");
  ui_.Press(w, "?Confirmar");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?PED:Numero"), "   1200345");
  ui_.Press(w, "?Limpiar");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?LOC:Numero"), "    0");
  ui_.Press(w, "?Recalcular");  // no routine: nothing happens
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(ui_.IsOpen(w));
  ui_.Press(w, "?OK");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
  auto pedidos = testing::AllRecords<PedidoRecord>(PedidosDecl());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Numero, 1200345);
  EXPECT_EQ(pedidos[0].Cod_Postal, 3500u);
}

// ---- the layout
// ----------------------------------------------------------------------------------

// A form of `filas` plain rows and, after them, a group of `filas_grupo` rows and two buttons.
FormDecl FormDeFilas(int filas, int filas_grupo = 1) {
  FormDecl d = FormPedido();
  d.procedure = "FormularioFilasPrueba";
  std::vector<FormField> campos;
  for (int i = 0; i < filas; ++i)
    campos.push_back(FormField("Cantidad:", "PED:Cantidad", "@n6", "").WithoutHistory());
  std::vector<FormField> del_grupo;
  for (int i = 0; i < filas_grupo; ++i) del_grupo.push_back({"C.P.:", "PED:Cod_Postal", "@n4", ""});
  d.tabs = {{"General",
             campos,
             {FormControl::Group("?GRUPO", "Grupo:", del_grupo,
                                 {FormControl::Display("", "LOC:NombreLocalidad", "@s30")}),
              FormControl::Button("?Uno", "Uno"), FormControl::Button("?Dos", "Dos")}}};
  return d;
}

// Built on a thread of its own, as a form is: the fault of its layout ("" when none) and its size.
struct Medida {
  std::string falla;
  int width = 0, height = 0;
  bool cabe = false;
};
Medida Medir(const FormDecl& decl) {
  Medida m;
  std::thread([&] {
    try {
      UpdateForm form(decl);
      const rt::Window& w = form.GetWindow();
      m.falla = FallaDeDisposicion(w);
      m.width = w.State().width;
      m.height = w.State().height;
      m.cabe = true;
    } catch (const std::logic_error& e) {
      m.falla = e.what();
    }
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
  return m;
}

// Every form keeps its controls inside the window and apart, within what the screen shows; rows
// that would go below it continue in a second column; a form too big for two is refused.
TEST_F(ControlesFormularioTest, ControlsAreLaidOutInsideTheWindowAndApart) {
  struct Caso {
    const char* nombre;
    FormDecl form;
    bool cabe;
    int columnas;
  };
  const Caso casos[] = {
      {"provincias", FormProvincia(), true, 1},
      {"contactos", FormContacto(), true, 1},
      {"localidades", FormLocalidad(true), true, 1},
      {"pedido", FormPedido(), true, 1},
      {"veinte filas", FormDeFilas(20), true, 2},
      {"treinta filas", FormDeFilas(30), false, 0},
      // The group does not fit under the rows: it moves whole to the next column, and the window
      // is as high as the columns are, not as where the group would have ended.
      {"un grupo pasa a la segunda columna", FormDeFilas(10, 8), true, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Medida m = Medir(c.form);
    ASSERT_EQ(m.cabe, c.cabe) << m.falla;
    if (!c.cabe) {
      EXPECT_EQ(m.falla, "El formulario FormularioFilasPrueba no cabe en la pantalla");
      continue;
    }
    EXPECT_EQ(m.falla, "");
    EXPECT_EQ(m.width, c.columnas * medidas::kColumn);
    EXPECT_LE(m.width, kFormMaxWidth);
    EXPECT_LE(m.height, kFormMaxHeight);
  }
}

}  // namespace
}  // namespace merix::services
