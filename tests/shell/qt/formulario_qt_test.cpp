// An update form under the Qt back end, opened as a child window of a frame: it sits in the
// frame's area, and the tallest form the layout allows (two columns of rows, a group and
// buttons) shows whole on a 1366x768 screen at the program's font, its OK and Cancel inside it.
// Set MERIX_CAPTURAS to a folder to have the form written there as "formulario.png".
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <atomic>
#include <optional>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/window.h"
#include "shell/services/browse.h"
#include "shell/services/update_form.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/anchos_qt.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

constexpr const char* kTitulo = "Actualizando un registro de Provincias";

// Twenty rows of the province's name: more than one column holds.
const services::FormDecl& FormularioAlto() {
  static const services::FormDecl f = [] {
    services::FormDecl d;
    d.procedure = "FormularioProvinciaAlto";
    d.title = kTitulo;
    d.file = &dictionary::ProvinciasDecl();
    std::vector<services::FormField> filas = {
        {"Código de Provincia:", "PRV:Cod_Provincia", "@n2_", "Código"}};
    for (int i = 0; i < 19; ++i)
      filas.push_back(
          services::FormField("Nombre:", "PRV:Provincia", "@s30", "Nombre").WithoutHistory());
    d.tabs = {{"General",
               filas,
               {services::FormControl::Group(
                    "?GRUPO", "Grupo:", {{"Otra vez:", "PRV:Provincia", "@s30", ""}}),
                services::FormControl::Button("?Uno", "Primer botón"),
                services::FormControl::Button("?Dos", "Segundo botón")}}};
    d.audit_field = "PRV:Cod_Provincia";
    d.options.kind = WindowKind::MdiChild;
    return d;
  }();
  return f;
}

constexpr const char* kTituloExaminar = "Examinando el archivo de Provincias";
constexpr const char* kTituloLocalidad = "Actualizando un registro de Localidades";

void ExaminarProvinciaPrueba() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d;
    d.procedure = "ExaminarProvinciaPrueba";
    d.title = kTituloExaminar;
    d.file = &dictionary::ProvinciasDecl();
    d.projection = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    d.format = "24L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    return d;
  }();
  services::BrowseWindow browse(b);
  browse.Run();
}

// A locality's form, a dialog, whose province is chosen through the provinces' browse (F2).
const services::FormDecl& FormularioLocalidad() {
  static const services::FormDecl f = [] {
    services::FormDecl d;
    d.procedure = "FormularioLocalidadPrueba";
    d.title = kTituloLocalidad;
    d.file = &dictionary::LocalidadesDecl();
    d.tabs = {{"General",
               {{"Código Postal:", "LOC:Cod_Postal", "@P####-###PB", "Código Postal"},
                {"Nombre Localidad:", "LOC:NombreLocalidad", "@s50", "Nombre"},
                {"Código de Provincia:", "LOC:COD_PROVINCIA", "@s2", "Provincia"}}}};
    services::FormLookup provincia;
    provincia.field = "LOC:COD_PROVINCIA";
    provincia.button = "?BuscarProvincia";
    provincia.button_text = "F2";
    provincia.key = key::F2;
    provincia.browse = "ExaminarProvinciaPrueba";
    provincia.related = &dictionary::ProvinciasDecl();
    provincia.related_key = "PRV:PRV01";
    provincia.related_field = "PRV:Cod_Provincia";
    d.lookups = {provincia};
    d.audit_field = "LOC:Cod_Postal";
    return d;
  }();
  return f;
}

// The frame of the tests: a plain MDI frame on a thread of its own, until it is closed.
void Marco() {
  Window w(WindowKind::MdiFrame, "Marco de prueba");
  SizeWindow(w, 700, 380);
  w.Open();
  while (auto e = w.Accept())
    if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
}

class FormularioQtTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    carpetas_.emplace();
    ASSERT_EQ(ConfigureStorage(DefaultStorageConfig()), "");
    dictionary::ReiniciaVariablesGlobales();
    dictionary::InstallThreadSetup();
  }
  void TearDown() override {
    QtTest::TearDown();
    dictionary::ReiniciaVariablesGlobales();
    carpetas_.reset();
  }

 private:
  std::optional<testing::TemporaryFolders> carpetas_;
};

TEST_F(FormularioQtTest, AChildFormSitsInTheFramesAreaAndShowsWhole) {
  std::atomic<bool> marco_fin{false}, form_fin{false};
  RunOnThread(Marco, marco_fin);
  int marco = WaitWindow("Marco de prueba");
  ASSERT_NE(marco, 0);
  RunOnThread(
      [] {
        dictionary::TableAccess& prv = dictionary::Access(dictionary::ProvinciasDecl());
        ASSERT_TRUE(prv.Open());
        ASSERT_TRUE(prv.PrepareInsert());
        dictionary::SolicitudGlobal() = RequestInsert;
        services::UpdateForm form(FormularioAlto());
        form.Run();
        prv.Close();
      },
      form_fin);
  int w = WaitWindow(kTitulo);
  ASSERT_NE(w, 0);
  auto* sub = qobject_cast<QMdiSubWindow*>(Server().WindowWidget(w));
  ASSERT_NE(sub, nullptr);
  QMdiArea* area = Server().WindowWidget(marco)->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(sub->mdiArea(), area);

  // The frame's title, menu, toolbar and status bar and the desktop's panel take some 190 pixels
  // of the screen's 768.
  QWidget* body = sub->widget();
  ASSERT_TRUE(Until([&] { return body->width() > 300; }));
  QSize todo = sub->frameGeometry().size();
  EXPECT_LE(todo.width(), 1366);
  EXPECT_LE(todo.height(), 768 - 190) << todo.height();
  for (const char* boton : {"?OK", "?CANCEL", "?Uno", "?Dos"}) {
    auto* b = Widget<QAbstractButton>(w, boton);
    ASSERT_NE(b, nullptr) << boton;
    QRect en_cuerpo(b->mapTo(body, QPoint()), b->size());
    EXPECT_TRUE(body->rect().contains(en_cuerpo)) << boton;
  }
  Capture(w, "formulario");
  EXPECT_EQ(Estrechos(body), std::vector<std::string>{});

  QTest::mouseClick(Widget<QAbstractButton>(w, "?CANCEL"), Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return form_fin.load(); }));
  Server().WindowWidget(marco)->close();
  ASSERT_TRUE(Until([&] { return marco_fin.load(); }));
}

// A lookup's browse opens in front of the form that called it, with the keyboard; after the
// choice the form has the keyboard again, on the entry the lookup filled.
TEST_F(FormularioQtTest, ALookupsBrowseComesToTheFrontAndGivesTheKeyboardBack) {
  dictionary::ProvinciasRecord chaco;
  chaco.Cod_Provincia = 6;
  chaco.Provincia = "Chaco";
  testing::AddRecord(dictionary::ProvinciasDecl(), chaco);
  RegisterProcedure("ExaminarProvinciaPrueba", [](const ProcedureArgs&) {
    ExaminarProvinciaPrueba();
    return std::string();
  });
  SetMessageHook([](const MessageArgs&) { return button::Yes; });  // leaving the form
  std::atomic<bool> marco_fin{false}, form_fin{false};
  RunOnThread(Marco, marco_fin);
  int marco = WaitWindow("Marco de prueba");
  ASSERT_NE(marco, 0);
  RunOnThread(
      [] {
        dictionary::TableAccess& loc = dictionary::Access(dictionary::LocalidadesDecl());
        ASSERT_TRUE(loc.Open());
        ASSERT_TRUE(loc.PrepareInsert());
        dictionary::SolicitudGlobal() = RequestInsert;
        services::UpdateForm form(FormularioLocalidad());
        form.Run();
        loc.Close();
      },
      form_fin);
  int form = WaitWindow(kTituloLocalidad);
  ASSERT_NE(form, 0);
  QWidget* form_top = Server().WindowWidget(form)->window();
  Activate(form);
  auto* provincia = Widget<QLineEdit>(form, "?LOC:COD_PROVINCIA");
  ASSERT_NE(provincia, nullptr);
  provincia->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(Until([&] { return QApplication::focusWidget() == provincia; }));
  QTest::keyClick(provincia, Qt::Key_F2);

  int browse = WaitWindow(kTituloExaminar);
  ASSERT_NE(browse, 0);
  QWidget* browse_top = Server().WindowWidget(browse)->window();
  auto dentro = [](QWidget* ventana) {
    QWidget* f = QApplication::focusWidget();
    return f && f->window() == ventana;
  };
  // In front: the active window, with the keyboard, not beneath the form inside the frame.
  EXPECT_TRUE(Until([&] { return QApplication::activeWindow() == browse_top; }));
  EXPECT_NE(browse_top, Server().WindowWidget(marco));
  EXPECT_TRUE(Until([&] { return dentro(browse_top); }));
  EXPECT_FALSE(form_top->isEnabled());

  auto* elegir = Widget<QAbstractButton>(browse, "?SELECT");
  ASSERT_NE(elegir, nullptr);
  ASSERT_TRUE(Until([&] { return elegir->isEnabled(); }));
  QTest::mouseClick(elegir, Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(browse));
  EXPECT_TRUE(Until([&] { return provincia->text().trimmed() == "6"; }));
  EXPECT_TRUE(Until([&] { return QApplication::activeWindow() == form_top; }));
  EXPECT_TRUE(Until([&] { return dentro(form_top); }));
  EXPECT_EQ(QApplication::focusWidget(), provincia);

  QTest::mouseClick(Widget<QAbstractButton>(form, "?CANCEL"), Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(form));
  ASSERT_TRUE(Until([&] { return form_fin.load(); }));
  Server().WindowWidget(marco)->close();
  ASSERT_TRUE(Until([&] { return marco_fin.load(); }));
  UnregisterProcedure("ExaminarProvinciaPrueba");
  SetMessageHook(nullptr);
}

}  // namespace
}  // namespace merix::rt::qt
