// The support ticket against an SMTP server on loopback: settings missing, a full ticket read
// back as text and HTML alternatives with the audit log attached, the user from the default INI,
// the box F12 ticks, and a failed ticket that leaves "Enviar" disabled.
#include <sys/stat.h>

#include "mail_window_fixture.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/ui/window.h"
#include "shell/services/ventana_mensaje.h"

namespace merix::net::testing {
namespace {

class SoporteTest : public VentanaCorreoTest {
 protected:
  void SetUp() override {
    VentanaCorreoTest::SetUp();
    // Not a text type: the reader keeps one text per content type.
    log_ = Datos() / "LogKV-0001.dat";
    merix::testing::WriteFile(log_, "09:00 ana entró\r\n09:05 error 47\r\n");
    dictionary::NombreArchivoLog.Set(log_.string());
    services::SoporteDesdeMensaje = 0;
  }

  rt::IniFile Ajustes() const { return rt::IniFile(kArchivoSoporte); }
  void Configura(std::uint16_t puerto) {
    for (auto [clave, valor] :
         std::map<std::string, std::string>{{"Server", "localhost"},
                                            {"Port", std::to_string(puerto)},
                                            {"ToField", "soporte@ejemplo.com"},
                                            {"From", "tickets@ejemplo.com"},
                                            {"Helo", "pc-prueba"},
                                            {"ReplyTo", "cliente@ejemplo.com"}})
      ASSERT_TRUE(Ajustes().Update(kSeccionSoporte, clave, valor));
  }

  int Abrir() {
    rt::StartProcedure("KVSoporte");
    const int w = ui_.WaitWindow(kTituloSoporte);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  void Desmarca(int w) {
    if (ui_.Control(w, "?ADJUNTARPANTALLA:2").checked) ui_.Press(w, "?ADJUNTARPANTALLA:2");
  }
  void Cierra(int w) {
    ui_.Press(w, "?CLOSE");
    EXPECT_TRUE(ui_.WaitClosed(w));
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
  }
  // A frame window on a thread of its own, as the program's frame is; closed by its close box.
  int AbreMarco() {
    rt::RegisterProcedure("MarcoPrueba", [](const rt::ProcedureArgs&) {
      rt::Window marco(rt::WindowKind::MdiFrame, "MERIX - v8.0");
      marco.Open();
      dictionary::VentanaPrincipal.store(marco.Id());
      while (auto e = marco.Accept())
        if (e->code == rt::ev::CloseWindow) break;
      marco.Close();
      dictionary::VentanaPrincipal.store(0);
      return std::string();
    });
    rt::StartProcedure("MarcoPrueba");
    const int marco = ui_.WaitWindow("MERIX - v8.0");
    EXPECT_NE(marco, 0);
    return marco;
  }
  void CierraMarco(int marco) {
    ui_.CloseBox(marco);
    EXPECT_TRUE(ui_.WaitClosed(marco));
    rt::UnregisterProcedure("MarcoPrueba");
  }
  // The ticket's pictures in the per-user temp folder.
  static std::vector<fs::path> Capturas() {
    std::vector<fs::path> hay;
    for (const auto& e : fs::directory_iterator(rt::UserTempFolder()))
      if (e.path().filename().string().rfind("pantalla-", 0) == 0) hay.push_back(e.path());
    return hay;
  }

  fs::path log_;
};

TEST_F(SoporteTest, WithoutSettingsItSaysSoAndCannotSend) {
  const int w = Abrir();
  EXPECT_TRUE(Mostro("no está configurado"));
  EXPECT_TRUE(Mostro("[EmailSendDemo]"));
  EXPECT_FALSE(ui_.Enabled(w, "?SEND"));
  Cierra(w);
}

TEST_F(SoporteTest, AFullTicketArrivesAsTextAndHtmlWithTheAuditLog) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  Configura(s.Puerto());
  ASSERT_EQ(chmod(rt::PathText(Ajustes().Path().path).c_str(), 0644), 0);
  const int w = Abrir();
  Desmarca(w);
  EXPECT_EQ(ui_.Value(w, "?USUARIO"), "ana");
  EXPECT_EQ(ui_.Value(w, "?ORGANIZATION"), "Pérez SA");
  ui_.Type(w, "?MESSAGETEXT", "No imprime <img src=\"file:///etc/hostname\">\nsegunda línea");
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
  EXPECT_TRUE(Mostro("El email se envió con éxito"));

  const auto mensajes = s.Mensajes();
  ASSERT_EQ(mensajes.size(), 1u);
  const Reading r = ReadMessages(mensajes).front();
  EXPECT_TRUE(r.defects.empty());
  EXPECT_EQ(r.bare_line_ends, 0);
  EXPECT_EQ(r.headers.at("Subject"), "Ticket de Soporte - Pérez SA");
  EXPECT_NE(std::find(r.multiparts.begin(), r.multiparts.end(), "multipart/alternative"),
            r.multiparts.end());
  const std::string texto = r.texts.at("text/plain");
  EXPECT_EQ(texto.find("Sistema:MERIX - v8.0 - Pérez SA\nFecha y Hora: 05/03/2026 - 09:07\n"
                       "Usuario: ana\n"),
            0u)
      << texto;
  EXPECT_NE(texto.find("\nDescripcion: No imprime <img src=\"file:///etc/hostname\">\n"
                       "segunda línea"),
            std::string::npos)
      << texto;
  const std::string html = r.texts.at("text/html");
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;img src=&quot;file:///etc/hostname&quot;&gt;<br>"), std::string::npos);
  ASSERT_EQ(r.parts.size(), 3u);  // text, HTML, the audit log; no screenshot
  EXPECT_EQ(r.parts[2].filename, "LogKV-0001.dat");
  EXPECT_EQ(r.parts[2].md5, Md5Hex(merix::testing::ReadFile(log_)));

  // emailkv.ini narrowed; the user written back to the default INI.
  struct stat info {};
  ASSERT_EQ(stat(rt::PathText(Ajustes().Path().path).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(rt::DefaultIni().Fetch("KVSoporte", "Usuario"), "ana");
  EXPECT_EQ(Ajustes().Fetch(kSeccionSoporte, "ReplyTo"), "cliente@ejemplo.com");
}

TEST_F(SoporteTest, TheUserComesFromTheDefaultIniAndF12TicksTheBox) {
  Configura(2525);
  dictionary::UsuarioActual.Set({0, "", 5});
  ASSERT_TRUE(rt::DefaultIni().Update("KVSoporte", "Usuario", "beto"));
  services::SoporteDesdeMensaje = 1;
  const int w = Abrir();
  EXPECT_EQ(ui_.Value(w, "?USUARIO"), "beto");
  EXPECT_TRUE(ui_.Control(w, "?ADJUNTARPANTALLA:2").checked);
  EXPECT_EQ(services::SoporteDesdeMensaje.load(), 0);  // read and cleared
  // Without a description nothing goes.
  ui_.Press(w, "?SEND");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(Mostro("Datos incompletos..."));
  ui_.Type(w, "?USUARIO", "carla");
  Cierra(w);
  EXPECT_EQ(rt::DefaultIni().Fetch("KVSoporte", "Usuario"), "carla");
}

TEST_F(SoporteTest, TheFramesPictureGoesWithTheTicketAndIsDeletedAfter) {
  const int marco = AbreMarco();
  ASSERT_NE(marco, 0);
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  Configura(s.Puerto());
  services::SoporteDesdeMensaje = 1;
  const int w = Abrir();
  const auto capturas = [] { return Capturas(); };
  ASSERT_EQ(capturas().size(), 1u);
  // Started on a thread without a message: the frame alone.
  EXPECT_EQ(ui_.WindowImagesAsked().back(), std::vector<int>{marco});
  struct stat info {};
  ASSERT_EQ(stat(capturas().front().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string foto = merix::testing::ReadFile(capturas().front());
  ui_.Type(w, "?MESSAGETEXT", "Ver la pantalla");
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
  const auto mensajes = s.Mensajes();
  ASSERT_EQ(mensajes.size(), 1u);
  const Reading r = ReadMessages(mensajes).front();
  ASSERT_EQ(r.parts.size(), 4u);  // text, HTML, the picture, the audit log
  EXPECT_EQ(r.parts[2].type, "image/jpeg");
  EXPECT_EQ(r.parts[2].md5, Md5Hex(foto));
  EXPECT_TRUE(Espera([&] { return capturas().empty(); }, 5s));
  CierraMarco(marco);
}

// F12 in a message opens the ticket on the message's thread: the picture is asked of the frame
// with that message drawn over it. When the back end makes no picture (here the frame it names is
// gone), the ticket goes without one and nothing is said about it.
TEST_F(SoporteTest, AfterF12ThePictureShowsTheMessageOverTheFrame) {
  const int marco = AbreMarco();
  ASSERT_NE(marco, 0);
  rt::RegisterProcedure("MensajePrueba", [](const rt::ProcedureArgs&) {
    services::VentanaMensaje("No se pudo grabar el comprobante", "Error", "ICON:Hand");
    return std::string();
  });
  const struct {
    const char* caso;
    bool hay_imagen;
  } casos[] = {{"el marco abierto", true}, {"el marco ya cerrado", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const int pedido = c.hay_imagen ? marco : marco + 100000;  // no window has that number
    dictionary::VentanaPrincipal.store(pedido);
    Servidor s(carpetas_.Root() / (std::string("smtp-") + (c.hay_imagen ? "1" : "2")),
               Modo::kPlano);
    Configura(s.Puerto());
    rt::StartProcedure("MensajePrueba");
    const int mensaje = ui_.WaitWindow("Error");
    ASSERT_NE(mensaje, 0);
    ASSERT_TRUE(ui_.Settle(mensaje));
    const std::size_t antes = Mensajes().size();
    ui_.Key(mensaje, rt::key::F12);
    const int w = ui_.WaitWindow(kTituloSoporte);
    ASSERT_NE(w, 0);
    ASSERT_TRUE(ui_.Settle(w));
    ASSERT_FALSE(ui_.WindowImagesAsked().empty());
    EXPECT_EQ(ui_.WindowImagesAsked().back(), (std::vector<int>{pedido, mensaje}));
    EXPECT_TRUE(ui_.Control(w, "?ADJUNTARPANTALLA:2").checked);
    EXPECT_EQ(Capturas().size(), c.hay_imagen ? 1u : 0u);
    ui_.Type(w, "?MESSAGETEXT", "Ver la pantalla");
    ui_.Press(w, "?SEND");
    EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
    EXPECT_EQ(Mensajes().size(), antes + 1);  // only "El email se envió con éxito"
    const auto mensajes = s.Mensajes();
    ASSERT_EQ(mensajes.size(), 1u);
    const Reading r = ReadMessages(mensajes).front();
    // Text, HTML, then the picture when there is one, and the audit log.
    ASSERT_EQ(r.parts.size(), c.hay_imagen ? 4u : 3u);
    if (c.hay_imagen) {
      EXPECT_EQ(r.parts[2].type, "image/jpeg");
    }
    EXPECT_EQ(r.parts.back().filename, "LogKV-0001.dat");
    EXPECT_TRUE(ui_.IsOpen(mensaje));  // the message still waits for its answer
    ui_.Press(mensaje, "?BUTTON1");
    EXPECT_TRUE(ui_.WaitClosed(mensaje));
  }
  dictionary::VentanaPrincipal.store(marco);
  rt::UnregisterProcedure("MensajePrueba");
  CierraMarco(marco);
}

TEST_F(SoporteTest, AFailedTicketKeepsEnviarDisabledAndShowsNoBox) {
  netio::testing::RefusingPort cerrado;
  Configura(cerrado.port);
  const int w = Abrir();
  ui_.Type(w, "?MESSAGETEXT", "No anda");
  const std::size_t antes = Mensajes().size();
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return ui_.Value(w, "?STATUS") == "Ocurrió un error."; }));
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(ui_.Enabled(w, "?SEND"));
  EXPECT_TRUE(ui_.Enabled(w, "?ABORT"));
  EXPECT_TRUE(ui_.Enabled(w, "?CLOSE"));
  EXPECT_EQ(Mensajes().size(), antes);  // errors only in the status line
  Responde(rt::button::Yes);
  Cierra(w);
}

TEST_F(SoporteTest, APasswordNeedsTls) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  Configura(s.Puerto());
  ASSERT_TRUE(Ajustes().Update(kSeccionSoporte, "AuthUser", "usuario"));
  ASSERT_TRUE(Ajustes().Update(kSeccionSoporte, "AuthPassword", "secreto"));
  const int w = Abrir();
  ui_.Type(w, "?MESSAGETEXT", "No anda");
  ui_.Press(w, "?SEND");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_TRUE(Mostro("la contraseña no se envía sin cifrar"));
  EXPECT_FALSE(s.Vio("CONNECT"));
  Cierra(w);
}

}  // namespace
}  // namespace merix::net::testing
