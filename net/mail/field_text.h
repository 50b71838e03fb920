// FieldText<N>: a fixed-width byte text of the networking classes. It keeps at most N bytes of
// what it is given and drops the trailing blanks, which carry no meaning in a blank-padded field.
// The bytes are the object's own encoding (Windows-1252, or UTF-8 with ENCODING 1): a text that
// is valid UTF-8 is cut before a character that would not fit whole.
//
//   FieldText<5> t = "abcdefg";   // t.Text() == "abcde"
//   t = "ab   ";                  // t.Text() == "ab", t == "ab  "
//
// Program text (UTF-8 STRING(n), counted in characters) uses core::FixedString instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "net/net_all.h"
#include "runtime/core/cp1252.h"

namespace merix::net {

template <std::size_t N>
class FieldText {
 public:
  FieldText() = default;
  FieldText(std::string_view value) { Assign(value); }  // NOLINT: set like a field
  FieldText& operator=(std::string_view value) {
    Assign(value);
    return *this;
  }
  FieldText& operator=(const std::string& value) { return *this = std::string_view(value); }
  FieldText& operator=(const char* value) { return *this = std::string_view(value); }

  static constexpr std::size_t Size() { return N; }
  const std::string& Text() const { return value_; }
  operator std::string_view() const { return value_; }  // NOLINT
  bool Empty() const { return value_.empty(); }
  void Clear() { value_.clear(); }

  friend bool operator==(const FieldText& a, std::string_view b) { return a.value_ == ClipText(b); }

 private:
  void Assign(std::string_view value) {
    value = ClipText(value);
    if (value.size() > N) {
      std::size_t cut = N;
      if (core::IsValidUtf8(value))
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
      value = ClipText(value.substr(0, cut));
    }
    value_.assign(value);
  }
  std::string value_;
};

}  // namespace merix::net
