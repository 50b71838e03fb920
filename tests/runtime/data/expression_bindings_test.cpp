// Bind scopes: names matched case-free, inner scopes hiding outer ones, and each thread with its
// own table.
#include "runtime/data/expression_bindings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "runtime/data/expression.h"

namespace merix::rt {
namespace {

std::int64_t Read(const BindTable& t, const char* name) {
  const ExprAccessor* a = t.Find(name);
  if (a == nullptr) return -1;
  ExprValue v;
  a->Read(v);
  return v.ToInteger();
}

TEST(BindTableTest, ScopesNestAsTheRuntimeBindStatementsDo) {
  std::int32_t outer = 1, inner = 2, other = 3;
  BindTable t;
  t.Bind("Mes", ExprAccessor::Of(&outer));
  EXPECT_EQ(Read(t, "MES"), 1);
  EXPECT_EQ(Read(t, " mes "), 1);

  t.PushBind();
  t.Bind("mes", ExprAccessor::Of(&inner));  // hides the outer binding
  t.Bind("Ano", ExprAccessor::Of(&other));
  EXPECT_EQ(Read(t, "Mes"), 2);
  t.Unbind("MES");  // removes the inner one: the outer shows again
  EXPECT_EQ(Read(t, "Mes"), 1);
  t.PopBind();
  EXPECT_EQ(Read(t, "Ano"), -1);
  EXPECT_EQ(t.Depth(), 1u);

  t.PushBind(/*hide_outer=*/true);
  EXPECT_EQ(Read(t, "Mes"), -1);
  t.Unbind("Mes");  // cannot reach past a hiding scope
  t.PopBind();
  EXPECT_EQ(Read(t, "Mes"), 1);

  t.Bind("Mes", ExprAccessor::Of(&other));  // binding again in a scope replaces
  EXPECT_EQ(Read(t, "Mes"), 3);
  t.PopBind();  // the outermost scope is emptied, not removed
  EXPECT_EQ(Read(t, "Mes"), -1);
  EXPECT_EQ(t.Depth(), 1u);
}

TEST(BindTableTest, AccessorKindsAndComputedNames) {
  double real = 1.5;
  core::Decimal decimal = *core::Decimal::Parse("12.30");
  std::string memo = "nota";
  core::FixedString<5> fixed("abcdefg");
  std::int64_t calls = 0;
  BindTable t;
  t.Bind("R", ExprAccessor::Of(&real));
  t.Bind("D", ExprAccessor::Of(&decimal));
  t.Bind("M", ExprAccessor::Of(&memo));
  t.Bind("F", ExprAccessor::Of(&fixed));
  t.Bind("C", ExprAccessor::Computed(ExprKind::Integer,
                                     [&calls](ExprValue& v) { v.SetInteger(++calls); }));
  EXPECT_EQ(t.Find("R")->Kind(), ExprKind::Real);
  EXPECT_EQ(t.Find("D")->Kind(), ExprKind::Decimal);
  EXPECT_EQ(t.Find("M")->Kind(), ExprKind::Text);

  ExpressionError error;
  Expression e = Expression::Parse("R & '|' & D & '|' & M & '|' & F & '|' & C", t, error);
  ASSERT_FALSE(error);
  EXPECT_EQ(e.Evaluate().ToText(), "1.5|12.3|nota|abcde|1");
  EXPECT_EQ(e.Evaluate().ToText(), "1.5|12.3|nota|abcde|2");  // computed at every read
}

TEST(BindTableTest, EachThreadHasItsOwnBindingsAndScope) {
  std::int32_t mes = 5;
  BindScope scope;
  Bind("Mes", ExprAccessor::Of(&mes));
  ExpressionError error;
  EXPECT_TRUE(Expression::Parse("Mes = 5", error).Test());

  int other_code = 0;
  std::thread([&other_code] {
    ExpressionError e;
    Expression::Parse("Mes = 5", e);
    other_code = e.code;
  }).join();
  EXPECT_EQ(other_code, 801);

  {
    BindScope inner(/*hide_outer=*/true);  // a procedure that sees only its own names
    Expression::Parse("Mes = 5", error);
    EXPECT_EQ(error.code, 801);
  }
  EXPECT_TRUE(Expression::Parse("Mes = 5", error).Test());
}

}  // namespace
}  // namespace merix::rt
