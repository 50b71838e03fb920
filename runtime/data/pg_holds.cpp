// Opens, record holds and primed records on the server, seen by every workstation.
#include "runtime/data/pg_internal.h"

namespace merix::rt::pg {
namespace {

Status NotYet() {
  return Status::Error(kUnsupported, 0, "El servidor de datos todavía no está disponible");
}

}  // namespace

bool PgConnection::RegisterOpen(const TableSpec&, const Owner&, std::int64_t, int, Status& status) {
  status = NotYet();
  return false;
}
void PgConnection::UnregisterOpen(const TableSpec&, const Owner&, std::int64_t) {}
bool PgConnection::Hold(const TableSpec&, std::int64_t, const Owner&, int, Status& status) {
  status = NotYet();
  return false;
}
void PgConnection::Release(const TableSpec&, std::int64_t, const Owner&) {}
bool PgConnection::HeldByOther(const TableSpec&, std::int64_t, const Owner&, int, Status& status) {
  status = NotYet();
  return false;
}
void PgConnection::ReleaseThread(const Owner&, bool) {}
HolderState PgConnection::WhoHolds(const TableSpec&, std::int64_t, const Owner&, Status& status) {
  status = NotYet();
  return HolderState::kLive;
}
bool PgConnection::MarkPrimed(const TableSpec&, std::int64_t, const Owner&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::EndPriming(const TableSpec&, std::int64_t, Status& status) {
  status = NotYet();
  return false;
}
std::int64_t PgConnection::RemoveDeadPrimed(const TableSpec&, Status& status) {
  status = NotYet();
  return 0;
}
bool PgConnection::IsPrimed(const TableSpec&, std::int64_t, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::DropPrimedMarks(const TableSpec&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::ClearStaleHold(const TableSpec&, std::int64_t, const Owner&, int,
                                  Status& status) {
  status = NotYet();
  return false;
}

}  // namespace merix::rt::pg
