// Writing a record file: ADD, PUT and DELETE.
#include "runtime/data/file.h"
#include "runtime/data/storage.h"

namespace merix::rt {
namespace {

// The record buffer's columns, written straight from the struct.
class BufferSource final : public RowSource {
 public:
  BufferSource(const FileDecl& d, const void* record)
      : d_(d), base_(static_cast<const char*>(record)) {}
  void Write(RowOut& out) const override {
    for (const auto& f : d_.fields)
      for (int e = 0; e < f.elements; ++e)
        f.store(base_ + f.offset + static_cast<std::size_t>(e) * f.stride, f, out,
                f.first_column + e);
  }

 private:
  const FileDecl& d_;
  const char* base_;
};

// Why the record's texts cannot be stored as they stand; "" when they can.
std::string UnstorableText(const FileDecl& decl, const void* record) {
  std::string reason = TextTooLong(decl, record);
  return reason.empty() ? TextOutsideRepertoire(decl, record) : reason;
}

}  // namespace

bool DataFile::Add() {
  if (!Ready(true)) return false;
  if (auto reason = UnstorableText(decl_, record_); !reason.empty())
    return Fail(Status::Error(kDriverError, 0, reason));
  Status st;
  std::int64_t position = 0;
  try {
    position = store_->Insert(BufferSource(decl_, record_), st);
  } catch (const core::DecimalError& e) {
    return Fail(Status::Error(kDriverError, 0, e.what()));  // a value too big for its field
  }
  if (!position) return Fail(st);
  current_ = Current{true, false, position, 1, false};
  ++changes_;
  return true;
}

bool DataFile::Put() {
  if (!Ready(true)) return false;
  if (!current_.valid || current_.deleted) return Fail(Status::Error(kRecordNotAvailable));
  if (auto reason = UnstorableText(decl_, record_); !reason.empty())
    return Fail(Status::Error(kDriverError, 0, reason));
  Status st;
  std::optional<std::int64_t> expect;
  if (current_.watched) expect = current_.version;
  std::int64_t version = 0;
  try {
    version = store_->Update(current_.position, expect, BufferSource(decl_, record_),
                             conn_->owner(), recovery_seconds_, st);
  } catch (const core::DecimalError& e) {
    return Fail(Status::Error(kDriverError, 0, e.what()));
  }
  if (!version) return Fail(st);
  current_.version = version;
  ++changes_;
  // The order goes on from where the record was read, also when its key changed: a loop that
  // moves records between key values meets every record that held the old value.
  return true;
}

bool DataFile::Delete() {
  if (!Ready(true)) return false;
  if (!current_.valid || current_.deleted) return Fail(Status::Error(kRecordNotAvailable));
  Status st;
  std::optional<std::int64_t> expect;
  if (current_.watched) expect = current_.version;
  if (!store_->Delete(current_.position, expect, conn_->owner(), recovery_seconds_, st))
    return Fail(st);
  if (held_ == current_.position) DropHold();
  current_.deleted = true;
  ++changes_;
  return true;
}

// ---- primed records
// ------------------------------------------------------------------------------

bool DataFile::AddPrimed() {
  if (!Ready(true)) return false;
  Status st;
  bool added = false;
  bool ok = conn_->WriteAtomically(st, [&] {
    added = Add();
    return added && conn_->MarkPrimed(Spec(), current_.position, conn_->owner(), st);
  });
  if (ok) return true;
  if (added) current_ = Current{};  // the record went back with its transaction
  return st.ok() ? false : Fail(st);
}

bool DataFile::PutPrimed() {
  if (!Ready(true)) return false;
  Status st;
  const std::int64_t position = current_.position;
  bool ok =
      conn_->WriteAtomically(st, [&] { return Put() && conn_->EndPriming(Spec(), position, st); });
  return ok || (st.ok() ? false : Fail(st));
}

bool DataFile::EndPriming() {
  if (!Ready(true)) return false;
  if (!current_.valid || current_.deleted) return Fail(Status::Error(kRecordNotAvailable));
  Status st;
  return conn_->EndPriming(Spec(), current_.position, st) || Fail(st);
}

bool DataFile::Atomically(const std::function<bool()>& body) {
  if (!Ready(true)) return false;
  const Current before = current_;
  Status st;
  if (conn_->WriteAtomicallyOn(Spec(), st, body)) return true;
  current_ = before;  // a record the body added went back with the transaction
  return st.ok() ? false : Fail(st);
}

}  // namespace merix::rt
