// The program's identity, kept once for the process behind a lock.
#include "runtime/settings/identity.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace merix::rt {
namespace {

std::mutex g_identity_mutex;

// The static is built on the first call, so the neutral identity is there before any
// SetProgramIdentity. It returns a bare reference, so callers hold g_identity_mutex for as long as
// they use it.
ProgramIdentity& Current() {
  static ProgramIdentity identity{
      "Programa", "programa", ".\\PROGRAMA.INI", "programa.db", "programa-trabajo.db", "", {}};
  return identity;
}

}  // namespace

PictureTable::PictureTable(std::initializer_list<Picture> pictures)
    : PictureTable(std::vector<Picture>(pictures)) {}

PictureTable::PictureTable(std::vector<Picture> pictures)
    : pictures_(std::make_shared<const std::vector<Picture>>(std::move(pictures))) {}

const Picture* PictureTable::Find(std::string_view key) const {
  // The scan compares keys byte for byte and the first of two equal keys wins. The pointer leads
  // into the shared vector, so it lasts only while some copy of the table does.
  for (const Picture& p : All())
    if (p.key == key) return &p;
  return nullptr;
}

const std::vector<Picture>& PictureTable::All() const {
  static const std::vector<Picture> none;
  return pictures_ ? *pictures_ : none;
}

ProgramIdentity Identity() {
  std::lock_guard lock(g_identity_mutex);
  // The copy is made before the lock is released.
  return Current();
}

void SetProgramIdentity(ProgramIdentity identity) {
  // Checked before anything is stored, so a refused identity leaves the current one in force.
  for (const std::string* part :
       {&identity.folder, &identity.ini, &identity.database, &identity.work_database})
    if (part->empty()) throw std::invalid_argument("identidad del programa incompleta");
  std::lock_guard lock(g_identity_mutex);
  Current() = std::move(identity);
}

}  // namespace merix::rt
