// The layouts of the program's data files, written out as a table for the dictionary's tests:
// every file but the three copies, with its fields, memos and keys in order.
#pragma once

#include <string>
#include <vector>

#include "runtime/data/declaration.h"

namespace merix::dictionary::testing {

struct ExpectedKey {
  const char* name;
  const char* description;
  const char* components;  // "Fecha,Hora"; "-" before a descending component
  char kind;               // 'P' primary, 'U' unique, 'D' duplicates
  int auto_number;         // 0 none, 1 the component, 2 the second within the first
};

struct ExpectedFile {
  const char* label;
  const char* prefix;
  const char* disk_name;
  rt::DriverKind driver;
  int record_bytes;
  std::vector<std::string> fields;  // "Cod_Cliente USHORT", "Descripcion STRING(120)"
  std::vector<std::string> memos;   // "Notas 1000"
  std::vector<ExpectedKey> keys;
};

// The files of the program apart from the three copies, in declaration order.
const std::vector<ExpectedFile>& Expected();

}  // namespace merix::dictionary::testing
