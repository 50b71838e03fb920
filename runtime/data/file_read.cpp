// Reading a record file: SET, NEXT, PREVIOUS, GET, POSITION, RESET and REGET.
//
// An ordered read keeps its cursor open while NEXT or PREVIOUS go on in one direction. The
// connection parks every cursor before a write, a transaction or a wait, so no read snapshot
// outlives the work at hand; the next read then seeks again just past the current record, by
// its key values and place, so the order goes on as if nothing had happened.
#include "runtime/data/file.h"

namespace merix::rt {
namespace {

// Collects the value that one field element writes.
class Grab final : public RowOut {
 public:
  Value value;
  void Int(int, std::int64_t v) override { value = v; }
  void Real(int, double v) override { value = v; }
  void Text(int, std::string_view v) override { value = std::string(v); }
};

void Assign(Value& to, const RowIn& row, int column, const Value& kind_of) {
  if (std::holds_alternative<std::int64_t>(kind_of)) {
    to = row.Int(column);
  } else if (std::holds_alternative<double>(kind_of)) {
    to = row.Real(column);
  } else if (auto* s = std::get_if<std::string>(&to)) {
    s->assign(row.Text(column));  // keeps the text's capacity from row to row
  } else {
    to = std::string(row.Text(column));
  }
}

}  // namespace

void DataFile::KeyValues(int key, std::vector<Value>& out) const {
  out.clear();
  if (key < 0) return;
  for (const auto& p : decl_.keys[static_cast<std::size_t>(key)].parts) {
    const auto& f = decl_.fields[static_cast<std::size_t>(p.field)];
    Grab g;
    f.store(static_cast<const char*>(record_) + f.offset, f, g, f.first_column);
    out.push_back(std::move(g.value));
  }
}

void DataFile::CaptureKey(const RowIn& row) {
  if (seq_key_ < 0) {
    current_key_.clear();
    return;
  }
  const auto& parts = decl_.keys[static_cast<std::size_t>(seq_key_)].parts;
  if (current_key_.size() != parts.size()) {
    // First capture for this key: learn each component's kind from the buffer's values.
    KeyValues(seq_key_, current_key_);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& f = decl_.fields[static_cast<std::size_t>(parts[i].field)];
    Assign(current_key_[i], row, f.first_column, current_key_[i]);
  }
}

void DataFile::Load(const StoredRow& row) {
  auto* base = static_cast<char*>(record_);
  for (const auto& f : decl_.fields)
    for (int e = 0; e < f.elements; ++e)
      f.load(base + f.offset + static_cast<std::size_t>(e) * f.stride, f, row, f.first_column + e);
  current_.valid = true;
  current_.deleted = false;
  current_.position = row.Position();
  current_.version = row.Version();
  current_.watched = watch_armed_;
  watch_armed_ = false;
  read_valid_ = true;
  read_position_ = current_.position;
  CaptureKey(row);
}

void DataFile::Set(int key) {
  ClearErrorStatus();
  seq_key_ = key;
  pending_ = Pending::kEdge;
  cursor_.reset();
  current_key_.clear();
}

void DataFile::SetAt(int key) {
  ClearErrorStatus();
  seq_key_ = key;
  pending_ = Pending::kAtValues;
  KeyValues(key, pending_values_);
  cursor_.reset();
  current_key_.clear();
}

bool DataFile::Next() {
  return Read(false);
}
bool DataFile::Previous() {
  return Read(true);
}

bool DataFile::Read(bool backward) {
  if (!Ready(false)) return false;
  if (seq_key_ == -2) return Fail(Status::Error(kRecordNotAvailable));
  Status st;
  if (!(cursor_ && cursor_->Live() && cursor_backward_ == backward && pending_ == Pending::kNone)) {
    Bound bound;
    switch (pending_) {
      case Pending::kEdge:
        break;
      case Pending::kAtValues:
        bound.kind = Bound::kAtValues;
        bound.values = pending_values_;
        break;
      case Pending::kAtRecord:
        // Just before the record in the direction of reading, so that it comes first.
        bound.kind = Bound::kAfterRow;
        bound.values = pending_values_;
        bound.position = pending_position_ + (backward ? 1 : -1);
        break;
      case Pending::kNone:
        if (!read_valid_) return Fail(Status::Error(kRecordNotAvailable));
        bound.kind = Bound::kAfterRow;
        bound.values = current_key_;
        bound.position = read_position_;
        break;
    }
    cursor_ = store_->Scan(seq_key_, backward, bound, st);
    if (!cursor_) return Fail(st);
    cursor_backward_ = backward;
  }
  const StoredRow* row = cursor_->Step(st);
  if (!row) return Fail(st.ok() ? Status::Error(kRecordNotAvailable) : st);
  if (hold_seconds_ >= 0) {
    // Held reads load the record again once it is held: another thread may have changed it
    // just before. When the hold is refused, the next read finds this record again.
    if (!LoadAt(row->Position(), kRecordNotAvailable)) {
      cursor_.reset();
      return false;
    }
  } else {
    Load(*row);
  }
  pending_ = Pending::kNone;
  return true;
}

bool DataFile::Get(int key) {
  if (!Ready(false)) return false;
  if (key < 0 || key >= static_cast<int>(decl_.keys.size()))
    return Fail(Status::Error(kRecordNotFound));
  std::vector<Value> values;
  KeyValues(key, values);
  Status st;
  std::int64_t position = 0;
  bool found = store_->GetEqual(
      key, values,
      [&](const StoredRow& r) {
        position = r.Position();
        if (hold_seconds_ < 0) Load(r);
      },
      st);
  if (!found) return Fail(st.ok() ? Status::Error(kRecordNotFound) : st);
  if (hold_seconds_ >= 0 && !LoadAt(position, kRecordNotFound)) return false;
  cursor_.reset();
  pending_ = Pending::kNone;
  return true;
}

FilePosition DataFile::Position() const {
  FilePosition p;
  p.key = seq_key_;
  p.position = current_.valid ? current_.position : 0;
  if (current_.valid && current_.position != read_position_) {
    KeyValues(seq_key_, p.values);  // a record added since the last read: its own values
  } else {
    p.values = current_key_;
  }
  return p;
}

void DataFile::Reset(const FilePosition& position) {
  ClearErrorStatus();
  seq_key_ = position.key;
  pending_values_ = position.values;
  pending_position_ = position.position;
  pending_ = Pending::kAtRecord;
  cursor_.reset();
}

bool DataFile::Reget(const FilePosition& position) {
  if (!Ready(false)) return false;
  if (!LoadAt(position.position, kRecordNotFound)) return false;
  cursor_.reset();
  pending_ = Pending::kNone;
  return true;
}

bool DataFile::LoadAt(std::int64_t position, int missing) {
  if (hold_seconds_ >= 0) {
    bool held = ReadHeld(position);
    hold_seconds_ = -1;
    if (!held) return false;
  }
  Status st;
  if (!store_->GetPosition(
          position, [&](const StoredRow& r) { Load(r); }, st))
    return Fail(st.ok() ? Status::Error(missing) : st);
  return true;
}

}  // namespace merix::rt
