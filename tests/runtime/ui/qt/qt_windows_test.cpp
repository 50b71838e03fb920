// Windows of procedure threads shown by the Qt back end on the offscreen platform, driven as a
// user would drive them: what the widgets show, and which events reach the owning thread.
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/threads/context.h"
#include "runtime/threads/failures.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/fonts.h"
#include "runtime/ui/qt/list_control.h"
#include "runtime/ui/qt/window_mirror.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

std::string Describe(const Event& e, const Window& w) {
  std::string control = e.control ? w.Control(e.control).name + " " : "";
  switch (e.code) {
    case ev::Accepted:
      return control + "accepted" + (e.row ? " row " + std::to_string(e.row) : "");
    case ev::NewSelection:
      return control + "row " + std::to_string(e.row);
    case ev::ScrollUp:
      return control + "scroll up";
    case ev::ScrollDown:
      return control + "scroll down";
    case ev::PageUp:
      return control + "page up";
    case ev::PageDown:
      return control + "page down";
    case ev::ScrollTop:
      return control + "top";
    case ev::ScrollBottom:
      return control + "bottom";
    case ev::MouseDown:
      return control + "mouse down row " + std::to_string(e.row);
    case ev::AlertKey:
      return control + "alert " + std::to_string(e.keycode);
    case ev::CloseWindow:
      return "close";
    default:
      return {};
  }
}

// The sales browse's list: three voucher-identity columns under one heading, colours, a tip, an
// icon column and two hidden columns.
constexpr const char* kVentasFormat =
    "50L(2)|M~Fecha~@d17@P[11C|F*P@s2@7C|F*P@s1@50R|F*P@P####-########P@]|M~Comprobante~C"
    "189L(2)|M*~Cliente~@s40@P10L|FI~P~@n3@P60R|M~Total~@n$-17.2@P480L|M~Descripcion~@s120@P"
    "0D|M~En Edicion~@n3@0R|M~Cod.~@n6@";

ListRow VentaRow(const std::string& fecha, const std::string& cliente, const std::string& total,
                 int icon) {
  ListRow row = TextRow({fecha, "FC", "A", "0001-00000012", cliente, "", total, "", "0", "7"});
  row[0].tip = "Fecha del comprobante";
  row[5].icon = icon;
  return row;
}

TEST_F(QtTest, BrowseListShowsItsFormatAndSendsScrollsAndRowsToItsOwner) {
  Log log;
  std::atomic<bool> done{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Ventas (Facturación)");
        SizeWindow(w, 400, 150);
        int list = AddPlaced(w, ControlType::List, "?Lista", 4, 4, 390, 120);
        ControlState& l = w.Control(list);
        w.SetFormat(list, kVentasFormat);
        w.SetChoices(list, "~BoxOff.ico|~BoxOn.ico");
        l.rows = {VentaRow("01/03/2026", "Pérez Hnos.", "1.210,00", 1),
                  VentaRow("02/03/2026", "La Estrella S.A.", "15.000,50", 2),
                  VentaRow("05/03/2026", "Núñez, Ana", "99,99", 1)};
        l.rows[1][4].colors.fg = 0x0000FF;  // red
        l.rows[1][4].colors.selected_bg = 0x00FF00;
        l.selected = 1;
        int cerrar = AddPlaced(w, ControlType::Button, "?Cerrar", 344, 130, 50, 14, "&Cerrar");
        w.Control(cerrar).icon = "WACLOSE.ICO";
        w.Open();
        while (auto e = w.Accept()) {
          std::string line = Describe(*e, w);
          if (!line.empty()) log.Add(line);
          if ((e->code == ev::Accepted && e->control == cerrar) || e->code == ev::CloseWindow)
            w.Close();
        }
      },
      done);
  int w = WaitWindow("Ventas (Facturación)");
  ASSERT_NE(w, 0);
  Activate(w);
  auto* list = Widget<ListControl>(w, "?Lista");
  ASSERT_NE(list, nullptr);
  QTreeWidget* tree = list->Tree();
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 3; }));

  // Columns as the format lays them out, in the window's dialog units.
  DialogUnits units(Server().Mirror(w)->WindowFont());
  EXPECT_EQ(tree->columnCount(), 10);
  EXPECT_EQ(tree->headerItem()->text(4).toStdString(), "Cliente");
  EXPECT_EQ(tree->columnWidth(4), units.ToPixelsX(189));
  EXPECT_TRUE(tree->isColumnHidden(8));
  EXPECT_TRUE(tree->isColumnHidden(9));
  EXPECT_EQ(tree->topLevelItem(0)->textAlignment(6) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(tree->header()->sectionResizeMode(1), QHeaderView::Fixed);
  EXPECT_EQ(tree->header()->sectionResizeMode(4), QHeaderView::Interactive);
  // The heading over the three voucher columns is shown above the headers.
  QWidget* band = nullptr;
  for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child != tree && child->isVisible()) band = child;
  ASSERT_NE(band, nullptr);
  EXPECT_LT(band->geometry().bottom(), tree->geometry().top() + 1);
  // Cells: text, colours, icon, tip.
  QTreeWidgetItem* second = tree->topLevelItem(1);
  EXPECT_EQ(second->text(4).toStdString(), "La Estrella S.A.");
  EXPECT_EQ(second->foreground(4).color(), QColor(255, 0, 0));
  EXPECT_FALSE(second->icon(5).isNull());
  EXPECT_EQ(tree->topLevelItem(0)->toolTip(0).toStdString(), "Fecha del comprobante");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  Capture(w, "examinar-ventas");

  // Keys move through the loaded rows; past them the owner is asked to scroll.
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);  // past the last row
  QTest::keyClick(tree, Qt::Key_PageDown);
  QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
  ASSERT_TRUE(Until([&] { return log.Has("?Lista bottom"); }));
  QWheelEvent wheel(QPointF(10, 10), tree->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree->viewport(), &wheel);
  // The row under the mouse travels with the press.
  QRect row2 = tree->visualItemRect(tree->topLevelItem(1));
  QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, row2.center());
  ASSERT_TRUE(Until([&] { return log.Has("?Lista mouse down row 2"); }));
  QTest::mouseClick(Widget<QPushButton>(w, "?Cerrar"), Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
  std::vector<std::string> lines = log.Lines();
  std::vector<std::string> expected = {
      "?Lista row 2",  "?Lista row 3",     "?Lista scroll down",      "?Lista page down",
      "?Lista bottom", "?Lista scroll up", "?Lista mouse down row 2", "?Cerrar accepted"};
  EXPECT_EQ(lines, expected);
}

TEST_F(QtTest, TypedTextAndPressedButtonsReachTheOwningThreadInOrder) {
  Log log;
  std::atomic<bool> done{false};
  std::string nombre;
  long codigo = 0, activa = 0;
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Actualizar Provincia");
        SizeWindow(w, 200, 80);
        AddPlaced(w, ControlType::Prompt, "?Prompt1", 4, 6, 40, 10, "&Nombre:");
        int n = AddPlaced(w, ControlType::Entry, "?PRO:Nombre", 50, 4, 120, 12);
        w.Control(n).picture = "@s20";
        w.Bind(n, BindText(nombre));
        AddPlaced(w, ControlType::Prompt, "?PromptAño", 4, 22, 40, 10, "&Código:");
        int c = AddPlaced(w, ControlType::Entry, "?PRO:Codigo", 50, 20, 30, 12);
        w.Control(c).message = "Código de la provincia";
        w.Control(c).picture = "@n4";
        w.Bind(c, BindNumber(codigo));
        int a = AddPlaced(w, ControlType::Check, "?Activa", 50, 36, 60, 10, "Activa");
        w.Bind(a, BindCheck(activa));
        int ok = AddPlaced(w, ControlType::Button, "?OK", 90, 60, 50, 14, "&Aceptar");
        w.Control(ok).is_default = true;
        w.Control(ok).icon = "WAOK.ICO";
        int cancel = AddPlaced(w, ControlType::Button, "?Cancel", 144, 60, 50, 14, "&Cancelar");
        w.Control(cancel).icon = "WACANCEL.ICO";
        w.State().status = {{60, "Provincias"}, {-1, "Listo"}};
        w.Open();
        while (auto e = w.Accept()) {
          std::string line = Describe(*e, w);
          if (!line.empty()) log.Add(line);
          if (e->code == ev::Accepted && (e->control == ok || e->control == cancel)) w.Close();
        }
      },
      done);
  int w = WaitWindow("Actualizar Provincia");
  ASSERT_NE(w, 0);
  Activate(w);
  auto* nombre_edit = Widget<QLineEdit>(w, "?PRO:Nombre");
  auto* codigo_edit = Widget<QLineEdit>(w, "?PRO:Codigo");
  ASSERT_TRUE(nombre_edit && codigo_edit);
  EXPECT_TRUE(nombre_edit->hasFocus());  // the first field takes the focus
  EXPECT_EQ(nombre_edit->maxLength(), 20);
  EXPECT_EQ(codigo_edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(Widget<QLabel>(w, "?Prompt1")->buddy(), nombre_edit);  // "&Nombre:" leads there
  // Control names compare case-free over every letter, as the window model compares them.
  auto* codigo_prompt = Widget<QLabel>(w, "?PROMPTAÑO");
  ASSERT_NE(codigo_prompt, nullptr);
  EXPECT_EQ(codigo_prompt->buddy(), codigo_edit);
  EXPECT_TRUE(Widget<QPushButton>(w, "?OK")->isDefault());
  Capture(w, "formulario-provincia");

  Type(nombre_edit, QStringLiteral("Río Negro"));
  QTest::keyClick(nombre_edit, Qt::Key_Tab);  // leaves the field: it is accepted
  ASSERT_TRUE(Until([&] { return codigo_edit->hasFocus(); }));
  QStatusBar* status = Server().WindowWidget(w)->findChild<QStatusBar*>();
  ASSERT_NE(status, nullptr);
  auto zones = status->findChildren<QLabel*>();
  ASSERT_EQ(zones.size(), 2);
  EXPECT_EQ(zones[0]->text().toStdString(), "Código de la provincia");  // the field's message
  QTest::keyClicks(codigo_edit, "62");
  QTest::mouseClick(Widget<QCheckBox>(w, "?Activa"), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return log.Has("?Activa accepted"); }));
  Widget<QCheckBox>(w, "?Activa")->setFocus();
  QTest::keyClick(Widget<QCheckBox>(w, "?Activa"), Qt::Key_Return);  // the default button
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"?PRO:Nombre accepted", "?PRO:Codigo accepted",
                                                   "?Activa accepted", "?OK accepted"}));
  EXPECT_EQ(nombre, "Río Negro");
  EXPECT_EQ(codigo, 62);
  EXPECT_EQ(activa, 1);
}

// The program's end closes a window whose text box holds typed text with no event of its own:
// the text reaches the owner before the close request, so its close handling can keep it. The
// frame's close asks each window in turn; a refused login ends the program at once.
TEST_F(QtTest, TheProgramsEndHandsOverTheTypedTextBeforeTheCloseRequest) {
  struct Case {
    const char* end;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the frame's close", [] { EXPECT_TRUE(CloseOtherThreadsWindows(5000)); }},
      {"the program's end", [] { RequestProgramEnd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Log log;
    std::atomic<bool> done{false};
    OpenNotes(
        [&](const Event& e, const std::string& nota) {
          if (e.code == ev::Accepted && e.control) log.Add("accepted " + nota);
          if (e.code == ev::CloseDown) log.Add("close down " + nota);
        },
        done);
    int w = TypeNote(QStringLiteral("llamar el lunes"));
    ASSERT_NE(w, 0);
    std::atomic<bool> fin{false};
    RunOnThread(c.run, fin);
    const bool ended = Until([&] { return fin.load() && done.load(); });
    ResetProgramEnd();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WaitClosed(w));  // gone from the screen before the next case looks for it
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"accepted llamar el lunes", "close down llamar el lunes"}));
  }
}

// A message raised by a click into another field of a form (the field left is checked) stands
// over that form, not only over the frame: the window manager keeps it above the form, which the
// user may click again while the message is up.
TEST_F(QtTest, AMessageRaisedByAFormStandsAboveIt) {
  std::atomic<bool> done{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Formulario");
        SizeWindow(w, 200, 60);
        int campo = AddPlaced(w, ControlType::Entry, "?Campo", 4, 4, 100, 12);
        AddPlaced(w, ControlType::Entry, "?Otro", 4, 20, 100, 12);
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted && e->control == campo)
            Message("El código no existe.", "Dato no válido", kIconExclamation);
          if (e->code == ev::CloseWindow || e->code == ev::CloseDown) w.Close();
        }
      },
      done);
  int w = WaitWindow("Formulario");
  ASSERT_NE(w, 0);
  Activate(w);
  QWidget* campo = Server().ControlWidget(w, "?Campo");
  ASSERT_NE(campo, nullptr);
  campo->setFocus();
  Type(campo, QStringLiteral("99"));
  QTest::mouseClick(Server().ControlWidget(w, "?Otro"), Qt::LeftButton);
  int m = WaitWindow("Dato no válido");
  ASSERT_NE(m, 0);
  QWidget* form = Server().WindowWidget(w)->window();
  QWidget* message = Server().WindowWidget(m)->window();
  ASSERT_TRUE(Until([&] { return message->isVisible(); }));
  ASSERT_NE(message->windowHandle(), nullptr);
  EXPECT_EQ(message->windowHandle()->transientParent(), form->windowHandle());
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    // Under a window manager: the form brought forward again leaves the message over it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(message));
    form->raise();
    form->activateWindow();
    const QPoint centre = message->geometry().center();
    EXPECT_TRUE(
        Until([&] { return QGuiApplication::topLevelAt(centre) == message->windowHandle(); }));
  }
  Widget<QPushButton>(m, "?Boton1")->click();
  ASSERT_TRUE(WaitClosed(m));
  ASSERT_TRUE(Until([&] { return form->isEnabled(); }));
  form->close();
  ASSERT_TRUE(Until([&] { return done.load(); }));
}

// A message box of the runtime: Spanish captions and the default button; Enter presses the
// default button, which the box gives the focus; Esc is the close box.
TEST_F(QtTest, MessageBoxAnswersWithTheButtonPressed) {
  struct Case {
    int key;
    unsigned expected;
  };
  for (Case c : {Case{Qt::Key_Return, button::No}, Case{Qt::Key_Escape, button::Cancel}}) {
    std::atomic<bool> done{false};
    std::atomic<unsigned> answer{0};
    RunOnThread(
        [&] {
          answer = Message("¿Desea guardar los cambios?", "Guardar Registro", kIconQuestion,
                           button::Yes | button::No | button::Cancel, button::No);
        },
        done);
    int w = WaitWindow("Guardar Registro");
    ASSERT_NE(w, 0);
    Activate(w);
    auto* no = Widget<QPushButton>(w, "?Boton2");
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->text().toStdString(), "&No");
    EXPECT_TRUE(no->isDefault());
    EXPECT_EQ(Widget<QPushButton>(w, "?Boton3")->text().toStdString(), "Cancelar");
    EXPECT_EQ(Widget<QLabel>(w, "?Texto")->text().toStdString(), "¿Desea guardar los cambios?");
    QTest::keyClick(Server().WindowWidget(w)->focusWidget(), static_cast<Qt::Key>(c.key));
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
    EXPECT_EQ(answer, c.expected);
  }
}

// A long question without line breaks (the damaged-file question asked before the frame) breaks
// into lines: the window stands within the screen with every button in sight.
TEST_F(QtTest, ALongMessageWrapsWithinTheScreen) {
  std::string texto = "Se encontró dañado el archivo de datos";
  while (texto.size() < 600) texto += " Ventas.dat, que no se pudo abrir en la última ejecución";
  texto += ". ¿Desea repararlo ahora?";
  std::atomic<bool> done{false};
  std::atomic<unsigned> answer{0};
  RunOnThread(
      [&] { answer = Message(texto, "Archivo dañado", kIconQuestion, button::Yes | button::No); },
      done);
  int w = WaitWindow("Archivo dañado");
  ASSERT_NE(w, 0);
  QWidget* top = Server().WindowWidget(w);
  ASSERT_TRUE(Until([&] { return top->isVisible(); }));
  const QRect screen = top->screen()->availableGeometry();
  EXPECT_LE(top->width(), screen.width());
  auto* label = Widget<QLabel>(w, "?Texto");
  ASSERT_NE(label, nullptr);
  EXPECT_GT(label->height(), 3 * label->fontMetrics().height());  // several lines
  for (const char* name : {"?Boton1", "?Boton2"}) {
    auto* b = Widget<QPushButton>(w, name);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(top->rect().contains(QRect(b->mapTo(top, QPoint(0, 0)), b->size()))) << name;
  }
  Widget<QPushButton>(w, "?Boton2")->click();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(answer, button::No);
}

// A form of one thread disables only its own thread's windows beneath it: the browse of another
// thread goes on taking the user's input.
TEST_F(QtTest, AWindowOfOneThreadWorksWhileAnotherThreadsFormIsOpen) {
  std::atomic<bool> done_a{false}, done_b{false};
  std::atomic<int> presses{0};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Examinar Clientes");
        SizeWindow(w, 120, 40);
        int contar = AddPlaced(w, ControlType::Button, "?Contar", 0, 0, 50, 14, "Contar");
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Accepted && e->control == contar) ++presses;
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      done_a);
  RunOnThread(
      [&] {
        Window browse(WindowKind::Dialog, "Examinar Proveedores");
        SizeWindow(browse, 120, 40);
        int agregar = AddPlaced(browse, ControlType::Button, "?Agregar", 0, 0, 50, 14, "&Agregar");
        browse.Open();
        while (auto e = browse.Accept()) {
          if (e->code == ev::Accepted && e->control == agregar) {
            Window form(WindowKind::Dialog, "Actualizar Proveedor");
            SizeWindow(form, 120, 40);
            form.Add(ControlType::Entry, "?PRV:Nombre");
            form.Open();
            while (auto f = form.Accept())
              if (f->code == ev::CloseWindow) form.Close();
          }
          if (e->code == ev::CloseWindow) browse.Close();
        }
      },
      done_b);
  int clientes = WaitWindow("Examinar Clientes");
  int proveedores = WaitWindow("Examinar Proveedores");
  ASSERT_TRUE(clientes && proveedores);
  QTest::mouseClick(Widget<QPushButton>(proveedores, "?Agregar"), Qt::LeftButton);
  int form = WaitWindow("Actualizar Proveedor");
  ASSERT_NE(form, 0);
  ASSERT_TRUE(Until([&] { return !Server().WindowWidget(proveedores)->isEnabled(); }));
  EXPECT_TRUE(Server().WindowWidget(clientes)->isEnabled());
  for (int i = 0; i < 3; ++i)
    QTest::mouseClick(Widget<QPushButton>(clientes, "?Contar"), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return presses == 3; }));
  EXPECT_TRUE(Server().IsOpen(form));
  // The close box of the form; its browse comes back to life.
  Server().WindowWidget(form)->close();
  ASSERT_TRUE(WaitClosed(form));
  ASSERT_TRUE(Until([&] { return Server().WindowWidget(proveedores)->isEnabled(); }));
  Server().WindowWidget(proveedores)->close();
  Server().WindowWidget(clientes)->close();
  ASSERT_TRUE(Until([&] { return done_a && done_b; }));
}

// After an alerted key the owner moves the focus; what the user typed meanwhile lands there,
// however long the owner takes to answer (a loaded machine takes seconds).
TEST_F(QtTest, KeysTypedAfterAnAlertedKeyWaitForTheOwnersNextFlush) {
  for (int lento_ms : {0, 2500}) {
    SCOPED_TRACE("el dueño tarda " + std::to_string(lento_ms) + " ms");
    std::atomic<bool> done{false};
    std::string uno, dos;
    Log log;
    // The handler of F2 goes on only once the test has typed after it: a slow handler, however
    // slow or fast the machine is.
    std::promise<void> typed;
    std::shared_future<void> typed_gate = typed.get_future().share();
    RunOnThread(
        [&, typed_gate] {
          Window w(WindowKind::Dialog, "Buscar");
          SizeWindow(w, 120, 40);
          int a = AddPlaced(w, ControlType::Entry, "?Uno", 0, 0, 60, 12);
          w.Bind(a, BindText(uno));
          int b = AddPlaced(w, ControlType::Entry, "?Dos", 0, 16, 60, 12);
          w.Bind(b, BindText(dos));
          w.Alert(key::F2);
          w.Open();
          while (auto e = w.Accept()) {
            std::string line = Describe(*e, w);
            if (!line.empty()) log.Add(line);
            if (e->code == ev::AlertKey) {
              typed_gate.wait();
              std::this_thread::sleep_for(std::chrono::milliseconds(lento_ms));
              w.Select(b);
            }
            if (e->code == ev::CloseWindow) w.Close();
          }
        },
        done);
    int w = WaitWindow("Buscar");
    ASSERT_NE(w, 0);
    Activate(w);
    auto* first = Widget<QLineEdit>(w, "?Uno");
    auto* second = Widget<QLineEdit>(w, "?Dos");
    QTest::keyClicks(first, "ab");
    QTest::keyClick(first, Qt::Key_F2);
    QTest::keyClicks(first, "xyz");  // typed before the owner has handled F2
    typed.set_value();
    EXPECT_TRUE(Until([&] { return second->text() == "xyz"; }));  // the window still closes
    EXPECT_EQ(first->text().toStdString(), "ab");
    EXPECT_TRUE(log.Has("?Uno alert 113"));
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(Until([&] { return done.load(); }));
    ASSERT_TRUE(WaitClosed(w));
    EXPECT_EQ(uno, "ab");  // the alert carried the text as the user left it
  }
}

// A window is opened before its owner's opening code has run (where the focus starts, the keys
// it alerts): what the user types before the owner's first flush waits for it, and lands where
// that flush puts the focus.
TEST_F(QtTest, KeysTypedBeforeTheOwnersFirstFlushWaitForIt) {
  std::atomic<bool> done{false};
  std::string uno, dos;
  std::promise<void> typed;
  std::shared_future<void> typed_gate = typed.get_future().share();
  RunOnThread(
      [&, typed_gate] {
        Window w(WindowKind::Dialog, "Ingreso");
        SizeWindow(w, 120, 40);
        int a = AddPlaced(w, ControlType::Entry, "?Uno", 0, 0, 60, 12);
        w.Bind(a, BindText(uno));
        int b = AddPlaced(w, ControlType::Entry, "?Dos", 0, 16, 60, 12);
        w.Bind(b, BindText(dos));
        w.Open();
        typed_gate.wait();  // the owner's opening code is slow
        w.Select(b);
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow) w.Close();
      },
      done);
  int w = WaitWindow("Ingreso");
  ASSERT_NE(w, 0);
  auto* first = Widget<QLineEdit>(w, "?Uno");
  auto* second = Widget<QLineEdit>(w, "?Dos");
  ASSERT_TRUE(first && second);
  QTest::keyClicks(first, "xyz");
  typed.set_value();
  EXPECT_TRUE(Until([&] { return second->text() == "xyz"; }));  // the window still closes
  EXPECT_EQ(first->text().toStdString(), "");
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  ASSERT_TRUE(WaitClosed(w));
}

// Option groups, drop lists and the tabs of a sheet: the owner gets the chosen value, and only
// the chosen tab's controls show.
TEST_F(QtTest, OptionsDropListsAndTabsSendTheChosenValue) {
  Log log;
  std::atomic<bool> done{false};
  std::string categoria = "RI", zona;
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Actualizar Cliente");
        SizeWindow(w, 220, 120);
        int sheet = AddPlaced(w, ControlType::Sheet, "?Hoja", 2, 2, 216, 110);
        int general = w.Add(ControlType::Tab, "?General", "&General", sheet);
        int otros = w.Add(ControlType::Tab, "?Otros", "&Otros", sheet);
        int iva =
            AddPlaced(w, ControlType::DropList, "?CLI:Categoria", 10, 24, 120, 12, "", general);
        w.SetChoices(iva, "Responsable Inscripto|#RI|Monotributo|#MT|Consumidor Final|#CF");
        w.Bind(iva, BindText(categoria));
        int option =
            AddPlaced(w, ControlType::Option, "?CLI:Zona", 10, 44, 120, 40, "Zona", general);
        w.Bind(option, BindText(zona));
        int norte = AddPlaced(w, ControlType::Radio, "?Norte", 16, 56, 50, 10, "Norte", option);
        w.Control(norte).radio_value = "N";
        int sur = AddPlaced(w, ControlType::Radio, "?Sur", 16, 68, 50, 10, "Sur", option);
        w.Control(sur).radio_value = "S";
        AddPlaced(w, ControlType::Entry, "?CLI:Nota", 10, 24, 120, 12, "", otros);
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::NewSelection && e->control == sheet)
            log.Add("tab " + w.Control(sheet).value);
          if (e->code == ev::Accepted && e->control)
            log.Add(w.Control(e->control).name + " = " + e->value.value_or(""));
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      done);
  int w = WaitWindow("Actualizar Cliente");
  ASSERT_NE(w, 0);
  Activate(w);
  auto* combo = Widget<QComboBox>(w, "?CLI:Categoria");
  auto* nota = Widget<QLineEdit>(w, "?CLI:Nota");
  ASSERT_TRUE(combo && nota);
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText().toStdString(), "Responsable Inscripto");  // the value "RI"
  EXPECT_TRUE(combo->isVisible());
  EXPECT_FALSE(nota->isVisible());  // on the tab not chosen
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // the next choice
  QTest::mouseClick(Widget<QRadioButton>(w, "?Sur"), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return log.Has("?CLI:Zona = S"); }));
  QTabBar* tabs = Server().ControlWidget(w, "?Hoja")->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(1).toStdString(), "&Otros");
  EXPECT_GT(tabs->height(), 0);  // the strip is shown
  tabs->setCurrentIndex(1);      // as the user's click does
  EXPECT_TRUE(nota->isVisible());
  EXPECT_FALSE(combo->isVisible());
  ASSERT_TRUE(Until([&] { return log.Has("tab 2"); }));
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"?CLI:Categoria = MT", "?CLI:Zona = S", "tab 2"}));
  EXPECT_EQ(categoria, "MT");
  EXPECT_EQ(zona, "S");
}

// What escapes the UI server's work is reported, a procedure thread that asked gets an empty
// answer instead of waiting for ever, and the server goes on serving windows.
TEST_F(QtTest, AnErrorInTheUiServerIsReportedAndItGoesOn) {
  std::mutex mutex;
  std::vector<std::string> failures;
  SetFailureHook([&](const Failure& f) {
    std::lock_guard lock(mutex);
    failures.push_back(f.Text());
  });
  auto reported = [&](std::size_t n) {
    std::lock_guard lock(mutex);
    return failures.size() == n;
  };
  QMetaObject::invokeMethod(
      qApp, [] { throw std::runtime_error("fuente rota"); }, Qt::QueuedConnection);
  ASSERT_TRUE(Until([&] { return reported(1); }));

  std::atomic<bool> done{false};
  std::atomic<int> answer{-1};
  RunOnThread(
      [&] {
        answer = backend_->Call<int>([](UiServer&, std::function<void(int)>) -> void {
          throw std::runtime_error("sin portapapeles");
        });
        Window w(WindowKind::Dialog, "Sigue");
        SizeWindow(w, 60, 20);
        w.Open();
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow) w.Close();
      },
      done);
  const int w = WaitWindow("Sigue");
  ASSERT_NE(w, 0);
  EXPECT_EQ(answer, 0);
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(Until([&] { return done.load() && reported(2); }));
  EXPECT_EQ(failures, (std::vector<std::string>{"Error en el manejo de las ventanas: fuente rota",
                                                "Error en el manejo de las ventanas: "
                                                "sin portapapeles"}));
  SetFailureHook(nullptr);
}

}  // namespace
}  // namespace merix::rt::qt
