// Fields read and written as values through the declaration's own column readers and writers, a
// one-column row standing between them.
#include "shell/services/form_fields.h"

#include <limits>

#include "runtime/core/text.h"

namespace merix::services {
namespace {

// One column's value, for the declaration's load and store routines.
class OneValue : public rt::RowIn, public rt::RowOut {
 public:
  // Starts as an integer, and the three writers below store an integer, a double or a string, so a
  // reader meets no other kind. The column number is ignored throughout, as there is one column.
  rt::Value value = std::int64_t{0};

  // A double loses its fraction, so 2.9 reads as 2; text reads as 0.
  std::int64_t Int(int) const override {
    if (auto* i = std::get_if<std::int64_t>(&value)) return *i;
    if (auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
    return 0;
  }
  double Real(int) const override {
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    return 0;
  }
  // The view points into `value` and holds until the next write to it. A number gives empty text
  // rather than its digits.
  std::string_view Text(int) const override {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    return {};
  }
  void Int(int, std::int64_t v) override { value = v; }
  void Real(int, double v) override { value = v; }
  void Text(int, std::string_view v) override { value = std::string(v); }
};

// Dates and times count as whole numbers. DECIMAL does not: Store checks it against its own size
// and decimals.
bool IsWhole(rt::FieldType t) {
  switch (t) {
    case rt::FieldType::kByte:
    case rt::FieldType::kShort:
    case rt::FieldType::kUShort:
    case rt::FieldType::kLong:
    case rt::FieldType::kULong:
    case rt::FieldType::kDate:
    case rt::FieldType::kTime:
      return true;
    default:
      return false;
  }
}

// The range of a whole-number field.
void RangeOf(rt::FieldType t, std::int64_t& low, std::int64_t& high) {
  switch (t) {
    case rt::FieldType::kByte:
      low = 0, high = 255;
      return;
    case rt::FieldType::kShort:
      low = std::numeric_limits<std::int16_t>::min(),
      high = std::numeric_limits<std::int16_t>::max();
      return;
    case rt::FieldType::kUShort:
      low = 0, high = std::numeric_limits<std::uint16_t>::max();
      return;
    case rt::FieldType::kULong:
      low = 0, high = std::numeric_limits<std::uint32_t>::max();
      return;
    default:
      // Serves LONG, DATE and TIME, which share the signed 32-bit range.
      low = std::numeric_limits<std::int32_t>::min(),
      high = std::numeric_limits<std::int32_t>::max();
  }
}

bool IsText(rt::FieldType t) {
  return t == rt::FieldType::kString || t == rt::FieldType::kCString || t == rt::FieldType::kMemo;
}

// Store and IntoPicture both take the type from here, so a DECIMAL is written and read back with
// the same number of decimals.
core::DecimalType TypeOf(const rt::FieldDecl& f) {
  return core::DecimalType::Packed(f.size, f.decimals);
}

// The field as its messages name it: the label without the file's prefix ("Notas").
std::string_view ShownName(const rt::FieldDecl& f) {
  // The view points into the declaration's label. A label without a colon comes back whole.
  std::string_view label = f.label;
  std::size_t colon = label.find(':');
  return colon == std::string_view::npos ? label : label.substr(colon + 1);
}

// Stores what a picture read into the field; false with the reason when it cannot hold it.
bool Store(const rt::FieldDecl& f, void* record, const core::PictureValue& v, std::string& error) {
  if (IsWhole(f.type)) {
    std::optional<std::int64_t> whole = v.AsInteger();
    std::optional<core::Decimal> exact = v.AsDecimal();
    // The integer has to equal the exact decimal, so 2.5 is refused instead of losing its
    // fraction.
    if (!whole || !exact || *exact != core::Decimal(*whole)) {
      error = "El valor \"" + v.AsText() + "\" no es un número entero.";
      return false;
    }
    std::int64_t low = 0, high = 0;
    RangeOf(f.type, low, high);
    // WriteField checks no range, so this must come first: a BYTE takes 255 and refuses 256.
    if (*whole < low || *whole > high) {
      error = "El número " + std::to_string(*whole) + " no cabe en el campo.";
      return false;
    }
    WriteField(f, record, *whole);
    return true;
  }
  switch (f.type) {
    case rt::FieldType::kDecimal: {
      std::optional<core::Decimal> d = v.AsDecimal();
      if (!d) {
        error = "El valor \"" + v.AsText() + "\" no es un número.";
        return false;
      }
      // Checked before ToStored, so a number with more digits than the field keeps is refused with
      // the reason that HoldsExactly gives.
      if (!rt::binding_detail::HoldsExactly(*d, TypeOf(f), error)) return false;
      WriteField(f, record, d->ToStored(TypeOf(f)));
      return true;
    }
    case rt::FieldType::kReal: {
      std::optional<core::Decimal> d = v.AsDecimal();
      if (!d) {
        error = "El valor \"" + v.AsText() + "\" no es un número.";
        return false;
      }
      WriteField(f, record, d->ToDouble());
      return true;
    }
    case rt::FieldType::kString:
    case rt::FieldType::kCString:
    case rt::FieldType::kMemo: {
      std::string text = v.AsText();
      // A CSTRING keeps one place for its terminator: size 31 leaves 30 characters. Size 0 stays
      // 0, since subtracting there could wrap round to a huge limit.
      std::size_t limit = f.type == rt::FieldType::kCString && f.size > 0 ? f.size - 1 : f.size;
      if (std::string why = rt::binding_detail::TextRefusal(text, limit, ShownName(f));
          !why.empty()) {
        error = std::move(why);
        return false;
      }
      WriteField(f, record, text);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// The declaration's `store` copies from the record to the row, and `load` goes the other way.
// `record` must be laid out as the declaration says, because the field is found by its offset
// alone.
rt::Value ReadField(const rt::FieldDecl& field, const void* record) {
  OneValue row;
  field.store(static_cast<const char*>(record) + field.offset, field, row, 0);
  // A member of a local is not moved by a plain return, so the move is spelled out to spare a copy
  // of long text.
  return std::move(row.value);
}

// Makes no check of range or length; input from a control goes through Store first.
void WriteField(const rt::FieldDecl& field, void* record, const rt::Value& value) {
  OneValue row;
  row.value = value;
  field.load(static_cast<char*>(record) + field.offset, field, row, 0);
}

namespace {

// A field's value as a picture formats it, written straight into the value it is given.
class IntoPicture final : public rt::RowOut {
 public:
  // Keeps references to both arguments, so it must not outlive the call that builds it.
  IntoPicture(const rt::FieldDecl& field, core::PictureValue& out) : field_(field), out_(out) {}
  void Int(int, std::int64_t v) override {
    // A DECIMAL arrives as whole units: with two decimals, 1250 becomes 12.50. ReadField would
    // hand over the 1250.
    if (field_.type == rt::FieldType::kDecimal)
      out_ = core::Decimal::FromStored(v, TypeOf(field_));
    else
      out_ = v;
  }
  void Real(int, double v) override { out_ = v; }
  void Text(int, std::string_view v) override { out_.AssignText(v); }

 private:
  const rt::FieldDecl& field_;
  core::PictureValue& out_;
};

}  // namespace

void FieldValueInto(const rt::FieldDecl& field, const void* record, core::PictureValue& out) {
  IntoPicture into(field, out);
  field.store(static_cast<const char*>(record) + field.offset, field, into, 0);
}

core::PictureValue FieldValue(const rt::FieldDecl& field, const void* record) {
  core::PictureValue v;
  FieldValueInto(field, record, v);
  return v;
}

std::string PlainField(const rt::FieldDecl& field, const void* record) {
  return std::string(core::ClipBlanks(FieldValue(field, record).AsText()));
}

// Text counts as zero when it is empty or all blanks.
bool IsZero(const rt::FieldDecl& field, const void* record) {
  rt::Value v = ReadField(field, record);
  if (auto* s = std::get_if<std::string>(&v)) return s->find_first_not_of(' ') == std::string::npos;
  if (auto* d = std::get_if<double>(&v)) return *d == 0;
  // ReadField gives a string, a double or an integer, so the integer is what remains here and
  // std::get cannot throw.
  return std::get<std::int64_t>(v) == 0;
}

std::unique_ptr<rt::Binding> BindField(const rt::FieldDecl& field, void* record,
                                       std::string picture) {
  // The binding keeps this pointer and `record`, not copies, so the declaration and the record
  // must both outlive it. Each showing reads the record afresh.
  const rt::FieldDecl* f = &field;
  return rt::BindWith(
      [f, record, picture] {
        core::PictureValue v = FieldValue(*f, record);
        return picture.empty() ? v.AsText() : core::FormatPicture(v, picture);
      },
      [f, record, picture](std::string_view text, std::string& error) {
        // A character the field cannot keep is named with the field before any picture reads it.
        if (IsText(f->type)) {
          // With npos as the limit only the characters are judged. Length waits for Store, as the
          // picture may still take away characters that belong to it and not to the value.
          error = rt::binding_detail::TextRefusal(text, std::string_view::npos, ShownName(*f));
          if (!error.empty()) return false;
        }
        // Without a picture the typed text goes to Store as it stands, and Store turns it into a
        // number where the field needs one.
        if (picture.empty()) return Store(*f, record, core::PictureValue(text), error);
        core::Deformatted d = core::DeformatPicture(text, picture);
        if (!d) {
          error = d.error;
          return false;
        }
        return Store(*f, record, *d.value, error);
      });
}

// The whole label is compared, without regard to case.
bool HasField(const rt::FileDecl& decl, std::string_view label) {
  for (const rt::FieldDecl& f : decl.fields)
    if (core::SameCaseFree(f.label, label)) return true;
  return false;
}

// Value i belongs to decl.fields[i], so two records of one declaration can be compared position by
// position.
std::vector<rt::Value> RecordValues(const rt::FileDecl& decl, const void* record) {
  std::vector<rt::Value> out;
  out.reserve(decl.fields.size());
  for (const rt::FieldDecl& f : decl.fields) out.push_back(ReadField(f, record));
  return out;
}

}  // namespace merix::services
