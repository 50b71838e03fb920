// The frame on a screen smaller than the size it asks for, or stored past the screen's edge: it
// opens whole inside the screen's free area.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

TEST_F(QtTest, TheFrameOpensWholeInsideTheScreen) {
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* title;
    int width, height, x, y;  // dialog units
  } cases[] = {
      {"Más grande que la pantalla", 2000, 1500, 10, 10},
      {"Guardado más allá del borde", 200, 150, 5000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::atomic<bool> done{false};
    RunOnThread(
        [&] {
          Window w(WindowKind::MdiFrame, c.title);
          SizeWindow(w, c.width, c.height);
          w.State().x = c.x;
          w.State().y = c.y;
          w.State().status = {{100, "Usuario"}, {-1, ""}};
          w.Open();
          while (auto e = w.Accept())
            if (e->code == ev::CloseWindow) w.Close();
        },
        done);
    int w = WaitWindow(c.title);
    ASSERT_NE(w, 0);
    QWidget* top = Server().WindowWidget(w);
    ASSERT_TRUE(Until([&] { return top->isVisible(); }));
    QRect inner = top->geometry();
    EXPECT_TRUE(area.contains(inner))
        << inner.x() << "," << inner.y() << " " << inner.width() << "x" << inner.height() << " in "
        << area.width() << "x" << area.height();
    top->close();
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
}

}  // namespace
}  // namespace merix::rt::qt
