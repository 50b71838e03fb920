#include "runtime/settings/qt/desktop_qt.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <thread>

namespace merix::rt {
namespace {

// Takes the URLs Qt would hand to the desktop, so that no real program starts.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Catch(const QUrl& url) { urls.append(url); }
};

TEST(QtDesktopService, HandsFilesAndLinksToQtFromAnyThread) {
  QtDesktopService service;
  EXPECT_FALSE(service.Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"}));  // no application

  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  UrlCatcher catcher;
  for (const char* scheme : {"mailto", "http", "https", "file"})
    QDesktopServices::setUrlHandler(scheme, &catcher, "Catch");

  EXPECT_TRUE(service.Open({DesktopTarget::Kind::kMail, "mailto:ana@x.com"}));
  EXPECT_TRUE(service.Open({DesktopTarget::Kind::kFile, "/datos/PDF/Libro IVA.PDF"}));
  bool from_thread = false;
  std::thread([&] {
    from_thread = service.Open({DesktopTarget::Kind::kWeb, "https://proveedor.com.ar/a b"});
  }).join();
  EXPECT_TRUE(from_thread);
  QCoreApplication::processEvents();

  for (const char* scheme : {"mailto", "http", "https", "file"})
    QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(catcher.urls.size(), 3);
  EXPECT_EQ(catcher.urls[0], QUrl("mailto:ana@x.com"));
  EXPECT_EQ(catcher.urls[1].toLocalFile(), "/datos/PDF/Libro IVA.PDF");
  EXPECT_EQ(catcher.urls[2].toString(), "https://proveedor.com.ar/a b");
}

}  // namespace
}  // namespace merix::rt

#include "desktop_qt_test.moc"
