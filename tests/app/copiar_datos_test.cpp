// Moving a data set: every file copied with its records at their positions and a sealed file's
// settings, the copy checked, a target that holds records refused and left as it was.
#include "app/copiar_datos.h"

#include <gtest/gtest.h>

#include <sstream>

#include "dictionary/archivos.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "runtime/data/copy_data.h"
#include "tests/support/data_set_digests.h"
#include "tests/support/table_records.h"
#include "tests/support/temporary_folders.h"

namespace merix::app {
namespace {

using dictionary::ProvinciasDecl;
using dictionary::ProvinciasRecord;

// The digest of every table of the data set in the storage `config` names.
std::map<std::string, rt::TableDigest> Digests(const rt::StorageConfig& config) {
  return testing::DataSetDigests(config, dictionary::TablasDelConjunto());
}

class CopiarDatosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(otra_);
    for (int i = 1; i <= 5; ++i) {
      ProvinciasRecord p;
      p.Cod_Provincia = static_cast<std::int16_t>(i);
      p.Provincia = "Provincia " + std::to_string(i);
      testing::AddRecord(ProvinciasDecl(), p);
    }
    // A gap in the positions: the copy keeps the others where they are.
    testing::WithOpenFile(ProvinciasDecl(), [](dictionary::TableAccess& t) {
      auto& r = t.Buffer<ProvinciasRecord>();
      r.Cod_Provincia = 2;
      ASSERT_TRUE(t.File().Get(0));
      ASSERT_TRUE(t.File().Delete());
    });
    // A sealed file's record, readable only with its salt and check carried along.
    testing::WithOpenFile(dictionary::ConfiguracionDecl(), [](dictionary::TableAccess& t) {
      t.File().Clear();
      ASSERT_TRUE(t.File().Add());
    });
  }
  rt::StorageConfig Otra() const {
    rt::StorageConfig c = rt::CurrentStorageConfig();
    c.data_folder = otra_.string();
    return c;
  }
  testing::TemporaryFolders folders_;
  std::filesystem::path otra_ = folders_.Root() / "otra";
};

TEST_F(CopiarDatosTest, TheCopyHoldsEveryRecordAtItsPositionAndIsChecked) {
  std::ostringstream salida, errores;
  ASSERT_EQ(CopiarDatos(otra_.string(), salida, errores), 0) << errores.str();
  EXPECT_NE(salida.str().find("Provin: 4 registros copiados y comprobados"), std::string::npos)
      << salida.str();
  const auto origen = Digests(rt::CurrentStorageConfig());
  EXPECT_EQ(Digests(Otra()), origen);
  EXPECT_TRUE(origen.count("Provin") && origen.count("config"));
}

TEST_F(CopiarDatosTest, ATargetThatHoldsRecordsIsRefusedAndLeftAsItWas) {
  std::ostringstream salida, errores;
  ASSERT_EQ(CopiarDatos(otra_.string(), salida, errores), 0) << errores.str();
  const auto antes = Digests(Otra());
  std::ostringstream salida2, errores2;
  EXPECT_EQ(CopiarDatos(otra_.string(), salida2, errores2), 1);
  EXPECT_NE(errores2.str().find("El destino ya tiene registros en"), std::string::npos)
      << errores2.str();
  EXPECT_EQ(Digests(Otra()), antes);
}

TEST_F(CopiarDatosTest, TheSameFolderOrAMissingOneIsRefused) {
  struct Case {
    std::string destino;
    std::string texto;
  };
  const Case cases[] = {
      {folders_.DataText(), "misma carpeta"},
      {(folders_.Root() / "no-existe").string(), "no existe"},
  };
  for (const auto& k : cases) {
    std::ostringstream salida, errores;
    EXPECT_EQ(CopiarDatos(k.destino, salida, errores), 1) << k.destino;
    EXPECT_NE(errores.str().find(k.texto), std::string::npos) << errores.str();
  }
}

// A database made through a link to nothing would land wherever the link points, outside the
// destination and its permissions.
TEST_F(CopiarDatosTest, ALinkToNothingAsTheTargetsDatabaseIsRefused) {
  const auto fuera = folders_.Root() / "fuera" / "prueba.db";
  std::filesystem::create_directories(fuera.parent_path());
  std::filesystem::create_symlink(fuera, otra_ / "prueba.db");
  std::ostringstream salida, errores;
  EXPECT_EQ(CopiarDatos(otra_.string(), salida, errores), 1);
  EXPECT_NE(errores.str().find("enlace a un archivo que no existe"), std::string::npos)
      << errores.str();
  EXPECT_FALSE(std::filesystem::exists(fuera));
  EXPECT_EQ(salida.str().find("Copia terminada."), std::string::npos);
}

// Every file under `root` with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Tree(
    const std::filesystem::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const bool file = e.is_regular_file();
    out[e.path().string()] = {file ? e.file_size() : 0, e.last_write_time()};
  }
  return out;
}

// A data folder whose database is missing or holds no byte has nothing to copy: saying the copy
// ended would leave the user believing the data set moved.
TEST(CopiarDatosSinOrigen, NothingToCopyIsSaidAndNothingIsWritten) {
  for (const bool vacia : {false, true}) {
    testing::TemporaryFolders folders;
    const auto origen = folders.Root() / "origen";
    const auto destino = folders.Root() / "destino";
    std::filesystem::create_directories(origen);
    std::filesystem::create_directories(destino);
    if (vacia) testing::WriteFile(origen / "prueba.db", "");
    rt::StorageConfig config = rt::CurrentStorageConfig();
    config.data_folder = origen.string();
    ASSERT_EQ(rt::ConfigureStorage(config), "");
    const auto antes = Tree(folders.Root());
    std::ostringstream salida, errores;
    EXPECT_EQ(CopiarDatos(destino.string(), salida, errores), 1) << vacia;
    EXPECT_NE(errores.str().find("No hay datos que copiar"), std::string::npos) << errores.str();
    EXPECT_NE(errores.str().find(vacia ? "está vacío" : "no existe"), std::string::npos)
        << errores.str();
    EXPECT_EQ(salida.str().find("Copia terminada."), std::string::npos) << salida.str();
    EXPECT_EQ(Tree(folders.Root()), antes) << vacia;
  }
}

}  // namespace
}  // namespace merix::app
