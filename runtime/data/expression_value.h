// The values of the expression evaluator and the runtime's rules for them: the four kinds
// (integers, exact decimals, reals, texts), conversions between them, comparison and truth.
// Dates and times are integers (day numbers and time values). The parser, the operators and the
// functions live in expression.h and its companions; the names a filter reads live in
// expression_bindings.h.
//
// Texts: a numeric text against a number compares as a number, two texts in the locale's order
// with their case:
//   Compare(ExprValue::Text("10"), ExprValue::Integer(9)) > 0
//   Compare(ExprValue::Text("abc"), ExprValue::Text("ABC")) > 0
//   ExprValue::Decimal(*core::Decimal::Parse("12.50")).ToText() == "12.5"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/decimal.h"

namespace merix::rt {

enum class ExprKind { Integer, Decimal, Real, Text };

// The longest text a value holds, in bytes: far past any field, memo or filter text of a program,
// and small enough that an expression made of such texts stays within a workstation's memory. A
// function asked for a longer text (a length past it, or a concatenation) makes nothing at all.
inline constexpr std::int64_t kLongestExprText = 1 << 20;

// Room for the text of any number (see NumberText).
struct NumberTextBuffer {
  char chars[64];
};

// One value. A text either lives in the value itself or refers to text that lives elsewhere (a
// bound variable, a constant of the expression); such a view stays valid as long as what it
// refers to does not change. Setting a value reuses its text buffer, so that evaluating an
// expression once per record allocates nothing once the buffers have grown.
class ExprValue {
 public:
  ExprValue() = default;
  ExprValue(const ExprValue& other) { *this = other; }
  ExprValue& operator=(const ExprValue& other);

  static ExprValue Integer(std::int64_t v);
  static ExprValue Decimal(const core::Decimal& v);
  static ExprValue Real(double v);
  static ExprValue Text(std::string_view v);  // keeps a copy

  ExprKind Kind() const { return kind_; }
  bool IsNumeric() const { return kind_ != ExprKind::Text; }

  void SetInteger(std::int64_t v) {
    kind_ = ExprKind::Integer;
    integer_ = v;
  }
  void SetDecimal(const core::Decimal& v) {
    kind_ = ExprKind::Decimal;
    decimal_ = v;
  }
  // An integer when `v` is whole and fits 64 bits, else the decimal.
  void SetNumber(const core::Decimal& v);
  void SetReal(double v) {
    kind_ = ExprKind::Real;
    real_ = v;
  }
  // A text that lives elsewhere and outlives the use of this value.
  void SetTextView(std::string_view v) {
    kind_ = ExprKind::Text;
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
    kind_ = ExprKind::Text;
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
  std::string_view ToTextView(NumberTextBuffer& scratch) const;
  // True when not zero; a text is true when it is a number other than 0, or not blank.
  bool IsTrue() const;

 private:
  ExprKind kind_ = ExprKind::Integer;
  std::int64_t integer_ = 0;
  core::Decimal decimal_;
  double real_ = 0;
  std::string_view text_;
  bool owned_ = false;
  std::string buffer_;
};

// The text of a number written into `buffer`: integers and decimals exactly and shortest, reals
// as whole numbers when they are whole, otherwise in their shortest exact form.
std::string_view NumberText(const ExprValue& number, NumberTextBuffer& buffer);

// A text read as a number: an optional sign and digits with an optional point, blanks around
// allowed. Whole numbers that fit 64 bits become integers, others decimals.
bool ParseNumericText(std::string_view text, ExprValue& out);

// The runtime's comparison: numerically when both sides are numbers, or one is a number and the
// other a text that reads as one; otherwise as texts in the locale's order, case counting and
// trailing blanks not. Returns <0, 0 or >0.
int Compare(const ExprValue& a, const ExprValue& b);

}  // namespace merix::rt
