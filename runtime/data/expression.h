// The expression evaluator: filters and queries in the runtime's own syntax, parsed once and
// then evaluated once per record. A view parses each filter when it is applied, resolving every
// name through a BindTable (expression_bindings.h), and runs the parsed expression against each
// record it reads; no name is looked up and, for the usual comparisons, nothing is allocated per
// record. A filter text is never turned into SQL.
//
// Syntax (keywords and names case-free):
//   numbers 12 3.50 · texts 'O''Hara' (a doubled quote stands for one) · names VEN:Fecha, Mes
//   ( )   unary - + ~ NOT   * / %   + -   &   = <> ~= < > <= >=   NOT ~   AND   OR
//   functions MATCH UPPER LOWER CLIP LEFT SUB INSTRING LEN INT ABS MONTH YEAR DAY TODAY CLOCK
// (loosest last; NOT before a comparison negates the whole comparison).
//
//   "VEN:Inactivo = 0"
//   "Mes = Month(VEN:Fecha) AND Ano = Year(VEN:Fecha) AND VEN:Presupuesto = 0"
//   "MATCH(CLI:Nombre_Cliente,'*o''hara*',17)"
//
// A text that is not well formed (or nests deeper than 256 levels) fails with 800, a name that is
// not bound with 801, a text longer than a value holds (kLongestExprText: a length written past it,
// or constant parts that would make one) with 8, the runtime's "no memory", as a failed
// allocation; each with the runtime's Spanish text. Evaluation itself never fails: texts in
// arithmetic count as their number (0 when they are not one), a division by zero gives 0, and a
// text computed past the longest is an empty text, nothing of it made.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/data/expression_bindings.h"
#include "runtime/data/expression_value.h"

namespace merix::rt {

inline constexpr int kExpressionSyntaxError = 800;  // "La expresión no es sintácticamente correcta"
inline constexpr int kExpressionUnknownName = 801;  // "No se encontró la variable"
inline constexpr int kExpressionTextTooLong = 8;    // "Insuficiente Memoria"

struct ExpressionError {
  int code = 0;            // 0 or one of the codes above
  std::string message;     // the runtime's text of the code
  std::size_t offset = 0;  // byte offset in the text where the fault was found
  std::string name;        // the name that was not found (801)
  explicit operator bool() const { return code != 0; }
};

class ExprNode;

// One parsed expression. It reads the bound variables in place, so it must not outlive them; it
// keeps its intermediate results inside, so one thread evaluates it at a time.
class Expression {
 public:
  Expression();
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Parses `text` against the calling thread's bindings, or against `names`. On failure the
  // result is not valid and `error` says why; on success `error` is cleared.
  static Expression Parse(std::string_view text, ExpressionError& error);
  static Expression Parse(std::string_view text, const BindTable& names, ExpressionError& error);

  bool IsValid() const { return root_ != nullptr; }
  const std::string& Text() const { return text_; }

  // The value for the variables as they are now; valid until the next evaluation. An invalid
  // expression gives 0.
  const ExprValue& Evaluate();
  // Evaluate() as a condition: whether a record passes a filter.
  bool Test() { return Evaluate().IsTrue(); }

 private:
  std::unique_ptr<ExprNode> root_;
  std::string text_;
};

}  // namespace merix::rt
