// How a list's columns share its width: the last one shown takes the room the others leave, and
// never less than its own width.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <atomic>
#include <string>
#include <vector>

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

// A column declared narrower than the values its picture writes at the program's font is
// widened to show them whole: a voucher's type and number, a date, an amount. (A name column
// keeps its width; its values are cut as the format wants.)
TEST_F(QtTest, AColumnHoldsTheWidestTextOfItsPicture) {
  const char* format =
      "11C|M~~@s2@50R(2)|M~~@P####-########P@20L(2)|M~~@d17@30R(2)|M~~@n$-17.2@"
      "60L(2)|M~~@s40@";
  const std::vector<std::string> values = {"MW", "0001-00000001", "28/12/2026", "$-9,999,999.99",
                                           "Razón social"};
  std::atomic<bool> done{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Comprobantes");
        SizeWindow(w, 300, 120);
        int list = AddPlaced(w, ControlType::List, "?Lista", 4, 4, 290, 100);
        w.SetFormat(list, format);
        w.Control(list).rows = {TextRow({values[0], values[1], values[2], values[3], values[4]})};
        w.Open();
        while (auto e = w.Accept())
          if (e->code == ev::CloseWindow) w.Close();
      },
      done);
  int w = WaitWindow("Comprobantes");
  ASSERT_NE(w, 0);
  auto* list = Widget<ListControl>(w, "?Lista");
  ASSERT_NE(list, nullptr);
  QTreeWidget* tree = list->Tree();
  ASSERT_TRUE(Until([&] { return tree->topLevelItemCount() == 1 && tree->isVisible(); }));
  DialogUnits units(Server().Mirror(w)->WindowFont());
  QFontMetrics metrics(tree->font());
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(values[static_cast<std::size_t>(j)]);
    int text =
        metrics.horizontalAdvance(QString::fromStdString(values[static_cast<std::size_t>(j)]));
    EXPECT_GE(tree->columnWidth(j), text + units.ToPixelsX(2));
  }
  Server().WindowWidget(w)->close();
  ASSERT_TRUE(WaitClosed(w));
  ASSERT_TRUE(Until([&] { return done.load(); }));
}

}  // namespace
}  // namespace merix::rt::qt
