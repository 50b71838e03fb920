#include "runtime/settings/qt/desktop_qt.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace merix::rt {
namespace {

using namespace std::chrono_literals;

const char* const kSchemes[] = {"mailto", "http", "https", "file"};

// Takes the URLs Qt would hand to the desktop, so that no real program starts.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Catch(const QUrl& url) { urls.append(url); }
};

// An application on this thread, which plays the UI server, with the desktop caught.
class QtDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.emplace(argc_, argv_);
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &catcher_, "Catch");
  }
  void TearDown() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }

  // `work` on a procedure thread while this thread runs its event loop.
  static core::Outcome OnProcedureThread(const std::function<core::Outcome()>& work) {
    std::atomic<bool> done = false;
    core::Outcome result;
    std::thread procedure([&] {
      result = work();
      done = true;
    });
    while (!done) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(1ms);
    }
    procedure.join();
    return result;
  }

  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::optional<QGuiApplication> app_;
  UrlCatcher catcher_;
};

TEST(QtDesktopService, WithoutAnApplicationNothingOpens) {
  const core::Outcome outcome =
      QtDesktopService().Open({DesktopTarget::Kind::kMail, "mailto:a@x.com"});
  EXPECT_FALSE(outcome);
  EXPECT_FALSE(outcome.error.empty());
}

TEST_F(QtDesktopTest, OpensOnTheUiServerAndWaitsForItFromAProcedureThread) {
  QtDesktopService service;
  EXPECT_TRUE(service.Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"}));
  EXPECT_TRUE(service.Open({DesktopTarget::Kind::kFile, "/datos/PDF/Libro IVA.PDF"}));
  EXPECT_TRUE(OnProcedureThread([&] {
    return service.Open({DesktopTarget::Kind::kWeb, "https://proveedor.com.ar/a b"});
  }));
  // Opened before the procedure thread went on, not whenever the server gets to it.
  ASSERT_EQ(catcher_.urls.size(), 3);
  EXPECT_EQ(catcher_.urls[0], QUrl("mailto:ana@x.com"));
  EXPECT_EQ(catcher_.urls[1].toLocalFile(), "/datos/PDF/Libro IVA.PDF");
  EXPECT_EQ(catcher_.urls[2].toString(), "https://proveedor.com.ar/a b");
}

TEST_F(QtDesktopTest, ADesktopThatCannotOpenIsReportedToTheProcedureThread) {
  QDesktopServices::setUrlHandler("mailto", &catcher_, "NoExiste");  // the desktop fails
  const core::Outcome outcome = OnProcedureThread([] {
    return QtDesktopService().Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"});
  });
  EXPECT_FALSE(outcome);
  EXPECT_EQ(outcome.error, "el sistema no tiene cómo abrirlo");
}

TEST_F(QtDesktopTest, AServerThatRunsNoLoopIsReportedAndOpensNothingLater) {
  core::Outcome outcome;
  std::thread([&] {
    outcome = QtDesktopService(100ms).Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"});
  }).join();  // this thread, the server, waits instead of running its loop
  EXPECT_FALSE(outcome);
  EXPECT_EQ(outcome.error, "la ventana del programa no responde");
  QCoreApplication::processEvents();
  EXPECT_TRUE(catcher_.urls.empty());
}

TEST_F(QtDesktopTest, AServerThatEndsAnswersTheWaitingThread) {
  QtDesktopService service(30s);
  core::Outcome outcome = core::Outcome{};
  std::atomic<bool> asked = false;
  const auto start = std::chrono::steady_clock::now();
  std::thread procedure([&] {
    asked = true;
    outcome = service.Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"});
  });
  while (!asked) std::this_thread::yield();
  std::this_thread::sleep_for(50ms);  // the request is queued, or finds no application
  app_.reset();
  procedure.join();
  EXPECT_FALSE(outcome);
  // Dropped with the application, or asked when it was already gone.
  EXPECT_TRUE(outcome.error == "la ventana del programa se cerró" ||
              outcome.error == "el programa no tiene abierta su ventana")
      << outcome.error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(catcher_.urls.empty());
}

}  // namespace
}  // namespace merix::rt

#include "desktop_qt_test.moc"
