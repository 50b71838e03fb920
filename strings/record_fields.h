// The shape of a record as the string library writes it out as separated text: its fields in
// declaration order, each a text, an array of texts, or a nested group of fields. A record type
// describes itself by building this list (see StringValue::SerializeGroup).
//
//   RecordFields fields = {RecordField::Text("Ana"), RecordField::Array({"1", "2"}),
//                          RecordField::Group({RecordField::Text("x")})};
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace merix::strings {

struct RecordField {
  enum class Kind { kText, kArray, kGroup };
  Kind kind = Kind::kText;
  std::string text;                   // a text field (trailing blanks are not written)
  std::vector<std::string> elements;  // an array field
  std::vector<RecordField> fields;    // a nested group

  static RecordField Text(std::string_view value) {
    return {Kind::kText, std::string(value), {}, {}};
  }
  static RecordField Array(std::vector<std::string> values) {
    return {Kind::kArray, {}, std::move(values), {}};
  }
  static RecordField Group(std::vector<RecordField> group) {
    return {Kind::kGroup, {}, {}, std::move(group)};
  }
};

using RecordFields = std::vector<RecordField>;

}  // namespace merix::strings
