/*
 * Keeps the initial values and field rules as tables and applies them to untyped record buffers
 * through the file's declaration. Both tables name a file by label and a field as prefix, colon
 * and name, so a copy file is matched by the label of the file it copies and its fields by the
 * part after the colon. Priming writes the matching initial values into the buffer. Checking runs
 * from CheckRecord through CheckField, which looks for control characters before it applies the
 * field's rule, and only must-exist rules call the caller's lookup.
 */
#include "dictionary/reglas_campos.h"

#include <utility>

#include "dictionary/archivos.h"
#include "dictionary/campos.h"
#include "runtime/core/text.h"

namespace merix::dictionary {
namespace {

// The label whose rules a file follows: a copy follows the file it copies.
std::string_view RulesLabel(const rt::FileDecl& decl) {
  // A label that FindDataFile does not know stands for itself, so such a declaration simply
  // matches whatever table rows carry its own label.
  const DataFileEntry* entry = FindDataFile(decl.label);
  if (entry && entry->copy_of) return entry->copy_of->label;
  return decl.label;
}

// The field of `decl` that a rule names under the copied file's prefix ("VEN:X" in C_VEN).
int FieldOfRule(const rt::FileDecl& decl, std::string_view name) {
  // "VEN:TipoComprobante" has its colon at 3, so "TipoComprobante" is looked up in the
  // declaration; a name without a colon is looked up whole.
  auto colon = name.find(':');
  return decl.FieldIndex(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// The texts are copied into the failure but the rule is kept by address, so `rule` must be an
// element of a table that outlives the failure, as the static one in FieldRules does.
std::optional<RuleFailure> Fail(const FieldRule& rule, MessageId message) {
  return RuleFailure{message, std::string(rule.description), std::string(rule.message), &rule};
}

std::optional<RuleFailure> Check(const FieldRule& rule, const rt::FileDecl& decl, int field,
                                 const void* record, const ParentLookup& exists) {
  switch (rule.kind) {
    case RuleKind::kRange: {
      // Both limits pass: with 1 .. 6, the values 1 and 6 are accepted while 0 and 7 fail, so a
      // zeroed field fails wherever the range starts above 0.
      std::int64_t v = ReadInteger(decl, field, record);
      if (v < rule.low || v > rule.high) return Fail(rule, MessageId::kOutOfRange);
      return std::nullopt;
    }
    case RuleKind::kList: {
      std::string v = ReadText(decl, field, record);
      // The brackets force a whole-code match: "FC" is sought as "]FC[" and found, while "F" is
      // sought as "]F[" and refused although the letter occurs in the list.
      if (v.empty() || rule.list.find("]" + v + "[") == std::string_view::npos)
        return Fail(rule, MessageId::kNotInList);
      return std::nullopt;
    }
    case RuleKind::kMustExist: {
      if (ReadText(decl, field, record).empty()) return std::nullopt;  // a blank text
      std::int64_t code = ReadInteger(decl, field, record);
      const rt::FieldDecl& f = decl.fields[static_cast<std::size_t>(field)];
      bool text = f.type == rt::FieldType::kString || f.type == rt::FieldType::kCString;
      // In a numeric field 0 means that no code was given and passes; a non-blank text that reads
      // as 0 still goes to the lookup.
      if (code == 0 && !text) return std::nullopt;
      if (!exists(rule.parent, rule.parent_key, code)) return Fail(rule, MessageId::kNotInFile);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A single-line text holding a control character (a line break, a tab, a NUL): such a text would
// split the line of every file the record is written to, one line per record. Memos keep their
// line breaks.
std::optional<RuleFailure> ControlCharacterIn(const rt::FileDecl& decl, int field,
                                              const void* record) {
  const rt::FieldDecl& f = decl.fields[static_cast<std::size_t>(field)];
  if (f.type != rt::FieldType::kString && f.type != rt::FieldType::kCString) return std::nullopt;
  // The bytes are taken as unsigned so that those of accented letters, 0x80 and above, pass the
  // test below; as signed values they would be negative and count as control characters.
  for (unsigned char c : ReadText(decl, field, record)) {
    if (c >= 0x20 && c != 0x7F) continue;
    static constexpr std::pair<unsigned char, std::string_view> kNames[] = {
        {'\r', "un retorno de carro"},
        {'\n', "un salto de línea"},
        {'\t', "una tabulación"},
        {'\0', "un carácter nulo"},
    };
    // The general wording, used for codes missing from the table: 27 gives "(código 27)". The four
    // named characters replace it.
    std::string name = "un carácter de control (código " + std::to_string(c) + ")";
    for (const auto& [code, text] : kNames)
      if (code == c) name = std::string(text);
    return RuleFailure{MessageId::kControlCharacter, f.label, name, nullptr};
  }
  return std::nullopt;
}

}  // namespace

// Where a field listed here also has a rule in FieldRules, its value satisfies that rule (priority
// 3 lies in 1 .. 6, category 10 in 0 .. 10); otherwise a freshly primed record would fail its own
// check.
const std::vector<InitialValue>& InitialValues() {
  static const std::vector<InitialValue> values = {
      {"Ventas", "VEN:TipoComprobante", InitialKind::kText, 0, "FC"},
      {"Compras", "CMP:Fecha", InitialKind::kToday, 0, ""},
      {"Compras", "CMP:Fecha_Pago", InitialKind::kToday, 0, ""},
      {"Compras", "CMP:TipoComprobante", InitialKind::kText, 0, "FC"},
      {"Usuarios", "USU:NIVELACCESO", InitialKind::kNumber, 5, ""},
      {"AgendaRecordatoria", "AGG:Prioridad", InitialKind::kNumber, 3, ""},
      {"Clientes", "CLI:CATEGORIA_CLIENTE", InitialKind::kNumber, 10, ""},
  };
  return values;
}

const std::vector<FieldRule>& FieldRules() {
  // The columns follow the member order of FieldRule, with 0 or "" where a kind does not use them.
  // The last column spells out the limits or codes for the message, so a change to low, high or
  // the list needs the same change there.
  static const std::vector<FieldRule> rules = {
      {"Compras", "CMP:Cod_Proveedor", "Código de Proveedor (Uso interno)", RuleKind::kMustExist, 0,
       0, "", "Proveedores", "PRO:PRO01", "Proveedores"},
      {"Compras", "CMP:TipoComprobante", "Tipo de Comprobante del Proveedor", RuleKind::kList, 0, 0,
       "]FC[]NC[]ND[]TK[]TF[]ID[]IC[]RC[]OT[]OC[]PC[", "", "",
       "'FC','NC','ND','TK','TF','ID','IC','RC','OT','OC','PC'"},
      {"Compras", "CMP:LetraComprobante", "Letra que le corresponde al tipo de comprobante",
       RuleKind::kList, 0, 0, "]A[]B[]C[]M[]E[]R[]X[", "", "", "'A','B','C','M','E','R','X'"},
      {"Clientes", "CLI:COD_POSTAL", "Código Postal de la localidad del Cliente",
       RuleKind::kMustExist, 0, 0, "", "Localidades", "LOC:LOC01", "Localidades"},
      {"Clientes", "CLI:CATEGORIA_CLIENTE", "Categoria del Cliente (En Puntos)", RuleKind::kRange,
       0, 10, "", "", "", "0 .. 10"},
      {"Proveedores", "PRO:COD_POSTAL", "Código Postal de la localidad", RuleKind::kMustExist, 0, 0,
       "", "Localidades", "LOC:LOC01", "Localidades"},
      {"Localidades", "LOC:COD_PROVINCIA", "Código de Provincia", RuleKind::kMustExist, 0, 0, "",
       "Provincias", "PRV:PRV01", "Provincias"},
      {"Usuarios", "USU:NIVELACCESO", "Nivel de Acceso al Sistema", RuleKind::kRange, 0, 9, "", "",
       "", "0 .. 9"},
      {"AgendaRecordatoria", "AGG:Prioridad", "Prioridad de la tarea", RuleKind::kRange, 1, 6, "",
       "", "", "1 .. 6"},
  };
  return rules;
}

// The pointers refer to elements of the static table, so they stay valid after the returned vector
// is gone; the table's order is kept.
std::vector<const InitialValue*> InitialValuesOf(const rt::FileDecl& decl) {
  std::vector<const InitialValue*> out;
  for (const auto& v : InitialValues())
    if (core::SameCaseFree(v.file, RulesLabel(decl))) out.push_back(&v);
  return out;
}

std::vector<const FieldRule*> FieldRulesOf(const rt::FileDecl& decl) {
  std::vector<const FieldRule*> out;
  for (const auto& r : FieldRules())
    if (core::SameCaseFree(r.file, RulesLabel(decl))) out.push_back(&r);
  return out;
}

// Writes only the fields listed for the file and leaves the rest of the buffer as it is. `today`
// is the day number the caller supplies, so the result does not depend on a clock read here.
void PrimeInitialValues(const rt::FileDecl& decl, void* record, long today) {
  for (const InitialValue* v : InitialValuesOf(decl)) {
    int field = FieldOfRule(decl, v->field);
    switch (v->kind) {
      case InitialKind::kNumber:
        WriteInteger(decl, field, record, v->number);
        break;
      case InitialKind::kText:
        WriteText(decl, field, record, v->text);
        break;
      case InitialKind::kToday:
        WriteInteger(decl, field, record, today);
        break;
    }
  }
}

std::optional<RuleFailure> CheckField(const rt::FileDecl& decl, int field, const void* record,
                                      const ParentLookup& exists) {
  if (auto failure = ControlCharacterIn(decl, field, record)) return failure;
  // The first rule that names the field decides, pass or fail; a second row for the same field
  // would not be reached.
  for (const FieldRule* rule : FieldRulesOf(decl))
    if (FieldOfRule(decl, rule->field) == field) return Check(*rule, decl, field, record, exists);
  return std::nullopt;
}

std::optional<RuleFailure> CheckRecord(const rt::FileDecl& decl, const void* record,
                                       const ParentLookup& exists) {
  for (int i = 0; i < static_cast<int>(decl.fields.size()); ++i)
    if (auto failure = CheckField(decl, i, record, exists)) return failure;
  return std::nullopt;
}

}  // namespace merix::dictionary
