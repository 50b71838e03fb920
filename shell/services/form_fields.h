// A form's controls and a record's fields met through the file's declaration, so that a form
// declared as data binds any field by its label: reading and writing one field as a value,
// binding a control to a field through a picture, and comparing or copying records.
//
//   const rt::FieldDecl& f = decl.fields[decl.FieldIndex("PRV:Provincia")];
//   window.Bind(entry, BindField(f, access.Record(), "@s30"));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/picture.h"
#include "runtime/data/declaration.h"
#include "runtime/ui/binding.h"

namespace merix::services {

// One field of a record as a value: whole numbers (dates and times included) and DECIMAL units as
// integers, REAL as double, text as text. Arrays give their first element.
rt::Value ReadField(const rt::FieldDecl& field, const void* record);
void WriteField(const rt::FieldDecl& field, void* record, const rt::Value& value);
// The field as a picture formats it: a DECIMAL as its exact decimal.
core::PictureValue FieldValue(const rt::FieldDecl& field, const void* record);
// FieldValue into `out`, in the room of the text it held (a list reads one for every cell).
void FieldValueInto(const rt::FieldDecl& field, const void* record, core::PictureValue& out);
// The field in the runtime's plain form: digits for numbers, text without its trailing blanks.
std::string PlainField(const rt::FieldDecl& field, const void* record);
bool IsZero(const rt::FieldDecl& field, const void* record);

// A control bound to the field: shown through `picture` (plain when empty) and read back through
// it; a value the field cannot hold is refused with the reason.
std::unique_ptr<rt::Binding> BindField(const rt::FieldDecl& field, void* record,
                                       std::string picture);

// Whether the file declares the field by this very label, prefix included ("LOC:Cod_Postal" is no
// field of a file whose postcode is "CLI:Cod_Postal").
bool HasField(const rt::FileDecl& decl, std::string_view label);

// Every field of a record, in declaration order.
std::vector<rt::Value> RecordValues(const rt::FileDecl& decl, const void* record);

}  // namespace merix::services
