// The registry stand-in: the current user's and the machine's keys and their typed values, kept
// in two INI files of the config folder ("registro-usuario.ini" for HKEY_CURRENT_USER and
// "registro-equipo.ini" for HKEY_LOCAL_MACHINE), one section per key path. Key paths and value
// names compare case-free, as the registry's do; a value keeps its type and its exact text.
//
//   WriteRegistryValue(RegistryHive::kCurrentUser, "Software\\Tessavolta\\Libros", "BackColor",
//                      RegistryValue::Text("16443110"));
//   ReadRegistryText(RegistryHive::kCurrentUser, "SOFTWARE\\tessavolta\\libros", "backcolor");
//   // "16443110"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/outcome.h"
#include "runtime/settings/paths.h"

namespace merix::rt {

enum class RegistryHive { kCurrentUser, kLocalMachine };

enum class RegistryType { kString, kExpandString, kMultiString, kBinary, kNumber };

struct RegistryValue {
  RegistryType type = RegistryType::kString;
  // The text (UTF-8) of the string types, the items of a multi-string each ended by '\0', or the
  // bytes of a binary value.
  std::string data;
  // The value of a 32-bit number.
  std::uint32_t number = 0;

  static RegistryValue Text(std::string text) {
    return {RegistryType::kString, std::move(text), 0};
  }
  static RegistryValue Number(std::uint32_t n) { return {RegistryType::kNumber, {}, n}; }
  // What the runtime's registry read gives as text: strings as they are, a number in decimal,
  // binary data as its bytes.
  std::string AsText() const;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// The value, or nullopt when the key or the value does not exist.
std::optional<RegistryValue> ReadRegistryValue(RegistryHive hive, std::string_view key,
                                               std::string_view name);
// The value as text, "" when missing.
std::string ReadRegistryText(RegistryHive hive, std::string_view key, std::string_view name);
// Creates the key when missing and writes the value. An empty name is the key's default value.
core::Outcome WriteRegistryValue(RegistryHive hive, std::string_view key, std::string_view name,
                                 const RegistryValue& value);

}  // namespace merix::rt
