// The names an expression may read: a table of bind scopes that maps a name, matched case-free,
// to an accessor of a variable (a field or memo of a record buffer, "VEN:Fecha", "VEN:Notas", or
// a procedure's local, "LOC:Cod_Cliente", "Mes"). Each thread has its own table; a procedure
// pushes a scope when it starts binding and pops it when it ends, as the runtime's BIND, UNBIND,
// PUSHBIND and POPBIND do. Names are resolved once, when an expression is parsed: the parsed
// expression keeps the accessors and reads the variables directly at every evaluation, so the
// variables must outlive the expressions parsed over them.
//
//   std::uint16_t cod_cliente = 0;
//   BindScope scope;                                   // the procedure's own scope
//   Bind("LOC:Cod_Cliente", ExprAccessor::Of(&cod_cliente));
//   ... parse "LOC:Cod_Cliente = VEN:Cod_Cliente" ...  // the scope ends with the procedure
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/data/expression_value.h"

namespace merix::rt {

// Reads one variable into an ExprValue without allocating: numbers are copied, texts are referred
// to where they live. Built for a variable's address, or from a function for computed names.
class ExprAccessor {
 public:
  using ReadFunction = void (*)(const void* address, ExprValue& out);

  ExprAccessor() = default;
  ExprAccessor(ExprKind kind, const void* address, ReadFunction read)
      : kind_(kind), address_(address), read_(read) {}

  // Integers of any width (BYTE, SHORT, USHORT, LONG, ULONG, dates, times), reals, exact
  // decimals, std::string (memos, texts) and STRING(n).
  template <class T>
  requires std::integral<T>
  static ExprAccessor Of(const T* variable) {
    return ExprAccessor(ExprKind::Integer, variable, [](const void* a, ExprValue& out) {
      out.SetInteger(static_cast<std::int64_t>(*static_cast<const T*>(a)));
    });
  }
  template <class T>
  requires std::floating_point<T>
  static ExprAccessor Of(const T* variable) {
    return ExprAccessor(ExprKind::Real, variable, [](const void* a, ExprValue& out) {
      out.SetReal(static_cast<double>(*static_cast<const T*>(a)));
    });
  }
  static ExprAccessor Of(const core::Decimal* variable) {
    return ExprAccessor(ExprKind::Decimal, variable, [](const void* a, ExprValue& out) {
      out.SetDecimal(*static_cast<const core::Decimal*>(a));
    });
  }
  static ExprAccessor Of(const std::string* variable) {
    return ExprAccessor(ExprKind::Text, variable, [](const void* a, ExprValue& out) {
      out.SetTextView(*static_cast<const std::string*>(a));
    });
  }
  template <std::size_t N>
  static ExprAccessor Of(const core::FixedString<N>* variable) {
    return ExprAccessor(ExprKind::Text, variable, [](const void* a, ExprValue& out) {
      out.SetTextView(static_cast<const core::FixedString<N>*>(a)->Text());
    });
  }
  // A count of 10^-places units (a DECIMAL field held as its stored units), read as the exact
  // decimal: 12345 units with 2 places read as 123.45. Places run from 0 to 18.
  static ExprAccessor OfUnits(const std::int64_t* units, int places);
  // A name whose value is computed at each read; `read` must set a value of `kind`.
  static ExprAccessor Computed(ExprKind kind, std::function<void(ExprValue&)> read);

  bool IsValid() const { return read_ != nullptr; }
  ExprKind Kind() const { return kind_; }
  void Read(ExprValue& out) const { read_(address_, out); }

 private:
  ExprKind kind_ = ExprKind::Integer;
  const void* address_ = nullptr;
  ReadFunction read_ = nullptr;
  std::shared_ptr<const void> keep_;  // owns a computed accessor's function
};

// The bind scopes of one thread. Binding a name again in the same scope replaces it; an inner
// scope's binding hides an outer one of the same name until the inner scope is popped.
class BindTable {
 public:
  BindTable();

  void Bind(std::string_view name, ExprAccessor accessor);
  // Removes the name from the innermost scope that binds it, if any.
  void Unbind(std::string_view name);
  // A new innermost scope; with `hide_outer`, names of the outer scopes are not visible in it.
  void PushBind(bool hide_outer = false);
  // Drops the innermost scope and its names; the outermost scope is emptied instead.
  void PopBind();
  std::size_t Depth() const { return scopes_.size(); }

  // The accessor of a visible name, or nullptr.
  const ExprAccessor* Find(std::string_view name) const;

  // Folds a name for case-free matching (locale case pairs, blanks around removed).
  static std::string FoldName(std::string_view name);

 private:
  struct Entry {
    std::string key;
    ExprAccessor accessor;
  };
  struct Scope {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;  // key -> entry, for large scopes
    bool hides_outer = false;
    const Entry* Find(const std::string& key) const;
    Entry* Find(const std::string& key);
  };
  std::vector<Scope> scopes_;
};

// The calling thread's table, and the runtime's statements over it.
BindTable& ThreadBindings();
inline void Bind(std::string_view name, ExprAccessor accessor) {
  ThreadBindings().Bind(name, std::move(accessor));
}
inline void Unbind(std::string_view name) {
  ThreadBindings().Unbind(name);
}
inline void PushBind(bool hide_outer = false) {
  ThreadBindings().PushBind(hide_outer);
}
inline void PopBind() {
  ThreadBindings().PopBind();
}

// A procedure's bind scope: pushed on the thread's table when built, popped when destroyed.
class BindScope {
 public:
  explicit BindScope(bool hide_outer = false) : table_(ThreadBindings()) {
    table_.PushBind(hide_outer);
  }
  ~BindScope() { table_.PopBind(); }
  BindScope(const BindScope&) = delete;
  BindScope& operator=(const BindScope&) = delete;

 private:
  BindTable& table_;
};

}  // namespace merix::rt
