// Freshen and the pending full upgrade: a file of an older structure, recorded as such, asks for
// the full upgrade until it is brought to the current one, and Freshen keeps the values of
// renamed fields.
#include <gtest/gtest.h>

#include "dictionary/actualizacion.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/table_access.h"
#include "runtime/settings/ini.h"
#include "tests/dictionary/carpeta_datos.h"

namespace merix::dictionary {
namespace {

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

class Refrescar : public testing::CarpetaDatos {
 protected:
  void SetUp() override {
    CarpetaDatos::SetUp();
    if (HasFatalFailure()) return;
    rt::SetDataFolder(path_);
    RegisterDataFilesForUpgrade();
    AddAlternateFieldName("CLI:Nombre_Cliente", "CLI:Nombre");
  }
};

TEST_F(Refrescar, AnOlderFileIsPendingUntilFreshenedAndKeepsItsRenamedValues) {
  rt::IniFile upgrade(".\\upgrade.ini");
  EXPECT_FALSE(FullUpgradePending());  // nothing recorded
  ASSERT_TRUE(upgrade.Update("Estructuras", "Clientes", "1"));
  EXPECT_FALSE(FullUpgradePending());  // recorded older, but the file does not exist
  EXPECT_FALSE(FreshenFile(ClientesDecl()));
  EXPECT_EQ(rt::ErrorCode(), rt::kFileNotFound);
  {
    ClientesViejo rec;
    rt::DataFile old(ClientesViejoDecl(), &rec);
    ASSERT_TRUE(old.Open());
    rec.Cod_Cliente = 7;
    rec.Nombre = "Pérez";
    ASSERT_TRUE(old.Add());
  }
  EXPECT_TRUE(FullUpgradePending());

  ASSERT_TRUE(FreshenFile(ClientesDecl())) << rt::ErrorCode();
  EXPECT_FALSE(FullUpgradePending());
  EXPECT_EQ(upgrade.Fetch("Estructuras", "Clientes", ""), "45");
  TableAccess& cli = Access(ClientesDecl());
  ASSERT_TRUE(cli.Open());
  auto& r = cli.Buffer<ClientesRecord>();
  r.Cod_Cliente = 7;
  ASSERT_TRUE(cli.FetchByKey(0));
  EXPECT_EQ(r.Nombre_Cliente, "Pérez");
  // A file open elsewhere is not rebuilt under its user.
  EXPECT_FALSE(FreshenFile(ClientesDecl()));
  cli.Close();
}

}  // namespace
}  // namespace merix::dictionary
