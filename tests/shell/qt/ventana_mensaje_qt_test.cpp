// The program's message window under the Qt back end: laid out in dialog units around its text,
// icon and buttons, answering with the button the user pressed.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "runtime/ui/message.h"
#include "runtime/ui/qt/window_mirror.h"
#include "shell/services/ventana_mensaje.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

// The program's message window laid out in dialog units around its text, icon and buttons.
TEST_F(QtTest, VentanaMensajeShowsItsTextIconAndDefaultButton) {
  struct Case {
    int key;
    unsigned expected;
  };
  for (Case c : {Case{Qt::Key_Escape, 64u}, Case{Qt::Key_Return, 64u}}) {  // Enter: the default
    std::atomic<bool> done{false};
    std::atomic<unsigned> answer{0};
    RunOnThread(
        [&] {
          answer = services::VentanaMensaje(
              "¿ Desea guardar los cambios?|Los datos ingresados se perderán.",
              std::string_view("Guardar Registro"), std::string_view(kIconQuestion),
              std::string_view("70"), 64);
        },
        done);
    int w = WaitWindow("Guardar Registro");
    ASSERT_NE(w, 0);
    QWidget* top = Server().WindowWidget(w);
    ASSERT_TRUE(Until([&] { return top->isVisible(); }));  // shown once laid out
    Activate(w);
    auto* si = Widget<QPushButton>(w, "?BUTTON1");
    auto* cancelar = Widget<QPushButton>(w, "?BUTTON3");
    ASSERT_TRUE(si && cancelar);
    EXPECT_EQ(si->text().toStdString(), "&Si");
    EXPECT_EQ(cancelar->text().toStdString(), "Cancelar");
    EXPECT_TRUE(cancelar->isDefault());
    EXPECT_FALSE(si->isDefault());
    auto* fourth = Widget<QPushButton>(w, "?BUTTON4");
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->isVisible());
    auto* text = Widget<QLabel>(w, "?TEXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(),
              "¿ Desea guardar los cambios?\nLos datos ingresados se perderán.");
    // The measured text fits its label, above the buttons, and everything fits the window.
    EXPECT_GE(text->width(), text->sizeHint().width());
    EXPECT_GE(text->height(), text->sizeHint().height());
    EXPECT_LT(text->geometry().bottom(), si->geometry().top());
    QRect client = text->parentWidget()->rect();
    for (QWidget* part :
         {static_cast<QWidget*>(text), static_cast<QWidget*>(si), static_cast<QWidget*>(cancelar)})
      EXPECT_TRUE(client.contains(part->geometry())) << part->property(kControlProperty).toInt();
    auto* image = Widget<QLabel>(w, "?IMAGE");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isVisible());
    EXPECT_FALSE(image->pixmap().isNull());
    auto* cartel = Widget<QLabel>(w, "?CARTELF12");
    ASSERT_NE(cartel, nullptr);
    EXPECT_EQ(cartel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    if (c.key == Qt::Key_Escape) Capture(w, "ventana-mensaje");
    QTest::keyClick(top->focusWidget(), static_cast<Qt::Key>(c.key));
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
    EXPECT_EQ(answer, c.expected);
  }
}

}  // namespace
}  // namespace merix::rt::qt
