// The wait window under the Qt back end: by the time its thread goes on with the work that takes
// no events (a PDF being written), the screen shows the window painted. bajo_x11.sh runs it again
// on Xvfb with openbox, where a window is mapped some time after it is shown.
#include <QApplication>
#include <QWindow>
#include <atomic>
#include <set>

#include "shell/services/common_window.h"
#include "shell/services/report_frame.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

// The top-level windows painted (themselves or a control in them) while the window system
// showed them.
class Painted : public QObject {
 public:
  bool Has(const QWidget* w) const { return seen_.count(w) != 0; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    auto* w = qobject_cast<QWidget*>(o);
    QWidget* top = w ? w->window() : nullptr;
    if (top && top->windowHandle() && top->windowHandle()->isExposed()) seen_.insert(top);
    return false;
  }

 private:
  std::set<const QWidget*> seen_;
};

TEST_F(QtTest, TheWaitWindowStandsPaintedBeforeItsThreadGoesOn) {
  Painted painted;
  qApp->installEventFilter(&painted);
  std::atomic<bool> done{false};
  std::atomic<int> seen{-1};
  RunOnThread(
      [&] {
        services::VentanaEspera espera(services::kTituloEsperaPdf, "pdf32.ico",
                                       {{"?Aguarde", "Aguarde un momento mientras"},
                                        {"?GeneraPdf", "se genera el archivo PDF..."}});
        // What the screen shows as the work would start.
        seen = CurrentQtBackend()->Call<int>([&](UiServer&, std::function<void(int)> reply) {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == services::kTituloEsperaPdf) {
              reply(painted.Has(w) ? 1 : 0);
              return;
            }
          reply(-2);
        });
      },
      done);
  ASSERT_TRUE(Until([&] { return done.load(); }));
  qApp->removeEventFilter(&painted);
  EXPECT_EQ(seen, 1) << "-2: no se ve la ventana; 0: se ve sin pintar";
}

}  // namespace
}  // namespace merix::rt::qt
