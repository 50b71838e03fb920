// `AltaCategoriasIVA`: fills a new VAT-category file with the eight categories the program needs
// from its first run (five taxpayer categories and three article rates). The start-up calls it,
// by name, when the file does not exist yet.
//
//   AltaCategoriasIVA();   // CatIVA: 1 "Consumidor Final" ... 8 "27%"
//
// The file is created and filled in one transaction: when anything fails the user is told, the
// file stays missing, and the next start tries again.
#pragma once

#include <string_view>
#include <vector>

#include "dictionary/archivos_maestros.h"

namespace merix::masters {

void AltaCategoriasIVA();

// The eight categories, in the order they are added.
const std::vector<dictionary::CategIVARecord>& CategoriasIVAPorDefecto();

}  // namespace merix::masters
