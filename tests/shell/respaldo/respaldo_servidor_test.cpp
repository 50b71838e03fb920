// The backup of a data set kept on a database server: the archive holds the server's records,
// read at one instant while another station goes on saving, and never the database that the
// data folder kept from before the data set moved to the server; a server that cannot be read
// refuses the backup, which then records nothing and leaves that database as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "dictionary/archivos.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/table_access.h"
#include "runtime/data/copy_data.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"
#include "runtime/settings/identity.h"
#include "runtime/settings/ini.h"
#include "runtime/settings/program_run.h"
#include "runtime/threads/context.h"
#include "shell/respaldo.h"
#include "tests/dictionary/carpeta_temporal.h"
#include "tests/support/data_set_digests.h"
#include "tests/support/pg_server.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Digests = std::map<std::string, rt::TableDigest>;

// Every table of the data set that the storage `config` names, with its records' digest.
Digests DigestsOf(const rt::StorageConfig& config) {
  return merix::testing::DataSetDigests(config, dictionary::TablasDelConjunto());
}

// How many records the table of the file `decl` holds there; -1 when it is not there.
std::int64_t Registros(const Digests& d, const rt::FileDecl& decl) {
  const auto t = d.find(rt::StoreSpecOf(decl).name);
  return t == d.end() ? -1 : t->second.records;
}

void AddProvincia(int codigo, const std::string& nombre) {
  dictionary::ProvinciasRecord p;
  p.Cod_Provincia = static_cast<std::int16_t>(codigo);
  p.Provincia = nombre;
  merix::testing::AddRecord(dictionary::ProvinciasDecl(), p);
}

class RespaldoServidorTest : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    if (merix::testing::PgServer().empty()) GTEST_SKIP() << merix::testing::kNoPgServer;
    destino_ = Carpeta() / "pendrive";
    fs::create_directories(destino_);
    // The data set as the data folder kept it, then moved to the server as `merix
    // --copiar-datos` moves it, the folder's database left where it was.
    for (int i = 1; i <= 3; ++i) AddProvincia(i, "Provincia " + std::to_string(i));
    // The sealed settings file, readable only with its salt and check carried along.
    merix::testing::WithOpenFile(dictionary::ConfiguracionDecl(), [](dictionary::TableAccess& t) {
      t.File().Clear();
      ASSERT_TRUE(t.File().Add());
    });
    rt::CloseThreadConnection();
    rt::StorageConfig servidor = rt::CurrentStorageConfig();
    servidor.server = merix::testing::NewPgDatabase();
    const core::Outcome movido = rt::CopyDataSet(rt::CurrentStorageConfig(), servidor,
                                                 dictionary::TablasDelConjunto(), nullptr);
    ASSERT_TRUE(movido) << movido.error;
    NombrarServidor(servidor.server);
    // The work done on the server since.
    for (int i = 4; i <= 9; ++i) AddProvincia(i, "Provincia " + std::to_string(i));
    dictionary::ClientesRecord c;
    c.Cod_Cliente = 1;
    c.Nombre_Cliente = "Pérez";
    merix::testing::AddRecord(dictionary::ClientesDecl(), c);
    std::vector<dictionary::ProveedoresRecord> proveedores(2);
    std::vector<dictionary::VentasRecord> ventas(3);
    for (std::size_t i = 0; i < proveedores.size(); ++i) {
      proveedores[i].Cod_Proveedor = static_cast<std::uint16_t>(i + 1);
      proveedores[i].Nombre_Proveedor = "Proveedor " + std::to_string(i + 1);
    }
    for (std::size_t i = 0; i < ventas.size(); ++i) {
      ventas[i].Cod_CpteVenta = static_cast<std::uint32_t>(i + 1);
      ventas[i].Cod_Cliente = 1;
    }
    merix::testing::AddRecords(dictionary::ProveedoresDecl(), proveedores);
    merix::testing::AddRecords(dictionary::VentasDecl(), ventas);
  }

  // The data folder's INI names `conexion` as its server, and storage follows it.
  void NombrarServidor(const std::string& conexion) {
    rt::CloseThreadConnection();
    merix::testing::WriteFile(Datos() / rt::Identity().ini.substr(2),
                              "[Datos]\nServidor=" + conexion + "\n");
    ASSERT_EQ(rt::ConfigureStorage(rt::DefaultStorageConfig()), "");
  }

  // The data folder's own database, read where it lies.
  rt::StorageConfig Local() const { return {Datos().string(), Datos().string(), 5000, ""}; }
  fs::path BaseDeLaCarpeta() const { return Datos() / rt::Identity().database; }

  // The archive unpacked into a folder of its own, read as a data folder of its own.
  rt::StorageConfig Desempaquetar(const std::string& archivo, const std::string& nombre) {
    const fs::path carpeta = Carpeta() / nombre;
    const rt::ProgramResult x =
        rt::RunProgram({"7zz", {"x", "-o" + carpeta.string(), "--", archivo}});
    EXPECT_TRUE(x.ok()) << x.error << x.output_tail;
    EXPECT_TRUE(fs::exists(carpeta / rt::Identity().ini.substr(2)));
    return {carpeta.string(), carpeta.string(), 5000, ""};
  }

  fs::path destino_;
};

// The archive's database holds every table of the server record for record; whatever the data
// folder's own database holds, and also when the folder has none.
TEST_F(RespaldoServidorTest, TheArchiveHoldsTheServersRecordsNotTheFoldersDatabase) {
  struct Caso {
    const char* que;
    bool sin_base;  // the data folder's database removed before the backup
  } casos[] = {{"la base que la carpeta conservó de antes", false},
               {"una carpeta sin base de datos", true}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    rt::CloseThreadConnection();
    if (caso.sin_base)
      for (const char* resto : {"", "-wal", "-shm"}) fs::remove(BaseDeLaCarpeta().string() + resto);
    const Digests carpeta = caso.sin_base ? Digests{} : DigestsOf(Local());
    const Digests servidor = DigestsOf(rt::CurrentStorageConfig());

    const ResultadoRespaldo r = HacerRespaldo(destino_.string());
    ASSERT_TRUE(r.hecho) << r.hecho.error;
    const Digests archivo = DigestsOf(Desempaquetar(r.archivo, caso.sin_base ? "x2" : "x1"));
    fs::remove(r.archivo);

    std::printf("Respaldo de un servidor (%s):\n  %-10s %9s %9s %9s\n", caso.que, "tabla",
                "servidor", "respaldo", "carpeta");
    for (const auto& [tabla, d] : servidor) {
      const std::string& nombre = tabla;
      auto registros = [&](const Digests& en) {
        const auto t = en.find(nombre);
        return t == en.end() ? std::string("-") : std::to_string(t->second.records);
      };
      std::printf("  %-10s %9lld %9s %9s\n", tabla.c_str(), static_cast<long long>(d.records),
                  registros(archivo).c_str(), registros(carpeta).c_str());
    }
    EXPECT_EQ(archivo, servidor);
    EXPECT_EQ(Registros(archivo, dictionary::ProvinciasDecl()), 9);
    EXPECT_EQ(Registros(archivo, dictionary::ClientesDecl()), 1);
    // The folder's database is left as it was, and none is made where there was none.
    if (caso.sin_base)
      EXPECT_FALSE(fs::exists(BaseDeLaCarpeta()));
    else
      EXPECT_EQ(DigestsOf(Local()), carpeta);
  }
}

// Another station saves a province and a customer in each transaction all through the backup:
// the archive holds as many new ones of each (one instant of the server), and the station is
// neither refused nor held up until the backup ends.
TEST_F(RespaldoServidorTest, TheArchiveIsOneInstantOfTheServerWhileAnotherStationSaves) {
  constexpr int kPrimero = 100;
  std::atomic<bool> parar = false;
  std::atomic<int> escritos = 0;
  std::thread estacion([&] {
    dictionary::TableAccess& p = dictionary::Access(dictionary::ProvinciasDecl());
    dictionary::TableAccess& c = dictionary::Access(dictionary::ClientesDecl());
    EXPECT_TRUE(p.Open());
    EXPECT_TRUE(c.Open());
    for (int i = kPrimero; !parar && i < 30000; ++i) {
      rt::Transaction t;
      if (!t.Started()) {
        ADD_FAILURE() << "la estación no pudo empezar a grabar: " << rt::ErrorCode();
        break;
      }
      auto& provincia = p.Buffer<dictionary::ProvinciasRecord>();
      provincia.Cod_Provincia = static_cast<std::int16_t>(i);
      provincia.Provincia = "Provincia " + std::to_string(i);
      auto& cliente = c.Buffer<dictionary::ClientesRecord>();
      cliente.Cod_Cliente = static_cast<std::uint16_t>(i);
      cliente.Nombre_Cliente = "Cliente " + std::to_string(i);
      if (!p.File().Add() || !c.File().Add() || !t.Commit()) {
        ADD_FAILURE() << "la estación no pudo grabar: " << rt::ErrorCode();
        break;
      }
      ++escritos;
    }
    p.Close();
    c.Close();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  });
  // Waits until the station has saved `n` pairs, or says what it awaited.
  auto espera = [&](int n) {
    const auto hasta = std::chrono::steady_clock::now() + 60s;
    while (escritos < n && std::chrono::steady_clock::now() < hasta) std::this_thread::yield();
    EXPECT_GE(escritos, n) << "la estación no llegó a grabar " << n << " pares";
  };
  espera(5);
  const ResultadoRespaldo r = HacerRespaldo(destino_.string());
  // The station goes on after the backup: what the archive holds is not the server's end.
  espera(escritos + 2);
  parar = true;
  estacion.join();
  ASSERT_TRUE(r.hecho) << r.hecho.error;

  const Digests archivo = DigestsOf(Desempaquetar(r.archivo, "x"));
  const Digests servidor = DigestsOf(rt::CurrentStorageConfig());
  const std::int64_t provincias = Registros(archivo, dictionary::ProvinciasDecl()) - 9;
  const std::int64_t clientes = Registros(archivo, dictionary::ClientesDecl()) - 1;
  std::printf(
      "Respaldo mientras otra estación graba: %lld provincias y %lld clientes nuevos en el "
      "respaldo, %lld y %lld en el servidor al final\n",
      static_cast<long long>(provincias), static_cast<long long>(clientes),
      static_cast<long long>(Registros(servidor, dictionary::ProvinciasDecl()) - 9),
      static_cast<long long>(Registros(servidor, dictionary::ClientesDecl()) - 1));
  EXPECT_EQ(provincias, clientes);
  EXPECT_GE(provincias, 5);
  EXPECT_LT(provincias + 9, Registros(servidor, dictionary::ProvinciasDecl()));
}

// A server that cannot be read: the backup says so in Spanish, makes no archive and records
// nothing, and the data folder's own database is not archived in its place.
TEST_F(RespaldoServidorTest, AServerThatCannotBeReadRefusesTheBackup) {
  const Digests carpeta = DigestsOf(Local());
  NombrarServidor(merix::testing::PgServer() + " dbname=merix_no_existe");
  const ResultadoRespaldo r = HacerRespaldo(destino_.string());
  ASSERT_FALSE(r.hecho);
  EXPECT_NE(r.hecho.error.find("No se pudieron copiar los datos del servidor"), std::string::npos)
      << r.hecho.error;
  EXPECT_NE(r.hecho.error.find("merix_no_existe"), std::string::npos) << r.hecho.error;
  EXPECT_TRUE(r.archivo.empty());
  EXPECT_TRUE(fs::is_empty(destino_));
  EXPECT_EQ(DigestsOf(Local()), carpeta);
}

}  // namespace
}  // namespace merix::shell
