// Reading and writing one field of a record buffer by its declaration, whatever the record's
// struct: what the dictionary's rules need to set initial values and check fields of any file.
// Procedures that know their file use the struct's members instead.
//
//   WriteText(VentasDecl(), VentasDecl().FieldIndex("VEN:TipoComprobante"), &rec, "FC");
//   ReadText(VentasDecl(), i, &rec);    // "FC"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/data/declaration.h"

namespace merix::dictionary {

// Integers, dates, times and DECIMAL units as stored; a REAL cut toward zero; a text read as a
// number (its leading blanks skipped, then an optional sign and digits; anything else gives 0).
std::int64_t ReadInteger(const rt::FileDecl& decl, int field, const void* record);
// Texts without trailing blanks; numbers in plain digits.
std::string ReadText(const rt::FileDecl& decl, int field, const void* record);

void WriteInteger(const rt::FileDecl& decl, int field, void* record, std::int64_t value);
void WriteText(const rt::FileDecl& decl, int field, void* record, std::string_view value);

}  // namespace merix::dictionary
