// The program's identity, kept once for the process behind a lock.
#include "runtime/settings/identity.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace merix::rt {
namespace {

std::mutex g_mutex;

ProgramIdentity& Current() {
  static ProgramIdentity identity{
      "Programa", "programa", ".\\PROGRAMA.INI", "programa.db", "programa-trabajo.db", ""};
  return identity;
}

}  // namespace

ProgramIdentity Identity() {
  std::lock_guard lock(g_mutex);
  return Current();
}

void SetProgramIdentity(ProgramIdentity identity) {
  for (const std::string* part :
       {&identity.folder, &identity.ini, &identity.database, &identity.work_database})
    if (part->empty()) throw std::invalid_argument("identidad del programa incompleta");
  std::lock_guard lock(g_mutex);
  Current() = std::move(identity);
}

}  // namespace merix::rt
