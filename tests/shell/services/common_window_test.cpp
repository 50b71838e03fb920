/*
 * Checks how ColorControls recolours and resizes a control, and what the Enter key does from each
 * kind of control in a running window. The two ColorControls tests build a window with a single
 * control, never open it, set the control's state, make one call and compare. The Enter test runs
 * a CommonWindow on a second thread and drives it by window number through the headless driver.
 * What that window recorded is copied out on its own thread and read only after the join, so no
 * lock is needed.
 */
#include "shell/services/common_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/ui/headless/headless.h"

namespace merix::services {
namespace {

TEST(ColorControls, ByKindAndAttribute) {
  struct Case {
    rt::ControlType type;
    bool required, own, read_only;
    const char* picture;
    rt::Color expected;
  };
  // No row expects this colour back, so a control that starts with it must be repainted.
  constexpr rt::Color kPropio = 0x123456;
  const rt::ControlType E = rt::ControlType::Entry;
  // The rows also fix which mark wins. An entry with its own background that is read-only expects
  // Requerido, so the background outranks read-only. Read-only outranks the money picture: @n$12.2
  // gives SoloLectura with it and Moneda without. A list that is both required and read-only stays
  // at Lista, while read-only alone gives SoloLectura.
  const Case cases[] = {
      {E, true, false, false, "@s20", colores::Requerido},
      {E, false, true, true, "@s20", colores::Requerido},
      {E, false, false, true, "@n$12.2", colores::SoloLectura},
      {E, false, false, false, "@n$12.2", colores::Moneda},
      {E, false, false, false, "@s20", rt::kNoColor},
      {rt::ControlType::Spin, false, false, true, "", colores::SoloLectura},
      {rt::ControlType::Text, true, false, false, "", colores::TextoRequerido},
      {rt::ControlType::Text, false, false, true, "", colores::SoloLectura},
      {rt::ControlType::Text, false, false, false, "", colores::Texto},
      {rt::ControlType::Option, true, false, false, "", colores::Requerido},
      {rt::ControlType::Radio, false, false, true, "", rt::kNoColor},
      {rt::ControlType::Check, false, true, false, "", colores::CasillaRequerida},
      {rt::ControlType::Check, false, false, true, "", rt::kNoColor},
      {rt::ControlType::Combo, true, false, false, "", rt::kNoColor},  // required alone: unchanged
      {rt::ControlType::Combo, false, true, false, "", colores::Requerido},
      {rt::ControlType::DropList, false, false, true, "", colores::SoloLectura},
      {rt::ControlType::List, false, false, true, "", colores::SoloLectura},
      {rt::ControlType::List, true, false, true, "", colores::Lista},
      {rt::ControlType::List, false, false, false, "", colores::Lista},
      {rt::ControlType::Button, true, false, false, "", rt::kNoColor},
  };
  for (const Case& c : cases) {
    rt::Window w(rt::WindowKind::Dialog, "Colores");
    int id = w.Add(c.type, "?Control");
    rt::ControlState& s = w.Control(id);
    s.required = c.required;
    s.read_only = c.read_only;
    s.picture = c.picture;
    // Has to come before the call, because ColorControls reads the background as a mark as well as
    // replacing it: a combo that is only required stays unchanged, one with its own colour becomes
    // Requerido.
    if (c.own) s.bg = kPropio;
    ColorControls(w, SizeRule::kFontAtLeast9);
    EXPECT_EQ(w.Control(id).bg, c.expected)
        << static_cast<int>(c.type) << " required " << c.required << " own " << c.own
        << " read-only " << c.read_only << " " << c.picture;
  }
}

// Each rule raises one measure and leaves the other alone: an entry of font 8 and height 7 ends as
// 9 and 7 under the font rule, as 8 and 9 under the height rule. Both are minimums, so font 10 and
// height 12 stay. Some kinds are exempt: a text keeps font 8 and a radio keeps height 7.
TEST(ColorControls, EachPartsSizeRule) {
  struct Case {
    rt::ControlType type;
    SizeRule rule;
    int font, height;
    int expected_font, expected_height;
  };
  const Case cases[] = {
      {rt::ControlType::Entry, SizeRule::kFontAtLeast9, 8, 7, 9, 7},
      {rt::ControlType::Entry, SizeRule::kFontAtLeast9, 10, 7, 10, 7},
      {rt::ControlType::Entry, SizeRule::kFontAtLeast9, 0, 7, 9, 7},  // the window's 8
      {rt::ControlType::Text, SizeRule::kFontAtLeast9, 8, 7, 8, 7},
      {rt::ControlType::Button, SizeRule::kFontAtLeast9, 7, 7, 9, 7},
      {rt::ControlType::Entry, SizeRule::kHeightAtLeast9, 8, 7, 8, 9},
      {rt::ControlType::List, SizeRule::kHeightAtLeast9, 8, 12, 8, 12},
      {rt::ControlType::Radio, SizeRule::kHeightAtLeast9, 8, 7, 8, 7},
      {rt::ControlType::Check, SizeRule::kHeightAtLeast9, 8, 8, 8, 9},
  };
  for (const Case& c : cases) {
    rt::Window w(rt::WindowKind::Dialog, "Tamaños");
    // A control whose font size is 0 takes this size, so the row with font 0 counts as 8 and must
    // be raised to 9.
    w.State().font.size = 8;
    int id = w.Add(c.type, "?Control");
    w.Control(id).font.size = c.font;
    w.Control(id).height = c.height;
    ColorControls(w, c.rule);
    // A size of 0 is read as the window's 8, which must match the size set above. If the rule
    // skipped the font 0 row, this would give 8 and the check for 9 would fail.
    int font = w.Control(id).font.size ? w.Control(id).font.size : 8;
    EXPECT_EQ(font, c.expected_font) << static_cast<int>(c.type);
    EXPECT_EQ(w.Control(id).height, c.expected_height) << static_cast<int>(c.type);
  }
}

// A window of every kind Enter meets, with the common steps.
class Ventana : public CommonWindow {
 public:
  // The order of the Add calls is the Tab order the test relies on: Enter in ?Ultimo must land on
  // ?OK, and two Tabs from ?Ultimo must reach ?CANCEL.
  explicit Ventana(bool with_default)
      : CommonWindow(rt::WindowKind::Dialog, "Enter", "VentanaEnter") {
    rt::Window& w = GetWindow();
    w.Bind(w.Add(rt::ControlType::Entry, "?Uno"), rt::BindText(uno_));
    w.Bind(w.Add(rt::ControlType::Text, "?Notas"), rt::BindText(notas_));
    int lista = w.Add(rt::ControlType::List, "?Lista");
    w.SetFormat(lista, "40L(2)|M~Nombre~@s20@");
    // One row is enough for the test to pick row 1 and so bring the focus to the list.
    w.Control(lista).rows = {rt::TextRow({"Ana"})};
    int tipo = w.Add(rt::ControlType::DropList, "?Tipo");
    w.SetChoices(tipo, "A|B");
    w.Bind(w.Add(rt::ControlType::Entry, "?Ultimo"), rt::BindText(ultimo_));
    int ok = w.Add(rt::ControlType::Button, "?OK", "&OK");
    w.Control(ok).is_default = with_default;
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCEL", "&Cancelar");
  }
  int Init() override {
    Open();
    PrepareOpenedWindow();
    return rt::kLevelBenign;
  }
  // Keeps only the first button pressed. The test closes most windows with ?CANCEL, and that press
  // must not hide an earlier one: Enter on ?Lista records ?OK, which the closing press leaves in
  // place.
  int OnAccepted(int control) override {
    if (control == GetWindow().Find("?OK") && pressed_.empty()) pressed_ = "?OK";
    if (control == cancelar_) {
      if (pressed_.empty()) pressed_ = "?CANCEL";
      Post(rt::ev::CloseWindow);
    }
    return CommonWindow::OnAccepted(control);
  }
  std::string uno_, notas_, ultimo_;
  std::string pressed_;
  int cancelar_ = 0;
};

TEST(EnterAsTab, WhatEnterDoesWhere) {
  struct Case {
    const char* focus;
    bool with_default;
    // Empty where the focus is not checked: the window of the ?CANCEL row closes on Enter.
    const char* focus_after;
    // Empty when Enter itself should press no button; the recorded name is then the ?CANCEL of the
    // test's closing press.
    const char* pressed;
  };
  const Case cases[] = {
      {"?Uno", true, "?Notas", ""},
      {"?Ultimo", true, "?OK", ""},       // the last entry moves on as Tab
      {"?CANCEL", true, "", "?CANCEL"},   // a focused button is pressed
      {"?Lista", true, "?Lista", "?OK"},  // a plain list presses the default button
      {"?Lista", false, "?Lista", ""},    // ... and nothing without one
      {"?Tipo", true, "?Ultimo", ""},     // a drop list moves on
      {"?Notas", true, "?Notas", ""},     // a multi-line text breaks the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    rt::HeadlessDriver ui;
    std::string pressed, notas;
    // The window lives and dies on this thread, so its results are copied to locals that outlast
    // it.
    std::thread t([&] {
      Ventana v(c.with_default);
      v.Run();
      pressed = v.pressed_;
      notas = v.notas_;
    });
    int w = ui.WaitWindow("Enter");
    ASSERT_NE(w, 0);
    ASSERT_TRUE(ui.Settle(w));
    std::string focus = c.focus;
    // The focus is moved by an action that suits each kind of control: picking a row, choosing a
    // value, typing or tabbing.
    if (focus == "?Lista") {
      ui.PickRow(w, "?Lista", 1);
    } else if (focus == "?Tipo") {
      ui.Choose(w, "?Tipo", "B");
    } else if (focus == "?CANCEL") {
      ui.Type(w, "?Ultimo", "");
      ui.Key(w, rt::key::Tab);
      ui.Key(w, rt::key::Tab);
    } else {
      ui.Type(w, c.focus, "");
    }
    ASSERT_TRUE(ui.Settle(w));
    if (focus == "?Notas") ui.Keys(w, "a");
    ui.Key(w, rt::key::Enter);
    // Enter on ?CANCEL closes the window, so there is no focus left to ask for and no second press
    // to make.
    if (focus != "?CANCEL") {
      ASSERT_TRUE(ui.Settle(w));
      ASSERT_TRUE(ui.Settle(w));  // the keys Enter pressed, at the flush
      ASSERT_TRUE(ui.Settle(w));
      if (*c.focus_after) {
        EXPECT_EQ(ui.FocusName(w), c.focus_after) << c.focus;
      }
      if (focus == "?Notas") ui.Key(w, rt::key::Tab);  // leaves it
      ASSERT_TRUE(ui.Settle(w));
      ui.Press(w, "?CANCEL");
    }
    ASSERT_TRUE(ui.WaitClosed(w));
    t.join();
    EXPECT_EQ(pressed, *c.pressed ? c.pressed : "?CANCEL") << c.focus;
    if (std::string(c.focus) == "?Notas") {
      EXPECT_EQ(notas, "a\n");
    }
  }
}

}  // namespace
}  // namespace merix::services
