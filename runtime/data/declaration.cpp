/*
 * Supplies the non-template half of file declarations: looking up fields and keys by name,
 * building keys, deriving the table name, checking texts before a write, and moving string and
 * BLOB members between a record and a storage row. The text checks reach members through the
 * offsets in the field table, without knowing the struct. Keys store field indexes, so AddKey
 * resolves names against the fields declared so far and needs those added first.
 */
#include "runtime/data/declaration.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runtime/core/text.h"

namespace merix::rt {
namespace {

using core::SameCaseFree;

std::string_view WithoutPrefix(std::string_view label) {
  auto colon = label.find(':');
  return colon == std::string_view::npos ? label : label.substr(colon + 1);
}

std::string Demangled(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so the pointer releases it with free; if
  // demangling fails, the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

namespace detail {
void LoadStdString(void* f, const FieldDecl&, const RowIn& in, int c) {
  *static_cast<std::string*>(f) = in.Text(c);
}
void StoreStdString(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Text(c, *static_cast<const std::string*>(f));
}
void LoadBlob(void* f, const FieldDecl&, const RowIn& in, int c) {
  static_cast<Blob*>(f)->Assign(in.Bytes(c));
}
void StoreBlob(const void* f, const FieldDecl&, RowOut& out, int c) {
  out.Bytes(c, static_cast<const Blob*>(f)->Bytes());
}
ExprAccessor BindBlob(const void* f, const FieldDecl&) {
  return ExprAccessor(ExprKind::Text, f, [](const void* a, ExprValue& out) {
    out.SetTextView(static_cast<const Blob*>(a)->Bytes());
  });
}
}  // namespace detail

std::string TextTooLong(const FileDecl& decl, const void* record) {
  for (const auto& f : decl.fields) {
    // Only these two types are checked, and the cast below relies on it: the declaration builder
    // accepts nothing but std::string members for them.
    if (f.type != FieldType::kMemo && f.type != FieldType::kCString) continue;
    const auto& text =
        *reinterpret_cast<const std::string*>(static_cast<const char*>(record) + f.offset);
    // Counts characters, not bytes: "año" is 3 characters although UTF-8 takes 4 bytes.
    std::size_t characters = core::CharCount(text);
    if (characters > static_cast<std::size_t>(f.size))
      return "El campo " + f.label + " admite " + std::to_string(f.size) +
             " caracteres y el texto tiene " + std::to_string(characters);
  }
  return {};
}

std::string TextOutsideRepertoire(const FileDecl& decl, const void* record) {
  for (const auto& f : decl.fields) {
    if (f.type != FieldType::kMemo && f.type != FieldType::kCString) continue;
    const auto& text =
        *reinterpret_cast<const std::string*>(static_cast<const char*>(record) + f.offset);
    // DecodeUtf8 moves pos past the character it reads, which is what advances the loop. A Greek
    // capital omega, outside the repertoire, is reported as U+03A9.
    for (std::size_t pos = 0; pos < text.size();) {
      char32_t c = core::DecodeUtf8(text, pos);
      if (core::InCp1252(c)) continue;
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return "El campo " + f.label + " no puede guardar el carácter " + code +
             ": admite solo los caracteres de Windows-1252";
    }
  }
  return {};
}

std::string FileDecl::RecordTypeName() const {
  return record_type ? Demangled(*record_type) : std::string("(sin estructura)");
}

void detail::RecordMismatch(const FileDecl& decl, const std::type_info& asked) {
  throw std::logic_error("El registro de " + decl.label + " es " + decl.RecordTypeName() + ", no " +
                         Demangled(asked) + ".");
}

int FileDecl::FieldIndex(std::string_view name) const {
  // The first match wins. The full label is tried, then the bare column, so "VEN:Fecha" and
  // "fecha" both find the field.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (SameCaseFree(fields[i].label, name) || SameCaseFree(fields[i].column, WithoutPrefix(name)))
      return static_cast<int>(i);
  return -1;
}

int FileDecl::KeyIndex(std::string_view name) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (SameCaseFree(keys[i].label, name) || SameCaseFree(keys[i].name, WithoutPrefix(name)))
      return static_cast<int>(i);
  return -1;
}

std::string FileDecl::TableName() const {
  std::string_view n = disk_name;
  auto slash = n.find_last_of("\\/:");
  if (slash != std::string_view::npos) n = n.substr(slash + 1);
  auto dot = n.rfind('.');
  // A leading dot does not start an extension: "C:\data\Provin.dat" gives "Provin", while ".dat"
  // stays whole.
  if (dot != std::string_view::npos && dot > 0) n = n.substr(0, dot);
  return std::string(n);
}

bool FileDecl::IsWorkFile() const {
  return disk_name.size() >= 3 && (disk_name[0] == 'C' || disk_name[0] == 'c') &&
         disk_name[1] == ':' && (disk_name[2] == '\\' || disk_name[2] == '/');
}

void AddKey(FileDecl& d, std::string label, std::string description,
            const std::vector<std::string>& components, unsigned flags, AutoNumber auto_number) {
  KeyDecl k;
  // Copied before label is moved from in the next statement, since the prefix-free name is a view
  // into it.
  k.name = std::string(WithoutPrefix(label));
  k.label = std::move(label);
  k.description = std::move(description);
  k.unique = (flags & kUnique) != 0;
  // kPrimary is 3 and contains the kUnique bit, so both bits must be present: kUnique alone leaves
  // 1 and stays non-primary, while a primary key is also unique.
  k.primary = (flags & kPrimary) == kPrimary;
  k.exact_case = (flags & kExactCase) != 0;
  k.auto_number = auto_number;
  for (const auto& c : components) {
    KeyPart part;
    std::string_view name = c;
    if (!name.empty() && (name[0] == '-' || name[0] == '+')) {
      part.descending = name[0] == '-';
      name.remove_prefix(1);
    }
    part.field = d.FieldIndex(name);
    if (part.field < 0) throw std::invalid_argument("key " + k.label + ": no field " + c);
    const FieldType type = d.fields[static_cast<std::size_t>(part.field)].type;
    if (type == FieldType::kMemo || type == FieldType::kBlob)
      throw std::invalid_argument("key " + k.label + ": a memo or BLOB is never part of a key");
    k.parts.push_back(part);
  }
  if (k.parts.empty()) throw std::invalid_argument("key " + k.label + " has no components");
  // Reached only when every component was accepted; a throw above leaves the declaration as it
  // was.
  d.keys.push_back(std::move(k));
}

}  // namespace merix::rt
