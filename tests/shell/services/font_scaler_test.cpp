#include "shell/services/font_scaler.h"

#include <gtest/gtest.h>

#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "tests/support/temporary_folders.h"

namespace merix::services {
namespace {

class FontScalerTest : public ::testing::Test {
 protected:
  // The start values the main procedure sets at every start.
  static void NuevaEjecucion() {
    dictionary::FijaFuenteVentanaPorDefecto({"Roboto Medium", 9, -1, -1, -1, "WinFont"});
    dictionary::EstadoFuentes.store(3);
  }
  void SetUp() override {
    dictionary::GestorINI().Init(rt::Identity().ini);  // as the main procedure opens it
    NuevaEjecucion();
    for (const char* key : {"FontName", "FontSize", "FontStyle", "Disable"})
      ASSERT_TRUE(ini_.Update("WinFont", key, ""));
  }
  void TearDown() override {
    NuevaEjecucion();
    dictionary::GestorINI().Kill();
  }

  // A form as designed: the window in a regular 8-point font, one entry that takes the window's
  // font, one bold prompt that names the design font itself, a menu and a toolbar button.
  struct Form {
    rt::Window w{rt::WindowKind::Dialog, "Formulario"};
    int entry, bold, item, tool;
    Form() {
      w.State().font = {"MS Sans Serif", 8, rt::kNoColor, 400, 0};
      w.State().width = 200;
      w.State().height = 100;
      entry = w.Add(rt::ControlType::Entry, "?Nombre");
      w.Control(entry).x = 10;
      w.Control(entry).width = 80;
      bold = w.Add(rt::ControlType::Prompt, "?Titulo", "Título");
      w.Control(bold).font = {"MS Sans Serif", 8, rt::kNoColor, rt::kFontBold, 0};
      int bar = w.Add(rt::ControlType::Menubar, "?Menu");
      item = w.Add(rt::ControlType::Item, "?Salir", "&Salir", bar);
      int toolbar = w.Add(rt::ControlType::Toolbar, "?Barra");
      tool = w.Add(rt::ControlType::Button, "?Boton", "", toolbar);
      w.Control(tool).font = {"MS Sans Serif", 8, rt::kNoColor, 400, 0};
    }
  };

  testing::TemporaryFolders folders_;  // the test's own PRUEBA.INI, whatever ran before
  rt::IniFile ini_{".\\PRUEBA.INI"};
};

TEST_F(FontScalerTest, NoWinFontGivesTheProgramFontAndControlsKeepWhatTheySetThemselves) {
  Form f;
  FontScaler scaler(f.w);
  AplicarFuenteDelPrograma(scaler);
  EXPECT_EQ(f.w.State().font.name, "Roboto Medium");
  EXPECT_EQ(f.w.State().font.size, 9);
  EXPECT_EQ(f.w.State().font.style, 400);         // the design's own style
  EXPECT_EQ(f.w.Control(f.entry).font.name, "");  // follows the window
  const rt::Font& bold = f.w.Control(f.bold).font;
  EXPECT_EQ(bold.name, "Roboto Medium");
  EXPECT_EQ(bold.size, 9);
  EXPECT_EQ(bold.style, rt::kFontBold);
  // Menus and the toolbar keep their fonts.
  EXPECT_EQ(f.w.Control(f.tool).font.name, "MS Sans Serif");
  EXPECT_EQ(f.w.Control(f.item).font.name, "MS Sans Serif");
  EXPECT_EQ(f.w.Control(f.item).font.size, 8);
  // Geometry in dialog units stays as designed, and the window closes at its size.
  EXPECT_EQ(f.w.Control(f.entry).x, 10);
  EXPECT_EQ(f.w.Control(f.entry).width, 80);
  EXPECT_EQ(scaler.INITED, 1);
  scaler.UnscaleWindow();
  EXPECT_EQ(scaler.INITED, 0);
  EXPECT_EQ(f.w.State().width, 200);
  EXPECT_EQ(f.w.State().height, 100);
}

TEST_F(FontScalerTest, WinFontIsReadOncePerRun) {
  ASSERT_TRUE(ini_.Update("WinFont", "FontName", "DejaVu Sans"));
  ASSERT_TRUE(ini_.Update("WinFont", "FontSize", "11"));
  Form first;
  FontScaler a(first.w);
  AplicarFuenteDelPrograma(a);
  EXPECT_EQ(first.w.State().font.name, "DejaVu Sans");
  EXPECT_EQ(first.w.State().font.size, 11);

  // A change while the program runs waits for the next start.
  ASSERT_TRUE(ini_.Update("WinFont", "FontName", "Liberation Serif"));
  ASSERT_TRUE(ini_.Update("WinFont", "Disable", "1"));
  Form second;
  FontScaler b(second.w);
  AplicarFuenteDelPrograma(b);
  EXPECT_EQ(second.w.State().font.name, "DejaVu Sans");
  EXPECT_TRUE(dictionary::EstadoFuentes.load() & kFuentesLeidas);
}

TEST_F(FontScalerTest, DisableLeavesTheWindowsFontAndUnscaleDoesNothing) {
  ASSERT_TRUE(ini_.Update("WinFont", "FontName", "DejaVu Sans"));
  ASSERT_TRUE(ini_.Update("WinFont", "Disable", "1"));
  Form f;
  FontScaler scaler(f.w);
  AplicarFuenteDelPrograma(scaler);
  EXPECT_EQ(f.w.State().font.name, "MS Sans Serif");
  EXPECT_EQ(f.w.State().font.size, 8);
  EXPECT_EQ(scaler.INITED, 0);
  f.w.State().width = 300;
  scaler.UnscaleWindow();
  EXPECT_EQ(f.w.State().width, 300);
}

TEST_F(FontScalerTest, MaximisedWindowStaysMaximisedAndScalingCanBeSwitchedOff) {
  Form f;
  f.w.State().maximized = true;
  FontScaler scaler(f.w);
  AplicarFuenteDelPrograma(scaler);
  EXPECT_TRUE(f.w.State().maximized);

  Form g;
  FontScaler off(g.w);
  off.DisableScaling();
  AplicarFuenteDelPrograma(off);
  EXPECT_EQ(g.w.State().font.name, "MS Sans Serif");
}

}  // namespace
}  // namespace merix::services
