// The login window under the Qt back end, driven by the keyboard alone as a user types without
// waiting for the window: Enter after the login, the password and on "&Ok", first time and after
// a wrong password. Every sequence logs in as "&Ok" does (a login record, the last login name)
// and never ends the program.
#include <unistd.h>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/password.h"
#include "runtime/data/storage.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/login.h"
#include "tests/runtime/ui/qt/qt_fixture.h"
#include "tests/support/table_records.h"

namespace merix::rt::qt {
namespace {

namespace dic = merix::dictionary;

std::filesystem::path Carpeta() {
  return std::filesystem::temp_directory_path() / ("login_qt_" + std::to_string(::getpid()));
}

// Logs in with the keyboard alone, first typing `mala` as the password when it is not null.
class LoginQtTest : public QtTest {
 protected:
  void IngresarConEnter(const char* mala) {
    std::filesystem::path carpeta = Carpeta();
    std::filesystem::remove_all(carpeta);
    std::filesystem::create_directories(carpeta);
    StorageConfig config;
    config.data_folder = carpeta.string();
    ASSERT_EQ(ConfigureStorage(config), "");
    dic::ReiniciaVariablesGlobales();
    dic::InstallThreadSetup();
    dic::UsuariosRecord ana;
    ana.Cod_Usuario = 1;
    ana.Nombre_Usuario = "Ana Pérez";
    ana.Login_Usuario = "ana";
    ana.PASSWORD_USUARIO = HashPassword("clave1", 1000);
    ana.NIVELACCESO = 9;
    testing::AddRecord(dic::UsuariosDecl(), ana);
    std::atomic<int> mensajes{0};
    SetMessageHook([&](const MessageArgs&) {
      ++mensajes;
      return button::Ok;
    });
    ASSERT_TRUE(DefaultIni().Update("Sistema", "Usuario", ""));  // the focus on the login
    std::atomic<bool> done{false};
    RunOnThread([] { shell::VentanaPresentacionLogin(); }, done);
    int w = WaitWindow("");
    ASSERT_NE(w, 0);
    Activate(w);
    auto* login = Widget<QLineEdit>(w, "?LOC:LOGIN");
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(Until([&] { return login->hasFocus(); }));
    // The keys go to whatever has the focus at the time, as the keyboard sends them.
    auto keys = [&](const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    auto enter = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    if (mala) {
      keys("ana");
      enter();
      keys(mala);
      enter();
      ASSERT_TRUE(Until([&] { return mensajes.load() > 0; }, 60000));
    }
    keys("ana");
    enter();
    keys("clave1");
    enter();
    enter();
    EXPECT_TRUE(Until([&] { return !Server().IsOpen(w); }, 60000));
    EXPECT_TRUE(Until([&] { return done.load(); }, 60000));
    EXPECT_FALSE(ProgramEnding());
    EXPECT_EQ(dic::UsuarioActual.Get().codigo, 1);
    EXPECT_EQ(DefaultIni().Fetch("Sistema", "Usuario", ""), "ana");
    std::vector<dic::LogSistemaRecord> logins =
        testing::AllRecords<dic::LogSistemaRecord>(dic::LogSistemaDecl());
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins.back().COD_USUARIO, 1);
    ResetProgramEnd();
    SetMessageHook(nullptr);
    EXPECT_TRUE(LeaveDataFolder(carpeta));
  }
};

TEST_F(LoginQtTest, EnterAloneLogsInAsOkDoes) {
  IngresarConEnter(nullptr);
}

TEST_F(LoginQtTest, EnterAloneAfterAWrongPasswordLogsInAsOkDoes) {
  IngresarConEnter("mala");
}

}  // namespace
}  // namespace merix::rt::qt
