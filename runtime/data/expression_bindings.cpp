#include "runtime/data/expression_bindings.h"

#include <utility>

#include "runtime/core/locale.h"
#include "runtime/threads/context.h"

namespace merix::rt {

ExprAccessor ExprAccessor::Computed(ExprKind kind, std::function<void(ExprValue&)> read) {
  auto function = std::make_shared<const std::function<void(ExprValue&)>>(std::move(read));
  ExprAccessor accessor(kind, function.get(), [](const void* a, ExprValue& out) {
    (*static_cast<const std::function<void(ExprValue&)>*>(a))(out);
  });
  accessor.keep_ = std::move(function);
  return accessor;
}

BindTable::BindTable() : scopes_(1) {}

std::string BindTable::FoldName(std::string_view name) {
  std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = name.find_last_not_of(' ');
  return core::Upper(name.substr(first, last - first + 1));
}

void BindTable::Bind(std::string_view name, ExprAccessor accessor) {
  std::string key = FoldName(name);
  for (Entry& e : scopes_.back().entries) {
    if (e.key == key) {
      e.accessor = std::move(accessor);
      return;
    }
  }
  scopes_.back().entries.push_back({std::move(key), std::move(accessor)});
}

void BindTable::Unbind(std::string_view name) {
  std::string key = FoldName(name);
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (auto e = scope->entries.begin(); e != scope->entries.end(); ++e) {
      if (e->key == key) {
        scope->entries.erase(e);
        return;
      }
    }
    if (scope->hides_outer) return;
  }
}

void BindTable::PushBind(bool hide_outer) {
  scopes_.emplace_back();
  scopes_.back().hides_outer = hide_outer;
}

void BindTable::PopBind() {
  if (scopes_.size() > 1)
    scopes_.pop_back();
  else
    scopes_.back().entries.clear();
}

const ExprAccessor* BindTable::Find(std::string_view name) const {
  std::string key = FoldName(name);
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    for (const Entry& e : scope->entries)
      if (e.key == key) return &e.accessor;
    if (scope->hides_outer) break;
  }
  return nullptr;
}

BindTable& ThreadBindings() {
  return CurrentThread().Slot<BindTable>();
}

}  // namespace merix::rt
