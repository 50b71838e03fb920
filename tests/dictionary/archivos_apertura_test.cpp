// Every declared file opened through the driver in a fresh data folder: each declaration is
// accepted and its file created, a copy reads what its file wrote, and the configuration file is
// sealed under its owner password.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dictionary/archivos.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/data/byte_file.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/text_file.h"
#include "runtime/settings/identity.h"
#include "tests/dictionary/carpeta_datos.h"
#include "tests/support/unprivileged.h"

namespace merix::dictionary {
namespace {

class DictionaryFiles : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
  }
  // Runs the child test `name` without rights over the data folder as it stands (its work files
  // in a folder of their own); its exit status, nullopt when it could not run so.
  std::optional<int> RunInFolderThatMayNotBeWritten(const std::string& name) {
    const std::filesystem::path datos = path_;
    const std::filesystem::path trabajo = datos.parent_path() / "nadie";
    std::filesystem::create_directories(trabajo);
    ::chmod(datos.parent_path().c_str(), 0755);
    ::chmod(trabajo.c_str(), 0777);
    ::chmod((datos / "prueba.db").c_str(), 0644);
    ::chmod(datos.c_str(), 0555);
    auto status =
        testing::RunTestUnprivileged(name, {{"DATOS", path_}, {"TRABAJO", trabajo.string()}});
    ::chmod(datos.c_str(), 0755);
    return status;
  }
};

std::string Why() {
  return std::to_string(rt::ErrorCode()) + " " + rt::Error() + " " + rt::FileErrorText();
}

TEST_F(DictionaryFiles, EveryFileIsCreatedOnItsFirstOpenAndOpensAgain) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& entry : DataFiles()) {
      const rt::FileDecl& decl = *entry.decl;
      SCOPED_TRACE(decl.label);
      std::shared_ptr<void> record = decl.make_record();
      switch (decl.driver) {
        case rt::DriverKind::kIndexed: {
          rt::DataFile file(decl, record.get());
          ASSERT_TRUE(file.Open()) << Why();
          EXPECT_EQ(file.Records(), 0);
          file.Close();
          break;
        }
        case rt::DriverKind::kText: {
          rt::TextFile file(decl, record.get());
          file.SetName(path_ + "/LogKV-0001-80000.txt");
          ASSERT_TRUE(file.Open()) << Why();
          EXPECT_EQ(file.Records(), 0);
          file.Close();
          break;
        }
        case rt::DriverKind::kByte: {
          rt::ByteFile file(decl, record.get());
          ASSERT_TRUE(file.Open()) << Why();
          EXPECT_EQ(file.RecordBytes(), 1u);
          file.Close();
          break;
        }
      }
    }
  }
  // Reporte and TemporalListados, declared under "C:\\", are the per-user work files.
  EXPECT_TRUE(std::filesystem::exists(path_ + "/trabajo/prueba-trabajo.db"));
  EXPECT_TRUE(std::filesystem::exists(path_ + "/one.tmp"));
  EXPECT_TRUE(std::filesystem::exists(path_ + "/LogKV-0001-80000.txt"));
}

TEST_F(DictionaryFiles, ACopyReadsWhatItsFileWrote) {
  rt::File<VentasRecord> ven(VentasDecl());
  rt::File<VentasRecord> copia(CopiaVentasDecl());
  ASSERT_TRUE(ven.Open()) << Why();
  ASSERT_TRUE(copia.Open()) << Why();
  ven.rec.Cod_CpteVenta = 7;
  ven.rec.TipoComprobante = "FC";
  ven.rec.LetraComprobante = "B";
  ven.rec.NroComprobante = 3.0 * 100000000 + 1234;
  ven.rec.MontoTotal = *core::Decimal::Parse("99999999999.99");  // the largest DECIMAL(7,2)
  ven.rec.Notas = "Entregar por la tarde";
  ASSERT_TRUE(ven.Add()) << Why();

  copia.Set(copia.Decl().KeyIndex("C_VEN:VEN13"));
  ASSERT_TRUE(copia.Next()) << Why();
  EXPECT_EQ(copia.rec.Cod_CpteVenta, 7u);
  EXPECT_EQ(copia.rec.NroComprobante, 300001234.0);
  EXPECT_EQ(copia.rec.MontoTotal.Value().ToString(), "99999999999.99");
  EXPECT_EQ(copia.rec.Notas, "Entregar por la tarde");
}

TEST_F(DictionaryFiles, ConfigurationOpensOnlyUnderItsOwnerPassword) {
  {
    rt::File<ConfiguracionRecord> cfg(ConfiguracionDecl());
    ASSERT_TRUE(cfg.Open()) << Why();
    cfg.rec.IDENTIFICADOR = 1;
    cfg.rec.DESCRIPCION = "Facturas A";
    cfg.rec.TextoAdicional = "Original y duplicado";
    ASSERT_TRUE(cfg.Add()) << Why();
  }
  rt::FileDecl wrong = ConfiguracionDecl();
  wrong.owner = "otra7391";
  rt::File<ConfiguracionRecord> intruder(wrong);
  EXPECT_FALSE(intruder.Open());
  EXPECT_EQ(rt::ErrorCode(), rt::kAccessDenied);

  rt::File<ConfiguracionRecord> cfg(ConfiguracionDecl());
  ASSERT_TRUE(cfg.Open()) << Why();
  cfg.Set(cfg.Decl().KeyIndex("CFG:CFG02"));
  ASSERT_TRUE(cfg.Next()) << Why();
  EXPECT_EQ(cfg.rec.DESCRIPCION, "Facturas A");
  EXPECT_EQ(cfg.rec.TextoAdicional, "Original y duplicado");
}

TEST_F(DictionaryFiles, UserPasswordColumnHoldsAFullHash) {
  // A PBKDF2 hash with its scheme, rounds, salt and digest, as the login keeps it.
  const std::string hash =
      "pbkdf2-sha256$600000$c2FsLWRlLXBydWViYS0xNg$"
      "q5mYb8qgq0u0C2vJ4Sg7c1c5m5cV9nq2Q0m3b7w8x1Y";
  ASSERT_GT(hash.size(), 20u);
  rt::File<UsuariosRecord> usu(UsuariosDecl());
  ASSERT_TRUE(usu.Open()) << Why();
  usu.rec.Cod_Usuario = 1;
  usu.rec.Login_Usuario = "admin";
  usu.rec.PASSWORD_USUARIO = hash;
  ASSERT_TRUE(usu.Add()) << Why();
  usu.Clear();
  usu.rec.Cod_Usuario = 1;
  ASSERT_TRUE(usu.Get(0)) << Why();
  EXPECT_EQ(usu.rec.PASSWORD_USUARIO.Text(), hash);
}

// The VAT categories as the program held them before its DECIMAL members knew their places: the
// rates as plain counts of hundredths, stored as they are.
struct CategIVAEnUnidades {
  std::int16_t Cod_Iva = 0;
  core::FixedString<30> Descripcion;
  std::int64_t Alicuota1 = 0;
  std::int64_t ALICUOTA2 = 0;
  std::uint8_t DiscriminaIVA = 0;
  core::FixedString<1> LETRACOMPROBANTE;
  core::FixedString<1> LETRACONTROLADORFISCAL;
  std::uint8_t MONOTRIBUTO = 0;
  std::uint8_t RESPONSABLEINSCRIPTO = 0;
  std::uint8_t SoloArticulos = 0;
  std::uint8_t IVAEXENTO = 0;
  std::string Notas;
};

const rt::FileDecl& CategIVAEnUnidadesDecl() {
  using R = CategIVAEnUnidades;
  static const rt::FileDecl decl =
      rt::RecordDecl<R>("CategIVA", "IVA", "CatIVA")
          .Field("IVA:Cod_Iva", &R::Cod_Iva)
          .Field("IVA:Descripcion", &R::Descripcion)
          .Decimal("IVA:Alicuota1", &R::Alicuota1, 3, 2)
          .Decimal("IVA:ALICUOTA2", &R::ALICUOTA2, 3, 2)
          .Field("IVA:DiscriminaIVA", &R::DiscriminaIVA)
          .Field("IVA:LETRACOMPROBANTE", &R::LETRACOMPROBANTE)
          .Field("IVA:LETRACONTROLADORFISCAL", &R::LETRACONTROLADORFISCAL)
          .Field("IVA:MONOTRIBUTO", &R::MONOTRIBUTO)
          .Field("IVA:RESPONSABLEINSCRIPTO", &R::RESPONSABLEINSCRIPTO)
          .Field("IVA:SoloArticulos", &R::SoloArticulos)
          .Field("IVA:IVAEXENTO", &R::IVAEXENTO)
          .Memo("IVA:Notas", &R::Notas, 1000)
          .Key("IVA:IVA01", "Codigo", {"Cod_Iva"}, rt::kPrimary, rt::AutoNumber::kLast)
          .Key("IVA:IVA02", "Descripcion de Categoría de IVA", {"Descripcion"}, rt::kDuplicates)
          .Build();
  return decl;
}

TEST_F(DictionaryFiles, DecimalsWrittenAsCountsOfUnitsReadTheSameBothWays) {
  {
    rt::File<CategIVAEnUnidades> antes(CategIVAEnUnidadesDecl());
    ASSERT_TRUE(antes.Open()) << Why();
    antes.rec.Cod_Iva = 3;
    antes.rec.Alicuota1 = 2100;
    antes.rec.ALICUOTA2 = -5;
    ASSERT_TRUE(antes.Add()) << Why();
  }
  rt::File<CategIVARecord> iva(CategIVADecl());
  ASSERT_TRUE(iva.Open()) << Why();
  iva.rec.Cod_Iva = 3;
  ASSERT_TRUE(iva.Get(0)) << Why();
  EXPECT_EQ(iva.rec.Alicuota1.Value().ToString(), "21.00");
  EXPECT_EQ(iva.rec.ALICUOTA2.Value().ToString(), "-0.05");

  iva.rec.Cod_Iva = 7;
  iva.rec.Alicuota1 = *core::Decimal::Parse("10.5");
  iva.rec.ALICUOTA2 = *core::Decimal::Parse("0.125");  // rounded half away from zero
  ASSERT_TRUE(iva.Add()) << Why();
  iva.Close();
  rt::File<CategIVAEnUnidades> despues(CategIVAEnUnidadesDecl());
  ASSERT_TRUE(despues.Open()) << Why();
  despues.rec.Cod_Iva = 7;
  ASSERT_TRUE(despues.Get(0)) << Why();
  EXPECT_EQ(despues.rec.Alicuota1, 1050);
  EXPECT_EQ(despues.rec.ALICUOTA2, 13);
}

// A record buffer is read only as the struct its file declares: the declaration of another
// struct does not compile, and a buffer asked for as another struct throws.
static_assert(std::is_constructible_v<rt::File<VentasRecord>, decltype(CopiaVentasDecl())>);
static_assert(!std::is_constructible_v<rt::File<VentasRecord>, decltype(ClientesDecl())>);

TEST_F(DictionaryFiles, ABufferIsReadOnlyAsTheStructItsFileDeclares) {
  const rt::FileDecl& clientes = ClientesDecl();
  EXPECT_THROW(rt::File<VentasRecord> ven(clientes), std::logic_error);
  EXPECT_NO_THROW(Access(CopiaVentasDecl()).Buffer<VentasRecord>());
  try {
    Access(ClientesDecl()).Buffer<VentasRecord>().Cod_CpteVenta = 1;
    ADD_FAILURE() << "a customer's buffer was read as a sale";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("ClientesRecord"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("VentasRecord"), std::string::npos) << e.what();
  }
}

// The child's start: the data set its parent prepared (DATOS, TRABAJO), every message and fatal
// end it shows kept in `shown`.
void AbreComoHijo(std::vector<std::string>& shown) {
  rt::SetProgramIdentity(testing::TestIdentity());
  const char* datos = std::getenv("DATOS");
  const char* trabajo = std::getenv("TRABAJO");
  ASSERT_TRUE(datos && trabajo);
  ASSERT_EQ(rt::ConfigureStorage({datos, trabajo, 1000}), "");
  ErroresGlobales().SetMessageHook([&](const rt::MessageArgs& args) {
    shown.push_back(args.caption.value_or("") + ": " + args.text);
    return rt::button::Ok;
  });
  ErroresGlobales().SetFatalHandler(
      [&](MessageId id) { shown.push_back("fatal " + std::to_string(static_cast<int>(id))); });
}

// The child without rights: a data folder it may not write opens with message 2 and then
// read-only; reading works, and every write is refused with message 2 again.
TEST(SinPermisos, AbreLaCarpetaDeSoloLectura) {
  if (!testing::InUnprivilegedChild()) GTEST_SKIP() << "corre sólo como hijo de una prueba";
  std::vector<std::string> shown;
  ASSERT_NO_FATAL_FAILURE(AbreComoHijo(shown));
  const std::string denied =
      "Acceso Denegado: No pudo obtener acceso de escritura en Tabla Provincias";
  TableAccess& prv = Access(ProvinciasDecl());
  ASSERT_TRUE(prv.Open()) << Why();
  EXPECT_EQ(shown, std::vector<std::string>{denied});
  EXPECT_EQ(prv.OpenedMode() & 0x0F, rt::kReadOnly);
  prv.Buffer<ProvinciasRecord>().Cod_Provincia = 2;
  ASSERT_TRUE(prv.FetchByKey(0)) << Why();
  EXPECT_EQ(prv.Buffer<ProvinciasRecord>().Provincia.Text(), "Córdoba");
  shown.clear();
  EXPECT_FALSE(prv.PrepareInsert());
  prv.Buffer<ProvinciasRecord>().Cod_Provincia = 2;
  ASSERT_TRUE(prv.FetchByKey(0)) << Why();
  prv.Buffer<ProvinciasRecord>().Provincia = "Otra";
  EXPECT_FALSE(Relations(ProvinciasDecl()).Update());
  EXPECT_FALSE(Relations(ProvinciasDecl()).Delete(false));
  // The related files that the change and the delete open are denied writing too, once each;
  // a refused delete then offers to try again, as after any failed delete.
  int provincias = 0;
  for (const std::string& s : shown) {
    EXPECT_TRUE(s.rfind("Acceso Denegado: ", 0) == 0 || s.rfind("Error en Borrar Registro", 0) == 0)
        << s;
    provincias += s == denied;
  }
  EXPECT_EQ(provincias, 3);
  prv.Close();
  ReleaseThreadAccess();
  rt::CloseThreadConnection();
}

// The child without rights: a file that the data set it may not write lacks cannot be made in it:
// message 12 names the file and says why, in Spanish, and the program ends.
TEST(SinPermisos, NoPuedeCrearUnArchivoQueFalta) {
  if (!testing::InUnprivilegedChild()) GTEST_SKIP() << "corre sólo como hijo de una prueba";
  std::vector<std::string> shown;
  ASSERT_NO_FATAL_FAILURE(AbreComoHijo(shown));
  EXPECT_FALSE(Access(LogSistemaDecl()).Open());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].rfind("Error en creación de Tabla: Error: (", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find(") creando LogSistema."), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("Sólo se puede leer"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find("readonly"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], "fatal 12");
  ReleaseThreadAccess();
  rt::CloseThreadConnection();
}

// A data folder that may not be written, whose database holds one file: the child opens another.
TEST_F(DictionaryFiles, AFileMissingFromAFolderThatMayNotBeWrittenEndsWithMessage12) {
  {
    rt::File<ProvinciasRecord> prv(ProvinciasDecl());
    ASSERT_TRUE(prv.Open()) << Why();
  }
  rt::CloseThreadConnection();
  auto status = RunInFolderThatMayNotBeWritten("SinPermisos.NoPuedeCrearUnArchivoQueFalta");
  if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
  EXPECT_EQ(*status, 0);
}

TEST_F(DictionaryFiles, AFolderThatMayNotBeWrittenOpensReadOnlyAfterMessage2) {
  for (const auto& entry : DataFiles()) {
    if (entry.decl->driver != rt::DriverKind::kIndexed) continue;
    std::shared_ptr<void> record = entry.decl->make_record();
    rt::DataFile file(*entry.decl, record.get());
    ASSERT_TRUE(file.Open()) << Why();
  }
  {
    rt::File<ProvinciasRecord> prv(ProvinciasDecl());
    ASSERT_TRUE(prv.Open()) << Why();
    prv.rec.Cod_Provincia = 1;
    prv.rec.Provincia = "Buenos Aires";
    ASSERT_TRUE(prv.Add()) << Why();
    prv.rec.Cod_Provincia = 2;
    prv.rec.Provincia = "Córdoba";
    ASSERT_TRUE(prv.Add()) << Why();
  }
  rt::CloseThreadConnection();
  auto status = RunInFolderThatMayNotBeWritten("SinPermisos.AbreLaCarpetaDeSoloLectura");
  if (!status) GTEST_SKIP() << "no se pudo correr como un usuario sin permisos";
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace merix::dictionary
