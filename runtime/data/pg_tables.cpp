// The data files' tables on the server: creating, checking and rebuilding them, and their stores.
#include "runtime/data/pg_internal.h"

namespace merix::rt::pg {
namespace {

Status NotYet() {
  return Status::Error(kUnsupported, 0, "El servidor de datos todavía no está disponible");
}

}  // namespace

bool PgConnection::TableExists(const TableSpec&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::CreateTable(const TableSpec&, bool, const Settings&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::CheckTable(const TableSpec&, Status& status) {
  status = NotYet();
  return false;
}
std::vector<std::string> PgConnection::StoredColumns(const TableSpec&, Status& status) {
  status = NotYet();
  return {};
}
bool PgConnection::RebuildKeys(const TableSpec&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::RebuildKey(const TableSpec&, int, bool, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::Compact(const TableSpec&, Status& status) {
  status = NotYet();
  return false;
}
bool PgConnection::CheckIntegrity(const TableSpec&, std::vector<std::string>&, Status& status) {
  status = NotYet();
  return false;
}
std::unique_ptr<TableStore> PgConnection::OpenTable(const TableSpec&) {
  return nullptr;
}

}  // namespace merix::rt::pg
