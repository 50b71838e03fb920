// RecordQuery: a browse's query by form. Per offered field the user picks an operator and types a
// value; the conditions become one filter of the browse's view, shared by every sort order. Text
// compares in upper case, values go in quoted with their apostrophes doubled, and the filter is
// read by the program's expression evaluator like every other. Queries are saved by name under
// the query's name in the program settings file, and loaded again by that name.
//
//   RecordQuery q("ExaminarProvincia", {{"Provincia", "PRV:Provincia", "@s30"}});
//   q.Conditions() = {{0, "Comienza con", "cha"}};
//   q.Filter()  == "MATCH(PRV:Provincia,'cha*',17)"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/outcome.h"

namespace merix::services {

// A field the query by form offers: its title and the expression it compares
// ("UPPER(IVA:Descripcion)"), with the picture its value is typed in.
struct QueryField {
  std::string title, expression, picture;
};

struct QueryCondition {
  int field = 0;   // index into the query's fields
  std::string op;  // one of QueryOperators()
  std::string value;
  bool operator==(const QueryCondition&) const = default;
};

// "=", "<>", ">", ">=", "<", "<=", "Contiene", "Comienza con".
const std::vector<std::string>& QueryOperators();

class RecordQuery {
 public:
  RecordQuery(std::string name, std::vector<QueryField> fields);

  // Runs the query window on the calling thread; true when the user accepted it (the filter may
  // then be empty: the query was cleared).
  bool Ask();

  std::vector<QueryCondition>& Conditions() { return conditions_; }
  // The filter of the conditions, "" for none; a value that does not read by its field's picture
  // gives "" and the reason in `error`.
  std::string Filter(std::string* error = nullptr) const;

  // Saved queries, in the program settings file under the query's name.
  core::Outcome Save(std::string_view as) const;
  bool Load(std::string_view name);
  std::vector<std::string> SavedNames() const;

  const std::vector<QueryField>& Fields() const { return fields_; }

 private:
  std::string name_;
  std::vector<QueryField> fields_;
  std::vector<QueryCondition> conditions_;
};

inline constexpr const char* kTituloConsulta = "Consulta por Formulario";

}  // namespace merix::services
