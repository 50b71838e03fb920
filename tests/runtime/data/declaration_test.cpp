/*
 * Builds file declarations by chaining calls on a RecordDecl and checks the FileDecl that Build
 * returns. Fields keep the order of the calls, so the tests index them by position, and key parts
 * refer to them by label. The table name and the work-file flag come from the disk name, even when
 * no field is declared.
 */
#include "runtime/data/declaration.h"

#include <gtest/gtest.h>

namespace merix::rt {
namespace {

struct Sample {
  std::uint16_t Codigo = 0;
  core::FixedString<20> Nombre;
  std::int64_t Importe = 0;
  std::int32_t Fecha = 0;
  std::array<std::uint8_t, 3> Marcas{};
  std::string Notas;
};

}  // namespace

TEST(Declaration, FieldTableFollowsTheStruct) {
  FileDecl d = RecordDecl<Sample>("Muestras", "MUE", "C:\\Muestra.dat")
                   .Field("MUE:Codigo", &Sample::Codigo)
                   .Field("MUE:Nombre", &Sample::Nombre)
                   .Decimal("MUE:Importe", &Sample::Importe, 7, 2)
                   .Date("MUE:Fecha", &Sample::Fecha)
                   .Field("MUE:Marcas", &Sample::Marcas)
                   .Memo("MUE:Notas", &Sample::Notas, 1000)
                   .Key("MUE:MUE01", "Codigo", {"MUE:Codigo"}, kPrimary, AutoNumber::kLast)
                   .Key("MUE:MUE02", "Nombre", {"-mue:nombre", "MUE:Fecha"}, kDuplicates)
                   .Build();
  // Stops the test here on a wrong count, since the lines below index the vector.
  ASSERT_EQ(d.fields.size(), 6u);
  EXPECT_EQ(d.fields[0].type, FieldType::kUShort);
  EXPECT_EQ(d.fields[1].type, FieldType::kString);
  EXPECT_EQ(d.fields[1].size, 20);
  EXPECT_EQ(d.fields[2].type, FieldType::kDecimal);
  EXPECT_EQ(d.fields[2].decimals, 2);
  EXPECT_EQ(d.fields[3].type, FieldType::kDate);
  EXPECT_EQ(d.fields[4].elements, 3);
  EXPECT_EQ(d.fields[4].type, FieldType::kByte);
  EXPECT_EQ(d.fields[5].first_column, 7);  // the array takes three columns
  // Six fields but eight columns: five single ones plus the three of Marcas.
  EXPECT_EQ(d.columns, 8);
  EXPECT_EQ(d.fields[1].column, "Nombre");
  ASSERT_EQ(d.keys.size(), 2u);
  EXPECT_TRUE(d.keys[0].primary && d.keys[0].unique);
  EXPECT_FALSE(d.keys[1].unique);
  // The leading minus in "-mue:nombre" makes the part descending, and the label still finds
  // MUE:Nombre despite its case.
  EXPECT_TRUE(d.keys[1].parts[0].descending);
  EXPECT_FALSE(d.keys[1].parts[1].descending);
  EXPECT_EQ(d.KeyIndex("MUE02"), 1);
  EXPECT_EQ(d.FieldIndex("mue:importe"), 2);
  EXPECT_EQ(d.TableName(), "Muestra");
  EXPECT_TRUE(d.IsWorkFile());
  // Key itself throws on a label that no earlier call declared; Build is never reached.
  EXPECT_THROW(RecordDecl<Sample>("X", "X", "X").Key("X:K", "", {"X:Nada"}, kUnique),
               std::invalid_argument);
}

TEST(Declaration, TableNameDropsFolderAndExtension) {
  struct Case {
    const char* disk;
    const char* table;
    bool work;
  } cases[] = {{"RubComer.Dat", "RubComer", false},
               {"Ventas", "Ventas", false},
               {"C:\\Temporal.dat", "Temporal", true},
               {"TiposDocumento.dat", "TiposDocumento", false},
               {"datos\\config.dat", "config", false}};
  for (const auto& c : cases) {
    FileDecl d = RecordDecl<Sample>("X", "X", c.disk).Build();
    EXPECT_EQ(d.TableName(), c.table) << c.disk;
    // A folder alone does not make a work file: datos\config.dat is not one, C:\Temporal.dat is.
    EXPECT_EQ(d.IsWorkFile(), c.work) << c.disk;
  }
}

}  // namespace merix::rt
