// The general mail window against an SMTP server on loopback: the automatic send of mode 0, the
// wait for "Enviar" of mode 1, the three connection modes with the message read back by Python's
// email package, and each refusal: a password over plain text, a certificate for another name,
// a second press, a list too long, a server that is down, missing settings; the settings file
// written back owner-only.
#include <sys/stat.h>

#include <optional>

#include "mail_window_fixture.h"
#include "runtime/settings/command_line.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/event_queue.h"

namespace merix::net::testing {
namespace {

constexpr const char* kTexto = "Mensaje Generado Automaticamente\nSegunda línea";

class EnvioEmailTest : public VentanaCorreoTest {
 protected:
  void SetUp() override {
    VentanaCorreoTest::SetUp();
    adjunto_ = Datos() / "Libro IVA Año.pdf";
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
    merix::testing::WriteFile(adjunto_, bytes);
  }

  // KVMail.ini with a server on `puerto` in `modo`; `mas` adds or replaces keys.
  void Ajustes(std::uint16_t puerto, Modo modo, std::map<std::string, std::string> mas = {}) {
    std::map<std::string, std::string> k{{"Server", "localhost"},
                                         {"Port", std::to_string(puerto)},
                                         {"From", "Ana <ana@ejemplo.com>"},
                                         {"Organization", "Pérez SA"},
                                         {"Helo", "pc-prueba"},
                                         {"CARootFile", Certificates::Get().ca}};
    if (modo != Modo::kPlano) {
      k["User"] = "usuario";
      k["Password"] = "secreto";
      k[modo == Modo::kTls ? "SecureEmailAlways" : "SecureEmailStartTLS"] = "1";
    }
    for (auto& [clave, valor] : mas) k[clave] = valor;
    std::string texto = "[EmailSend]\n";
    for (auto& [clave, valor] : k) texto += clave + "=" + valor + "\n";
    merix::testing::WriteFile(Datos() / "KVMail.ini", texto);
  }

  int Abrir(const std::string& modo, std::string adjuntos = "") {
    if (adjuntos.empty()) adjuntos = adjunto_.string();
    rt::StartProcedure("EnvioEmailKVFull",
                       {"conta@ejemplo.com", "", "Libro IVA Ventas", adjuntos, kTexto, modo});
    const int w = ui_.WaitWindow(kTituloEnvioEmail);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  // The one message the server accepted, checked as every message is.
  Reading Recibido(const Servidor& s) {
    const auto mensajes = s.Mensajes();
    EXPECT_EQ(mensajes.size(), 1u);
    if (mensajes.empty()) return {};
    Reading r = ReadMessages({mensajes.front()}).front();
    EXPECT_TRUE(r.defects.empty()) << r.defects.front();
    EXPECT_EQ(r.bare_line_ends, 0);
    return r;
  }

  fs::path adjunto_;
};

TEST_F(EnvioEmailTest, ModeZeroSendsOnTheFirstTickAndCloses) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  Ajustes(s.Puerto(), Modo::kPlano);
  const int w = Abrir("0");
  EXPECT_FALSE(ui_.Enabled(w, "?MESSAGETEXT"));  // mode 0 with sender and organisation
  EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
  const Reading r = Recibido(s);
  EXPECT_EQ(r.headers.at("Subject"),
            "Libro IVA Ventas - MERIX - v8.0 - Pérez SA - USUARIO: ana <9> - Pérez SA - "
            "05/03/2026 - 09:07");
  EXPECT_EQ(r.texts.at("text/plain"),
            "Mensaje Generado Automaticamente\nSegunda línea");  // CR LF on the wire
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.parts[1].filename, "Libro IVA Año.pdf");
  EXPECT_EQ(r.parts[1].md5, Md5Hex(merix::testing::ReadFile(adjunto_)));
  EXPECT_TRUE(Mensajes().empty()) << Mensajes().front();

  // The settings went back, every key, owner-only.
  struct stat info {};
  ASSERT_EQ(stat((Datos() / "KVMail.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  rt::IniFile ini(".\\KVMail.ini");
  for (const char* clave : {"Server",
                            "Port",
                            "SecureEmailAlways",
                            "SecureEmailStartTLS",
                            "From",
                            "Helo",
                            "ToField",
                            "CC",
                            "BCC",
                            "Subject",
                            "ReplyTo",
                            "Organization",
                            "AttachmentList",
                            "EmbedList",
                            "User",
                            "Password",
                            "CertificateFile",
                            "PrivateKeyFile",
                            "CARootFile",
                            "DontVerifyRemoteCertificateCommonName",
                            "DontVerifyRemoteCertificateWithCARoot",
                            "SSLMethodTLSv1"})
    EXPECT_NE(ini.Fetch("EmailSend", clave, "<falta>"), "<falta>") << clave;
  EXPECT_EQ(ini.Fetch("EmailSend", "ToField"), "conta@ejemplo.com");
  EXPECT_EQ(ini.Fetch("EmailSend", "ReplyTo"), "Ana <ana@ejemplo.com>");
}

TEST_F(EnvioEmailTest, ModeOneWaitsForEnviarAndASecondPressQueuesNothing) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  Ajustes(s.Puerto(), Modo::kPlano);
  const int w = Abrir("1");
  for (int i = 0; i < 10; ++i) ui_.AdvanceClock(150ms);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_FALSE(s.Vio("CONNECT"));
  ASSERT_TRUE(ui_.Enabled(w, "?SEND"));
  // A second click the screen sent before the window greyed "Enviar" out reaches the window
  // whenever the window gets to it: before or after it handled the first.
  ui_.Press(w, "?SEND");
  rt::PostToThread(ui_.Window(w).thread,
                   rt::FieldEvent(rt::ev::Accepted, ui_.Control(w, "?SEND").id, w));
  EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
  Recibido(s);
}

TEST_F(EnvioEmailTest, StartTlsAndTlsLogInAndTheLogsHideTheLogin) {
  for (Modo modo : {Modo::kStartTls, Modo::kTls}) {
    SCOPED_TRACE(modo == Modo::kTls ? "tls" : "starttls");
    Servidor s(carpetas_.Root() / (modo == Modo::kTls ? "tls" : "starttls"), modo);
    Ajustes(s.Puerto(), modo);
    // The packet log's switch, put back however the test ends.
    struct ConNetAll {
      ConNetAll() { Pone({"/netall"}); }
      ~ConNetAll() { Pone({}); }
      static void Pone(std::vector<std::string> argumentos) {
        rt::SetCommandLine(std::move(argumentos));
        NetAll_::ReadSwitchesAgain();
      }
    };
    std::optional<ConNetAll> netall(std::in_place);
    rt::DebugCapture traza;
    // A recipient whose data gets no answer keeps the window open with its log.
    rt::StartProcedure("EnvioEmailKVFull",
                       {"mudo@ejemplo.com", "", "Libro", adjunto_.string(), "x", "1"});
    const int w = ui_.WaitWindow(kTituloEnvioEmail);
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, "?SEND");
    ASSERT_TRUE(s.EsperaLinea("SILENT"));
    EXPECT_TRUE(s.Vio("CREDENTIALS usuario secreto"));
    ASSERT_TRUE(ui_.Settle(w));
    const std::string log = ui_.Value(w, "?ELOG");
    EXPECT_NE(log.find("****"), std::string::npos) << log;
    const std::string clave = "c2VjcmV0bw==";  // "secreto"
    EXPECT_EQ(log.find(clave), std::string::npos);
    int enmascaradas = 0;
    for (const std::string& l : traza.Lines()) {
      EXPECT_EQ(l.find(clave), std::string::npos) << l;
      enmascaradas += l.find("First") != std::string::npos && l.find("****") != std::string::npos;
    }
    EXPECT_EQ(enmascaradas, 2);  // the packet log's lines of the user and the password
    netall.reset();

    // Closing while the mail is queued asks; No keeps the window, Yes closes it.
    Responde(rt::button::No);
    ui_.CloseBox(w);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(ui_.IsOpen(w));
    EXPECT_TRUE(Mostro("El email aún está enviándose."));
    Responde(rt::button::Yes);
    ui_.CloseBox(w);
    EXPECT_TRUE(ui_.WaitClosed(w));
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
  }
}

TEST_F(EnvioEmailTest, RefusalsComeBeforeAnythingIsSent) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  const std::string lista_larga = adjunto_.string() + "," + std::string(1100, 'x');
  struct Caso {
    const char* que;
    std::map<std::string, std::string> ajustes;
    std::string adjuntos;
    const char* mensaje;
  } casos[] = {
      {"a password over plain text",
       {{"User", "usuario"}, {"Password", "secreto"}},
       adjunto_.string(),
       "no se envían sin cifrar"},
      {"a list longer than its field", {}, lista_larga, "admite hasta 1024"},
      {"an attachment that cannot be read", {}, adjunto_.string() + ", .\\falta.pdf", "falta.pdf"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Ajustes(s.Puerto(), Modo::kPlano, c.ajustes);
    const int w = Abrir("1", c.adjuntos);
    ui_.Press(w, "?SEND");
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_TRUE(Mostro(c.mensaje));
    EXPECT_TRUE(ui_.IsOpen(w));
    ui_.Press(w, "?CLOSE");
    EXPECT_TRUE(ui_.WaitClosed(w));
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
  }
  EXPECT_FALSE(s.Vio("CONNECT"));
}

TEST_F(EnvioEmailTest, ACertificateForAnotherNameIsRejectedUnderStartTls) {
  Servidor s(carpetas_.Root() / "smtp", Modo::kStartTls, true);
  Ajustes(s.Puerto(), Modo::kStartTls);
  const int w = Abrir("1");
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return ui_.Value(w, "?STATUS") == "Ocurrió un error."; }));
  EXPECT_FALSE(s.Vio("AUTH"));
  EXPECT_TRUE(s.Mensajes().empty());
  Responde(rt::button::Yes);
  ui_.Press(w, "?CLOSE");
  EXPECT_TRUE(ui_.WaitClosed(w));
}

TEST_F(EnvioEmailTest, AServerThatIsDownLeavesTheWindowOpenAndEnviarTriesAgain) {
  netio::testing::RefusingPort cerrado;
  Ajustes(cerrado.port, Modo::kPlano);
  const int w = Abrir("1");
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return ui_.Value(w, "?STATUS") == "Ocurrió un error."; }));
  EXPECT_TRUE(ui_.IsOpen(w));
  // "Enviar" clears the failure and tries again with what the user corrected.
  EXPECT_TRUE(ui_.Enabled(w, "?SEND"));
  Servidor s(carpetas_.Root() / "smtp", Modo::kPlano);
  ui_.PickTab(w, "?SHEET1", 2);
  ui_.Type(w, "?PORT", std::to_string(s.Puerto()));
  ui_.Press(w, "?SEND");
  EXPECT_TRUE(Espera([&] { return !ui_.IsOpen(w); }));
  Recibido(s);
}

TEST_F(EnvioEmailTest, MissingSettingsAskForThemAndKeepEnviarDisabled) {
  for (const char* falta : {"From", "Organization", "Server", "Port"}) {
    SCOPED_TRACE(falta);
    Ajustes(2525, Modo::kPlano, {{falta, ""}});
    const int w = Abrir("0");
    EXPECT_TRUE(Mostro("Por favor, complete correctamente los campos"));
    for (int i = 0; i < 5; ++i) ui_.AdvanceClock(150ms);
    ASSERT_TRUE(ui_.Settle(w));
    EXPECT_FALSE(ui_.Enabled(w, "?SEND"));
    ui_.Press(w, "?CLOSE");
    EXPECT_TRUE(ui_.WaitClosed(w));
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
  }
}

TEST_F(EnvioEmailTest, ArgumentsPicksAndAWideSettingsFile) {
  Ajustes(2525, Modo::kPlano);
  ASSERT_EQ(chmod((Datos() / "KVMail.ini").c_str(), 0644), 0);
  // A missing file without a comma is dropped; one with a comma is kept as it stands.
  const int w = Abrir("1", ".\\falta.pdf");
  EXPECT_EQ(ui_.Value(w, "?ATTACHMENTLIST"), "");
  struct stat info {};
  ASSERT_EQ(stat((Datos() / "KVMail.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // narrowed at opening, before anything is written

  const std::string ca = Certificates::Get().ca;
  ui_.AnswerFileDialog(ca);
  ui_.PickTab(w, "?SHEET1", 2);
  ui_.Press(w, "?LOOKUPCAROOTFILE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Value(w, "?CAROOTFILE"), ca);
  ASSERT_FALSE(ui_.FileDialogsAsked().empty());
  EXPECT_EQ(ui_.FileDialogsAsked().back().title, "Choose your CA Certicate File");
  ui_.Press(w, "?CLOSE");
  EXPECT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(rt::WaitForProcedureThreads(30s));

  const int w2 = Abrir("1", ".\\falta.pdf, " + adjunto_.string());
  EXPECT_EQ(ui_.Value(w2, "?ATTACHMENTLIST"), ".\\falta.pdf, " + adjunto_.string());
  ui_.Press(w2, "?CLOSE");
  EXPECT_TRUE(ui_.WaitClosed(w2));
}

TEST_F(EnvioEmailTest, AnotherUsersSettingsFileNeverGetsThePassword) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  Ajustes(2525, Modo::kPlano);
  const std::string antes = merix::testing::ReadFile(Datos() / "KVMail.ini");
  ASSERT_EQ(chown((Datos() / "KVMail.ini").c_str(), 65534, 65534), 0);
  const int w = Abrir("1");
  EXPECT_TRUE(Mostro("pertenece a otro usuario"));
  ui_.Press(w, "?CLOSE");
  EXPECT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
  EXPECT_EQ(merix::testing::ReadFile(Datos() / "KVMail.ini"), antes);
}

}  // namespace
}  // namespace merix::net::testing
