// Every data file of the program in one list, in the order the dictionary declares them, so that
// whatever walks all files (the per-thread set-up and release, structure upgrades, the
// maintenance window) reads it from one place. The files themselves are declared in
// archivos_ventas_compras.h, archivos_maestros.h, archivos_agenda.h and archivos_sistema.h.
//
//   for (const DataFileEntry& f : DataFiles()) ...   // Ventas, Reporte, Temas, ... CondicionesPago
//   FindDataFile("Copia_Ventas")->copy_of             // &VentasDecl()
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/data/backend.h"
#include "runtime/data/declaration.h"

namespace merix::dictionary {

struct DataFileEntry {
  const rt::FileDecl* decl = nullptr;
  // The set-up builds and releases the files in two groups; the second starts at Copia_Ventas.
  int group = 1;
  // For a copy file, the file whose disk file it reads through its own buffer; else nullptr.
  const rt::FileDecl* copy_of = nullptr;
};

// The 29 files: the first group from Ventas to LogSistema, then Copia_Ventas to CondicionesPago.
const std::vector<DataFileEntry>& DataFiles();
// The entry of the file with this label ("Ventas", "exp::SaveC"), case-free; nullptr if none.
const DataFileEntry* FindDataFile(std::string_view label);

// The tables of every data file that lives in the data set, each once: work files, text and byte
// files and copies of another file left out. What moving a data set or backing up a server's
// copies.
std::vector<rt::TableSpec> TablasDelConjunto();

// The name under which the indexed driver keeps a file: a disk name without an extension gets
// ".DAT" ("CatIVA" is "CatIVA.DAT"); other names, and text and byte files, stand as declared.
std::string StoredName(const rt::FileDecl& decl);

// The shape of a DECIMAL(n,p) field, n being bytes of packed decimal: DECIMAL(7,2) holds 13 digits.
core::DecimalType DecimalTypeOf(const rt::FieldDecl& field);

}  // namespace merix::dictionary
