// Every data file's declaration against the layouts the program's files have always had: disk
// names, fields in order with their types and sizes, record lengths, memos, and keys with their
// descriptions, components, order, uniqueness and numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dictionary/archivos.h"
#include "dictionary/archivos_ventas_compras.h"
#include "tests/dictionary/archivos_esperados.h"

namespace merix::dictionary {
namespace {

using testing::Expected;
using testing::ExpectedFile;

// Gives the type in the notation of the expected table, such as "STRING(120)" or "DECIMAL(7,2)",
// so that a mismatch reads as a declaration. The final "?" is reached only by a value outside the
// listed types.
std::string TypeText(const rt::FieldDecl& f) {
  switch (f.type) {
    case rt::FieldType::kByte:
      return "BYTE";
    case rt::FieldType::kShort:
      return "SHORT";
    case rt::FieldType::kUShort:
      return "USHORT";
    case rt::FieldType::kLong:
      return "LONG";
    case rt::FieldType::kULong:
      return "ULONG";
    case rt::FieldType::kReal:
      return "REAL";
    case rt::FieldType::kDate:
      return "DATE";
    case rt::FieldType::kTime:
      return "TIME";
    case rt::FieldType::kString:
      return "STRING(" + std::to_string(f.size) + ")";
    case rt::FieldType::kCString:
      return "CSTRING(" + std::to_string(f.size) + ")";
    case rt::FieldType::kDecimal:
      return "DECIMAL(" + std::to_string(f.size) + "," + std::to_string(f.decimals) + ")";
    case rt::FieldType::kMemo:
      return "MEMO";
    case rt::FieldType::kBlob:
      return "BLOB";
  }
  return "?";
}

// Bytes of a field in the fixed record: DATE and TIME take 4, a DECIMAL(n,p) n, a STRING(n) n.
int Width(const rt::FieldDecl& f) {
  switch (f.type) {
    case rt::FieldType::kByte:
      return 1;
    case rt::FieldType::kShort:
    case rt::FieldType::kUShort:
      return 2;
    case rt::FieldType::kLong:
    case rt::FieldType::kULong:
    case rt::FieldType::kDate:
    case rt::FieldType::kTime:
      return 4;
    case rt::FieldType::kReal:
      return 8;
    case rt::FieldType::kMemo:
      return 0;
    default:
      // Strings and decimals arrive here, and size is already their length in bytes: a
      // DECIMAL(7,2) adds 7. Only this branch counts array elements, which is enough while each
      // field has one, as EveryFileMatchesItsLayout checks.
      return f.size * f.elements;
  }
}

// The common text form of a declaration and of an expected entry. Both Read overloads must build
// the key strings identically, or equal layouts would compare as different.
struct Layout {
  std::vector<std::string> fields, memos;
  std::vector<std::string> keys;  // "VEN02|Fecha, Tipo y nro.|Inactivo,Fecha,...|D|0"
  int record_bytes = 0;
};

// Works with column names, not prefixed labels, so a copy and its original give the same result.
// Memos go to a list of their own, so their position among the fields is not compared. Each key
// part is an index into d.fields, and a descending one gets a leading "-".
Layout Read(const rt::FileDecl& d) {
  Layout out;
  for (const auto& f : d.fields) {
    if (f.type == rt::FieldType::kMemo)
      out.memos.push_back(f.column + " " + std::to_string(f.size));
    else
      out.fields.push_back(f.column + " " + TypeText(f));
    out.record_bytes += Width(f);
  }
  for (const auto& k : d.keys) {
    std::string parts;
    for (const auto& p : k.parts) {
      if (!parts.empty()) parts += ",";
      parts += (p.descending ? "-" : "") + d.fields[static_cast<std::size_t>(p.field)].column;
    }
    // Primary is tested first, so a primary key shows as 'P' even when it is also marked unique.
    char kind = k.primary ? 'P' : k.unique ? 'U' : 'D';
    out.keys.push_back(k.name + "|" + k.description + "|" + parts + "|" + kind + "|" +
                       std::to_string(static_cast<int>(k.auto_number)));
  }
  return out;
}

// Reports the first entry where two lists part, rather than both lists whole.
void ExpectSameList(const std::vector<std::string>& got, const std::vector<std::string>& want,
                    const char* what) {
  // Only the common length is compared here. If one list is a prefix of the other, no entry
  // differs and the count check after the loop reports it. Positions are shown counting from 1.
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << what << " " << i + 1 << ": \"" << got[i] << "\", expected \"" << want[i]
                    << "\"";
      return;
    }
  EXPECT_EQ(got.size(), want.size()) << what << " count";
}

void ExpectSameLayout(const Layout& got, const Layout& want) {
  ExpectSameList(got.fields, want.fields, "field");
  ExpectSameList(got.memos, want.memos, "memo");
  ExpectSameList(got.keys, want.keys, "key");
  EXPECT_EQ(got.record_bytes, want.record_bytes);
}

Layout Read(const ExpectedFile& e) {
  // The record length is taken as written in the table, not added up from the fields, so comparing
  // it checks the sum that the other overload makes with Width.
  Layout out{e.fields, e.memos, {}, e.record_bytes};
  for (const auto& k : e.keys)
    out.keys.push_back(std::string(k.name) + "|" + k.description + "|" + k.components + "|" +
                       k.kind + "|" + std::to_string(k.auto_number));
  return out;
}

}  // namespace

TEST(Dictionary, ListsTheFilesInDeclarationOrderInTwoGroups) {
  const std::vector<std::string> first = {"Ventas",        "Reporte",
                                          "Temas",         "AgendaRecordatoria",
                                          "Notas",         "RubrosComerciales",
                                          "Usuarios",      "Proveedores",
                                          "CategIVA",      "MediosFinancieros",
                                          "Compras",       "RubrosAgenda",
                                          "Localidades",   "Provincias",
                                          "Agenda",        "Clientes",
                                          "Configuracion", "ClasificadorCliente",
                                          "LogSistema"};
  const std::vector<std::string> second = {"Copia_Ventas",     "Copia_MediosFinancieros",
                                           "Copia_Compras",    "exp::SaveDet",
                                           "exp::SaveC",       "LogFileKV",
                                           "TiposDocumento",   "OneRecord",
                                           "TemporalListados", "CondicionesPago"};
  std::vector<std::string> got[2];
  for (const auto& f : DataFiles()) {
    // The group picks the array element below, so any other value must stop the test before it
    // indexes outside got. Order is checked within each group only.
    ASSERT_TRUE(f.group == 1 || f.group == 2) << f.decl->label;
    got[f.group - 1].push_back(f.decl->label);
  }
  EXPECT_EQ(got[0], first);
  EXPECT_EQ(got[1], second);
  // The lower-case spelling shows that the lookup ignores case. copy_of is compared by address: it
  // must be the very declaration that VentasDecl returns, not an equal one.
  EXPECT_EQ(FindDataFile("copia_ventas")->copy_of, &VentasDecl());
  EXPECT_EQ(FindDataFile("Ventas")->copy_of, nullptr);
  EXPECT_EQ(FindDataFile("Facturas"), nullptr);
}

TEST(Dictionary, EveryFileMatchesItsLayout) {
  // The 19 and 10 files of the two groups, less the three copies.
  ASSERT_EQ(Expected().size(), 26u);
  for (const auto& e : Expected()) {
    SCOPED_TRACE(e.label);
    const DataFileEntry* entry = FindDataFile(e.label);
    ASSERT_NE(entry, nullptr);
    const rt::FileDecl& d = *entry->decl;
    EXPECT_EQ(d.label, e.label);
    EXPECT_EQ(d.prefix, e.prefix);
    EXPECT_EQ(d.disk_name, e.disk_name);
    EXPECT_EQ(d.driver, e.driver);
    EXPECT_EQ(d.owner, d.label == "Configuracion" ? "tirsu7391" : "");
    ExpectSameLayout(Read(d), Read(e));
    for (const auto& f : d.fields) {
      // The layouts compare bare columns, so the prefix in each label needs this check of its own.
      EXPECT_EQ(f.label, std::string(e.prefix) + ":" + f.column);
      EXPECT_EQ(f.elements, 1) << f.label;  // no data file has arrays
    }
    for (const auto& k : d.keys) {
      EXPECT_EQ(k.label, std::string(e.prefix) + ":" + k.name);
      // Text components compare case-free in every key but the voucher type's print order.
      EXPECT_EQ(k.exact_case, k.label == "VEN:VEN10") << k.label;
    }
  }
}

// A copy reads the disk file of another: same table, columns and keys, under its own prefix.
TEST(Dictionary, CopyFilesReadTheTableOfTheFileTheyCopy) {
  struct Case {
    const char* copy;
    const char* prefix;
    const char* of;
  } cases[] = {{"Copia_Ventas", "C_VEN", "Ventas"},
               {"Copia_Compras", "C_CMP", "Compras"},
               {"Copia_MediosFinancieros", "C_MED", "MediosFinancieros"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const DataFileEntry* copy = FindDataFile(c.copy);
    ASSERT_NE(copy, nullptr);
    // Both sides are addresses of declarations; this also guarantees that copy_of is not null when
    // it is dereferenced next, as the original's own declaration exists.
    ASSERT_EQ(copy->copy_of, FindDataFile(c.of)->decl);
    const rt::FileDecl &d = *copy->decl, &of = *copy->copy_of;
    EXPECT_EQ(d.prefix, c.prefix);
    EXPECT_EQ(d.disk_name, of.disk_name);
    EXPECT_EQ(d.record_size, of.record_size);
    ExpectSameLayout(Read(d), Read(of));
    // The layouts leave the prefix out, so it is looked at here on the first field and the first
    // key: the copy of Ventas must show C_VEN before the original's column name.
    EXPECT_EQ(d.fields.front().label, std::string(c.prefix) + ":" + of.fields.front().column);
    EXPECT_EQ(d.keys.front().label, std::string(c.prefix) + ":" + of.keys.front().name);
    EXPECT_EQ(d.TableName(), of.TableName());
    // Stops the test on unequal counts, since the loop uses one index for both lists.
    ASSERT_EQ(d.fields.size(), of.fields.size());
    for (std::size_t i = 0; i < d.fields.size(); ++i)
      EXPECT_EQ(d.fields[i].column, of.fields[i].column);
  }
}

TEST(Dictionary, StoredNamesAndDecimalShapes) {
  struct Case {
    const char* label;
    const char* stored;
  } cases[] = {{"CategIVA", "CatIVA.DAT"},     {"Ventas", "Ventas.DAT"},
               {"Copia_Ventas", "Ventas.DAT"}, {"RubrosComerciales", "RubComer.Dat"},
               {"Reporte", "C:\\Reporte.dat"}, {"Configuracion", "config.dat"},
               {"OneRecord", "one.tmp"},       {"TiposDocumento", "TiposDocumento.dat"}};
  // Stored names are compared with their exact case and extension, so "RubComer.Dat" and
  // "config.dat" must keep their own spelling.
  for (const auto& c : cases) EXPECT_EQ(StoredName(*FindDataFile(c.label)->decl), c.stored);

  const rt::FileDecl& ven = VentasDecl();
  const auto& total = ven.fields[static_cast<std::size_t>(ven.FieldIndex("VEN:MontoTotal"))];
  const auto& rate = ven.fields[static_cast<std::size_t>(ven.FieldIndex("VEN:Alicuota1"))];
  // A packed decimal of n bytes holds 2n - 1 digits, the last half byte being the sign: 7 bytes
  // give 13 digits, and the 5 digits of the rate correspond to 3 bytes. The second number is the
  // count of decimals.
  EXPECT_EQ(DecimalTypeOf(total), (core::DecimalType{13, 2}));
  EXPECT_EQ(DecimalTypeOf(rate), (core::DecimalType{5, 2}));
  // The largest amount a voucher can hold, and one more cent that does not fit.
  EXPECT_TRUE(core::Decimal::Parse("99999999999.99")->Fits(DecimalTypeOf(total)));
  // With 2 of the 13 digits after the point, 11 are left for the whole part; this amount needs 12.
  EXPECT_FALSE(core::Decimal::Parse("100000000000.00")->Fits(DecimalTypeOf(total)));
}

}  // namespace merix::dictionary
