// An update form under the Qt back end, opened as a child window of a frame: it sits in the
// frame's area, and the tallest form the layout allows (two columns of rows, a group and
// buttons) shows whole on a 1366x768 screen at the program's font, its OK and Cancel inside it.
// Set MERIX_CAPTURAS to a folder to have the form written there as "formulario.png".
#include <QAbstractButton>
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
#include "runtime/ui/window.h"
#include "shell/services/update_form.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/shell/qt/anchos_qt.h"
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
  RunOnThread(
      [] {
        Window w(WindowKind::MdiFrame, "Marco de prueba");
        SizeWindow(w, 700, 380);
        w.Open();
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
      },
      marco_fin);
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

}  // namespace
}  // namespace merix::rt::qt
