// The value to and from a BLOB field of a record: the bytes are copied whole, the BLOB's size set
// first when it receives them.
#include "runtime/data/blob.h"

#include "strings/string_value.h"

namespace merix::strings {

long StringValue::FromBlob(const rt::Blob* blob) {
  if (blob == nullptr || blob->Size() == 0) {
    ClearWithLines(false);
    ReportError("FromBlob",
                "The passed BLOB pointer was null or the BLOB did not contain any data.", false);
    return 0;
  }
  SetValue(blob->Bytes());
  return 1;
}

long StringValue::ToBlob(rt::Blob* blob) {
  if (blob == nullptr) {
    ReportError("ToBlob", "The passed BLOB pointer was null", false);
    return 0;
  }
  blob->SetSize(0);
  blob->SetSize(static_cast<std::size_t>(length_));
  if (length_ > 0) blob->Write(0, GetValuePtr());
  return 1;
}

}  // namespace merix::strings
