#include "shell/services/focus_highlighter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/settings/paths.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/procedure_window.h"

namespace merix::services {
namespace {

// A form with the kinds the highlighter meets, run on a thread of its own with its highlighter.
class Formulario : public rt::ProcedureWindow {
 public:
  Formulario()
      : rt::ProcedureWindow(rt::WindowKind::Dialog, "Formulario de prueba", "FormularioPrueba"),
        ventana_(GetWindow()),
        resaltado_(ventana_) {
    ventana_.State().width = 200;
    ventana_.State().height = 120;
    int nombre = ventana_.Add(rt::ControlType::Entry, "?Nombre");
    ventana_.Control(nombre).bg = 0xFFFFFF;
    int cuit = ventana_.Add(rt::ControlType::Entry, "?Cuit");
    ventana_.Control(cuit).required = true;
    ventana_.Add(rt::ControlType::Combo, "?Provincia");
    ventana_.Add(rt::ControlType::List, "?Lista");
    ventana_.Add(rt::ControlType::DropList, "?Tipo");
    ventana_.Add(rt::ControlType::Button, "?OK", "&Aceptar");
    AddComponent(resaltado_);
  }
  int Init() override {
    ConfigurarResaltado(resaltado_);
    return rt::kLevelBenign;
  }

 private:
  rt::Window& ventana_;
  FocusHighlighter resaltado_;
};

TEST(FocusHighlighter, ColoursTheFocusedEntryAndGivesItsColourBack) {
  rt::HeadlessDriver ui;
  std::thread t([] {
    Formulario f;
    f.Run();
  });
  int w = ui.WaitWindow("Formulario de prueba");
  ASSERT_NE(w, 0);
  auto select = [&](const char* name) {
    ui.Send(w, name, rt::ev::Selected);
    ASSERT_TRUE(ui.Settle(w));
  };
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(ui.Control(w, "?Nombre").bg, kColorResaltado);  // the first control, on opening
  select("?Nombre");
  EXPECT_EQ(ui.Control(w, "?Nombre").bg, kColorResaltado);

  struct Case {
    const char* control;
    rt::Color expected;
  };
  // Moving on gives the last control its own colour back; only inputs are coloured.
  for (Case c :
       {Case{"?Cuit", kColorResaltado}, Case{"?Provincia", kColorResaltado},
        Case{"?Lista", rt::kNoColor}, Case{"?Tipo", rt::kNoColor}, Case{"?OK", rt::kNoColor}}) {
    select(c.control);
    EXPECT_EQ(ui.Control(w, c.control).bg, c.expected) << c.control;
  }
  EXPECT_EQ(ui.Control(w, "?Nombre").bg, 0xFFFFFF);
  EXPECT_EQ(ui.Control(w, "?Cuit").bg, rt::kNoColor);
  EXPECT_EQ(ui.Control(w, "?Provincia").bg, rt::kNoColor);

  // After a resize the control in focus is marked again.
  select("?Nombre");
  ui.Resize(w, 400, 300, true);
  ASSERT_TRUE(ui.Settle(w));
  EXPECT_EQ(ui.Control(w, "?Nombre").bg, kColorResaltado);
  select("?OK");
  EXPECT_EQ(ui.Control(w, "?Nombre").bg, 0xFFFFFF);

  ui.CloseBox(w);
  ASSERT_TRUE(ui.WaitClosed(w));
  t.join();
}

TEST(FocusHighlighter, TheOnScreenKeyboardIsNeverOn) {
  rt::Window w(rt::WindowKind::Dialog, "x");
  int entry = w.Add(rt::ControlType::Entry, "?E");
  FocusHighlighter h(w);
  ConfigurarResaltado(h);
  EXPECT_FALSE(h.ENABLEOSK);
  h.SetOnScreenKeyboard(true, true);  // keeping the process-wide switch, which is off
  EXPECT_FALSE(h.ENABLEOSK);
  EXPECT_TRUE(h.IsTextInput(entry));
}

}  // namespace
}  // namespace merix::services
