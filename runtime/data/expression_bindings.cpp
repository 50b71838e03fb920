/*
 * Builds the accessors that need more than a plain address and keeps the stack of scopes that
 * names are looked up in. Names are folded on every way in, so stored keys and searched keys
 * compare as equal strings. Bind writes to the innermost scope alone, while Find and Unbind walk
 * outward from it and stop after a scope that hides the outer ones.
 */
#include "runtime/data/expression_bindings.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/core/locale.h"
#include "runtime/core/text.h"
#include "runtime/threads/context.h"

namespace merix::rt {

ExprAccessor ExprAccessor::Computed(ExprKind kind, std::function<void(ExprValue&)> read) {
  auto function = std::make_shared<const std::function<void(ExprValue&)>>(std::move(read));
  // The address is that of the heap-held function, not of the accessor, so it stays good when the
  // accessor is copied or moved; keep_ shares ownership among the copies.
  ExprAccessor accessor(kind, function.get(), [](const void* a, ExprValue& out) {
    (*static_cast<const std::function<void(ExprValue&)>*>(a))(out);
  });
  accessor.keep_ = std::move(function);
  return accessor;
}

namespace {

// A ReadFunction receives just an address and the output, so the number of places has to be part
// of the function itself.
template <int Places>
void ReadUnits(const void* a, ExprValue& out) {
  out.SetDecimal(core::Decimal::FromUnits(*static_cast<const std::int64_t*>(a), Places));
}

template <int... P>
constexpr std::array<ExprAccessor::ReadFunction, sizeof...(P)> UnitReaders(
    std::integer_sequence<int, P...>) {
  return {&ReadUnits<P>...};
}

constexpr auto kUnitReaders = UnitReaders(std::make_integer_sequence<int, 19>());

}  // namespace

ExprAccessor ExprAccessor::OfUnits(const std::int64_t* units, int places) {
  // The table holds readers for 0 to 18 places, so 19 or -1 throws here instead of indexing
  // outside it.
  if (places < 0 || places >= static_cast<int>(kUnitReaders.size()))
    throw std::invalid_argument("decimales fuera de rango: " + std::to_string(places));
  return ExprAccessor(ExprKind::Decimal, units, kUnitReaders[static_cast<std::size_t>(places)]);
}

BindTable::BindTable() : scopes_(1) {}

// Small scopes (a procedure's few locals) are searched in place; a scope that holds whole files'
// fields keeps an index.
constexpr std::size_t kIndexedScope = 16;

const BindTable::Entry* BindTable::Scope::Find(const std::string& key) const {
  // A non-empty index covers the whole scope, so a miss in it is final and the entries need no
  // scan.
  if (!index.empty()) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second];
  }
  for (const Entry& e : entries)
    if (e.key == key) return &e;
  return nullptr;
}

BindTable::Entry* BindTable::Scope::Find(const std::string& key) {
  return const_cast<Entry*>(static_cast<const Scope&>(*this).Find(key));
}

std::string BindTable::FoldName(std::string_view name) {
  return core::Upper(core::TrimBlanks(name));
}

void BindTable::Bind(std::string_view name, ExprAccessor accessor) {
  std::string key = FoldName(name);
  Scope& scope = scopes_.back();
  if (Entry* e = scope.Find(key)) {
    e->accessor = std::move(accessor);
    return;
  }
  scope.entries.push_back({key, std::move(accessor)});
  if (!scope.index.empty()) {
    scope.index.emplace(std::move(key), scope.entries.size() - 1);
  } else if (scope.entries.size() > kIndexedScope) {
    // The 17th name gets here and indexes all 17 entries at once; later names are added one by one
    // above.
    for (std::size_t i = 0; i < scope.entries.size(); ++i)
      scope.index.emplace(scope.entries[i].key, i);
  }
}

void BindTable::Unbind(std::string_view name) {
  std::string key = FoldName(name);
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (auto e = scope->entries.begin(); e != scope->entries.end(); ++e) {
      if (e->key == key) {
        scope->entries.erase(e);
        // Erasing moves each later entry down one position, which leaves the stored positions
        // stale, so the index is rebuilt.
        if (!scope->index.empty()) {
          scope->index.clear();
          for (std::size_t i = 0; i < scope->entries.size(); ++i)
            scope->index.emplace(scope->entries[i].key, i);
        }
        return;
      }
    }
    // A name bound only beyond a hiding scope stays bound, just as Find would not see it from
    // here.
    if (scope->hides_outer) return;
  }
}

void BindTable::PushBind(bool hide_outer) {
  scopes_.emplace_back();
  scopes_.back().hides_outer = hide_outer;
}

void BindTable::PopBind() {
  // The last scope is never removed, so Bind can rely on scopes_.back() even after unmatched pops.
  if (scopes_.size() > 1) {
    scopes_.pop_back();
  } else {
    scopes_.back().entries.clear();
    scopes_.back().index.clear();
  }
}

const ExprAccessor* BindTable::Find(std::string_view name) const {
  std::string key = FoldName(name);
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    // The pointer leads into the scope's vector, so a later Bind, Unbind or PopBind can invalidate
    // it; copy the accessor to keep it.
    if (const Entry* e = scope->Find(key)) return &e->accessor;
    if (scope->hides_outer) break;
  }
  return nullptr;
}

BindTable& ThreadBindings() {
  return CurrentThread().Slot<BindTable>();
}

}  // namespace merix::rt
