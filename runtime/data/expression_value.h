// The values of the expression evaluator and the runtime's rules for them: the four kinds
// (integers, exact decimals, reals, texts), conversions between them, comparison and truth.
// Dates and times are integers (day numbers and time values). The parser, the operators and the
// functions live in expression.h and its companions; the names a filter reads live in
// expression_bindings.h.
//
//   Compare(Value::Text("10"), Value::Integer(9))   > 0   (a numeric text compares as a number)
//   Compare(Value::Text("abc"), Value::Text("ABC")) > 0   (texts: locale order, case counts)
//   Value::Decimal(*core::Decimal::Parse("12.50")).ToText() == "12.5"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"

namespace merix::rt {

enum class ValueKind { Integer, Decimal, Real, Text };

// Room for the text of any number (see NumberText).
struct NumberBuffer {
  char chars[64];
};

// One value. A text either lives in the value itself or refers to text that lives elsewhere (a
// bound variable, a constant of the expression); such a view stays valid as long as what it
// refers to does not change. Setting a value reuses its text buffer, so that evaluating an
// expression once per record allocates nothing once the buffers have grown.
class Value {
 public:
  Value() = default;
  Value(const Value& other) { *this = other; }
  Value& operator=(const Value& other);

  static Value Integer(std::int64_t v);
  static Value Decimal(const core::Decimal& v);
  static Value Real(double v);
  static Value Text(std::string_view v);  // keeps a copy

  ValueKind Kind() const { return kind_; }
  bool IsNumeric() const { return kind_ != ValueKind::Text; }

  void SetInteger(std::int64_t v) {
    kind_ = ValueKind::Integer;
    integer_ = v;
  }
  void SetDecimal(const core::Decimal& v) {
    kind_ = ValueKind::Decimal;
    decimal_ = v;
  }
  // An integer when `v` is whole and fits 64 bits, else the decimal.
  void SetNumber(const core::Decimal& v);
  void SetReal(double v) {
    kind_ = ValueKind::Real;
    real_ = v;
  }
  // A text that lives elsewhere and outlives the use of this value.
  void SetTextView(std::string_view v) {
    kind_ = ValueKind::Text;
    text_ = v;
    owned_ = false;
  }
  void SetText(std::string_view v);  // copied into the value's buffer
  // The value's own buffer, emptied, to build a text in; finish with CommitBuffer.
  std::string& StartBuffer() {
    buffer_.clear();
    return buffer_;
  }
  void CommitBuffer() {
    kind_ = ValueKind::Text;
    text_ = buffer_;
    owned_ = true;
  }

  std::int64_t IntegerValue() const { return integer_; }
  const core::Decimal& DecimalValue() const { return decimal_; }
  double RealValue() const { return real_; }
  std::string_view TextValue() const { return text_; }

  // Conversions by the runtime's rules. A text that is not a number counts as 0.
  double ToReal() const;
  // The number as an exact decimal; false for a real, or a text that is not a number.
  bool ToDecimal(core::Decimal& out) const;
  std::int64_t ToInteger() const;  // cut toward zero
  // The text of the value: a text as it is, a number in its shortest form.
  std::string ToText() const;
  std::string_view ToTextView(NumberBuffer& scratch) const;
  // True when not zero; a text is true when it is a number other than 0, or not blank.
  bool IsTrue() const;

 private:
  ValueKind kind_ = ValueKind::Integer;
  std::int64_t integer_ = 0;
  core::Decimal decimal_;
  double real_ = 0;
  std::string_view text_;
  bool owned_ = false;
  std::string buffer_;
};

// The text of a number written into `buffer`: integers and decimals exactly and shortest, reals
// as whole numbers when they are whole, otherwise in their shortest exact form.
std::string_view NumberText(const Value& number, NumberBuffer& buffer);

// A text read as a number: an optional sign and digits with an optional point, blanks around
// allowed. Whole numbers that fit 64 bits become integers, others decimals.
bool ParseNumericText(std::string_view text, Value& out);

// The runtime's comparison: numerically when both sides are numbers, or one is a number and the
// other a text that reads as one; otherwise as texts in the locale's order, case counting and
// trailing blanks not. Returns <0, 0 or >0.
int Compare(const Value& a, const Value& b);

}  // namespace merix::rt
