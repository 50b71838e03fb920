// Evaluation of the parsed nodes: arithmetic by the runtime's rules (integers while they fit,
// exact decimals as soon as a decimal or a fraction is involved, reals when a real is), the
// comparisons of expression_value.h, AND, OR and NOT, and function calls.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/data/expression.h"
#include "runtime/data/expression_nodes.h"

namespace merix::rt {

namespace {

// A leaf whose value is fixed when it is made. Eval hands out the stored value without any work,
// and the height stays at 1.
class ConstantNode final : public ExprNode {
 public:
  explicit ConstantNode(const ExprValue& value) {
    // The value passed in may refer to text that is about to go: Fold passes the result of a node
    // it then drops, and the parser one made from a local token. A plain assignment is used for
    // the other kinds, which have no text to keep.
    if (value.Kind() == ExprKind::Text)
      value_.SetText(value.TextValue());  // owns its text, whatever it referred to
    else
      value_ = value;
  }
  const ExprValue& Eval() override { return value_; }
  bool IsConstant() const override { return true; }

 private:
  ExprValue value_;
};

// A leaf that reads its value anew through the accessor at each evaluation. It keeps the default
// IsConstant (false), so Fold leaves it and whatever is built on it alone.
class NameNode final : public ExprNode {
 public:
  explicit NameNode(const ExprAccessor& accessor) : accessor_(accessor) {}
  const ExprValue& Eval() override {
    accessor_.Read(result_);
    return result_;
  }

 private:
  ExprAccessor accessor_;
  ExprValue result_;
};

// A number for arithmetic: a text counts as the number it reads as, or 0.
const ExprValue& AsNumber(const ExprValue& v, ExprValue& scratch) {
  // A numeric value is returned as it is, without a copy, and `scratch` is filled for a text. The
  // result may therefore refer to either, and both must outlive its use.
  if (v.IsNumeric()) return v;
  if (!ParseNumericText(v.TextValue(), scratch)) scratch.SetInteger(0);
  return scratch;
}

// Division and modulo by zero give 0 here, as on the integer and decimal paths, so no infinity or
// NaN comes from a zero divisor.
void RealArithmetic(BinaryOp op, double a, double b, ExprValue& out) {
  double r = 0;
  switch (op) {
    case BinaryOp::Add:
      r = a + b;
      break;
    case BinaryOp::Subtract:
      r = a - b;
      break;
    case BinaryOp::Multiply:
      r = a * b;
      break;
    case BinaryOp::Divide:
      r = b == 0 ? 0 : a / b;
      break;
    case BinaryOp::Modulo:
      r = b == 0 ? 0 : std::fmod(a, b);
      break;
    default:
      break;
  }
  out.SetReal(r);
}

// Exact unless the result grows past what a decimal holds; then as reals.
void DecimalArithmetic(BinaryOp op, const ExprValue& a, const ExprValue& b, ExprValue& out) {
  core::Decimal x, y;
  a.ToDecimal(x);
  b.ToDecimal(y);
  // Tested before any division, so a zero divisor gives the integer 0 and does not go through the
  // fallback to reals below.
  if ((op == BinaryOp::Divide || op == BinaryOp::Modulo) && y.IsZero()) {
    out.SetInteger(0);
    return;
  }
  try {
    switch (op) {
      case BinaryOp::Add:
        out.SetDecimal(x + y);
        break;
      case BinaryOp::Subtract:
        out.SetDecimal(x - y);
        break;
      case BinaryOp::Multiply:
        out.SetDecimal(x * y);
        break;
      case BinaryOp::Divide:
        out.SetDecimal(x / y);
        break;
      case BinaryOp::Modulo:
        // The remainder left by the whole part of the quotient: 7.5 % 2 has the quotient 3.75, cut
        // to 3, and 7.5 - 3 * 2 is 1.5.
        out.SetDecimal(x - (x / y).Truncated(0) * y);
        break;
      default:
        break;
    }
  } catch (const core::DecimalError&) {
    // The operands were converted before the try, so they are still whole here and the operation
    // is simply done again in doubles, giving up exactness for range.
    RealArithmetic(op, x.ToDouble(), y.ToDouble(), out);
  }
}

// Stays with integers while the result is one and fits in 64 bits; otherwise the same operation is
// handed to DecimalArithmetic. The largest integer plus 1 thus becomes the decimal
// 9223372036854775808 and does not wrap.
void IntegerArithmetic(BinaryOp op, std::int64_t a, std::int64_t b, ExprValue& out) {
  std::int64_t r = 0;
  bool overflow = false;
  switch (op) {
    case BinaryOp::Add:
      // The builtins report overflow where a plain signed addition would be undefined. On overflow
      // the wrapped `r` is not used.
      overflow = __builtin_add_overflow(a, b, &r);
      break;
    case BinaryOp::Subtract:
      overflow = __builtin_sub_overflow(a, b, &r);
      break;
    case BinaryOp::Multiply:
      overflow = __builtin_mul_overflow(a, b, &r);
      break;
    case BinaryOp::Divide:
      // Leaves `r` at 0, the result of dividing by zero.
      if (b == 0) break;
      // The smallest integer divided by -1 is one more than the largest integer. This must be
      // tested before `a % b` below, which is undefined for the same pair.
      if (b == -1 && a == std::numeric_limits<std::int64_t>::min()) {
        overflow = true;
      } else if (a % b == 0) {
        r = a / b;
      } else {
        DecimalArithmetic(op, ExprValue::Integer(a), ExprValue::Integer(b), out);  // 7 / 2 is 3.5
        return;
      }
      break;
    case BinaryOp::Modulo:
      // Every integer modulo -1 is 0, which `r` already holds; computing it for the smallest
      // integer would be undefined. Modulo 0 gives 0 as well.
      if (b != 0 && b != -1) r = a % b;
      break;
    default:
      break;
  }
  if (overflow)
    DecimalArithmetic(op, ExprValue::Integer(a), ExprValue::Integer(b), out);
  else
    out.SetInteger(r);
}

// Picks the kind of arithmetic once both sides are numbers: a real on either side makes it real,
// two integers try to stay integer, and the rest (a decimal with a decimal or an integer) is done
// in decimals.
void Arithmetic(BinaryOp op, const ExprValue& left, const ExprValue& right, ExprValue& out) {
  // Two scratch values, because both sides may be texts and `a` and `b` then refer to them until
  // the result is written.
  ExprValue sa, sb;
  const ExprValue& a = AsNumber(left, sa);
  const ExprValue& b = AsNumber(right, sb);
  if (a.Kind() == ExprKind::Real || b.Kind() == ExprKind::Real)
    RealArithmetic(op, a.ToReal(), b.ToReal(), out);
  else if (a.Kind() == ExprKind::Integer && b.Kind() == ExprKind::Integer)
    IntegerArithmetic(op, a.IntegerValue(), b.IntegerValue(), out);
  else
    DecimalArithmetic(op, a, b, out);
}

class UnaryNode final : public ExprNode {
 public:
  UnaryNode(UnaryOp op, NodePtr operand) : op_(op), operand_(std::move(operand)) {
    // Reads the member, since the parameter `operand` is empty after the move. The operand must
    // not be null.
    height_ = operand_->Height() + 1;
  }
  bool IsConstant() const override { return operand_->IsConstant(); }
  const ExprValue& Eval() override {
    const ExprValue& v = operand_->Eval();
    if (op_ == UnaryOp::Not) {
      result_.SetInteger(v.IsTrue() ? 0 : 1);
      return result_;
    }
    ExprValue scratch;
    const ExprValue& n = AsNumber(v, scratch);
    if (op_ == UnaryOp::Plus) {
      // `n` may refer to the local scratch, so it is copied into the node's own result. For a text
      // this makes plus a conversion to a number.
      result_ = n;
    } else if (n.Kind() == ExprKind::Integer &&
               n.IntegerValue() != std::numeric_limits<std::int64_t>::min()) {
      result_.SetInteger(-n.IntegerValue());
    } else if (n.Kind() == ExprKind::Real) {
      result_.SetReal(-n.RealValue());
    } else {
      // Decimals come here, and so does the smallest integer, whose negation, 9223372036854775808,
      // does not fit in 64 bits.
      core::Decimal d;
      n.ToDecimal(d);
      result_.SetDecimal(-d);
    }
    return result_;
  }

 private:
  UnaryOp op_;
  NodePtr operand_;
  ExprValue result_;
};

// AND and OR are settled first because they may skip their right side; all other operators need
// both values. Comparisons give 1 or 0, and what is left goes to Arithmetic.
class BinaryNode final : public ExprNode {
 public:
  BinaryNode(BinaryOp op, NodePtr left, NodePtr right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {
    height_ = std::max(left_->Height(), right_->Height()) + 1;
  }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

  const ExprValue& Eval() override {
    if (op_ == BinaryOp::And) {
      // The right side is not evaluated when the left one already decides, so its node then keeps
      // the result of an earlier evaluation.
      result_.SetInteger(left_->Eval().IsTrue() && right_->Eval().IsTrue() ? 1 : 0);
      return result_;
    }
    if (op_ == BinaryOp::Or) {
      result_.SetInteger(left_->Eval().IsTrue() || right_->Eval().IsTrue() ? 1 : 0);
      return result_;
    }
    // Both references point at results held by the two child nodes. Each child has a result of its
    // own, so evaluating the right one does not disturb the left.
    const ExprValue& a = left_->Eval();
    const ExprValue& b = right_->Eval();
    switch (op_) {
      case BinaryOp::Concat: {
        // Numbers are written into these buffers, one for each side, and the views may point into
        // them; they must live until the text is appended.
        NumberTextBuffer na, nb;
        std::string_view ta = a.ToTextView(na), tb = b.ToTextView(nb);
        // The sizes are added up in bytes before anything is built. The flag is set anew at each
        // concatenation, so an earlier refusal does not stick.
        refused_ = ta.size() + tb.size() > static_cast<std::size_t>(kLongestExprText);
        if (refused_) {
          result_.SetTextView({});
          break;
        }
        std::string& buffer = result_.StartBuffer();
        buffer.append(ta).append(tb);
        result_.CommitBuffer();
        break;
      }
      case BinaryOp::Equal:
        result_.SetInteger(Compare(a, b) == 0);
        break;
      case BinaryOp::NotEqual:
        result_.SetInteger(Compare(a, b) != 0);
        break;
      case BinaryOp::Less:
        result_.SetInteger(Compare(a, b) < 0);
        break;
      case BinaryOp::Greater:
        result_.SetInteger(Compare(a, b) > 0);
        break;
      case BinaryOp::LessEqual:
        result_.SetInteger(Compare(a, b) <= 0);
        break;
      case BinaryOp::GreaterEqual:
        result_.SetInteger(Compare(a, b) >= 0);
        break;
      default:
        // AND and OR have returned above, so only the five arithmetic operators arrive here.
        Arithmetic(op_, a, b, result_);
        break;
    }
    return result_;
  }

 private:
  BinaryOp op_;
  NodePtr left_, right_;
  ExprValue result_;
};

// Keeps a reference to the function's entry, which must outlive the node; the entries of
// FindExprFunction do, being in a constant table.
class CallNode final : public ExprNode {
 public:
  // `values_` is sized from the member `arguments_`, not from the moved parameter. This relies on
  // `arguments_` being declared before `values_`.
  CallNode(const ExprFunction& function, std::vector<NodePtr> arguments)
      : function_(function), arguments_(std::move(arguments)), values_(arguments_.size()) {
    for (const NodePtr& a : arguments_) height_ = std::max(height_, a->Height() + 1);
  }

  bool IsConstant() const override {
    // Asked first, because TODAY and CLOCK take no arguments and would otherwise count as constant
    // and be frozen when parsing.
    if (function_.varies) return false;
    for (const NodePtr& a : arguments_)
      if (!a->IsConstant()) return false;
    return true;
  }

  const ExprValue& Eval() override {
    // Every argument is evaluated before the call. The pointers lead to results held by the
    // argument nodes, so a text result may go on referring to them after the call returns.
    for (std::size_t i = 0; i < arguments_.size(); ++i) values_[i] = &arguments_[i]->Eval();
    refused_ = !function_.call(values_.data(), static_cast<int>(values_.size()), result_);
    return result_;
  }

 private:
  const ExprFunction& function_;
  std::vector<NodePtr> arguments_;
  std::vector<const ExprValue*> values_;
  ExprValue result_;
};

}  // namespace

NodePtr MakeConstant(const ExprValue& value) {
  return std::make_unique<ConstantNode>(value);
}
NodePtr MakeName(const ExprAccessor& accessor) {
  return std::make_unique<NameNode>(accessor);
}
NodePtr MakeUnary(UnaryOp op, NodePtr operand) {
  return std::make_unique<UnaryNode>(op, std::move(operand));
}
NodePtr MakeBinary(BinaryOp op, NodePtr left, NodePtr right) {
  return std::make_unique<BinaryNode>(op, std::move(left), std::move(right));
}
NodePtr MakeCall(const ExprFunction& function, std::vector<NodePtr> arguments) {
  return std::make_unique<CallNode>(function, std::move(arguments));
}

NodePtr Fold(NodePtr node) {
  // A node that is a constant already is returned as it is, which saves evaluating and copying it
  // again.
  if (!node->IsConstant() || dynamic_cast<ConstantNode*>(node.get()) != nullptr) return node;
  // `value` belongs to `node`, which lives until this function returns, so MakeConstant can still
  // copy it.
  const ExprValue& value = node->Eval();
  if (node->Refused()) return nullptr;
  // The constant has height 1, so a folded part no longer counts towards the parser's depth limit,
  // however many operators it was made of.
  return MakeConstant(value);
}

// ---- Expression ----

Expression::Expression() = default;
// Defined here, where ExprNode is a complete type, as deleting the tree needs its destructor.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

const ExprValue& Expression::Evaluate() {
  static const ExprValue kZero;
  // There is no tree after a failed parse or in an expression that was moved from. Evaluating
  // writes into the nodes, so one expression must not be evaluated by two threads at once.
  return root_ ? root_->Eval() : kZero;
}

}  // namespace merix::rt
