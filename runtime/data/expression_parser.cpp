// Reading an expression text: the lexer, a recursive-descent parser over the runtime's operator
// levels, name resolution through the bind table and folding of constant parts.
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/locale.h"
#include "runtime/data/expression.h"
#include "runtime/data/expression_nodes.h"

namespace merix::rt {

namespace {

enum class Tok {
  End,
  Number,
  Text,
  Name,
  LeftParen,
  RightParen,
  Comma,
  Plus,
  Minus,
  Product,     // * / %: the operator is in Token::op
  Comparison,  // = <> ~= < > <= >=: the operator is in Token::op
  Ampersand,
  Tilde,
  And,
  Or,
  Not,
  // No rule of the parser accepts it, so a bad token ends in a syntax error at its offset.
  Bad
};

// `spelling` points into the text being parsed, which must outlive the token. `text` is a copy
// because doubled quotes make it differ from what was written.
struct Token {
  Tok kind = Tok::End;
  std::size_t offset = 0;
  BinaryOp op = BinaryOp::Equal;  // of a Product or Comparison
  std::string_view spelling;      // numbers and names as written
  std::string text;               // a quoted text without its quotes, doubled quotes made single
};

bool IsNameStart(char c) {
  auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are accepted so that UTF-8 letters can be part of a name. The cast matters
  // because std::isalpha is undefined for negative values.
  return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool IsNameChar(char c) {
  // A colon may stand inside a name but not begin one, so a prefixed name such as CUS:Name is a
  // single token.
  return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == ':';
}

// Gives one token per call of Next and keeps nothing but its position. The first character decides
// which reader takes over.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    Token t;
    t.offset = pos_;
    // The kind is End by default, and `pos_` no longer moves, so further calls give End again.
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    // A point begins a number only when a digit follows: ".5" is a number, a point alone is a bad
    // token.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && pos_ + 1 < text_.size() &&
         std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))))
      return Number(t);
    if (c == '\'') return Quoted(t);
    if (IsNameStart(c)) return Word(t);
    // From here the first character is consumed, so Follows looks at the second one. The
    // two-character operators are tried before the single ones, or "<=" would be read as "<" and
    // "=".
    ++pos_;
    switch (c) {
      case '(':
        t.kind = Tok::LeftParen;
        break;
      case ')':
        t.kind = Tok::RightParen;
        break;
      case ',':
        t.kind = Tok::Comma;
        break;
      case '+':
        t.kind = Tok::Plus;
        break;
      case '-':
        t.kind = Tok::Minus;
        break;
      case '&':
        t.kind = Tok::Ampersand;
        break;
      case '*':
        return Operator(t, Tok::Product, BinaryOp::Multiply);
      case '/':
        return Operator(t, Tok::Product, BinaryOp::Divide);
      case '%':
        return Operator(t, Tok::Product, BinaryOp::Modulo);
      case '=':
        return Operator(t, Tok::Comparison, BinaryOp::Equal);
      case '~':
        if (Follows('=')) return Operator(t, Tok::Comparison, BinaryOp::NotEqual);
        t.kind = Tok::Tilde;
        break;
      case '<':
        if (Follows('>')) return Operator(t, Tok::Comparison, BinaryOp::NotEqual);
        if (Follows('=')) return Operator(t, Tok::Comparison, BinaryOp::LessEqual);
        return Operator(t, Tok::Comparison, BinaryOp::Less);
      case '>':
        if (Follows('=')) return Operator(t, Tok::Comparison, BinaryOp::GreaterEqual);
        return Operator(t, Tok::Comparison, BinaryOp::Greater);
      default:
        t.kind = Tok::Bad;
        break;
    }
    return t;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  static Token Operator(Token t, Tok kind, BinaryOp op) {
    t.kind = kind;
    t.op = op;
    return t;
  }

  // Consumes the character only when it is the expected one, so a failed try leaves it for the
  // next test.
  bool Follows(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Takes digits and at most one point. An exponent is not part of a number: "1e5" stops at the
  // "e" and becomes a bad token.
  Token Number(Token t) {
    std::size_t start = pos_;
    bool point = false;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '.' && !point) {
        point = true;
      } else if (!std::isdigit(static_cast<unsigned char>(c))) {
        break;
      }
      ++pos_;
    }
    // "12abc" or "1.2.3" is not a number followed by something else
    t.kind = pos_ < text_.size() && (IsNameChar(text_[pos_]) || text_[pos_] == '.') ? Tok::Bad
                                                                                    : Tok::Number;
    t.spelling = text_.substr(start, pos_ - start);
    return t;
  }

  Token Quoted(Token t) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) {
        t.kind = Tok::Bad;  // no closing quote
        return t;
      }
      char c = text_[pos_++];
      if (c == '\'') {
        // Two quotes in a row stand for one and the text goes on: 'O''Hara' is read as O'Hara. A
        // quote followed by anything else closes the text, so '' alone is an empty text.
        if (pos_ < text_.size() && text_[pos_] == '\'') {
          t.text.push_back('\'');
          ++pos_;
          continue;
        }
        t.kind = Tok::Text;
        return t;
      }
      t.text.push_back(c);
    }
  }

  Token Word(Token t) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    t.spelling = text_.substr(start, pos_ - start);
    // The whole word is read before it is compared, so ORDER is a name and not OR with something
    // after it. The keywords are found in any case.
    std::string upper = core::Upper(t.spelling);
    if (upper == "AND")
      t.kind = Tok::And;
    else if (upper == "OR")
      t.kind = Tok::Or;
    else if (upper == "NOT")
      t.kind = Tok::Not;
    else
      t.kind = Tok::Name;
    return t;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Thrown inside the parser only, caught by Expression::Parse.
struct ParseFailure {
  int code;
  std::size_t offset;
  // Filled for unknown names and functions, empty for the other faults.
  std::string name;
};

// Recursive descent with one token of lookahead. Each rule starts with `current_` on its first
// token and leaves it on the first token it did not use; the constructor reads the first one. The
// tree is built from the leaves up, and constant parts are folded as they arise.
class Parser {
 public:
  Parser(std::string_view text, const BindTable& names) : lexer_(text), names_(names) { Advance(); }

  NodePtr ParseAll() {
    NodePtr node = Or();
    // Anything left after a complete expression is an error, such as the second number in "1 2".
    if (current_.kind != Tok::End) Fail();
    return node;
  }

 private:
  // Deeper texts are refused rather than risk the stack of the parsing or evaluating thread.
  static constexpr int kMaxDepth = 256;

  // Counts the open calls of Or, Not and Unary, the rules through which the parser recurses. A
  // pair of parentheses passes through all three, so 84 pairs around a name still fit (3 * 85 =
  // 255) and 85 do not.
  struct Nesting {
    explicit Nesting(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxDepth) parser.Fail();
    }
    ~Nesting() { --parser.nesting_; }
    Parser& parser;
  };

  // A node just made: folded when constant, refused when too deep, or when its constant value
  // would be a text longer than a value holds (the fault placed at `offset`).
  NodePtr Built(NodePtr node, std::size_t offset) {
    node = Fold(std::move(node));
    if (!node) throw ParseFailure{kExpressionTextTooLong, offset, {}};
    // The nesting count does not see long chains, because Binary joins them in a loop while the
    // tree grows a level with each operator. A sum of 256 names has height 256 and passes; one
    // more name is refused.
    if (node->Height() > kMaxDepth) Fail();
    return node;
  }
  // For the unary operators. They make no joined text and so are not refused by Fold, which leaves
  // this offset unused in practice.
  NodePtr Built(NodePtr node) { return Built(std::move(node), current_.offset); }

  void Advance() { current_ = lexer_.Next(); }
  [[noreturn]] void Fail() { throw ParseFailure{kExpressionSyntaxError, current_.offset, {}}; }
  void Expect(Tok kind) {
    if (current_.kind != kind) Fail();
    Advance();
  }

  // The binary levels, loosest first; NOT stands between AND and the comparisons, so that
  // "NOT A = B" is "NOT (A = B)".
  enum Level { kOr, kAnd, kNot, kComparison, kConcatenation, kSum, kProduct, kUnary };

  // The operator of the current token at a level, if it has one there.
  std::optional<BinaryOp> OperatorAt(int level) const {
    // Stands for "no binary operator": Binary never asks for this level, so other tokens end its
    // loop.
    int at = kUnary;
    BinaryOp op = current_.op;  // for comparisons and products
    switch (current_.kind) {
      case Tok::Or:
        at = kOr, op = BinaryOp::Or;
        break;
      case Tok::And:
        at = kAnd, op = BinaryOp::And;
        break;
      case Tok::Comparison:
        at = kComparison;
        break;
      case Tok::Ampersand:
        at = kConcatenation, op = BinaryOp::Concat;
        break;
      case Tok::Plus:
        at = kSum, op = BinaryOp::Add;
        break;
      case Tok::Minus:
        at = kSum, op = BinaryOp::Subtract;
        break;
      case Tok::Product:
        at = kProduct;
        break;
      default:
        break;
    }
    // An operator of another level gives nothing here and stays the current token, to be taken by
    // the looser level that waits for it.
    return at == level ? std::optional(op) : std::nullopt;
  }

  // The rule for a whole expression, used for the full text, for what stands in parentheses and
  // for each function argument.
  NodePtr Or() {
    Nesting nesting(*this);
    return Binary(kOr);
  }

  // Operands of `level` joined left to right by its operators.
  NodePtr Binary(int level) {
    // NOT and the signs are prefixes and have rules of their own; every other level is handled by
    // the loop below.
    if (level == kNot) return Not();
    if (level == kUnary) return Unary();
    // Operands come from the next tighter level, so in 2 + 3 * 4 the product is finished before
    // the sum is made.
    NodePtr left = Binary(level + 1);
    while (std::optional<BinaryOp> op = OperatorAt(level)) {
      // The operator's place, kept before it is passed, is where a joined text that is too long
      // gets reported.
      const std::size_t at = current_.offset;
      Advance();
      // The node made so far becomes the left operand of the next, so 10 - 4 - 3 is (10 - 4) - 3,
      // which is 3.
      left = Built(MakeBinary(*op, std::move(left), Binary(level + 1)), at);
    }
    return left;
  }

  NodePtr Not() {
    Nesting nesting(*this);
    // At this level "~" binds as loosely as NOT: "~A = B" is also "NOT (A = B)".
    if (current_.kind == Tok::Not || current_.kind == Tok::Tilde) {
      Advance();
      return Built(MakeUnary(UnaryOp::Not, Not()));
    }
    return Binary(kComparison);
  }

  NodePtr Unary() {
    Nesting nesting(*this);
    switch (current_.kind) {
      case Tok::Minus:
        Advance();
        return Built(MakeUnary(UnaryOp::Negate, Unary()));
      case Tok::Plus:
        Advance();
        return Built(MakeUnary(UnaryOp::Plus, Unary()));
      case Tok::Tilde:
      // Reached when NOT or "~" follows a tighter operator, as in "A = NOT B". There it applies to
      // the operand next to it alone.
      case Tok::Not:
        Advance();
        return Built(MakeUnary(UnaryOp::Not, Unary()));
      default:
        return Primary();
    }
  }

  NodePtr Primary() {
    // A copy, because Advance overwrites `current_` while the token is still needed.
    Token t = current_;
    switch (t.kind) {
      case Tok::Number: {
        Advance();
        ExprValue v;
        if (!ParseNumericText(t.spelling, v))
          throw ParseFailure{kExpressionSyntaxError, t.offset, {}};
        return MakeConstant(v);
      }
      case Tok::Text:
        Advance();
        return MakeConstant(ExprValue::Text(t.text));
      case Tok::LeftParen: {
        Advance();
        NodePtr inner = Or();
        Expect(Tok::RightParen);
        // Parentheses leave no node of their own; the shape of the tree already holds the
        // grouping.
        return inner;
      }
      case Tok::Name: {
        Advance();
        // A "(" after a name makes it a function call, even when a bound name is spelled the same.
        if (current_.kind == Tok::LeftParen) return Call(t);
        const ExprAccessor* accessor = names_.Find(t.spelling);
        if (accessor == nullptr)
          throw ParseFailure{kExpressionUnknownName, t.offset, std::string(t.spelling)};
        // The node gets its own copy of the accessor, so it does not hold on to the pointer into
        // the table.
        return MakeName(*accessor);
      }
      default:
        Fail();
    }
  }

  // Called with the "(" as the current token. The name is put in capitals for the lookup, but an
  // error reports it as written.
  NodePtr Call(const Token& name) {
    const ExprFunction* function = FindExprFunction(core::Upper(name.spelling));
    if (function == nullptr)
      throw ParseFailure{kExpressionUnknownName, name.offset, std::string(name.spelling)};
    Advance();  // "("
    std::vector<NodePtr> arguments;
    // Allows an empty list, as in TODAY().
    if (current_.kind != Tok::RightParen) {
      arguments.push_back(Or());
      while (current_.kind == Tok::Comma) {
        Advance();
        arguments.push_back(Or());
      }
    }
    // Kept before it is passed, so that a wrong number of arguments is reported at the closing
    // parenthesis.
    std::size_t close = current_.offset;
    Expect(Tok::RightParen);
    int count = static_cast<int>(arguments.size());
    // Must come before the check and before Built: folding may call the function at once, and it
    // reads its required arguments without testing the count.
    if (count < function->min_arguments || count > function->max_arguments)
      throw ParseFailure{kExpressionSyntaxError, close, {}};
    if (function->check != nullptr) {
      std::vector<const ExprValue*> constants;
      // Constant arguments have been folded by now, so Eval only hands out the held value. The
      // pointers stay valid as long as `arguments` keeps the nodes.
      for (NodePtr& a : arguments) constants.push_back(a->IsConstant() ? &a->Eval() : nullptr);
      if (int code = function->check(constants.data(), count); code != 0)
        throw ParseFailure{code, name.offset, {}};
    }
    // With constant arguments the call is made here and replaced by its result, so LEN('abc')
    // becomes the constant 3. A refused result is reported at the function's name.
    return Built(MakeCall(*function, std::move(arguments)), name.offset);
  }

  Lexer lexer_;
  const BindTable& names_;
  Token current_;
  int nesting_ = 0;
};

}  // namespace

Expression Expression::Parse(std::string_view text, ExpressionError& error) {
  return Parse(text, ThreadBindings(), error);
}

Expression Expression::Parse(std::string_view text, const BindTable& names,
                             ExpressionError& error) {
  // Cleared first, so an error object used before does not keep an old fault after a parse that
  // succeeds.
  error = ExpressionError{};
  Expression expression;
  try {
    Parser parser(text, names);
    // The tree is stored only once the whole text has been read. After a failure the expression
    // has no root, and Evaluate returns its default value.
    expression.root_ = parser.ParseAll();
    expression.text_ = std::string(text);
  } catch (const ParseFailure& failure) {
    // Only the parser's own failures are turned into an error; other exceptions, such as a lack of
    // memory, go on to the caller.
    error.code = failure.code;
    error.message = std::string(core::FileErrorText(failure.code));
    error.offset = failure.offset;
    error.name = failure.name;
  }
  return expression;
}

}  // namespace merix::rt
