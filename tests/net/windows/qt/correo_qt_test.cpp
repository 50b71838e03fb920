// Both mail windows under the Qt back end: they open with their buttons in sight, and the ticket
// opened by F12 in a message takes a JPEG of the frame with that message drawn over it. Set
// MERIX_CAPTURAS to a folder to have each window written there; MERIX_MOSTRAR_CORREO to a number of
// seconds keeps both open that long (for pictures of the real screen).
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "dictionary/globales.h"
#include "net/windows/ventanas_correo.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/ventana_mensaje.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Capturas() {
  std::vector<fs::path> hay;
  for (const auto& e : fs::directory_iterator(UserTempFolder()))
    if (e.path().filename().string().rfind("pantalla-", 0) == 0) hay.push_back(e.path());
  return hay;
}

TEST_F(QtTest, BothMailWindowsOpenAndTheTicketTakesAJpegOfTheFrameAndTheMessage) {
  merix::testing::TemporaryFolders carpetas;
  SetMessageHook([](const MessageArgs&) { return button::Ok; });
  net::RegistrarVentanasCorreo();
  dictionary::TituloSistema.Set("MERIX - v8.0");
  dictionary::NombreEmpresa.Set("Pérez SA");
  dictionary::UsuarioActual.Set({1, "ana", 9});
  merix::testing::WriteFile(carpetas.Data() / "KVMail.ini",
                            "[EmailSend]\nServer=smtp.ejemplo.com\nPort=587\n"
                            "SecureEmailStartTLS=1\nFrom=ana@ejemplo.com\n"
                            "Organization=Pérez SA\nUser=ana\nPassword=x\n");
  merix::testing::WriteFile(carpetas.Data() / "Libro IVA.pdf", "%PDF-1.4\n");
  ASSERT_TRUE(IniFile(net::kArchivoSoporte).Update(net::kSeccionSoporte, "Server", "smtp.x"));
  ASSERT_TRUE(IniFile(net::kArchivoSoporte).Update(net::kSeccionSoporte, "Port", "587"));
  ASSERT_TRUE(IniFile(net::kArchivoSoporte).Update(net::kSeccionSoporte, "ToField", "s@x.com"));
  ASSERT_TRUE(
      IniFile(net::kArchivoSoporte).Update(net::kSeccionSoporte, "ReplyTo", "ana@ejemplo.com"));

  // The frame, on a thread of its own.
  std::atomic<bool> marco_listo{false};
  RunOnThread(
      [] {
        Window marco(WindowKind::MdiFrame, "MERIX - v8.0 - Pérez SA - USUARIO: ana <9>");
        SizeWindow(marco, 500, 300);
        marco.Open();
        dictionary::VentanaPrincipal.store(marco.Id());
        while (auto e = marco.Accept())
          if (e->code == ev::CloseWindow) break;
        dictionary::VentanaPrincipal.store(0);
        marco.Close();
      },
      marco_listo);
  const int marco = WaitWindow("MERIX - v8.0 - Pérez SA - USUARIO: ana <9>");
  ASSERT_NE(marco, 0);

  std::atomic<bool> envio_listo{false}, mensaje_listo{false};
  const std::string pdf = (carpetas.Data() / "Libro IVA.pdf").string();
  RunOnThread(
      [pdf] {
        CallProcedure("EnvioEmailKVFull", {"conta@ejemplo.com", "", "Libro IVA Ventas", pdf,
                                           "Mensaje Generado Automaticamente", "1"});
      },
      envio_listo);
  const int envio = WaitWindow(net::kTituloEnvioEmail);
  ASSERT_NE(envio, 0);
  // A message on a thread of its own; F12 in it opens the ticket on that thread.
  RunOnThread(
      [] {
        services::VentanaMensaje("No se pudo grabar el comprobante", "Error de grabación",
                                 "ICON:Hand");
      },
      mensaje_listo);
  const int mensaje = WaitWindow("Error de grabación");
  ASSERT_NE(mensaje, 0);
  Activate(mensaje);
  // As the user sees it when pressing F12 (the ticket then greys it).
  const QImage mensaje_visto = Server().Grab(mensaje);
  QWidget* foco = QApplication::focusWidget();
  QTest::keyClick(foco ? foco : Server().WindowWidget(mensaje), Qt::Key_F12);
  const int soporte = WaitWindow(net::kTituloSoporte);
  ASSERT_NE(soporte, 0);

  // The picture was taken before the ticket opened: a JPEG of the frame's size, with the
  // message drawn where it stands over the frame.
  ASSERT_EQ(Capturas().size(), 1u);
  const fs::path foto = Capturas().front();
  struct stat info {};
  ASSERT_EQ(stat(foto.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  QImage imagen(QString::fromStdString(foto.string()), "JPG");
  ASSERT_FALSE(imagen.isNull());
  const QImage marco_visto = Server().Grab(marco);
  EXPECT_EQ(imagen.size(), marco_visto.size());
  const QPoint donde = Server().WindowWidget(mensaje)->mapToGlobal(QPoint(0, 0)) -
                       Server().WindowWidget(marco)->mapToGlobal(QPoint(0, 0));
  const QRect comun = QRect(donde, mensaje_visto.size()).intersected(imagen.rect());
  ASSERT_GT(comun.width() * comun.height(), 400) << "the message lies over the frame";
  // Mean difference per channel over the region the message covers, with `otra` drawn at
  // `desde` (JPEG blurs text edges a little).
  const auto diferencia = [&](const QImage& otra, QPoint desde) {
    double suma = 0;
    for (int y = comun.top(); y <= comun.bottom(); ++y)
      for (int x = comun.left(); x <= comun.right(); ++x) {
        const QColor a = imagen.pixelColor(x, y), b = otra.pixelColor(x - desde.x(), y - desde.y());
        suma += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                std::abs(a.blue() - b.blue());
      }
    return suma / (3.0 * comun.width() * comun.height());
  };
  EXPECT_LT(diferencia(mensaje_visto, donde), 8.0);        // one pixel off gives about 11
  EXPECT_GT(diferencia(marco_visto, QPoint(0, 0)), 40.0);  // not the frame's own pixels there
  if (const char* carpeta = std::getenv("MERIX_CAPTURAS"))
    fs::copy_file(foto, fs::path(carpeta) / "soporte_pantalla.jpg",
                  fs::copy_options::overwrite_existing);

  for (int w : {envio, soporte}) {
    for (const char* boton : {"?SEND", "?ABORT", "?CLOSE"}) {
      auto* b = Widget<QAbstractButton>(w, boton);
      ASSERT_NE(b, nullptr) << boton;
      ASSERT_TRUE(Until([&] { return b->isVisible(); })) << boton;
    }
  }
  auto* enviar = Widget<QAbstractButton>(envio, "?SEND");
  ASSERT_NE(enviar, nullptr);
  ASSERT_TRUE(Until([&] { return enviar->isEnabled(); }));
  Capture(envio, "envio_email");
  Capture(soporte, "soporte");
  QWidget* ventana_envio = Server().WindowWidget(envio);
  ASSERT_NE(ventana_envio, nullptr);
  auto* hoja = ventana_envio->findChild<QTabBar*>();
  ASSERT_NE(hoja, nullptr);
  hoja->setCurrentIndex(1);
  ASSERT_TRUE(Until([&] {
    auto* servidor = Server().ControlWidget(envio, "?SERVER");
    return servidor && servidor->isVisible();
  }));
  Capture(envio, "envio_email_opciones");
  hoja->setCurrentIndex(0);
  if (const char* s = std::getenv("MERIX_MOSTRAR_CORREO"))
    QtTest::Until([] { return false; }, std::atoi(s) * 1000);

  for (int w : {envio, soporte}) {
    Activate(w);
    auto* cerrar = Widget<QAbstractButton>(w, "?CLOSE");
    ASSERT_NE(cerrar, nullptr);
    QTest::mouseClick(cerrar, Qt::LeftButton);
    ASSERT_TRUE(WaitClosed(w));
  }
  EXPECT_TRUE(Until([] { return Capturas().empty(); }));  // deleted with the ticket
  auto* aceptar = Widget<QAbstractButton>(mensaje, "?BUTTON1");
  ASSERT_NE(aceptar, nullptr);
  Activate(mensaje);
  QTest::mouseClick(aceptar, Qt::LeftButton);
  ASSERT_TRUE(WaitClosed(mensaje));
  QWidget* ventana_marco = Server().WindowWidget(marco);
  ASSERT_NE(ventana_marco, nullptr);
  ventana_marco->close();
  EXPECT_TRUE(WaitClosed(marco));
  EXPECT_TRUE(Until([&] { return marco_listo && envio_listo && mensaje_listo; }));
  SetMessageHook(nullptr);
  UnregisterProcedure("EnvioEmailKVFull");
  UnregisterProcedure("KVSoporte");
}

}  // namespace
}  // namespace merix::rt::qt
