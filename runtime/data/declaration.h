// The declaration of a data file: its record struct's field table, its keys, its disk name and
// driver, and its owner password. The driver, views, filters, export and maintenance read a file
// only through this table; nothing here touches storage.
//
//   struct ProvinciaRecord { std::uint16_t Cod_Provincia; core::FixedString<30> Provincia; };
//   FileDecl d = RecordDecl<ProvinciaRecord>("Provincias", "PRV", "Provin")
//                    .Field("PRV:Cod_Provincia", &ProvinciaRecord::Cod_Provincia)
//                    .Field("PRV:Provincia", &ProvinciaRecord::Provincia)
//                    .Key("PRV:PRV01", "Codigo", {"PRV:Cod_Provincia"}, kPrimary,
//                    AutoNumber::kLast) .Key("PRV:PRV02", "Provincia", {"PRV:Provincia"},
//                    kDuplicates) .Build();
//
// A key component written "-PRE:Field" is descending. Field types follow from the member's C++
// type (std::uint8_t BYTE, std::int16_t SHORT, std::uint16_t USHORT, std::int32_t LONG,
// std::uint32_t ULONG, double REAL, FixedString<N> STRING(N), std::array<T, N> an array of T);
// DATE (day number) and TIME (time value) members are integers; DECIMAL(n,p) members are
// core::StoredDecimal<n, p>; these, CSTRING, memos and BLOBs (an rt::Blob member, bytes of any
// value and size) are named explicitly.
//
// Build() gives a FileDeclOf<Rec>, which knows its record struct: a File<Rec> over the
// declaration of another struct does not compile, and code that holds only a FileDecl checks the
// struct with HoldsRecord<Rec>().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/stored_decimal.h"
#include "runtime/core/text.h"
#include "runtime/data/blob.h"
#include "runtime/data/expression_bindings.h"

namespace merix::rt {

enum class FieldType {
  kByte,
  kShort,
  kUShort,
  kLong,
  kULong,
  kReal,
  kDecimal,
  kString,
  kCString,
  kDate,
  kTime,
  kMemo,
  kBlob
};
enum class DriverKind { kIndexed, kText, kByte };
enum class AutoNumber { kNone = 0, kLast = 1, kLastWithinOthers = 2 };

// One value of a column: integers (codes, dates, times, decimals as units), reals, texts.
using Value = std::variant<std::int64_t, double, std::string>;

// A row as storage hands it over (columns numbered from 0 in field-table order).
class RowIn {
 public:
  virtual ~RowIn() = default;
  virtual std::int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;
  virtual std::string_view Text(int column) const = 0;
  // The bytes of a BLOB column; a storage that keeps them as text hands over its text.
  virtual std::string_view Bytes(int column) const { return Text(column); }
};
// A row as storage receives it.
class RowOut {
 public:
  virtual ~RowOut() = default;
  virtual void Int(int column, std::int64_t v) = 0;
  virtual void Real(int column, double v) = 0;
  virtual void Text(int column, std::string_view v) = 0;
  virtual void Bytes(int column, std::string_view v) { Text(column, v); }
};

struct FieldDecl;
using LoadFn = void (*)(void* field, const FieldDecl& decl, const RowIn& in, int column);
using StoreFn = void (*)(const void* field, const FieldDecl& decl, RowOut& out, int column);
// How the expression evaluator reads the member in place: a DECIMAL held as its stored units
// reads as the exact decimal with the field's places.
using BindFn = ExprAccessor (*)(const void* field, const FieldDecl& decl);

struct FieldDecl {
  std::string label;   // "VEN:Fecha"
  std::string column;  // "Fecha": the label without its prefix
  FieldType type = FieldType::kLong;
  int size = 0;      // characters of a STRING or CSTRING, bytes of a DECIMAL or memo
  int decimals = 0;  // places of a DECIMAL
  int elements = 1;  // array dimension; 1 for a plain field
  std::size_t offset = 0;
  std::size_t stride = 0;  // bytes between array elements
  int first_column = 0;    // column of element 0
  LoadFn load = nullptr;
  StoreFn store = nullptr;
  BindFn bind = nullptr;
};

// The accessor of element 0 of field `f` of a record of its file, for the expression evaluator.
inline ExprAccessor FieldAccessor(const FieldDecl& f, const void* record) {
  return f.bind(static_cast<const char*>(record) + f.offset, f);
}

struct KeyPart {
  int field = 0;  // index into FileDecl::fields (element 0 of an array)
  bool descending = false;
};

enum KeyFlags : unsigned {
  kDuplicates = 0,
  kUnique = 1,
  kPrimary = 2 | 1,
  kExactCase = 4,  // text components distinguish letter case
};

struct KeyDecl {
  std::string label;        // "VEN:VEN01"
  std::string name;         // "VEN01"
  std::string description;  // named in the duplicate-key message
  std::vector<KeyPart> parts;
  bool unique = false;
  bool primary = false;
  bool exact_case = false;
  AutoNumber auto_number = AutoNumber::kNone;
};

struct FileDecl {
  std::string label;   // "Ventas": the file's name in messages
  std::string prefix;  // "VEN"
  std::string disk_name;
  DriverKind driver = DriverKind::kIndexed;
  std::string owner;  // owner password; non-empty seals every record
  std::vector<FieldDecl> fields;
  std::vector<KeyDecl> keys;
  int columns = 0;  // columns of all fields, arrays expanded
  std::size_t record_size = 0;
  std::function<void(void*)> clear;                    // CLEAR: the record as constructed
  std::function<void(void*, const void*)> copy;        // record assignment
  std::function<std::shared_ptr<void>()> make_record;  // a fresh record of the struct
  const std::type_info* record_type = nullptr;         // the struct

  // Whether the record struct is Rec.
  template <class Rec>
  bool HoldsRecord() const {
    return record_type != nullptr && *record_type == typeid(Rec);
  }
  // The struct's name as the compiler spells it, for messages about a mismatch.
  std::string RecordTypeName() const;

  // Index of the field or key with this label (case-free, with or without prefix); -1 if none.
  int FieldIndex(std::string_view label) const;
  int KeyIndex(std::string_view label) const;
  // The table that holds the file: disk name without folder and extension.
  std::string TableName() const;
  // True for files declared under "C:\", which live in the per-user work database.
  bool IsWorkFile() const;
};

// Why the record cannot be written as it stands: a memo or CSTRING member holding more characters
// than its field's size (STRING members are cut to theirs when assigned). "" when every text
// fits. A write refuses such a record rather than cut the text.
std::string TextTooLong(const FileDecl& decl, const void* record);
// Why a record file cannot store the record's texts as they stand: a memo or CSTRING member
// holding a character outside Windows-1252, the repertoire of every text field (STRING members
// turn such characters into "?" when assigned). "" when every text can be stored. ADD and PUT
// refuse such a record rather than keep a text that the program's files cannot carry.
std::string TextOutsideRepertoire(const FileDecl& decl, const void* record);

// How the stored units of a DECIMAL(bytes, places) field named with its shape map onto the member
// that holds it: the program's Decimal (rounded half away from zero when stored; a value with too
// many digits makes the write fail), or a plain count of 10^-places units, which the storage's
// own tests and benchmarks count with.
template <class T>
struct DecimalStorage;
template <>
struct DecimalStorage<core::Decimal> {
  static std::int64_t ToUnits(const core::Decimal& v, int bytes, int places) {
    return v.ToStored(core::DecimalType::Packed(bytes, places));
  }
  static core::Decimal FromUnits(std::int64_t units, int bytes, int places) {
    return core::Decimal::FromStored(units, core::DecimalType::Packed(bytes, places));
  }
};
template <>
struct DecimalStorage<std::int64_t> {
  static std::int64_t ToUnits(const std::int64_t& v, int, int) { return v; }
  static std::int64_t FromUnits(std::int64_t units, int, int) { return units; }
};

// The declaration of a file whose record is the struct Rec; it is a FileDecl in every other
// respect.
template <class Rec>
struct FileDeclOf : FileDecl {
  using Record = Rec;
};

namespace detail {
[[noreturn]] void RecordMismatch(const FileDecl& decl, const std::type_info& asked);
}  // namespace detail

// `decl`, whose record struct must be Rec: a buffer of one struct is never read as another.
// Throws std::logic_error, naming both structs, when it is not.
template <class Rec>
const FileDecl& RequireRecord(const FileDecl& decl) {
  if (!decl.HoldsRecord<Rec>()) detail::RecordMismatch(decl, typeid(Rec));
  return decl;
}

// ---- details only past this point ------------------------------------------------------------

namespace detail {

template <class T>
struct IsFixedString : std::false_type {};
template <std::size_t N>
struct IsFixedString<core::FixedString<N>> : std::true_type {};

template <class T>
void LoadInt(void* f, const FieldDecl&, const RowIn& in, int c) {
  *static_cast<T*>(f) = static_cast<T>(in.Int(c));
}
template <class T>
void StoreInt(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Int(c, static_cast<std::int64_t>(*static_cast<const T*>(f)));
}
inline void LoadReal(void* f, const FieldDecl&, const RowIn& in, int c) {
  *static_cast<double*>(f) = in.Real(c);
}
inline void StoreReal(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Real(c, *static_cast<const double*>(f));
}
template <class T>
void LoadFixed(void* f, const FieldDecl&, const RowIn& in, int c) {
  *static_cast<T*>(f) = in.Text(c);
}
template <class T>
void StoreFixed(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Text(c, static_cast<const T*>(f)->Text());
}
void LoadStdString(void* f, const FieldDecl&, const RowIn& in, int c);
void StoreStdString(const void* f, const FieldDecl&, RowOut& out, int c);
void LoadBlob(void* f, const FieldDecl&, const RowIn& in, int c);
void StoreBlob(const void* f, const FieldDecl&, RowOut& out, int c);
// An expression reads a BLOB as the text of its bytes.
ExprAccessor BindBlob(const void* f, const FieldDecl&);
template <class T>
void LoadDecimal(void* f, const FieldDecl& d, const RowIn& in, int c) {
  *static_cast<T*>(f) = DecimalStorage<T>::FromUnits(in.Int(c), d.size, d.decimals);
}
template <class T>
void StoreDecimal(const void* f, const FieldDecl& d, RowOut& out, int c) {
  out.Int(c, DecimalStorage<T>::ToUnits(*static_cast<const T*>(f), d.size, d.decimals));
}
template <class T>
ExprAccessor BindDecimal(const void* f, const FieldDecl& d) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return ExprAccessor::OfUnits(static_cast<const std::int64_t*>(f), d.decimals);
  } else {
    return ExprAccessor::Of(static_cast<const T*>(f));
  }
}
// A StoredDecimal member already holds the stored units.
template <class T>
void LoadStored(void* f, const FieldDecl&, const RowIn& in, int c) {
  *static_cast<T*>(f) = T::FromStoredUnits(in.Int(c));
}
template <class T>
void StoreStored(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Int(c, static_cast<const T*>(f)->StoredUnits());
}
template <class T>
ExprAccessor BindMember(const void* f, const FieldDecl&) {
  return ExprAccessor::Of(static_cast<const T*>(f));
}
template <class T>
ExprAccessor BindStored(const void* f, const FieldDecl&) {
  return ExprAccessor(ExprKind::Decimal, f, [](const void* a, ExprValue& out) {
    out.SetDecimal(static_cast<const T*>(a)->Value());
  });
}

// The type, load and store of a scalar member type.
template <class T>
void Describe(FieldDecl& d) {
  if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_same_v<T, std::uint8_t>) {
      d.type = FieldType::kByte;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
      d.type = FieldType::kShort;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
      d.type = FieldType::kUShort;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
      d.type = FieldType::kLong;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      d.type = FieldType::kULong;
    } else {
      static_assert(sizeof(T) == 0, "no field type for this integer type");
    }
    d.load = LoadInt<T>;
    d.store = StoreInt<T>;
    d.bind = BindMember<T>;
  } else if constexpr (std::is_same_v<T, double>) {
    d.type = FieldType::kReal;
    d.load = LoadReal;
    d.store = StoreReal;
    d.bind = BindMember<T>;
  } else if constexpr (IsFixedString<T>::value) {
    d.type = FieldType::kString;
    d.size = static_cast<int>(T::Size());
    d.load = LoadFixed<T>;
    d.store = StoreFixed<T>;
    d.bind = BindMember<T>;
  } else {
    static_assert(sizeof(T) == 0, "no field type for this member type");
  }
}

template <class T>
struct ArrayInfo {
  using Element = T;
  static constexpr int kCount = 1;
};
template <class T, std::size_t N>
struct ArrayInfo<std::array<T, N>> {
  using Element = T;
  static constexpr int kCount = static_cast<int>(N);
};

}  // namespace detail

// Builds the declaration of a file whose record is the struct Rec.
template <class Rec>
class RecordDecl {
 public:
  RecordDecl(std::string label, std::string prefix, std::string disk_name,
             DriverKind driver = DriverKind::kIndexed) {
    d_.label = std::move(label);
    d_.prefix = std::move(prefix);
    d_.disk_name = std::move(disk_name);
    d_.driver = driver;
    d_.record_size = sizeof(Rec);
    d_.clear = [](void* r) { *static_cast<Rec*>(r) = Rec{}; };
    d_.copy = [](void* to, const void* from) {
      *static_cast<Rec*>(to) = *static_cast<const Rec*>(from);
    };
    d_.make_record = [] { return std::static_pointer_cast<void>(std::make_shared<Rec>()); };
    d_.record_type = &typeid(Rec);
  }

  RecordDecl& Owner(std::string password) {
    d_.owner = std::move(password);
    return *this;
  }

  // A field whose type follows from the member (see the top of this file).
  template <class M>
  RecordDecl& Field(std::string label, M Rec::*member) {
    using Info = detail::ArrayInfo<M>;
    FieldDecl f = Start<M>(std::move(label), member);
    detail::Describe<typename Info::Element>(f);
    return Add(std::move(f));
  }
  // DATE (day number) and TIME (time value) members are 32-bit integers.
  template <class M>
  RecordDecl& Date(std::string label, M Rec::*member) {
    return Typed<M>(std::move(label), member, FieldType::kDate);
  }
  template <class M>
  RecordDecl& Time(std::string label, M Rec::*member) {
    return Typed<M>(std::move(label), member, FieldType::kTime);
  }
  // DECIMAL(n,p), stored as an integer count of 10^-p units: a StoredDecimal<n, p> member
  // (or an array of them) carries n and p itself; the members of DecimalStorage name them.
  template <class M>
  RecordDecl& Decimal(std::string label, M Rec::*member) {
    using E = typename detail::ArrayInfo<M>::Element;
    static_assert(core::IsStoredDecimal<E>::value, "a DECIMAL member is a StoredDecimal");
    FieldDecl f = Start<M>(std::move(label), member);
    f.type = FieldType::kDecimal;
    f.size = E::kSize;
    f.decimals = E::kPlaces;
    f.load = detail::LoadStored<E>;
    f.store = detail::StoreStored<E>;
    f.bind = detail::BindStored<E>;
    return Add(std::move(f));
  }
  template <class M>
  RecordDecl& Decimal(std::string label, M Rec::*member, int bytes, int places) {
    using E = typename detail::ArrayInfo<M>::Element;
    static_assert(!core::IsStoredDecimal<E>::value,
                  "a StoredDecimal member carries its own size and places");
    FieldDecl f = Start<M>(std::move(label), member);
    f.type = FieldType::kDecimal;
    f.size = bytes;
    f.decimals = places;
    f.load = detail::LoadDecimal<E>;
    f.store = detail::StoreDecimal<E>;
    f.bind = detail::BindDecimal<E>;
    return Add(std::move(f));
  }
  // CSTRING(n) keeps its trailing blanks; a memo holds up to `bytes` bytes.
  RecordDecl& CString(std::string label, std::string Rec::*member, int size) {
    FieldDecl f = Start<std::string>(std::move(label), member);
    f.type = FieldType::kCString;
    f.size = size;
    f.load = detail::LoadStdString;
    f.store = detail::StoreStdString;
    f.bind = detail::BindMember<std::string>;
    return Add(std::move(f));
  }
  // A BLOB: bytes of any value and size, never part of a key.
  RecordDecl& Blob(std::string label, rt::Blob Rec::*member) {
    FieldDecl f = Start<rt::Blob>(std::move(label), member);
    f.type = FieldType::kBlob;
    f.load = detail::LoadBlob;
    f.store = detail::StoreBlob;
    f.bind = detail::BindBlob;
    return Add(std::move(f));
  }
  RecordDecl& Memo(std::string label, std::string Rec::*member, int bytes) {
    FieldDecl f = Start<std::string>(std::move(label), member);
    f.type = FieldType::kMemo;
    f.size = bytes;
    f.load = detail::LoadStdString;
    f.store = detail::StoreStdString;
    f.bind = detail::BindMember<std::string>;
    return Add(std::move(f));
  }

  // A key over the named fields ("-" before a name: descending).
  RecordDecl& Key(std::string label, std::string description, std::vector<std::string> components,
                  unsigned flags, AutoNumber auto_number = AutoNumber::kNone);

  FileDeclOf<Rec> Build() const { return FileDeclOf<Rec>{d_}; }

 private:
  template <class M>
  FieldDecl Start(std::string label, M Rec::*member) {
    static const Rec probe{};
    FieldDecl f;
    f.label = std::move(label);
    auto colon = f.label.find(':');
    f.column = colon == std::string::npos ? f.label : f.label.substr(colon + 1);
    const auto* base = reinterpret_cast<const char*>(&probe);
    f.offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) - base);
    f.elements = detail::ArrayInfo<M>::kCount;
    f.stride = sizeof(typename detail::ArrayInfo<M>::Element);
    return f;
  }
  template <class M>
  RecordDecl& Typed(std::string label, M Rec::*member, FieldType type) {
    using E = typename detail::ArrayInfo<M>::Element;
    static_assert(std::is_integral_v<E>, "DATE and TIME fields are integers");
    FieldDecl f = Start<M>(std::move(label), member);
    f.type = type;
    f.load = detail::LoadInt<E>;
    f.store = detail::StoreInt<E>;
    f.bind = detail::BindMember<E>;
    return Add(std::move(f));
  }
  RecordDecl& Add(FieldDecl f) {
    f.first_column = d_.columns;
    d_.columns += f.elements;
    d_.fields.push_back(std::move(f));
    return *this;
  }
  FileDecl d_;
};

// Adds a key to a declaration; throws std::invalid_argument for an unknown component.
void AddKey(FileDecl& d, std::string label, std::string description,
            const std::vector<std::string>& components, unsigned flags, AutoNumber auto_number);

template <class Rec>
RecordDecl<Rec>& RecordDecl<Rec>::Key(std::string label, std::string description,
                                      std::vector<std::string> components, unsigned flags,
                                      AutoNumber auto_number) {
  AddKey(d_, std::move(label), std::move(description), components, flags, auto_number);
  return *this;
}

}  // namespace merix::rt
