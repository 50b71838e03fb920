// The connection to a database server that several workstations share.
#include "runtime/data/storage.h"

namespace merix::rt {

std::unique_ptr<Connection> OpenPgConnection(const StorageConfig& config, Status& status) {
  (void)config;
  status = Status::Error(kUnsupported, 0, "El servidor de datos todavía no está disponible");
  return nullptr;
}

}  // namespace merix::rt
