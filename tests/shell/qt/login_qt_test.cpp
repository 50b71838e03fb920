// Changing user (Ventanas > Login) under the Qt back end, driven by the keyboard alone as a user
// types without waiting for the window: Enter after the login and the password, first time and
// after a wrong password. Every sequence logs in as "&Ok" does (a login record, the last login
// name) and never ends the program.
//
// The keys go to the control that has the focus inside the login window (the window's own focus
// widget), not to whatever the window system thinks has the keyboard: on a loaded machine the
// offscreen window may not be the active one. Every wait is bounded, and a window left open by a
// failure is closed so that its thread ends.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "runtime/data/password.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/login.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::qt {
namespace {

namespace dic = merix::dictionary;

constexpr int kLimite = 30000;  // ms: generous for a machine under load, never endless

struct Caso {
  const char* nombre;
  const char* mala;  // a wrong password typed first, or null
  int pausa;         // ms between keys: 0 all at once, else a quick typist's pace
};

class LoginQtTest : public QtTest {
 protected:
  // Where the login window sends the keys the user types now.
  QWidget* Destino(int w) {
    QWidget* top = Server().WindowWidget(w);
    if (!top) return nullptr;
    QWidget* f = top->window()->focusWidget();
    return f ? f : Server().ControlWidget(w, "?LOC:LOGIN");
  }
  // Each key where the focus is when it is typed, `pausa_` ms after the one before.
  void Teclas(int w, const char* texto) {
    for (const char* c = texto; *c; ++c) {
      if (QWidget* d = Destino(w)) QTest::keyClicks(d, QString(QChar(*c)));
      Pausa();
    }
  }
  void Enter(int w) {
    if (QWidget* d = Destino(w)) QTest::keyClick(d, Qt::Key_Return);
    Pausa();
  }
  void Pausa() {
    if (pausa_ > 0) QTest::qWait(pausa_);
  }
  int pausa_ = 0;

  void Ingresar(const Caso& caso) {
    pausa_ = caso.pausa;
    testing::TemporaryFolders carpetas;
    dic::ReiniciaVariablesGlobales();
    dic::InstallThreadSetup();
    dic::UsuariosRecord ana;
    ana.Cod_Usuario = 1;
    ana.Nombre_Usuario = "Ana Pérez";
    ana.Login_Usuario = "ana";
    ana.PASSWORD_USUARIO = HashPassword("clave1", 1000);
    ana.NIVELACCESO = 9;
    testing::AddRecord(dic::UsuariosDecl(), ana);
    dic::UsuarioActual.Set({7, "Otro", 3});  // the user who asks to change
    std::atomic<int> mensajes{0};
    SetMessageHook([&](const MessageArgs&) {
      ++mensajes;
      return button::Ok;
    });
    ASSERT_TRUE(DefaultIni().Update("Sistema", "Usuario", ""));  // the focus on the login
    // The thread's last store lands here even when it outlives a failed case: a flag it never set
    // is left allocated rather than freed under it.
    auto* fin_propio = new std::atomic<bool>(false);
    std::atomic<bool>& fin = *fin_propio;
    RunOnThread([] { shell::Relogin(); }, fin);
    int w = WaitWindow("");
    // Whatever happens below, the window closes and its thread ends before the folders go.
    struct Cierre {
      LoginQtTest& t;
      int w;
      std::atomic<bool>& fin;
      ~Cierre() {
        if (w && t.Server().IsOpen(w))
          if (QWidget* top = t.Server().WindowWidget(w)) top->close();
        EXPECT_TRUE(Until([&] { return fin.load(); }, kLimite));
        EXPECT_TRUE(WaitForProcedureThreads(std::chrono::milliseconds(kLimite)));
        if (fin.load()) delete &fin;
        ResetProgramEnd();
        SetMessageHook(nullptr);
      }
    } cierre{*this, w, fin};
    ASSERT_NE(w, 0);
    QPointer<QWidget> login = Server().ControlWidget(w, "?LOC:LOGIN");
    ASSERT_NE(login, nullptr);
    Server().WindowWidget(w)->window()->activateWindow();  // as a click would; not relied on
    ASSERT_TRUE(Until([&] { return Destino(w) == login; }, kLimite));
    if (caso.mala) {
      Teclas(w, "ana");
      Enter(w);
      Teclas(w, caso.mala);
      Enter(w);
      ASSERT_TRUE(Until([&] { return mensajes.load() > 0; }, kLimite));
      ASSERT_TRUE(Until([&] { return Destino(w) == login; }, kLimite));
    }
    Teclas(w, "ana");
    Enter(w);
    Teclas(w, "clave1");
    Enter(w);
    // One more Enter, on "&Ok" when the check put the focus there; the window may be gone.
    if (Server().IsOpen(w)) Enter(w);
    EXPECT_TRUE(Until([&] { return !Server().IsOpen(w); }, kLimite));
    EXPECT_TRUE(Until([&] { return fin.load(); }, kLimite));
    EXPECT_FALSE(ProgramEnding());
    EXPECT_EQ(dic::UsuarioActual.Get().codigo, 1);
    EXPECT_EQ(mensajes.load(), caso.mala ? 1 : 0);
    EXPECT_EQ(DefaultIni().Fetch("Sistema", "Usuario", ""), "ana");
    std::vector<dic::LogSistemaRecord> logins =
        testing::AllRecords<dic::LogSistemaRecord>(dic::LogSistemaDecl());
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins.back().COD_USUARIO, 1);
  }
};

TEST_F(LoginQtTest, EnterAloneChangesUserAsOkDoes) {
  const Caso casos[] = {
      {"a la primera, todo de una vez", nullptr, 0},
      {"a la primera, tecla a tecla", nullptr, 30},
      {"tras una contraseña errada, todo de una vez", "mala", 0},
      {"tras una contraseña errada, tecla a tecla", "mala", 30},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Ingresar(c);
    if (HasFailure()) break;  // a thread left running would meet the next case's folders
  }
}

// "&Cancelar" without a valid login ends the program: a note typed meanwhile into another
// thread's window, in a box with no event of its own, reaches its owner before that window's close
// request, so its close handling keeps it.
TEST_F(LoginQtTest, ARefusedLoginEndsTheProgramKeepingTheTypedText) {
  testing::TemporaryFolders carpetas;
  dic::ReiniciaVariablesGlobales();
  dic::InstallThreadSetup();
  dic::UsuariosRecord ana;
  ana.Cod_Usuario = 1;
  ana.Login_Usuario = "ana";
  ana.PASSWORD_USUARIO = HashPassword("clave1", 1000);
  testing::AddRecord(dic::UsuariosDecl(), ana);
  std::string guardada;
  std::atomic<bool> notas_fin{false};
  OpenNotes(
      [&](const Event& e, const std::string& nota) {
        if (e.code == ev::CloseDown || e.code == ev::CloseWindow) guardada = nota;
      },
      notas_fin);
  ASSERT_NE(TypeNote(QStringLiteral("llamar el lunes")), 0);
  auto* fin_propio = new std::atomic<bool>(false);
  std::atomic<bool>& fin = *fin_propio;
  RunOnThread([] { shell::Relogin(); }, fin);
  int w = WaitWindow("");
  ASSERT_NE(w, 0);
  auto* cancelar = qobject_cast<QPushButton*>(Server().ControlWidget(w, "?Cancelar"));
  ASSERT_NE(cancelar, nullptr);
  ASSERT_TRUE(Until([&] { return cancelar->isVisible() && cancelar->isEnabled(); }, kLimite));
  cancelar->click();
  EXPECT_TRUE(Until([&] { return fin.load() && notas_fin.load(); }, kLimite));
  EXPECT_TRUE(ProgramEnding());
  EXPECT_TRUE(WaitForProcedureThreads(std::chrono::milliseconds(kLimite)));
  if (fin.load()) delete &fin;
  ResetProgramEnd();
  EXPECT_EQ(guardada, "llamar el lunes");
}

// On the run's first login, with no login remembered, the name display opens empty; the name the
// typed login finds shows whole under the login entry, within the window.
TEST_F(LoginQtTest, TheNameOfTheUserFoundShowsWholeOnAFirstLogin) {
  testing::TemporaryFolders carpetas;
  dic::ReiniciaVariablesGlobales();
  dic::InstallThreadSetup();
  dic::UsuariosRecord ana;
  ana.Cod_Usuario = 1;
  ana.Nombre_Usuario = "Ana Gómez";
  ana.Login_Usuario = "ana";
  ana.PASSWORD_USUARIO = HashPassword("clave1", 1000);
  testing::AddRecord(dic::UsuariosDecl(), ana);
  dic::UsuarioActual.Set({0, "", 0});  // nobody has logged in yet
  ASSERT_TRUE(DefaultIni().Update("Sistema", "Usuario", ""));
  auto* fin_propio = new std::atomic<bool>(false);
  std::atomic<bool>& fin = *fin_propio;
  RunOnThread([] { shell::Relogin(); }, fin);
  int w = WaitWindow("");
  ASSERT_NE(w, 0);
  QPointer<QWidget> login = Server().ControlWidget(w, "?LOC:LOGIN");
  auto* nombre = qobject_cast<QLabel*>(Server().ControlWidget(w, "?NombreUsuarioActual"));
  ASSERT_TRUE(login && nombre);
  Server().WindowWidget(w)->window()->activateWindow();
  ASSERT_TRUE(Until([&] { return Destino(w) == login; }, kLimite));
  Teclas(w, "ana");
  Enter(w);
  EXPECT_TRUE(Until([&] { return nombre->text() == QStringLiteral("Ana Gómez"); }, kLimite))
      << nombre->text().toStdString();
  QWidget* top = Server().WindowWidget(w)->window();
  QRect dentro(nombre->mapTo(top, QPoint(0, 0)), nombre->size());
  EXPECT_GE(nombre->width(), nombre->fontMetrics().horizontalAdvance(nombre->text()));
  EXPECT_TRUE(top->rect().contains(dentro));
  Capture(w, "login_nombre");
  auto* cancelar = qobject_cast<QPushButton*>(Server().ControlWidget(w, "?Cancelar"));
  ASSERT_NE(cancelar, nullptr);
  ASSERT_TRUE(Until([&] { return cancelar->isEnabled(); }, kLimite));
  cancelar->click();  // no login: the program ends
  EXPECT_TRUE(Until([&] { return fin.load(); }, kLimite));
  EXPECT_TRUE(WaitForProcedureThreads(std::chrono::milliseconds(kLimite)));
  if (fin.load()) delete &fin;
  ResetProgramEnd();
}

}  // namespace
}  // namespace merix::rt::qt
