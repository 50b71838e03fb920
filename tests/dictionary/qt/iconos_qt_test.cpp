// The pictures MERIX's windows name, drawn by the Qt back end from the program's identity.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dictionary/programa.h"
#include "runtime/settings/identity.h"
#include "runtime/ui/qt/icons.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

// Asks the Qt back end for pictures by name while the program's own identity is installed, and
// checks that each one can be drawn. The identity is shared by the whole process, so the fixture
// swaps it in after the base set-up and puts the earlier one back before the base tear-down.
class IconosTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    SetProgramIdentity(dictionary::IdentidadPrograma());
  }
  void TearDown() override {
    SetProgramIdentity(before_);
    QtTest::TearDown();
  }

 private:
  // Copied when the fixture is constructed, which comes before SetUp, so it holds the identity
  // from before the swap.
  ProgramIdentity before_ = Identity();
};

TEST_F(IconosTest, EveryPictureTheWindowsNameHasAnIcon) {
  for (const char* name :
       {"WIZFIND.ICO",       "WIZins.ICO",      "WIZedit.ICO",    "WIZdel.ICO",
        "WIZmark.ICO",       "WIZHELP.ICO",     "wizprn.ico",     "wizsend.ico",
        "WIZUP.ico",         "WIZDOWN.ICO",     "WIZFIRST.ICO",   "WIZLAST.ICO",
        "WIZPGUP.ICO",       "WIZPGDN.ICO",     "WIZDITTO.ICO",   "QkQBE.ico",
        "QkLoad.ico",        "export.ico",      "download.ico",   "REMOVE.ico",
        "ADD.ico",           "back2.ico",       "KVExpRight.ico", "KVExpLeft.ico",
        "KVExpUp.ico",       "KVExpDown.ico",   "KVExpAll.ico",   "KVExpNone.ico",
        "KVExpTrash.ico",    "KVExpExit.ico",   "KVExpEdit.ico",  "KVExpPrint.ico",
        "KVExpTotal.ico",    "KVExpOrder.ico",  "KVExpxml.ico",   "KVExpword.ico",
        "KVExptxt.ico",      "KVExphtml.ico",   "KVExpexcel.ico", "KVExpOOfice.ico",
        "Sistema.ico",       "DatePop.ico",     "clock.ico",      "alarmclock.ico",
        "gitime.ICO",        "users2.ico",      "key1.ico",       "ttffont.ico",
        "colors.ico",        "total.ico",       "pdf32.ico",      "note_new.ico",
        "note_edit.ico",     "KVSup.ico",       "cashier.ico",    "box_preferences.ico",
        "address_book2.ico", "Armor Truck.ico", "email.ico",      "WAOK.ICO",
        "~no.ico",           "~total.ico",      "ICON:Question"}) {
    // Two separate checks, since a name can be known and still give an icon with nothing to draw,
    // for which Qt returns a null pixmap. Neither stops the loop, so one run reports every name
    // that fails.
    EXPECT_TRUE(KnownIcon(name)) << name;
    EXPECT_FALSE(NamedIcon(name).pixmap(16, 16).isNull()) << name;
  }
  // A drawn tile shows its glyph, never the empty box of a character the font lacks.
  EXPECT_THAT(IconsWithoutTheirGlyph(), ::testing::IsEmpty());
  // The picture must come back at exactly the size asked for, 64 by 48.
  for (const char* fondo : {"fondowin.jpg", "FondoKV.JPG"})
    EXPECT_EQ(NamedImage(fondo, QSize(64, 48)).size(), QSize(64, 48)) << fondo;
}

}  // namespace
}  // namespace merix::rt::qt
