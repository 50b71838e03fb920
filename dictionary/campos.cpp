/*
 * Moves one field between a record buffer and a generic value, with the field's own store and load
 * functions doing the conversion of the bytes. A read has the store function write into a Capture,
 * and a write has the load function pull from a Supply, so no code here needs the record's struct.
 * The index is checked before the buffer is touched, and a bad one throws std::out_of_range.
 */
#include "dictionary/campos.h"

#include <cmath>
#include <stdexcept>

#include "runtime/core/text.h"

namespace merix::dictionary {
namespace {

bool IsText(const rt::FieldDecl& f) {
  return f.type == rt::FieldType::kString || f.type == rt::FieldType::kCString ||
         f.type == rt::FieldType::kMemo;
}

const rt::FieldDecl& FieldOf(const rt::FileDecl& decl, int field) {
  if (field < 0 || static_cast<std::size_t>(field) >= decl.fields.size())
    throw std::out_of_range(decl.label + ": no field " + std::to_string(field));
  return decl.fields[static_cast<std::size_t>(field)];
}

// Parsing stops at the first character that is no digit, so "  -12A" gives -12. The test before
// each step keeps n * 10 + 9 within 64 bits; a longer number gives 0 instead of overflowing.
std::int64_t TextAsNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::int64_t n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (n > (INT64_MAX - 9) / 10) return 0;
    n = n * 10 + (s[i] - '0');
  }
  return negative ? -n : n;
}

// The one column a field's store function writes.
class Capture final : public rt::RowOut {
 public:
  void Int(int, std::int64_t v) override { value = rt::Value(v); }
  void Real(int, double v) override { value = rt::Value(v); }
  void Text(int, std::string_view v) override { value = rt::Value(std::string(v)); }
  rt::Value value;
};

// The one column a field's load function reads.
class Supply final : public rt::RowIn {
 public:
  explicit Supply(rt::Value v) : value_(std::move(v)) {}
  std::int64_t Int(int) const override {
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
    if (auto* d = std::get_if<double>(&value_)) return static_cast<std::int64_t>(*d);
    return TextAsNumber(std::get<std::string>(value_));
  }
  // A text goes through Int, so only its whole part arrives: "3.75" gives 3.0.
  double Real(int) const override {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return static_cast<double>(Int(0));
  }
  // The view points into this object, so it is valid only while the Supply lives, and for numbers
  // only until the next call rewrites text_.
  std::string_view Text(int) const override {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    text_ = std::holds_alternative<double>(value_) ? std::to_string(std::get<double>(value_))
                                                   : std::to_string(std::get<std::int64_t>(value_));
    return text_;
  }

 private:
  rt::Value value_;
  mutable std::string text_;
};

rt::Value Read(const rt::FileDecl& decl, int field, const void* record) {
  const rt::FieldDecl& f = FieldOf(decl, field);
  Capture out;
  f.store(static_cast<const char*>(record) + f.offset, f, out, f.first_column);
  return out.value;
}

void Write(const rt::FileDecl& decl, int field, void* record, rt::Value value) {
  const rt::FieldDecl& f = FieldOf(decl, field);
  Supply in(std::move(value));
  f.load(static_cast<char*>(record) + f.offset, f, in, f.first_column);
}

}  // namespace

std::int64_t ReadInteger(const rt::FileDecl& decl, int field, const void* record) {
  return Supply(Read(decl, field, record)).Int(0);
}

std::string ReadText(const rt::FileDecl& decl, int field, const void* record) {
  rt::Value v = Read(decl, field, record);
  if (auto* s = std::get_if<std::string>(&v)) return std::string(core::ClipBlanks(*s));
  if (auto* d = std::get_if<double>(&v)) {
    // Below 9e15 a double holds whole numbers exactly and the cast cannot overflow: 12.0 gives
    // "12", while 2.5 falls through to "2.500000".
    if (std::trunc(*d) == *d && std::fabs(*d) < 9e15)
      return std::to_string(static_cast<std::int64_t>(*d));
    return std::to_string(*d);
  }
  return std::to_string(std::get<std::int64_t>(v));
}

void WriteInteger(const rt::FileDecl& decl, int field, void* record, std::int64_t value) {
  if (IsText(FieldOf(decl, field))) return Write(decl, field, record, std::to_string(value));
  Write(decl, field, record, value);
}

// For a numeric field the load function asks the Supply for a number, so the text is parsed then:
// " -15" stores -15 in an integer field.
void WriteText(const rt::FileDecl& decl, int field, void* record, std::string_view value) {
  Write(decl, field, record, std::string(value));
}

}  // namespace merix::dictionary
