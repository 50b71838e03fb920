// A related file read by key beside each record of a view: the browse frame shows its fields in
// the list's columns, the report frame prints them and filters on them. Only the declaration
// lives here; each frame opens the file and joins it to its own view.
//
//   {&ProvinciasDecl(), "PRV:PRV01", {"SOC:Cod_Provincia"}}   // the member's province
#pragma once

#include <string>
#include <vector>

#include "runtime/data/declaration.h"

namespace merix::services {

// A file joined into each row: read by its key from fields of files already in the view.
struct BrowseJoin {
  const rt::FileDecl* file = nullptr;
  std::string key;                 // "PRV:PRV01"
  std::vector<std::string> links;  // "SOC:Cod_Provincia"
};

}  // namespace merix::services
