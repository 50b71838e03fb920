// The parsed form of an expression: a tree of nodes, each evaluating into a result of its own
// (expression_evaluator.cpp). Built by the parser (expression_parser.cpp); only the evaluator's
// own files include this header.
#pragma once

#include <memory>
#include <vector>

#include "runtime/data/expression_bindings.h"
#include "runtime/data/expression_functions.h"
#include "runtime/data/expression_value.h"

namespace merix::rt {

class ExprNode {
 public:
  virtual ~ExprNode() = default;
  // Evaluates the node; the result stays valid until the node is evaluated again.
  virtual const ExprValue& Eval() = 0;
  // True when the node always gives the same value (literals and what is made of them only).
  virtual bool IsConstant() const { return false; }
  // Levels of nodes from this one down to the deepest leaf (evaluation recurses that deep).
  int Height() const { return height_; }
  // Whether its last evaluation was asked for a text longer than a value holds; its value is then
  // an empty text and nothing of the text was made.
  bool Refused() const { return refused_; }

 protected:
  int height_ = 1;
  bool refused_ = false;
};

using NodePtr = std::unique_ptr<ExprNode>;

enum class UnaryOp { Negate, Plus, Not };
enum class BinaryOp {
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulo,
  Concat,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  And,
  Or
};

NodePtr MakeConstant(const ExprValue& value);
NodePtr MakeName(const ExprAccessor& accessor);
NodePtr MakeUnary(UnaryOp op, NodePtr operand);
NodePtr MakeBinary(BinaryOp op, NodePtr left, NodePtr right);
NodePtr MakeCall(const ExprFunction& function, std::vector<NodePtr> arguments);

// A node whose value cannot change, replaced by a constant holding its value; nullptr when that
// value was refused (ExprNode::Refused).
NodePtr Fold(NodePtr node);

}  // namespace merix::rt
