// The data files' own rules as tables: the initial values a new record gets when it is primed,
// and the checks of single fields (a range, a list of codes, a code that must exist in another
// file), with the description and message text each check reports. The per-file access objects
// apply them; tests and the maintenance of the rules read the same tables.
//
//   PrimeInitialValues(ComprasDecl(), &cmp.rec, core::Today());  // Fecha, Fecha_Pago, "FC"
//   CheckRecord(ClientesDecl(), &cli.rec, exists);  // a RuleFailure for CATEGORIA_CLIENTE 11:
//                                                   // kOutOfRange, "0 .. 10"
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/error_reporter.h"
#include "runtime/data/declaration.h"

namespace merix::dictionary {

enum class InitialKind { kNumber, kText, kToday };

struct InitialValue {
  std::string_view file;   // label of the file: "Ventas"
  std::string_view field;  // "VEN:TipoComprobante"
  InitialKind kind = InitialKind::kNumber;
  std::int64_t number = 0;
  std::string_view text;
};

enum class RuleKind {
  kRange,      // the value lies between low and high, both included (kOutOfRange)
  kList,       // "]" + the clipped value + "[" occurs in `list`; empty fails (kNotInList)
  kMustExist,  // a non-zero, non-blank code is found in `parent` by `parent_key` (kNotInFile)
};

struct FieldRule {
  std::string_view file;
  std::string_view field;
  std::string_view description;  // %Field of the message
  RuleKind kind = RuleKind::kRange;
  std::int64_t low = 0, high = 0;
  std::string_view list;
  std::string_view parent;      // label of the file that must hold the code
  std::string_view parent_key;  // its primary key
  std::string_view message;     // %Message: "0 .. 10", "'A','B',...", "Localidades"
};

const std::vector<InitialValue>& InitialValues();
const std::vector<FieldRule>& FieldRules();

// The rules and initial values of a file; a copy file has the ones of the file it copies.
std::vector<const InitialValue*> InitialValuesOf(const rt::FileDecl& decl);
std::vector<const FieldRule*> FieldRulesOf(const rt::FileDecl& decl);

// Sets the file's initial values into a record (which the caller has cleared or kept).
void PrimeInitialValues(const rt::FileDecl& decl, void* record, long today);

struct RuleFailure {
  MessageId message = MessageId::kOutOfRange;  // kNotInFile, kNotInList, kOutOfRange or
                                               // kControlCharacter
  std::string field;                           // %Field: the rule's description
  std::string text;                            // %Message
  const FieldRule* rule = nullptr;             // nullptr for kControlCharacter
};

// Whether `code` is a record of the file `parent` under its key `key`. The access object looks it
// up with the parent file's buffer saved and restored around the read.
using ParentLookup =
    std::function<bool(std::string_view parent, std::string_view key, std::int64_t code)>;

// The file's rule for one field (by index in the declaration); nothing when it passes or the
// field has no rule. Every single-line text (STRING) is first checked for control characters
// (kControlCharacter, %Field the field's label, %Message the character), whatever the file.
std::optional<RuleFailure> CheckField(const rt::FileDecl& decl, int field, const void* record,
                                      const ParentLookup& exists);
// Every field in order, stopping at the first that fails.
std::optional<RuleFailure> CheckRecord(const rt::FileDecl& decl, const void* record,
                                       const ParentLookup& exists);

}  // namespace merix::dictionary
