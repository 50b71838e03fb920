// The backup window with the real archiver while another thread writes, and with stand-ins that
// fail in each way the backup must notice: nothing recorded, nothing left behind, an earlier
// archive of the same minute untouched.
#include "shell/respaldo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "runtime/core/clock.h"
#include "runtime/core/date.h"
#include "runtime/data/storage.h"
#include "runtime/data/verify.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/paths.h"
#include "runtime/settings/program_run.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/child_process.h"
#include "tests/support/table_records.h"

namespace merix::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The clock fixed in the fixture's constructor gives this name: March 5, 2026 at 09:07:30 becomes
// 20260305-0907. The seconds are dropped, so two backups within one minute aim at the same file.
constexpr const char* kNombre = "MERIX-20260305-0907.7z";

// The window runs on a procedure thread of its own while the test drives it from the test's thread
// through `ui_`. Messages raised over there land in `mensajes_` under `mutex_`; the tests read
// them through Mensajes(), which returns a copy made under the same lock.
class RespaldoTest : public testing::CarpetaTemporal {
 protected:
  RespaldoTest() : reloj_(core::Date(3, 5, 2026), core::TimeValue(9, 7, 30)), ui_(&reloj_) {}

  void SetUp() override {
    CarpetaTemporal::SetUp();
    // Each message is noted and answered Ok at once, so no message box is left waiting for a user.
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.text);
      return rt::button::Ok;
    });
    // The blanks in the name make the tests fail if the path ever reaches the archiver split into
    // several arguments.
    destino_ = Carpeta() / "pendrive con blancos";
    fs::create_directories(destino_);
    std::ofstream(Datos() / "MERIX.INI") << "[Datos]\nx=1\n";
    std::ofstream(Datos() / "emailkv.ini") << "[Correo]\nServidor=smtp.example.com\n";
    // A file that is neither an INI nor the database; the first test checks that the archive does
    // not list it.
    std::ofstream(Datos() / "notas.txt") << "fuera del respaldo\n";
    dictionary::ProvinciasRecord p;
    p.Cod_Provincia = 1;
    p.Provincia = "Buenos Aires";
    merix::testing::AddRecord(dictionary::ProvinciasDecl(), p);
  }

  void TearDown() override {
    // The procedure threads must end first: the hook captures `this`, so it has to stay valid
    // while a window can still raise a message.
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
    rt::UnregisterProcedure("ProcedimientoPrueba");
    rt::SetMessageHook(nullptr);
    CambiarArchivador("7zz");
    CarpetaTemporal::TearDown();
  }

  // Returns only once the window exists and has settled, so the caller may press and type at once.
  // A test that calls it again must first have closed the earlier window, or WaitWindow could find
  // that one by its title.
  int Abrir() {
    rt::RegisterProcedure("ProcedimientoPrueba", [](const rt::ProcedureArgs&) {
      Respaldo();
      return std::string();
    });
    rt::StartProcedure("ProcedimientoPrueba");
    int w = ui_.WaitWindow(kTituloRespaldo);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }

  rt::IniFile Ini() const { return rt::IniFile::AtPath(Datos() / "respaldo.ini"); }
  // A key that is not there reads as "".
  std::string Lee(const char* clave) const { return Ini().Fetch("Respaldo", clave, ""); }

  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }

  // What the destination holds besides the archives made there.
  std::vector<std::string> Contenido() const {
    // Every entry of the folder is listed, archives and hidden names included, so a work folder
    // left behind would show up in the comparisons. The iterator promises no order, hence the
    // sort.
    std::vector<std::string> nombres;
    for (const auto& e : fs::directory_iterator(destino_))
      nombres.push_back(e.path().filename().string());
    std::sort(nombres.begin(), nombres.end());
    return nombres;
  }

  // Declared before `ui_`, whose constructor takes its address: members are built in the order of
  // declaration and destroyed in the reverse one.
  core::ManualTimeSource reloj_;
  rt::HeadlessDriver ui_;
  fs::path destino_;
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
};

TEST_F(RespaldoTest, ArchivesTheIniFilesAndOneInstantOfTheDatabaseWhileAnotherThreadWrites) {
  // The capture has to be in place before the backup runs, since the archiver's command line is
  // looked for in its lines at the end.
  rt::DebugCapture traza;
  std::atomic<bool> parar = false;
  std::atomic<int> escritos = 0;
  std::thread escritor([&] {
    merix::testing::WithOpenFile(dictionary::ProvinciasDecl(), [&](dictionary::TableAccess& t) {
      // Code 1 was added in SetUp, so the writer starts at 2. The bound of 30000 keeps the 16-bit
      // code below its maximum of 32767.
      for (std::int16_t i = 2; !parar && i < 30000; ++i) {
        auto& p = t.Buffer<dictionary::ProvinciasRecord>();
        p.Cod_Provincia = i;
        p.Provincia = "Provincia " + std::to_string(i);
        EXPECT_TRUE(t.File().Add());
        // The test opens the window only after five records are in, so the writing is known to be
        // under way by then.
        ++escritos;
      }
    });
  });
  while (escritos < 5) std::this_thread::yield();

  int w = Abrir();
  // The answer is given before the press, because the folder dialog is asked for while the press
  // is being handled.
  ui_.AnswerFileDialog(destino_.string());
  ui_.Press(w, "?LOOKUPFILE");
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(std::string(core::TrimBlanks(ui_.Value(w, "?CAMINOPARARESPALDO"))), destino_.string());
  ASSERT_EQ(ui_.FileDialogsAsked().size(), 1u);
  EXPECT_EQ(ui_.FileDialogsAsked()[0].title, kTituloCaminoRespaldo);
  EXPECT_EQ(ui_.FileDialogsAsked()[0].kind, rt::FileDialog::Folder);
  ui_.Press(w, "?OKBUTTON");
  // The window closes by itself only after a backup that succeeded; a refused one leaves it open,
  // as the failure test checks.
  ASSERT_TRUE(ui_.WaitClosed(w, 60s));
  // The writer is stopped only now, so it has been free to add records during the whole backup.
  parar = true;
  escritor.join();
  EXPECT_TRUE(Mensajes().empty()) << Mensajes().front();

  // The name and the recorded day and time come from the clock.
  const fs::path archivo = destino_ / kNombre;
  // Comparing the whole folder, not just looking for the archive, also proves that no temporary
  // file or folder stays beside it.
  ASSERT_EQ(Contenido(), std::vector<std::string>{kNombre});
  EXPECT_EQ(Lee("Destino"), destino_.string());
  EXPECT_EQ(Lee("Dia"), std::to_string(core::Date(3, 5, 2026)));
  EXPECT_EQ(Lee("Hora"), std::to_string(core::TimeValue(9, 7, 30)));
  struct stat info {};
  ASSERT_EQ(::stat(archivo.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // With -slt the archiver prints each entry's name on a line of its own as "Path = name", the
  // form the searches below rely on.
  rt::ProgramResult lista = rt::RunProgram({"7zz", {"l", "-slt", "--", archivo.string()}, 200});
  ASSERT_TRUE(lista.ok()) << lista.error << lista.output_tail;
  // The database under its own name (the program's is "MERIX.db").
  for (const std::string& dentro :
       {std::string("Path = MERIX.INI"), std::string("Path = emailkv.ini"),
        "Path = " + rt::Identity().database})
    EXPECT_NE(lista.output_tail.find(dentro), std::string::npos) << dentro;
  EXPECT_EQ(lista.output_tail.find("notas.txt"), std::string::npos);
  // The database must travel as one complete file, without a write-ahead log beside it.
  EXPECT_EQ(lista.output_tail.find("-wal"), std::string::npos);

  const fs::path extraido = Carpeta() / "extraido";
  ASSERT_TRUE(
      rt::RunProgram({"7zz", {"x", "-o" + extraido.string(), "--", archivo.string()}}).ok());
  // Without this flag the loop would pass even if the check never came across the program's
  // database.
  bool vista = false;
  for (const rt::StorageCheck& c : rt::VerifyStorage({extraido.string(), extraido.string()})) {
    if (c.database != rt::Identity().database) continue;
    vista = true;
    EXPECT_TRUE(c.ok()) << c.table << " " << c.unopenable;
  }
  EXPECT_TRUE(vista);

  bool trazada = false;
  for (const std::string& l : traza.Lines())
    if (l.find("LineaComando -> 7zz a -t7z -ssw -mx=9 -myx=9 -mmt1 -y -- ") != std::string::npos)
      trazada = true;
  EXPECT_TRUE(trazada);
}

// A stand-in archiver: a shell script that stands for "7zz" in one way of failing.
fs::path Sustituto(const fs::path& carpeta, const std::string& nombre, const std::string& cuerpo) {
  const fs::path p = carpeta / nombre;
  // The temporary stream is destroyed at the end of this statement, so the script is written out
  // and closed before it is made executable and run.
  std::ofstream(p) << "#!/bin/sh\n" << cuerpo << "\n";
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

TEST_F(RespaldoTest, AFailedBackupIsToldAndRecordsNothingAndKeepsTheEarlierArchive) {
  const fs::path guiones = Carpeta() / "guiones";
  fs::create_directories(guiones);
  std::ofstream(Carpeta() / "un archivo") << "x";
  // The first four cases fail in the archiver, the last three in the destination. The "malo"
  // script depends on the order of the arguments: "a -t7z -ssw -mx=9 -myx=9 -mmt1 -y --" fills $1
  // to $8, so $9 is the archive's path. It writes rubbish there and reports success, then hands
  // any other command to the real 7zz, whose test must reject the file. Adding or removing a
  // switch shifts $9, and the script must follow.
  struct Caso {
    const char* que;
    std::string archivador;  // empty: the real one
    std::string destino;
    // Only a part of the message is sought, so the wording around it may change.
    const char* motivo;
  } casos[] = {
      {"a file left out", Sustituto(guiones, "uno", "echo 'WARNING: no se pudo abrir'; exit 1"),
       destino_.string(), "dejó archivos fuera del respaldo (código 1)"},
      {"a fatal error", Sustituto(guiones, "dos", "echo 'ERROR: disco lleno'; exit 2"),
       destino_.string(), "ERROR: disco lleno"},
      {"an archive the test rejects",
       Sustituto(guiones, "malo",
                 "if [ \"$1\" = a ]; then printf basura > \"$9\"; exit 0; fi\nexec 7zz \"$@\""),
       destino_.string(), "no pasó la verificación del compresor"},
      {"no archiver", (guiones / "no-esta").string(), destino_.string(), "no se encontró"},
      {"an empty destination", "", "   ", "Indique la carpeta"},
      {"a missing destination", "", (Carpeta() / "sin enchufar").string(), "no existe"},
      {"a file as destination", "", (Carpeta() / "un archivo").string(), "no es una carpeta"},
  };
  // An archive made earlier in the same minute.
  std::ofstream(destino_ / kNombre) << "respaldo anterior";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // Recognizable marks, set again for each case: if a failed backup recorded its own day or
    // time, 100 and 200 would be gone.
    ASSERT_TRUE(Ini().Update("Respaldo", "Dia", "100"));
    ASSERT_TRUE(Ini().Update("Respaldo", "Hora", "200"));
    CambiarArchivador(c.archivador.empty() ? "7zz" : c.archivador);
    {
      // The lock is confined to this block because Mensajes() and the hook take the same mutex,
      // which is not recursive; holding it further would block them.
      std::lock_guard lock(mutex_);
      mensajes_.clear();
    }
    int w = Abrir();
    ui_.Type(w, "?CAMINOPARARESPALDO", c.destino);
    ui_.Press(w, "?OKBUTTON");
    // Settle and not WaitClosed, since after a failure the window is expected to stay open.
    ASSERT_TRUE(ui_.Settle(w, 30s));
    ASSERT_EQ(Mensajes().size(), 1u);
    EXPECT_NE(Mensajes()[0].find(c.motivo), std::string::npos) << Mensajes()[0];
    EXPECT_TRUE(ui_.IsOpen(w));
    EXPECT_EQ(Lee("Dia"), "100");
    EXPECT_EQ(Lee("Hora"), "200");
    EXPECT_EQ(Contenido(), std::vector<std::string>{kNombre});
    // The earlier archive has the very name the new one would get, so its text survives only if
    // nothing was written over it.
    std::ifstream anterior(destino_ / kNombre);
    std::string texto;
    std::getline(anterior, texto);
    EXPECT_EQ(texto, "respaldo anterior");
    ui_.Press(w, "?CANCELBUTTON");
    ASSERT_TRUE(ui_.WaitClosed(w));
    EXPECT_TRUE(rt::WaitForProcedureThreads(10s));
  }
  // With no earlier archive, a failure leaves nothing under the final name.
  fs::remove(destino_ / kNombre);
  CambiarArchivador(casos[1].archivador);
  int w = Abrir();
  ui_.Type(w, "?CAMINOPARARESPALDO", destino_.string());
  ui_.Press(w, "?OKBUTTON");
  ASSERT_TRUE(ui_.Settle(w, 30s));
  EXPECT_TRUE(Contenido().empty());
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
}

TEST_F(RespaldoTest, ShowsTheLastBackupAndCancelWritesNothing) {
  int w = Abrir();
  EXPECT_EQ(std::string(core::TrimBlanks(ui_.Value(w, "?FECHA"))), "");  // day 0: blank
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(rt::WaitForProcedureThreads(10s));
  // Cancel must not even create the settings file.
  EXPECT_FALSE(fs::exists(Datos() / "respaldo.ini"));

  std::ofstream(Datos() / "respaldo.ini")
      << "[Respaldo]\nDestino=" << destino_.string() << "\nDia=" << core::Date(3, 4, 2026)
      << "\nHora=" << core::TimeValue(18, 5) << "\n";
  w = Abrir();
  EXPECT_EQ(std::string(core::TrimBlanks(ui_.Value(w, "?CAMINOPARARESPALDO"))), destino_.string());
  // Just the year, and below the hour and minute, are sought, so the test does not depend on how
  // the window arranges the rest of the date and time.
  EXPECT_NE(ui_.Value(w, "?FECHA").find("2026"), std::string::npos) << ui_.Value(w, "?FECHA");
  EXPECT_NE(ui_.Value(w, "?HORA").find("18:05"), std::string::npos) << ui_.Value(w, "?HORA");
  ui_.Type(w, "?CAMINOPARARESPALDO", destino_.string());
  ui_.Press(w, "?CANCELBUTTON");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EXPECT_TRUE(rt::WaitForProcedureThreads(10s));
  EXPECT_EQ(Lee("Dia"), std::to_string(core::Date(3, 4, 2026)));
  EXPECT_TRUE(Contenido().empty());
}

// The child's part: backups again and again into the destination its variable names, "listo"
// said before the first.
TEST(RespaldoHijo, Run) {
  const char* raiz = std::getenv("MERIX_RESPALDO_HIJO");
  if (!raiz) GTEST_SKIP() << "runs only as another process of the test below";
  // This process has no fixture, so it sets up identity, data folder and storage itself. The
  // folder names "datos" and "pendrive con blancos" must match those the parent's fixture uses
  // under the same root.
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  rt::SetDataFolder(fs::path(raiz) / "datos");
  ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  const std::string destino = (fs::path(raiz) / "pendrive con blancos").string();
  merix::testing::Touch(std::string(raiz) + "/listo");
  // The loop has no exit: the process ends only by being killed.
  for (;;) {
    (void)HacerRespaldo(destino);
    merix::testing::RunDone(std::string(raiz) + "/corridas");
  }
}

// Backups killed at random moments, the archiver with them: the next backup leaves only archives
// in the destination and nothing of the killed ones in the per-user temporary folder.
TEST_F(RespaldoTest, KilledBackupsLeaveNothingAfterTheNextBackup) {
  std::vector<dictionary::ProvinciasRecord> provincias(3000);
  for (std::size_t i = 0; i < provincias.size(); ++i) {
    // Codes 2 to 3001, since SetUp already added province 1.
    provincias[i].Cod_Provincia = static_cast<std::int16_t>(i + 2);
    provincias[i].Provincia = "Provincia " + std::to_string(i + 2);
  }
  merix::testing::AddRecords(dictionary::ProvinciasDecl(), provincias);
  ASSERT_TRUE(HacerRespaldo(destino_.string()).hecho);
  const fs::path temporal = rt::UserTempFolder();
  // What the per-user temporary folder holds besides the backups' folders.
  auto ajenos = [&] {
    // Keeps only the names that begin with ".MERIX-respaldo"; whatever else lies in that folder is
    // ignored.
    std::vector<std::string> nombres;
    for (const std::string& n : merix::testing::OtherNames(temporal.string(), {}))
      if (n.starts_with(".MERIX-respaldo")) nombres.push_back(n);
    return nombres;
  };
  // Returns the entries that are not archives: "MERIX-20260305-0907.7z" is dropped, while a hidden
  // name such as ".MERIX-..." is kept. It goes by the prefix and not by kNombre because the child
  // does not run on this fixture's fixed clock.
  auto archivos = [&] {
    std::vector<std::string> nombres;
    for (const std::string& n : Contenido())
      if (!n.starts_with("MERIX-")) nombres.push_back(n);
    return nombres;
  };
  constexpr int kRondas = 40;
  std::chrono::milliseconds corrida{0};
  ASSERT_EQ(
      merix::testing::KillAtRandomMoments(
          "RespaldoHijo.Run", {{"MERIX_RESPALDO_HIJO", Carpeta().string()}},
          (Carpeta() / "listo").string(), (Carpeta() / "corridas").string(), kRondas, &corrida),
      0);
  // Counted before the next backup cleans up, and only printed: how much the kills leave behind
  // depends on the moments they fell on.
  const std::size_t en_destino = archivos().size(), en_temporal = ajenos().size();
  ASSERT_TRUE(HacerRespaldo(destino_.string()).hecho);
  EXPECT_EQ(archivos(), std::vector<std::string>{});
  EXPECT_EQ(ajenos(), std::vector<std::string>{});
  std::cout << "Respaldo: " << kRondas << " procesos cortados, " << en_destino
            << " carpetas en el destino y " << en_temporal
            << " en la carpeta temporal antes del siguiente, corrida del hijo " << corrida.count()
            << " ms\n";
}

// The archive is its owner's alone, whatever the umask.
TEST_F(RespaldoTest, TheArchiveIsTheOwnersAloneWhateverTheUmask) {
  // A file created with mode 0666 would end as 0666 under the first mask and as 0644 under the
  // second, so either one exposes an archive that relies on the umask.
  for (mode_t mascara : {mode_t{000}, mode_t{022}}) {
    SCOPED_TRACE(mascara);
    // The fixed clock gives both rounds the same name, so the first archive is removed to make
    // sure the mode read is that of a new file.
    for (const std::string& n : Contenido()) fs::remove_all(destino_ / n);
    // The umask belongs to the whole process; it is put back right after the backup, before an
    // ASSERT can leave the test.
    const mode_t antes = ::umask(mascara);
    const ResultadoRespaldo r = HacerRespaldo(destino_.string());
    ::umask(antes);
    ASSERT_TRUE(r.hecho) << r.hecho.error;
    struct stat info {};
    ASSERT_EQ(::stat(r.archivo.c_str(), &info), 0);
    // The mask 07777 also takes in the set-user, set-group and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
}

}  // namespace
}  // namespace merix::shell
