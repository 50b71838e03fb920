// Every declared file opened through the driver in a fresh data folder: each declaration is
// accepted and its file created, a copy reads what its file wrote, and the configuration file is
// sealed under its owner password.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "dictionary/archivos.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "runtime/data/byte_file.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/data/text_file.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

class DictionaryFiles : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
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
  ven.rec.MontoTotal = 9999999999999;  // 99999999999.99, the largest DECIMAL(7,2)
  ven.rec.Notas = "Entregar por la tarde";
  ASSERT_TRUE(ven.Add()) << Why();

  copia.Set(copia.Decl().KeyIndex("C_VEN:VEN13"));
  ASSERT_TRUE(copia.Next()) << Why();
  EXPECT_EQ(copia.rec.Cod_CpteVenta, 7u);
  EXPECT_EQ(copia.rec.NroComprobante, 300001234.0);
  EXPECT_EQ(copia.rec.MontoTotal, 9999999999999);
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

}  // namespace
}  // namespace merix::dictionary
