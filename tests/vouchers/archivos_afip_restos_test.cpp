// The tax files' writer killed at random moments leaves nothing in "ComprasVentas" once the next
// export has run; and the folder and the files get what the data folder grants, whatever the
// umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>

#include "runtime/settings/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folders.h"
#include "vouchers/archivos_afip.h"

namespace merix::vouchers {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Four files of some megabytes, so that writing them takes a while.
ContenidoAfip Contenido() {
  ContenidoAfip c;
  const std::string linea = std::string(265, '1') + "\r\n";
  for (std::string* s : {&c.compras_cpte, &c.compras_alic, &c.ventas_cpte, &c.ventas_alic})
    for (int i = 0; i < 8000; ++i) *s += linea;
  return c;
}

std::vector<std::string> Nombres() {
  std::vector<std::string> nombres;
  for (const char* sufijo :
       {kSufijoComprasCpte, kSufijoComprasAlic, kSufijoVentasCpte, kSufijoVentasAlic})
    nombres.push_back(NombreArchivoAfip("ACME SA", 3, 2024, sufijo));
  return nombres;
}

// The child's part: the files again and again, "listo" said before the first run.
TEST(ArchivosAfipHijo, Run) {
  const char* carpeta = std::getenv("MERIX_AFIP_RESTOS");
  if (!carpeta) GTEST_SKIP() << "runs only as another process of the test below";
  rt::SetDataFolder(fs::path(carpeta) / "datos");
  const ContenidoAfip contenido = Contenido();
  testing::Touch(std::string(carpeta) + "/listo");
  for (;;) {
    EscribirArchivosAfip(contenido, "ACME SA", 3, 2024);
    testing::RunDone(std::string(carpeta) + "/corridas");
  }
}

TEST(ArchivosAfipRestos, KilledExportsLeaveNothingAfterTheNextExport) {
  testing::TemporaryFolders carpetas;
  const ContenidoAfip contenido = Contenido();
  for (const ArchivoAfip& a : EscribirArchivosAfip(contenido, "ACME SA", 3, 2024))
    ASSERT_EQ(a.error, "");
  constexpr int kRondas = 40;
  std::chrono::milliseconds corrida{0};
  ASSERT_EQ(testing::KillAtRandomMoments(
                "ArchivosAfipHijo.Run", {{"MERIX_AFIP_RESTOS", carpetas.Root().string()}},
                (carpetas.Root() / "listo").string(), (carpetas.Root() / "corridas").string(),
                kRondas, &corrida),
            0);
  const std::string carpeta = (carpetas.Data() / "ComprasVentas").string();
  const std::vector<std::string> restos = testing::OtherNames(carpeta, Nombres());
  // The next export is of another month: the leftovers of every month go.
  for (const ArchivoAfip& a : EscribirArchivosAfip(contenido, "ACME SA", 4, 2024))
    ASSERT_EQ(a.error, "");
  std::vector<std::string> esperados = Nombres();
  for (const char* sufijo :
       {kSufijoComprasCpte, kSufijoComprasAlic, kSufijoVentasCpte, kSufijoVentasAlic})
    esperados.push_back(NombreArchivoAfip("ACME SA", 4, 2024, sufijo));
  EXPECT_EQ(testing::OtherNames(carpeta, esperados), std::vector<std::string>{});
  std::cout << "Archivos AFIP: " << kRondas << " procesos cortados, " << restos.size()
            << " temporales antes de la siguiente, corrida del hijo " << corrida.count() << " ms\n";
}

// A month's set with each file saying which run wrote it.
ContenidoAfip Juego(const std::string& corrida) {
  ContenidoAfip c;
  c.compras_cpte = corrida + " ComprasCpte\r\n";
  c.compras_alic = corrida + " ComprasAlic\r\n";
  c.ventas_cpte = corrida + " VentasCpte\r\n";
  c.ventas_alic = corrida + " VentasAlic\r\n";
  return c;
}

// The child's part: the new set written, stopped at the step MERIX_AFIP_PASO names
// ("<step>,<file>") until it is killed there.
TEST(ArchivosAfipHijo, CortadoEnUnPaso) {
  const char* carpeta = std::getenv("MERIX_AFIP_RESTOS");
  const char* paso = std::getenv("MERIX_AFIP_PASO");
  if (!carpeta || !paso) GTEST_SKIP() << "runs only as another process of the test below";
  rt::SetDataFolder(fs::path(carpeta) / "datos");
  const std::string esperado = paso;
  EscribirArchivosAfip(Juego("nuevo"), "ACME SA", 3, 2024, [&](rt::FileSetStep s, int archivo) {
    if (std::to_string(static_cast<int>(s)) + "," + std::to_string(archivo) != esperado) return;
    testing::Touch(std::string(carpeta) + "/listo");
    testing::WaitToBeKilled();
  });
}

// A run killed between any two steps of the replacement: at the next start (the program's or the
// export window's) the month's four files are all the old ones or all the new ones.
TEST(ArchivosAfipRestos, ARunKilledBetweenTheReplacementsLeavesNoMixedSetAfterTheNextStart) {
  using Paso = rt::FileSetStep;
  struct Caso {
    Paso paso;
    int archivo;
    const char* queda;  // the run whose set is there after the next start
  };
  const Caso casos[] = {{Paso::kTemporariesWritten, -1, "viejo"},
                        {Paso::kNoteStored, -1, "nuevo"},
                        {Paso::kRenamed, 0, "nuevo"},
                        {Paso::kRenamed, 1, "nuevo"},
                        {Paso::kRenamed, 2, "nuevo"},
                        {Paso::kRenamed, 3, "nuevo"},
                        {Paso::kNoteRemoved, -1, "nuevo"}};
  int mezclados = 0;
  for (const Caso& c : casos) {
    const std::string paso =
        std::to_string(static_cast<int>(c.paso)) + "," + std::to_string(c.archivo);
    SCOPED_TRACE(paso);
    testing::TemporaryFolders carpetas;
    for (const ArchivoAfip& a : EscribirArchivosAfip(Juego("viejo"), "ACME SA", 3, 2024))
      ASSERT_EQ(a.error, "");
    const std::string listo = (carpetas.Root() / "listo").string();
    const pid_t hijo = testing::SpawnTestProcess(
        "ArchivosAfipHijo.CortadoEnUnPaso",
        {{"MERIX_AFIP_RESTOS", carpetas.Root().string()}, {"MERIX_AFIP_PASO", paso}});
    ASSERT_GT(hijo, 0);
    const bool llego = testing::WaitForFile(listo, 120s);
    ASSERT_TRUE(testing::KillAndReap(hijo));
    ASSERT_TRUE(llego);

    CompletarArchivosAfip();
    const fs::path carpeta = carpetas.Data() / "ComprasVentas";
    std::set<std::string> corridas;
    for (const std::string& nombre : Nombres()) {
      const std::string texto = testing::ReadFile(carpeta / nombre);
      corridas.insert(texto.substr(0, texto.find(' ')));
    }
    if (corridas.size() != 1) ++mezclados;
    EXPECT_EQ(corridas, std::set<std::string>{c.queda});
    // What the cut run left goes with the next export.
    for (const ArchivoAfip& a : EscribirArchivosAfip(Juego("otro"), "ACME SA", 3, 2024))
      ASSERT_EQ(a.error, "");
    EXPECT_EQ(testing::OtherNames(carpeta.string(), Nombres()), std::vector<std::string>{});
  }
  EXPECT_EQ(mezclados, 0);
  std::cout << "Archivos AFIP: " << std::size(casos) << " procesos cortados entre pasos, "
            << mezclados << " juegos mezclados tras el siguiente inicio\n";
}

TEST(ArchivosAfipRestos, TheFolderAndTheFilesGetWhatTheDataFolderGrants) {
  testing::TemporaryFolders carpetas;
  ContenidoAfip contenido;
  contenido.compras_cpte = "x\r\n";
  struct Caso {
    mode_t umask;
    unsigned datos, carpeta, archivo;
  } casos[] = {{000, 0755, 0750, 0640},
               {022, 0700, 0700, 0600},
               {000, 02770, 02770, 0660},
               {022, 02770, 02770, 0660}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.datos));
    fs::remove_all(carpetas.Data() / "ComprasVentas");
    ASSERT_EQ(::chmod(carpetas.Data().c_str(), c.datos), 0);
    const mode_t antes = ::umask(c.umask);
    const std::vector<ArchivoAfip> archivos = EscribirArchivosAfip(contenido, "ACME SA", 3, 2024);
    ::umask(antes);
    struct stat info {};
    ASSERT_EQ(::stat((carpetas.Data() / "ComprasVentas").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.carpeta);
    for (const ArchivoAfip& a : archivos) {
      ASSERT_EQ(a.error, "");
      ASSERT_EQ(::stat(a.ruta.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.archivo) << a.nombre;
    }
  }
  ::chmod(carpetas.Data().c_str(), 0700);
}

}  // namespace
}  // namespace merix::vouchers
