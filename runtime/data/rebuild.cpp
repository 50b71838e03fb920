// The table rebuild: the stored columns that feed each declared one are found by name, the
// records are read into memory, and the table is created again at the declared layout and filled,
// all inside one transaction and under an exclusive open.
#include "runtime/data/rebuild.h"

#include <atomic>
#include <variant>

#include "runtime/core/locale.h"
#include "runtime/data/backend.h"
#include "runtime/data/file.h"
#include "runtime/data/sealed.h"
#include "runtime/data/storage.h"
#include "runtime/data/transaction.h"

namespace merix::rt {
namespace {

// Where each declared column takes its values from: an index into `stored`'s columns, or -1.
struct Sources {
  TableSpec stored;
  std::vector<int> of_column;
};

Sources FindSources(const FileDecl& decl, const TableSpec& spec,
                    const std::vector<std::string>& have, const FormerColumns& former) {
  Sources out;
  out.stored.schema = spec.schema;
  out.stored.name = spec.name;
  out.of_column.assign(spec.columns.size(), -1);
  std::size_t column = 0;
  for (std::size_t f = 0; f < decl.fields.size(); ++f) {
    for (int e = 0; e < decl.fields[f].elements; ++e, ++column) {
      std::vector<std::string> names{spec.columns[column].name};
      if (decl.fields[f].elements == 1 && f < former.size())
        names.insert(names.end(), former[f].begin(), former[f].end());
      for (const std::string& name : names) {
        bool stored = false;
        for (const std::string& h : have) stored |= core::Upper(h) == core::Upper(name);
        if (!stored) continue;
        out.of_column[column] = static_cast<int>(out.stored.columns.size());
        out.stored.columns.push_back({name, spec.columns[column].kind, Collation::kNone});
        break;
      }
    }
  }
  return out;
}

using Row = std::vector<Value>;

bool ReadRows(Connection& c, const TableSpec& stored, std::vector<Row>& rows, Status& st) {
  auto cursor = c.OpenTable(stored)->Scan(-1, false, Bound{}, st);
  if (!cursor) return false;
  for (;;) {
    const StoredRow* row = cursor->Step(st);
    if (!row) return st.ok();
    Row values;
    values.reserve(stored.columns.size());
    for (std::size_t i = 0; i < stored.columns.size(); ++i) {
      const int k = static_cast<int>(i);
      switch (stored.columns[i].kind) {
        case ColumnKind::kReal:
          values.emplace_back(row->Real(k));
          break;
        case ColumnKind::kText:
          values.emplace_back(std::string(row->Text(k)));
          break;
        case ColumnKind::kBlob:
          values.emplace_back(std::string(row->Bytes(k)));
          break;
        case ColumnKind::kInteger:
          values.emplace_back(row->Int(k));
          break;
      }
    }
    rows.push_back(std::move(values));
  }
}

// One stored record on its way to the new layout.
class MovedRow final : public RowSource {
 public:
  MovedRow(const TableSpec& spec, const std::vector<int>& source, const Row& values)
      : spec_(spec), source_(source), values_(values) {}
  void Write(RowOut& out) const override {
    for (std::size_t i = 0; i < spec_.columns.size(); ++i) {
      const int c = static_cast<int>(i);
      const int from = source_[i];
      const Value* v = from < 0 ? nullptr : &values_[static_cast<std::size_t>(from)];
      switch (spec_.columns[i].kind) {
        case ColumnKind::kReal:
          out.Real(c, v ? std::get<double>(*v) : 0.0);
          break;
        case ColumnKind::kText:
          out.Text(c, v ? std::string_view(std::get<std::string>(*v)) : std::string_view(""));
          break;
        case ColumnKind::kBlob:
          out.Bytes(c, v ? std::string_view(std::get<std::string>(*v)) : std::string_view(""));
          break;
        case ColumnKind::kInteger:
          out.Int(c, v ? std::get<std::int64_t>(*v) : 0);
          break;
      }
    }
  }

 private:
  const TableSpec& spec_;
  const std::vector<int>& source_;
  const Row& values_;
};

bool Rebuild(Connection& c, const FileDecl& decl, const TableSpec& spec, const Sources& sources,
             std::int64_t& moved, Status& st) {
  Transaction t;
  if (!t.Started()) {
    st = Status{ErrorCode(), FileErrorCode(), FileErrorText()};
    return false;
  }
  // The records are held in memory while the table is rebuilt, once, when a program of a new
  // structure first opens the file.
  std::vector<Row> rows;
  if (!ReadRows(c, sources.stored, rows, st)) return false;
  if (!rows.empty() && sources.stored.columns.empty()) {
    // Not one declared field is in the stored table: it is another file, whose records must not
    // be replaced by empty ones.
    st = Status::Error(kRecordMismatch, 0,
                       "ningún campo del archivo guardado corresponde a " + decl.label);
    return false;
  }
  if (!c.CreateTable(spec, true, InitialSettings(decl, spec), st)) return false;
  auto table = c.OpenTable(spec);
  for (const Row& values : rows)
    if (!table->Insert(MovedRow(spec, sources.of_column, values), st)) return false;
  if (!t.Commit()) {
    st = Status{ErrorCode(), FileErrorCode(), FileErrorText()};
    return false;
  }
  moved = static_cast<std::int64_t>(rows.size());
  return true;
}

}  // namespace

bool RebuildTable(const FileDecl& decl, const FormerColumns& former, std::int64_t& moved) {
  ClearErrorStatus();
  moved = 0;
  if (!decl.owner.empty()) {
    SetErrorStatus(
        Status::Error(kRecordMismatch, 0, "un archivo cifrado no se convierte a otra estructura"));
    return false;
  }
  Status st;
  Connection* c = ThreadConnection(st);
  if (!c) {
    SetErrorStatus(st);
    return false;
  }
  const TableSpec spec = TableSpecOf(decl);
  const auto have = c->StoredColumns(spec, st);
  if (!st.ok()) {
    SetErrorStatus(st);
    return false;
  }
  const Sources sources = FindSources(decl, spec, have, former);

  // Nobody else may use the table while it changes shape.
  static std::atomic<std::int64_t> next_handle{-1};
  const std::int64_t handle = next_handle--;
  if (!c->RegisterOpen(spec, c->owner(), handle, kExclusive, st)) {
    SetErrorStatus(st);
    return false;
  }
  const bool ok = Rebuild(*c, decl, spec, sources, moved, st);
  c->UnregisterOpen(spec, c->owner(), handle);
  if (!ok) {
    if (st.ok()) st = Status::Error(kRecordMismatch);
    SetErrorStatus(st);
  }
  return ok;
}

}  // namespace merix::rt
