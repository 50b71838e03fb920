// The maintenance window, headless: its list and button states, the crash check, Info and Create
// on a missing file, the exclusive-access message for a file another thread holds open, a key
// rebuild that restores a dropped index and one cancelled between keys, Release of a killed
// process's hold, Freshen of an older table and the full upgrade that closes the window by itself.
#include "shell/mantenimiento.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "dictionary/actualizacion.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/child_process.h"
#include "tests/support/table_records.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;
using namespace std::chrono_literals;

constexpr const char* kLista = "?LISTQUEUE";
constexpr int kFilaClientes = 5;
constexpr int kFilaConfiguracion = 8;
constexpr int kFilaProvincias = 16;
constexpr const char* kAcciones[] = {"?BUILD",   "?PACK", "?RELEASE", "?FIX",
                                     "?FRESHEN", "?INFO", "?CREATE"};

// The customers file as an earlier version declared it: "Nombre" is "Nombre_Cliente" now.
struct ClientesViejo {
  std::uint16_t Cod_Cliente = 0;
  core::FixedString<40> Nombre;
};
const rt::FileDecl& ClientesViejoDecl() {
  using R = ClientesViejo;
  static const rt::FileDecl decl = rt::RecordDecl<R>("Clientes", "CLI", "Clientes")
                                       .Field("CLI:Cod_Cliente", &R::Cod_Cliente)
                                       .Field("CLI:Nombre", &R::Nombre)
                                       .Key("CLI:CLI01", "Codigo", {"Cod_Cliente"}, rt::kPrimary)
                                       .Build();
  return decl;
}

// Runs `body` on a thread of its own, whose connection is closed at the end.
template <class Body>
void EnOtroHilo(Body body) {
  std::thread([&] {
    body();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
}

void Sql(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  sqlite3_busy_timeout(h, 5000);
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(h);
}

class MantenimientoTest : public merix::testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    dic::RegisterDataFilesForUpgrade();
    dic::AddAlternateFieldName("CLI:Nombre_Cliente", "CLI:Nombre");
    rt::SetMessageHook([this](const rt::MessageArgs& a) {
      std::lock_guard lock(mutex_);
      mensajes_.push_back(a.text);
      return respuesta_;
    });
  }

  void TearDown() override {
    ObservarPasos(nullptr);
    EXPECT_TRUE(rt::WaitForProcedureThreads(30s));
    rt::UnregisterProcedure("ProcedimientoPrueba");
    rt::SetMessageHook(nullptr);
    CarpetaTemporal::TearDown();
  }

  void Arranca() {
    rt::RegisterProcedure("ProcedimientoPrueba", [](const rt::ProcedureArgs&) {
      RuntimeFileManager();
      return std::string();
    });
    rt::StartProcedure("ProcedimientoPrueba");
  }
  int Abrir() {
    Arranca();
    int w = ui_.WaitWindow(kTituloMantenimiento);
    EXPECT_NE(w, 0);
    EXPECT_TRUE(ui_.Settle(w));
    return w;
  }
  void Cerrar(int w) {
    ui_.Press(w, "?DONE");
    EXPECT_TRUE(ui_.WaitClosed(w));
  }
  // Presses an operation button and waits for the walk to end.
  void Ejecuta(int w, const char* boton) {
    ASSERT_TRUE(ui_.Settle(w));
    ui_.Press(w, boton);
    EXPECT_TRUE(ui_.Settle(w, 60s));
  }
  std::vector<std::string> Fila(int w, int fila) {
    std::vector<std::string> textos;
    rt::ControlState lista = ui_.Control(w, kLista);
    for (const rt::ListCell& c : lista.rows.at(fila - 1)) textos.push_back(c.text);
    return textos;
  }
  std::vector<std::string> Mensajes() {
    std::lock_guard lock(mutex_);
    return mensajes_;
  }
  std::string Db() const { return (Datos() / rt::Identity().database).string(); }
  std::string Disco(const rt::FileDecl& d) const { return Db() + " (" + d.TableName() + ")"; }

  void AgregaClientes(int n) {
    std::vector<dic::ClientesRecord> v(n);
    for (int i = 0; i < n; ++i) {
      v[i].Cod_Cliente = static_cast<std::uint16_t>(i + 1);
      v[i].Nombre_Cliente = "Cliente " + std::to_string(i + 1);
    }
    merix::testing::AddRecords(dic::ClientesDecl(), v);
  }
  // The customers file written by an earlier version, its structure recorded as `version`.
  void ClientesAntiguos(const std::string& version) {
    EnOtroHilo([] {
      ClientesViejo rec;
      rt::DataFile old(ClientesViejoDecl(), &rec);
      ASSERT_TRUE(old.Open());
      rec.Cod_Cliente = 7;
      rec.Nombre = "Pérez";
      ASSERT_TRUE(old.Add());
    });
    ASSERT_TRUE(rt::IniFile(".\\upgrade.ini").Update("Estructuras", "Clientes", version));
  }
  std::string NombreDelCliente7() {
    std::string nombre;
    EnOtroHilo([&] {
      dic::TableAccess& cli = dic::Access(dic::ClientesDecl());
      ASSERT_TRUE(cli.Open());
      cli.Buffer<dic::ClientesRecord>().Cod_Cliente = 7;
      if (cli.FetchByKey(0)) nombre = cli.Buffer<dic::ClientesRecord>().Nombre_Cliente;
      cli.Close();
    });
    return nombre;
  }

  rt::HeadlessDriver ui_;
  std::mutex mutex_;
  std::vector<std::string> mensajes_;
  unsigned respuesta_ = rt::button::Ok;
};

TEST_F(MantenimientoTest, ListsTheFilesInCharacterOrderAndRunsNothingUntagged) {
  int w = Abrir();
  std::vector<std::string> etiquetas;
  for (const rt::ListRow& r : ui_.Control(w, kLista).rows) {
    etiquetas.push_back(r.at(1).text);
    EXPECT_EQ(r.at(0).icon, 0);
    EXPECT_EQ(r.at(2).text, "?");
  }
  EXPECT_EQ(etiquetas, (std::vector<std::string>{"Agenda",
                                                 "AgendaRecordatoria",
                                                 "CategIVA",
                                                 "ClasificadorCliente",
                                                 "Clientes",
                                                 "Compras",
                                                 "CondicionesPago",
                                                 "Configuracion",
                                                 "Localidades",
                                                 "LogFileKV",
                                                 "LogSistema",
                                                 "MediosFinancieros",
                                                 "Notas",
                                                 "OneRecord",
                                                 "Proveedores",
                                                 "Provincias",
                                                 "Reporte",
                                                 "RubrosAgenda",
                                                 "RubrosComerciales",
                                                 "Temas",
                                                 "TemporalListados",
                                                 "TiposDocumento",
                                                 "Usuarios",
                                                 "Ventas",
                                                 "exp::SaveC",
                                                 "exp::SaveDet"}));
  auto botones = [&](bool habilitados) {
    for (const char* b : kAcciones) EXPECT_EQ(ui_.Enabled(w, b), habilitados) << b;
  };
  botones(false);
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(Fila(w, kFilaClientes).size(), 4u);
  EXPECT_EQ(ui_.Control(w, kLista).rows.at(kFilaClientes - 1).at(0).icon, 1);
  botones(true);
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ASSERT_TRUE(ui_.Settle(w));
  botones(false);
  ui_.Press(w, "?TAGALL");
  ASSERT_TRUE(ui_.Settle(w));
  botones(true);
  ui_.Press(w, "?UNTAGALL");
  ASSERT_TRUE(ui_.Settle(w));
  botones(false);
  ui_.PickRow(w, kLista, kFilaProvincias);  // Enter on a row tags it as a double click does
  ui_.Key(w, rt::key::Enter);
  ASSERT_TRUE(ui_.Settle(w));
  EXPECT_EQ(ui_.Control(w, kLista).rows.at(kFilaProvincias - 1).at(0).icon, 1);
  botones(true);
  Cerrar(w);
}

// An earlier run died opening "Clientes": the warning, and on "&Si" the hint, once; the entry is
// cleared either way. The window runs with none of the frame's globals set.
TEST_F(MantenimientoTest, TheCrashCheckWarnsOnceAndClearsTheEntry) {
  const std::string aviso =
      "Warning : The program may have crashed attempting to open the file Clientes. Do you wish "
      "to have the program attempt to fix the file ? ";
  const std::string pista =
      "Select the Clientes file from the list, and then click on the FIX button.";
  struct Caso {
    unsigned respuesta;
    std::vector<std::string> mensajes;
  };
  for (const Caso& c : {Caso{rt::button::Yes, {aviso, pista}}, Caso{rt::button::No, {aviso}}}) {
    mensajes_.clear();
    respuesta_ = c.respuesta;
    ASSERT_TRUE(rt::IniFile(".\\upgrade.ini").Update("MERIX", "BadFile", "Clientes"));
    int w = Abrir();
    EXPECT_EQ(Mensajes(), c.mensajes);
    EXPECT_EQ(dic::FailedFileLastTime(), "");
    Cerrar(w);
    mensajes_.clear();
    w = Abrir();
    EXPECT_TRUE(Mensajes().empty());
    Cerrar(w);
    ASSERT_TRUE(rt::WaitForProcedureThreads(10s));
  }
}

TEST_F(MantenimientoTest, InfoTellsAMissingFileAndCreateMakesIt) {
  rt::SetErrorStatus(rt::Status::Error(rt::kFileNotFound));
  const std::string falta = "Error 2 : " + rt::Error();
  rt::ClearErrorStatus();
  AgregaClientes(3);
  int w = Abrir();
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ui_.DoubleClickRow(w, kLista, kFilaProvincias);
  ui_.DoubleClickRow(w, kLista, 10);  // LogFileKV, a text file: passed over
  Ejecuta(w, "?INFO");
  EXPECT_EQ(Fila(w, kFilaClientes),
            (std::vector<std::string>{"", "Clientes", "3", Disco(dic::ClientesDecl())}));
  EXPECT_EQ(Fila(w, kFilaProvincias), (std::vector<std::string>{"", "Provincias", "?", falta}));
  EXPECT_EQ(Fila(w, 10), (std::vector<std::string>{"", "LogFileKV", "?", ""}));
  EXPECT_FALSE(rt::FileExists(dic::ProvinciasDecl()));
  Ejecuta(w, "?CREATE");
  EXPECT_EQ(Fila(w, kFilaProvincias),
            (std::vector<std::string>{"", "Provincias", "0", Disco(dic::ProvinciasDecl())}));
  EXPECT_TRUE(rt::FileExists(dic::ProvinciasDecl()));
  EXPECT_EQ(Fila(w, kFilaClientes).at(2), "3");
  EXPECT_TRUE(Mensajes().empty());
  Cerrar(w);
}

// Another thread has "Provincias" open: each exclusive operation says so for it and still does
// its work on "Clientes".
TEST_F(MantenimientoTest, ExclusiveOperationsReportAFileInUseAndGoOn) {
  AgregaClientes(2);
  merix::testing::AddRecord(dic::ProvinciasDecl(), dic::ProvinciasRecord{});
  std::promise<void> abierto, soltar;
  std::shared_future<void> suelta = soltar.get_future().share();
  std::thread otro([&] {
    merix::testing::WithOpenFile(dic::ProvinciasDecl(), [&](dic::TableAccess&) {
      abierto.set_value();
      suelta.wait();
    });
  });
  abierto.get_future().wait();
  int w = Abrir();
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ui_.DoubleClickRow(w, kLista, kFilaProvincias);
  for (const char* boton : {"?BUILD", "?PACK", "?RELEASE", "?FIX"}) {
    mensajes_.clear();
    Ejecuta(w, boton);
    std::vector<std::string> m = Mensajes();
    ASSERT_EQ(m.size(), 1u) << boton;
    EXPECT_EQ(m[0].rfind("This option requires exclusive file access.|Please ensure no other users "
                         "are in the system. |An error occured trying to open the file : Error ",
                         0),
              0u)
        << boton;
    EXPECT_EQ(Fila(w, kFilaClientes).at(2), "2") << boton;
    EXPECT_EQ(Fila(w, kFilaProvincias).at(2), "?") << boton;
  }
  soltar.set_value();
  otro.join();
  Cerrar(w);
}

// A dropped index makes the open report keys to rebuild; Build holds the file all the same and
// restores it. The sealed file has no stored keys and is passed over without a message.
TEST_F(MantenimientoTest, BuildRestoresADroppedIndex) {
  AgregaClientes(2);
  Sql(Db(), "DROP INDEX Clientes_CLI02");
  EnOtroHilo([] {
    dic::ClientesRecord r;
    rt::DataFile f(dic::ClientesDecl(), &r);
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(rt::ErrorCode(), rt::kRebuildKeys);
  });
  int w = Abrir();
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ui_.DoubleClickRow(w, kLista, kFilaConfiguracion);  // sealed: its keys live in memory
  Ejecuta(w, "?CREATE");
  Ejecuta(w, "?BUILD");
  EXPECT_TRUE(Mensajes().empty());
  EXPECT_EQ(Fila(w, kFilaClientes).at(2), "2");
  EXPECT_EQ(Fila(w, kFilaConfiguracion).at(2), "0");
  Cerrar(w);
  EnOtroHilo([] {
    dic::ClientesRecord r;
    rt::DataFile f(dic::ClientesDecl(), &r);
    EXPECT_TRUE(f.Open()) << rt::ErrorCode();
  });
}

// Cancel in the middle of the customers' keys: the rest of them is left as it was, the walk goes
// on with the next file, whose keys are all rebuilt, and every file still opens.
TEST_F(MantenimientoTest, CancelStopsTheKeyRebuildOfTheFileAtHand) {
  AgregaClientes(2);
  merix::testing::AddRecord(dic::ProvinciasDecl(), dic::ProvinciasRecord{});
  std::vector<std::string> pasos;
  ObservarPasos([&](const std::string& paso) {
    pasos.push_back(paso);
    if (paso == "Key : CLI:CLI02") ui_.Press(ui_.WaitWindow(kTituloProgreso), "?CANCEL");
  });
  int w = Abrir();
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  ui_.DoubleClickRow(w, kLista, kFilaProvincias);
  Ejecuta(w, "?BUILD");
  ObservarPasos(nullptr);
  EXPECT_EQ(pasos,
            (std::vector<std::string>{"", "Building File", "Key : CLI:CLI01", "Key : CLI:CLI02", "",
                                      "Building File", "Key : PRV:PRV01", "Key : PRV:PRV02"}));
  EXPECT_EQ(Fila(w, kFilaClientes).at(2), "2");
  Cerrar(w);
  EnOtroHilo([] {
    dic::ClientesRecord r;
    rt::DataFile f(dic::ClientesDecl(), &r);
    EXPECT_TRUE(f.Open()) << rt::ErrorCode();
  });
}

// The child's part: holds customer 1 and waits to be killed.
TEST(MantenimientoHijo, RetieneUnCliente) {
  const char* folder = std::getenv("MERIX_MANTENIMIENTO_DIR");
  if (!folder) GTEST_SKIP() << "runs only as another process of the tests below";
  rt::SetProgramIdentity(merix::testing::TestIdentity());
  ASSERT_EQ(rt::ConfigureStorage({folder, std::string(folder) + "/trabajo", 5000}), "");
  dic::ClientesRecord r;
  rt::DataFile f(dic::ClientesDecl(), &r);
  ASSERT_TRUE(f.Open());
  r.Cod_Cliente = 1;
  f.Hold();
  ASSERT_TRUE(f.Get(0));
  merix::testing::Touch(std::string(folder) + "/listo");
  merix::testing::WaitToBeKilled();
}

// A killed process's hold is freed at once, well before the recovery time, and only it: in the
// first batch of records the walk reads, and in a later one (customer 1 written again last, past
// the first 200 records).
TEST_F(MantenimientoTest, ReleaseFreesTheHoldOfAKilledProcess) {
  auto quien = [] {
    rt::HolderState h = rt::HolderState::kNone;
    EnOtroHilo([&] {
      dic::ClientesRecord r;
      rt::DataFile f(dic::ClientesDecl(), &r);
      ASSERT_TRUE(f.Open());
      r.Cod_Cliente = 1;
      ASSERT_TRUE(f.Get(0));
      h = f.Holder();
    });
    return h;
  };
  const struct {
    const char* what;
    int clientes;
    bool al_final;  // customer 1 deleted and added again, so that it is read last
  } casos[] = {{"in the first batch", 3, false}, {"in a later batch", 250, true}};
  int agregados = 0;
  for (const auto& k : casos) {
    SCOPED_TRACE(k.what);
    std::vector<dic::ClientesRecord> v;
    for (int i = agregados + 1; i <= k.clientes; ++i) {
      v.emplace_back();
      v.back().Cod_Cliente = static_cast<std::uint16_t>(i);
      v.back().Nombre_Cliente = "Cliente " + std::to_string(i);
    }
    merix::testing::AddRecords(dic::ClientesDecl(), v);
    agregados = k.clientes;
    if (k.al_final) {
      EnOtroHilo([] {
        dic::ClientesRecord r;
        rt::DataFile f(dic::ClientesDecl(), &r);
        ASSERT_TRUE(f.Open());
        r.Cod_Cliente = 1;
        ASSERT_TRUE(f.Get(0));
        ASSERT_TRUE(f.Delete());
        r.Cod_Cliente = 1;
        ASSERT_TRUE(f.Add());
        EXPECT_GT(f.Position().position, 200);
      });
    }
    std::filesystem::remove(Datos() / "listo");
    pid_t hijo = merix::testing::SpawnTestProcess("MantenimientoHijo.RetieneUnCliente",
                                                  {{"MERIX_MANTENIMIENTO_DIR", Datos().string()}});
    ASSERT_GT(hijo, 0);
    ASSERT_TRUE(merix::testing::WaitForFile((Datos() / "listo").string(), 60s));
    ASSERT_TRUE(merix::testing::KillAndReap(hijo));
    ASSERT_EQ(quien(), rt::HolderState::kDead);
    int w = Abrir();
    ui_.DoubleClickRow(w, kLista, kFilaClientes);
    Ejecuta(w, "?RELEASE");
    EXPECT_TRUE(Mensajes().empty());
    EXPECT_EQ(Fila(w, kFilaClientes).at(2), std::to_string(k.clientes));
    Cerrar(w);
    EXPECT_EQ(quien(), rt::HolderState::kNone);
  }
}

TEST_F(MantenimientoTest, FreshenBringsAnOlderTableToItsStructureKeepingRenamedValues) {
  std::string version;
  for (const dic::FileStructure& s : dic::FileStructures())
    if (s.prefix == "CLI") version = std::to_string(s.version);
  ClientesAntiguos(version);  // recorded as current, so no full upgrade is asked for
  int w = Abrir();
  ui_.DoubleClickRow(w, kLista, kFilaClientes);
  Ejecuta(w, "?FRESHEN");
  EXPECT_EQ(Fila(w, kFilaClientes).at(2), "1");
  Cerrar(w);
  EXPECT_EQ(NombreDelCliente7(), "Pérez");
}

// An older structure recorded for an existing file: the window tags all, counts them (which
// upgrades the file) and closes without the user.
TEST_F(MantenimientoTest, APendingFullUpgradeRunsInfoOverAllAndCloses) {
  ClientesAntiguos("1");
  ASSERT_TRUE(dic::FullUpgradePending());
  Arranca();
  ASSERT_TRUE(rt::WaitForProcedureThreads(60s));
  EXPECT_FALSE(dic::FullUpgradePending());
  EXPECT_EQ(NombreDelCliente7(), "Pérez");
  EXPECT_TRUE(Mensajes().empty());
}

}  // namespace
}  // namespace merix::shell
