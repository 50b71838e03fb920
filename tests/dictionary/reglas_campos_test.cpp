// The initial values of primed records and the checks of single fields, on plain record buffers
// with a stand-in for the parent files.
#include "dictionary/reglas_campos.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/archivos.h"
#include "dictionary/archivos_agenda.h"
#include "dictionary/archivos_maestros.h"
#include "dictionary/archivos_sistema.h"
#include "dictionary/archivos_ventas_compras.h"
#include "dictionary/campos.h"

namespace merix::dictionary {
namespace {

// Parent files holding a few codes; remembers every lookup.
struct Parents {
  // Pairs of parent file and code that count as existing. The key name is left out, so a lookup
  // through another key of the same parent would succeed as well; `asked` is what shows which key
  // was used.
  std::set<std::pair<std::string, std::int64_t>> codes;
  std::vector<std::string> asked;
  // The returned function keeps a pointer to this object and must not outlive it. It notes the
  // request before answering, so misses are remembered too: supplier 5 gives "Proveedores
  // PRO:PRO01 5" and then false.
  ParentLookup Lookup() {
    return [this](std::string_view parent, std::string_view key, std::int64_t code) {
      asked.push_back(std::string(parent) + " " + std::string(key) + " " + std::to_string(code));
      return codes.count({std::string(parent), code}) > 0;
    };
  }
};

// Copies the views into strings, so that the result can be compared with a vector of string
// literals and printed by EXPECT_EQ.
std::vector<std::string> Labels(const std::vector<std::string_view>& in) {
  return {in.begin(), in.end()};
}

}  // namespace

// The two tables refer to files, fields and keys by their names as text, so a misspelt name would
// compile. This test resolves each name against the declarations; a negative index means that the
// name was not found.
TEST(FieldRules, EveryRuleAndInitialValueNamesAFieldOfItsFile) {
  std::vector<std::string_view> with_values, with_rules;
  for (const auto& v : InitialValues()) {
    const DataFileEntry* f = FindDataFile(v.file);
    ASSERT_NE(f, nullptr) << v.file;
    EXPECT_GE(f->decl->FieldIndex(v.field), 0) << v.field;
    // A name is added when it differs from the one before it. A file whose entries were split into
    // two groups would therefore be listed twice, and the comparison at the end would fail: the
    // entries of one file have to stay together.
    if (with_values.empty() || with_values.back() != v.file) with_values.push_back(v.file);
  }
  for (const auto& r : FieldRules()) {
    const DataFileEntry* f = FindDataFile(r.file);
    ASSERT_NE(f, nullptr) << r.file;
    EXPECT_GE(f->decl->FieldIndex(r.field), 0) << r.field;
    // A rule that looks up a parent needs more than the parent file: the key it names must belong
    // to that file and be its primary key.
    if (r.kind == RuleKind::kMustExist) {
      const DataFileEntry* parent = FindDataFile(r.parent);
      ASSERT_NE(parent, nullptr) << r.parent;
      int key = parent->decl->KeyIndex(r.parent_key);
      ASSERT_GE(key, 0) << r.parent_key;
      EXPECT_TRUE(parent->decl->keys[static_cast<std::size_t>(key)].primary) << r.parent_key;
    }
    if (with_rules.empty() || with_rules.back() != r.file) with_rules.push_back(r.file);
  }
  EXPECT_EQ(Labels(with_values), (std::vector<std::string>{"Ventas", "Compras", "Usuarios",
                                                           "AgendaRecordatoria", "Clientes"}));
  EXPECT_EQ(Labels(with_rules),
            (std::vector<std::string>{"Compras", "Clientes", "Proveedores", "Localidades",
                                      "Usuarios", "AgendaRecordatoria"}));
}

// The date is passed in as a plain number, so the expected values do not depend on any clock.
// Fields without an initial value are checked next to those that have one.
TEST(FieldRules, PrimingSetsTheFilesInitialValues) {
  const long today = 82090;
  VentasRecord ven, copia;
  PrimeInitialValues(VentasDecl(), &ven, today);
  EXPECT_EQ(ven.TipoComprobante, "FC");
  EXPECT_TRUE(ven.LetraComprobante.Empty());
  EXPECT_EQ(ven.NroComprobante, 0.0);
  PrimeInitialValues(CopiaVentasDecl(), &copia, today);  // a copy primes as its file does
  EXPECT_EQ(copia.TipoComprobante, "FC");

  ComprasRecord cmp;
  PrimeInitialValues(ComprasDecl(), &cmp, today);
  EXPECT_EQ(cmp.Fecha, today);
  EXPECT_EQ(cmp.Fecha_Pago, today);
  // This date has no initial value and stays 0, although the two other dates of the same record
  // take today's.
  EXPECT_EQ(cmp.Fecha_Contabilizacion, 0);
  EXPECT_EQ(cmp.TipoComprobante, "FC");

  UsuariosRecord usu;
  AgendaRecordatoriaRecord agg;
  ClientesRecord cli;
  NotasRecord tex;
  // Set before priming to show that priming touches nothing but the fields with an initial value.
  // Notas has none, so the text must still be there afterwards.
  tex.DESCRIPCION = "Se conserva";
  PrimeInitialValues(UsuariosDecl(), &usu, today);
  PrimeInitialValues(AgendaRecordatoriaDecl(), &agg, today);
  PrimeInitialValues(ClientesDecl(), &cli, today);
  PrimeInitialValues(NotasDecl(), &tex, today);
  EXPECT_EQ(usu.NIVELACCESO, 5);
  EXPECT_EQ(agg.Prioridad, 3);
  EXPECT_EQ(cli.CATEGORIA_CLIENTE, 10);
  EXPECT_EQ(tex.DESCRIPCION, "Se conserva");
}

// Each case writes one value into a fresh record, checks that single field, and compares the
// message number, the message text and the lookups made. The values sit at the edges of the rules:
// 10 passes as a customer category where 11 fails, and 9 passes as an access level where 10 fails.
TEST(FieldRules, EachKindPassesAndFailsWithItsMessage) {
  struct Case {
    const rt::FileDecl& decl;
    const char* field;
    const char* value;  // written as text; numeric fields read it as a number
    int message;        // the message's number; 0: passes
    const char* text;   // %Message
    const char* asked;  // the lookup made, "" when none
  };
  const Case cases[] = {
      {ComprasDecl(), "CMP:TipoComprobante", "FC", 0, "", ""},
      {ComprasDecl(), "CMP:TipoComprobante", "RC", 0, "", ""},
      {ComprasDecl(), "CMP:TipoComprobante", "fc", 19,
       "'FC','NC','ND','TK','TF','ID','IC','RC','OT','OC','PC'", ""},
      {ComprasDecl(), "CMP:TipoComprobante", "F", 19,
       "'FC','NC','ND','TK','TF','ID','IC','RC','OT','OC','PC'", ""},
      {ComprasDecl(), "CMP:LetraComprobante", "X", 0, "", ""},
      {ComprasDecl(), "CMP:LetraComprobante", "Z", 19, "'A','B','C','M','E','R','X'", ""},
      {ComprasDecl(), "CMP:LetraComprobante", "", 19, "'A','B','C','M','E','R','X'", ""},
      {ComprasDecl(), "CMP:Cod_Proveedor", "0", 0, "", ""},
      {ComprasDecl(), "CMP:Cod_Proveedor", "4", 0, "", "Proveedores PRO:PRO01 4"},
      {ComprasDecl(), "CMP:Cod_Proveedor", "5", 18, "Proveedores", "Proveedores PRO:PRO01 5"},
      {ClientesDecl(), "CLI:COD_POSTAL", "0", 0, "", ""},
      {ClientesDecl(), "CLI:COD_POSTAL", "1234567", 0, "", "Localidades LOC:LOC01 1234567"},
      {ClientesDecl(), "CLI:COD_POSTAL", "1234568", 18, "Localidades",
       "Localidades LOC:LOC01 1234568"},
      {ClientesDecl(), "CLI:CATEGORIA_CLIENTE", "10", 0, "", ""},
      {ClientesDecl(), "CLI:CATEGORIA_CLIENTE", "0", 0, "", ""},
      {ClientesDecl(), "CLI:CATEGORIA_CLIENTE", "11", 20, "0 .. 10", ""},
      {ProveedoresDecl(), "PRO:COD_POSTAL", "1234568", 18, "Localidades",
       "Localidades LOC:LOC01 1234568"},
      {LocalidadesDecl(), "LOC:COD_PROVINCIA", "1 ", 0, "", "Provincias PRV:PRV01 1"},
      {LocalidadesDecl(), "LOC:COD_PROVINCIA", "2", 18, "Provincias", "Provincias PRV:PRV01 2"},
      {LocalidadesDecl(), "LOC:COD_PROVINCIA", "  ", 0, "", ""},
      {UsuariosDecl(), "USU:NIVELACCESO", "0", 0, "", ""},
      {UsuariosDecl(), "USU:NIVELACCESO", "9", 0, "", ""},
      {UsuariosDecl(), "USU:NIVELACCESO", "10", 20, "0 .. 9", ""},
      {AgendaRecordatoriaDecl(), "AGG:Prioridad", "0", 20, "1 .. 6", ""},
      {AgendaRecordatoriaDecl(), "AGG:Prioridad", "7", 20, "1 .. 6", ""},
      {AgendaRecordatoriaDecl(), "AGG:Prioridad", "6", 0, "", ""},
      {VentasDecl(), "VEN:TipoComprobante", "zz", 0, "", ""},  // no rule of its own
      // Every single-line text refuses control characters, whatever its file; memos keep them.
      {ClientesDecl(), "CLI:Nombre_Cliente", "Pérez\r\nAna", 102, "un retorno de carro", ""},
      {ClientesDecl(), "CLI:Nombre_Cliente", "Pérez\nAna", 102, "un salto de línea", ""},
      {ProveedoresDecl(), "PRO:Nombre_Proveedor", "Gómez\tS.A.", 102, "una tabulación", ""},
      {VentasDecl(), "VEN:Descripcion", "alarma\a", 102, "un carácter de control (código 7)", ""},
      {ClientesDecl(), "CLI:Notas", "primera línea\r\nsegunda", 0, "", ""},
      {ClientesDecl(), "CLI:Nombre_Cliente", "Pérez Ana", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = \"" + c.value + "\"");
    // Made anew for each case, so that `asked` holds the lookups of this case alone.
    Parents parents;
    // One existing code per parent. The cases pair it with the next one, which does not exist:
    // supplier 4 and 5, postcode 1234567 and 1234568, province 1 and 2.
    parents.codes = {{"Proveedores", 4}, {"Localidades", 1234567}, {"Provincias", 1}};
    auto record = c.decl.make_record();
    int field = c.decl.FieldIndex(c.field);
    // Goes through the declaration and the field's index, so that one loop can fill text and
    // numeric fields of different record types.
    WriteText(c.decl, field, record.get(), c.value);
    auto failure = CheckField(c.decl, field, record.get(), parents.Lookup());
    // No failure is turned into 0 and an empty text, which lets passing and failing cases share
    // the same comparisons.
    EXPECT_EQ(failure ? NumberOf(failure->message) : 0, c.message);
    EXPECT_EQ(failure ? failure->text : "", c.text);
    // Compares the whole list, so a second lookup would fail as well as a wrong one. For a code of
    // 0 or a blank province the list must be empty: such a value passes without the parent being
    // asked.
    EXPECT_EQ(parents.asked, std::string(c.asked).empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.asked});
  }
}

// Two fields of one record are made to fail one after the other, to show which of them is
// reported. The same buffer serves ComprasDecl and CopiaComprasDecl, since both work on a
// ComprasRecord.
TEST(FieldRules, ARecordFailsOnItsFirstFailingFieldAndACopyOnItsFilesRules) {
  Parents parents;
  ComprasRecord cmp;
  cmp.TipoComprobante = "FC";
  cmp.LetraComprobante = "Z";
  auto failure = CheckRecord(ComprasDecl(), &cmp, parents.Lookup());
  // Stops the test here when there is no failure, because the next line reads through it.
  ASSERT_TRUE(failure);
  // The failure carries the field's description, as the user reads it in the message, and not its
  // label CMP:LetraComprobante.
  EXPECT_EQ(failure->field, "Letra que le corresponde al tipo de comprobante");

  cmp.TipoComprobante = "F";  // comes before the letter
  // Now both "F" and the letter "Z" break a rule, and the type is the one reported. The check goes
  // through the copy, which has to apply the rules of its file.
  failure = CheckRecord(CopiaComprasDecl(), &cmp, parents.Lookup());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, MessageId::kNotInList);
  EXPECT_EQ(failure->field, "Tipo de Comprobante del Proveedor");

  cmp.TipoComprobante = "ND";
  cmp.LetraComprobante = "A";
  // Cod_Proveedor was never set and is still 0, so the record passes although `parents` holds no
  // codes at all.
  EXPECT_FALSE(CheckRecord(ComprasDecl(), &cmp, parents.Lookup()));
  EXPECT_TRUE(parents.asked.empty());  // supplier 0 is never looked up
}

}  // namespace merix::dictionary
