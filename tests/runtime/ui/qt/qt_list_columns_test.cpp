// How a list's columns share its width: the last one shown takes the room the others leave, and
// never less than its own width.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>
#include <atomic>

#include "runtime/ui/qt/fonts.h"
#include "runtime/ui/qt/list_control.h"
#include "runtime/ui/qt/window_mirror.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

TEST_F(QtTest, TheLastColumnShownTakesTheRoomLeft) {
  struct Case {
    const char* title;
    const char* format;
    int list_width;  // dialog units
    int last;        // the last column shown
    int declared;    // its width in the format
  } cases[] = {
      // A narrow rate column after the name: it is widened to the list's edge.
      {"Tasas", "120L(2)|M~Descripción~@s30@14R(2)|M~Tasa~@n6.2@", 300, 1, 14},
      // Hidden columns after it do not take the room.
      {"Provincias", "40R(2)|M~Cod.~@n3@90L(2)|M~Provincia~@s30@0D|M~Oculta~@n3@", 300, 1, 90},
      // Columns wider than the list: the last keeps its own width, the list scrolls.
      {"Anchas", "200L(2)|M~Nombre~@s40@120L(2)|M~Domicilio~@s40@", 150, 1, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::atomic<bool> done{false};
    RunOnThread(
        [&] {
          Window w(WindowKind::Dialog, c.title);
          SizeWindow(w, c.list_width + 10, 120);
          int list = AddPlaced(w, ControlType::List, "?Lista", 4, 4, c.list_width, 100);
          w.SetFormat(list, c.format);
          w.Control(list).rows = {TextRow({"1", "Tierra del Fuego, Antártida e Islas", "0"})};
          w.Open();
          while (auto e = w.Accept())
            if (e->code == ev::CloseWindow) w.Close();
        },
        done);
    int w = WaitWindow(c.title);
    ASSERT_NE(w, 0);
    auto* list = Widget<ListControl>(w, "?Lista");
    ASSERT_NE(list, nullptr);
    QTreeWidget* tree = list->Tree();
    ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 1 && tree->isVisible(); }));
    DialogUnits units(Server().Mirror(w)->WindowFont());
    int used = 0;
    for (int j = 0; j < tree->columnCount(); ++j)
      if (!tree->isColumnHidden(j)) used += tree->columnWidth(j);
    int room = tree->viewport()->width();
    EXPECT_GE(tree->columnWidth(c.last), units.ToPixelsX(c.declared));
    if (used > room) {
      EXPECT_EQ(tree->columnWidth(c.last), units.ToPixelsX(c.declared));
    } else {
      EXPECT_EQ(used, room);
    }
    Server().WindowWidget(w)->close();
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
}

}  // namespace
}  // namespace merix::rt::qt
