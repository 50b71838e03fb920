// The report preview under the Qt back end as the user handles it: moved and resized, it stays
// so when it shows another page; maximised, the page fills the screen; closed and opened again,
// it stands where it was left. bajo_x11.sh runs it again on Xvfb with openbox.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <optional>
#include <string>

#include "runtime/report/preview.h"
#include "runtime/settings/ini.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

class PreviewQt : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    folders_.emplace();
    for (int i = 0; i < 2; ++i) {
      report::Page page{report::kA4Height, report::kA4Width, {}};  // a book's page, across
      page.items.push_back(
          report::TextItem{{500, 500, 4000, 300}, "Hoja " + std::to_string(i + 1), {}});
      spool_.Add(page);
    }
  }
  void TearDown() override {
    QtTest::TearDown();
    folders_.reset();
  }

  // Opens the preview on a thread of its own; its window, once it stands still.
  int Open() {
    done_ = false;
    RunOnThread([this] { report::RunPreview(spool_, "Prueba"); }, done_);
    int w = WaitWindow(std::string(report::kPreviewTitle) + " - Prueba");
    EXPECT_NE(w, 0);
    // Under a window manager, only once it has taken the window in (it has drawn its frame):
    // what the test asks of the window before that is lost when the window manager is slow to
    // come (a maximise never done, a size it then puts back to the one it found).
    if (QWidget* top = Server().WindowWidget(w); top && QGuiApplication::platformName() == "xcb") {
      EXPECT_TRUE(Until([&] { return top->frameGeometry().top() < top->geometry().top(); }))
          << "el marco del gestor de ventanas alrededor de la ventana";
    }
    Still(w);
    return w;
  }
  // Turns to `page` and waits until the window shows it: the owner has flushed since.
  void Turn(int w, const char* button, const std::string& page) {
    QTest::mouseClick(Widget<QPushButton>(w, button), Qt::LeftButton);
    auto* number = Widget<QWidget>(w, "?NumeroPagina");
    ASSERT_TRUE(Until([&] { return number->property("text").toString().toStdString() == page; }));
    Still(w);
  }
  void Close(int w) {
    QTest::mouseClick(Widget<QPushButton>(w, "?Cerrar"), Qt::LeftButton);
    ASSERT_TRUE(Until([this] { return done_.load(); }));
    ASSERT_TRUE(WaitClosed(w));
  }
  // Waits until the window's place and size no longer change.
  void Still(int w) {
    QWidget* top = nullptr;
    Until([&] { return (top = Server().WindowWidget(w)) != nullptr; }, 3000);
    if (top) QtTest::Still(top);
  }
  // The page's area reaches the window's right and bottom edges, within a few pixels.
  ::testing::AssertionResult Fills(int w) {
    QWidget* top = Server().WindowWidget(w);
    auto* page = Widget<QScrollArea>(w, "?Pagina");
    if (!top || !page) return ::testing::AssertionFailure() << "sin ventana";
    QPoint corner = page->mapTo(top, QPoint(page->width(), page->height()));
    if (top->width() - corner.x() <= 8 && top->height() - corner.y() <= 8)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "la página llega a " << corner.x() << "," << corner.y()
                                         << " de " << top->width() << "x" << top->height();
  }
  // Fills, once the owner has had the window's new size and shown the page at it.
  ::testing::AssertionResult FillsSoon(int w) {
    Until([&] { return static_cast<bool>(Fills(w)); });
    return Fills(w);
  }

  std::optional<testing::TemporaryFolders> folders_;
  report::PageSpool spool_;
  std::atomic<bool> done_{false};
};

// The place and size the preview keeps, as its settings file holds them.
std::string Stored() {
  IniFile ini(report::kPreviewIni);
  std::string text;
  for (const char* key : {"xpos", "ypos", "width", "height", "maximize"})
    text +=
        std::string(text.empty() ? "" : " ") + key + "=" + ini.Fetch(report::kPreviewSection, key);
  return text;
}

bool Near(const QRect& a, const QRect& b) {
  return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2 &&
         std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// Maximised as the window system shows it, not only as Qt calls it: the window takes the screen's
// free area but for the frame the window manager draws around it. Qt calls a window maximised as
// soon as it asks for it, and the window manager may act on that much later.
bool OnTheWholeScreen(const QWidget* top) {
  QRect area = top->screen()->availableGeometry();
  return top->isMaximized() && area.width() - top->width() <= 16 &&
         area.height() - top->height() <= 48;
}

TEST_F(PreviewQt, MovedResizedAndMaximisedItStaysAndOpensAgainWhereItWasLeft) {
  int w = Open();
  QWidget* top = Server().WindowWidget(w);
  ASSERT_NE(top, nullptr);
  const QRect given(QPoint(40, 50), QSize(720, 500));
  top->setGeometry(given);
  ASSERT_TRUE(Until([&] { return top->geometry() == given; })) << Text(top->geometry());
  Still(w);
  Turn(w, "?Siguiente", "2 / 2");
  EXPECT_TRUE(Until([&] { return Near(top->geometry(), given); }))
      << "la ventana en " << Text(given) << " tras pasar la página: " << Text(top->geometry());
  EXPECT_TRUE(FillsSoon(w));

  top->showMaximized();
  ASSERT_TRUE(Until([&] { return OnTheWholeScreen(top); }))
      << "la ventana maximizada en toda la pantalla: " << Text(top->geometry());
  Turn(w, "?Anterior", "1 / 2");
  EXPECT_TRUE(OnTheWholeScreen(top)) << Text(top->geometry());
  EXPECT_TRUE(FillsSoon(w));
  Close(w);
  EXPECT_EQ(IniFile(report::kPreviewIni).Fetch(report::kPreviewSection, "maximize"), "1");

  // Opened again: maximised, and put back to normal where it was left.
  w = Open();
  top = Server().WindowWidget(w);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(Until([&] { return OnTheWholeScreen(top); }))
      << "la ventana abierta maximizada en toda la pantalla: " << Text(top->geometry());
  EXPECT_TRUE(FillsSoon(w));
  top->showNormal();
  ASSERT_TRUE(Until([&] { return !top->isMaximized() && Near(top->geometry(), given); }))
      << "la ventana vuelta a " << Text(given) << ": " << Text(top->geometry())
      << (top->isMaximized() ? ", maximizada" : "") << "; guardada en " << Stored();
  EXPECT_TRUE(FillsSoon(w));
  Close(w);
  EXPECT_EQ(IniFile(report::kPreviewIni).Fetch(report::kPreviewSection, "maximize"), "0");
}

}  // namespace
}  // namespace merix::rt::qt
