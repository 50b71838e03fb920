// The substitution tables of the Qt back end (fonts, icons, cursors, sounds, keys, file filters)
// and the dialog units computed from a window's font.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <optional>

#include "runtime/settings/identity.h"
#include "runtime/threads/events.h"
#include "runtime/ui/qt/fonts.h"
#include "runtime/ui/qt/icons.h"
#include "runtime/ui/qt/keys.h"
#include "runtime/ui/qt/requests.h"
#include "runtime/ui/qt/sounds.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

TEST_F(QtTest, FontsTheWindowsNameMapToInstalledFonts) {
  struct Case {
    const char* name;
    const char* family;
  };
  for (Case c :
       {Case{"MS Sans Serif", "Liberation Sans"}, Case{"Microsoft Sans Serif", "Liberation Sans"},
        Case{"arial", "Liberation Sans"}, Case{"Times New Roman", "Liberation Serif"},
        Case{"Roboto Medium", "Roboto"}, Case{"Arial Monospaced 02", "Liberation Mono"},
        Case{"LettrGoth12 BT", "DejaVu Sans Mono"}, Case{"Courier New", "Liberation Mono"},
        Case{" Tahoma ", "DejaVu Sans"}}) {
    EXPECT_EQ(SubstituteFamily(c.name), c.family) << c.name;
    // The font database really has it: the font resolves to that family.
    QFont f = QtFont(Font{c.name, 10});
    EXPECT_EQ(QFontInfo(f).family().toStdString(), c.family) << c.name;
  }
  EXPECT_EQ(SubstituteFamily("Fuente Desconocida"), "Fuente Desconocida");
  EXPECT_EQ(QtFont(Font{"Roboto Medium", 9}).weight(), QFont::Medium);
  QFont bold = QtFont(Font{"Microsoft Sans Serif", 8, 0x0000FF, kFontBold + 0x1000});
  EXPECT_EQ(bold.weight(), QFont::Bold);
  EXPECT_TRUE(bold.italic());
  EXPECT_EQ(bold.pointSize(), 8);
  // An empty name and size keep the window's font.
  QFont window = QtFont(Font{"Times New Roman", 12});
  EXPECT_EQ(QtFont(Font{}, window).family(), window.family());
  EXPECT_EQ(QtFont(Font{"", 0, kNoColor, kFontBold}, window).pointSize(), 12);
}

TEST_F(QtTest, DialogUnitsFollowTheWindowsFont) {
  QFont small = QtFont(Font{"MS Sans Serif", 8});
  QFont large = QtFont(Font{"MS Sans Serif", 16});
  DialogUnits u(small), v(large);
  EXPECT_GT(v.BaseX(), u.BaseX());
  EXPECT_GT(v.BaseY(), u.BaseY());
  EXPECT_EQ(u.ToPixelsX(4), u.BaseX());  // four units are one average character
  EXPECT_EQ(u.ToPixelsY(8), u.BaseY());  // eight units are one line
  for (int units : {0, 1, 9, 50, 190, 400}) {
    EXPECT_EQ(u.ToUnitsX(u.ToPixelsX(units * 4)), units * 4);
    EXPECT_EQ(u.ToUnitsY(u.ToPixelsY(units * 8)), units * 8);
  }
  // Text extents: wider text is wider; each line adds the same height over the label's margin of
  // two units, which the message window takes off before it stacks its lines; a final break adds
  // none.
  QSize one = TextExtentUnits("Aceptar", small, small);
  QSize two = TextExtentUnits("Aceptar\r\nCancelar los cambios", small, small);
  QSize three = TextExtentUnits("Aceptar\r\nCancelar\r\nlos cambios", small, small);
  EXPECT_GT(two.width(), one.width());
  EXPECT_NEAR(three.height() - two.height(), two.height() - one.height(), 1);
  EXPECT_NEAR(two.height() - 2, 2 * (one.height() - 2), 1);
  EXPECT_GE(one.height() - 2, u.ToUnitsY(QFontMetrics(small).lineSpacing()));
  EXPECT_EQ(TextExtentUnits("Aceptar\r\n", small, small), one);
  EXPECT_GT(TextExtentUnits("WWWW", small, small).width(),
            TextExtentUnits("iiii", small, small).width());
  // The same text in a bigger font is more units of a small window's font.
  EXPECT_GT(TextExtentUnits("Aceptar", large, small).width(), one.width());
}

TEST_F(QtTest, TheRuntimesOwnPicturesHaveIcons) {
  for (const char* name :
       {"WAOK.ICO", "waok.ico", "WAcancel.ICO", "WACLOSE.ICO", "~BoxOn.ico", "~BoxOff.ico",
        "ICON:Hand", "ICON:Exclamation", "ICON:Asterisk", "ICON:Question", "ICON:Application"}) {
    EXPECT_TRUE(KnownIcon(name)) << name;
    EXPECT_FALSE(NamedIcon(name).pixmap(16, 16).isNull()) << name;
  }
  // A drawn tile shows its glyph, never the empty box of a character the font lacks.
  EXPECT_THAT(IconsWithoutTheirGlyph(), ::testing::IsEmpty());
  EXPECT_EQ(IconKey("~BoxOn.ico"), "boxon");
  EXPECT_EQ(IconKey("C:\\Imagenes\\WAOK.ICO"), "waok");
  EXPECT_EQ(IconKey("ICON:Question"), "icon:question");
  // An unknown picture still shows something; no picture shows nothing.
  EXPECT_FALSE(KnownIcon("desconocido.ico"));
  EXPECT_FALSE(NamedIcon("desconocido.ico").isNull());
  EXPECT_TRUE(NamedIcon("").isNull());
}

// The colour in the middle of a drawn tile's lower edge, below its glyph.
QColor TileColourOf(const QIcon& icon) {
  return icon.pixmap(32, 32).toImage().pixelColor(16, 28);
}

TEST_F(QtTest, TheProgramsPicturesComeFromItsIdentity) {
  const ProgramIdentity before = Identity();
  ProgramIdentity identity = before;
  identity.default_icon = "Propio.ico";
  identity.pictures = {
      {"propio", "", StandardPicture::None, "P", 0xC00000},
      {"fondo", "", StandardPicture::None, "", 0x0000C0, true},
      {"sinletra", "", StandardPicture::None, "\U0001F9FF", 0x00C000},
  };
  SetProgramIdentity(identity);
  EXPECT_TRUE(KnownIcon("~PROPIO.ICO"));
  EXPECT_FALSE(KnownIcon("ajeno.ico"));
  // The program's picture is drawn as its table says, not as the grey tile of an unknown name.
  const QColor own = TileColourOf(NamedIcon("propio.ico"));
  EXPECT_GT(own.red(), 150) << own.name().toStdString();
  EXPECT_LT(own.green(), 60) << own.name().toStdString();
  EXPECT_NE(TileColourOf(NamedIcon("ajeno.ico")), own);
  // The application's icon is the program's default one.
  EXPECT_EQ(TileColourOf(NamedIcon("ICON:Application")), own);
  // A background stretches its gradient over the area, ending in its colour.
  const QImage fondo = NamedImage("fondo.jpg", QSize(64, 48)).toImage();
  EXPECT_EQ(fondo.size(), QSize(64, 48));
  EXPECT_GT(fondo.pixelColor(0, 0).red(), 150);
  EXPECT_LT(fondo.pixelColor(63, 47).red(), 40);
  // A repaint of a part of the area (what a closed window uncovers) draws that part of the whole
  // area's gradient, not a small gradient of its own.
  const std::optional<QBrush> pincel = NamedBackground("fondo.jpg");
  ASSERT_TRUE(pincel);
  QImage entera(200, 100, QImage::Format_RGB32), parte(200, 100, QImage::Format_RGB32);
  QPainter(&entera).fillRect(entera.rect(), *pincel);
  parte.fill(Qt::black);
  QPainter(&parte).fillRect(QRect(120, 60, 40, 30), *pincel);
  for (QPoint punto : {QPoint(120, 60), QPoint(140, 75), QPoint(159, 89)})
    EXPECT_EQ(parte.pixelColor(punto), entera.pixelColor(punto)) << punto.x() << "," << punto.y();
  // The glyph check covers the program's table too.
  EXPECT_THAT(IconsWithoutTheirGlyph(), ::testing::ElementsAre("sinletra"));

  SetProgramIdentity(before);
  EXPECT_FALSE(KnownIcon("propio.ico"));
}

TEST_F(QtTest, CursorsAndSoundsByName) {
  ASSERT_TRUE(NamedCursor("mano.cur"));
  EXPECT_EQ(NamedCursor("mano.cur")->shape(), Qt::PointingHandCursor);
  EXPECT_EQ(NamedCursor("CURSOR:Wait")->shape(), Qt::WaitCursor);
  EXPECT_FALSE(NamedCursor(""));
  EXPECT_EQ(SoundName(Sound::Hand), "dialog-error");
  EXPECT_EQ(SoundName(Sound::Exclamation), "dialog-warning");
  EXPECT_EQ(SoundName(Sound::Asterisk), "dialog-information");
  EXPECT_EQ(SoundName(Sound::Question), "dialog-question");
  EXPECT_EQ(SoundName(Sound::Default), "bell");
}

TEST_F(QtTest, KeyCodesBothWays) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers mods;
    int code;
  };
  for (Case c : {Case{Qt::Key_B, Qt::ControlModifier, key::CtrlB},
                 Case{Qt::Key_Return, Qt::ShiftModifier, key::ShiftEnter},
                 Case{Qt::Key_F12, Qt::NoModifier, key::F12},
                 Case{Qt::Key_Apostrophe, Qt::ControlModifier, key::CtrlQuote},
                 Case{Qt::Key_Escape, Qt::NoModifier, key::Esc},
                 Case{Qt::Key_PageDown, Qt::NoModifier, key::PgDn},
                 Case{Qt::Key_7, Qt::AltModifier, key::Alt + '7'},
                 Case{Qt::Key_Delete, Qt::NoModifier, key::Delete}}) {
    QKeyEvent e(QEvent::KeyPress, c.qt_key, c.mods);
    EXPECT_EQ(KeyCode(e), c.code) << c.code;
    auto back = KeyPressFor(c.code);
    ASSERT_TRUE(back) << c.code;
    EXPECT_EQ(KeyCode(*back), c.code);
  }
  QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(KeyCode(backtab), key::Shift + key::Tab);
  QKeyEvent shift_only(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(KeyCode(shift_only), 0);
  EXPECT_EQ(KeyPressFor('a' - 'a' + 'A')->text().toStdString(), "a");  // typed as a letter
}

TEST_F(QtTest, FileFiltersOfTheRuntimeBecomeQtFilters) {
  EXPECT_EQ(QtFileFilter("Textos|*.txt|Todos|*.*"), "Textos (*.txt);;Todos (*.*)");
  EXPECT_EQ(QtFileFilter("Planillas|*.xls;*.xlsx"), "Planillas (*.xls *.xlsx)");
  EXPECT_EQ(QtFileFilter(""), "");
}

}  // namespace
}  // namespace merix::rt::qt
