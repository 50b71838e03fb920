// The expression parser and evaluator on any filter text, against a few bound names of each
// kind: a text either parses or reports where it fails, and a parsed expression evaluates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"
#include "runtime/data/expression.h"

using namespace merix;

namespace {

struct Names {
  std::int32_t number = 20250301;
  double real = 1.5e300;
  core::Decimal amount = core::Decimal::FromUnits(-123456789, 2);
  std::string text = "O'Hara";
  std::int64_t units = 12345;
  rt::BindTable table;
  Names() {
    table.Bind("VEN:Fecha", rt::ExprAccessor::Of(&number));
    table.Bind("Real", rt::ExprAccessor::Of(&real));
    table.Bind("Importe", rt::ExprAccessor::Of(&amount));
    table.Bind("CLI:Nombre", rt::ExprAccessor::Of(&text));
    table.Bind("Unidades", rt::ExprAccessor::OfUnits(&units, 2));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Names names;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  rt::ExpressionError error;
  rt::Expression expression = rt::Expression::Parse(text, names.table, error);
  if (expression.IsValid() == static_cast<bool>(error)) std::abort();
  if (error && (error.message.empty() || error.offset > size)) std::abort();
  if (!expression.IsValid()) return 0;
  (void)expression.Evaluate();
  (void)expression.Test();
  return 0;
}
