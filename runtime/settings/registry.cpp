/*
 * Turns typed registry values into tagged text in one of two INI files, and back again. A write
 * passes through KeyPath, ValueName and Encode to IniFile::Update; a read takes the same two
 * naming steps to Fetch and then Decode. Encode and Decode share one tag table, and Escape and
 * Unescape must stay inverses, or values already stored stop reading back. No state is kept here
 * between calls.
 */
#include "runtime/settings/registry.h"

#include <array>
#include <charconv>

#include "runtime/settings/ini.h"

namespace merix::rt {

namespace {

// Each value is stored as one INI value in double quotes, so that blanks at either end survive:
// "sz:text", "expand:text", "multi:a\0b\0", "hex:0a1b", "dword:0000002a". Text escapes "\\",
// "\r", "\n" and "\0".
struct TypeTag {
  RegistryType type;
  std::string_view tag;
};
// No tag is the start of another, so Decode may test them in any order. A new type needs an entry
// here, or Encode returns an empty string for it.
constexpr std::array<TypeTag, 5> kTags{{{RegistryType::kString, "sz:"},
                                        {RegistryType::kExpandString, "expand:"},
                                        {RegistryType::kMultiString, "multi:"},
                                        {RegistryType::kBinary, "hex:"},
                                        {RegistryType::kNumber, "dword:"}}};

constexpr char kHex[] = "0123456789abcdef";

IniFile HiveFile(RegistryHive hive) {
  return IniFile(hive == RegistryHive::kCurrentUser ? "registro-usuario.ini"
                                                    : "registro-equipo.ini");
}

// "\Software\\Tessavolta\Libros\" as "Software\Tessavolta\Libros".
std::string KeyPath(std::string_view key) {
  // Drops leading, doubled and trailing backslashes, so that different spellings of a key reach
  // one section. Letter case is left as it came. A key made only of backslashes ends up empty,
  // which the callers refuse.
  std::string path;
  for (char c : key) {
    if (c == '\\' && (path.empty() || path.back() == '\\')) continue;
    path += c;
  }
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

std::string ValueName(std::string_view name) {
  return name.empty() ? "@" : std::string(name);
}

// Backslashes are doubled so that text which merely looks like an escape survives: C:\new is
// stored as C:\\new, and its "\n" is not read back as a line feed.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Gives nullopt, not a partial text, when the escapes are malformed.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text has none.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '0':
        out += '\0';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Encode(const RegistryValue& value) {
  std::string body;
  switch (value.type) {
    case RegistryType::kBinary:
      // The unsigned type matters: a negative char would make byte >> 4 negative and index outside
      // kHex.
      for (unsigned char byte : value.data) {
        body += kHex[byte >> 4];
        body += kHex[byte & 15];
      }
      break;
    case RegistryType::kNumber:
      // Writes eight digits, highest first, so 42 becomes "0000002a".
      for (int shift = 28; shift >= 0; shift -= 4) body += kHex[(value.number >> shift) & 15];
      break;
    default:
      body = Escape(value.data);
  }
  for (const TypeTag& tag : kTags)
    if (tag.type == value.type) return "\"" + std::string(tag.tag) + body + "\"";
  return {};
}

// Expects the text without the quotes that Encode puts around it.
std::optional<RegistryValue> Decode(std::string_view stored) {
  for (const TypeTag& tag : kTags) {
    if (!stored.starts_with(tag.tag)) continue;
    std::string_view body = stored.substr(tag.tag.size());
    RegistryValue value{tag.type, {}, 0};
    if (tag.type == RegistryType::kNumber) {
      auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value.number, 16);
      // Refuses an empty body, a number above 32 bits and anything left after the digits.
      if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    } else if (tag.type == RegistryType::kBinary) {
      if (body.size() % 2) return std::nullopt;
      for (std::size_t i = 0; i < body.size(); i += 2) {
        int high = HexDigit(body[i]), low = HexDigit(body[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Joins two digits into one byte: "1b" gives 1 * 16 + 11 = 27.
        value.data += static_cast<char>(high * 16 + low);
      }
    } else {
      std::optional<std::string> text = Unescape(body);
      if (!text) return std::nullopt;
      value.data = std::move(*text);
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string RegistryValue::AsText() const {
  if (type == RegistryType::kNumber) return std::to_string(number);
  return data;
}

std::optional<RegistryValue> ReadRegistryValue(RegistryHive hive, std::string_view key,
                                               std::string_view name) {
  std::string path = KeyPath(key);
  if (path.empty()) return std::nullopt;
  // Nothing stored is ever empty, so an empty fetch means "missing".
  std::string stored = HiveFile(hive).Fetch(path, ValueName(name));
  if (stored.empty()) return std::nullopt;
  // Text that Decode cannot read also comes back as nullopt, just like a missing value.
  return Decode(stored);
}

std::string ReadRegistryText(RegistryHive hive, std::string_view key, std::string_view name) {
  std::optional<RegistryValue> value = ReadRegistryValue(hive, key, name);
  // An empty stored string gives "" as well; callers that must tell it from a missing value need
  // ReadRegistryValue.
  return value ? value->AsText() : std::string();
}

core::Outcome WriteRegistryValue(RegistryHive hive, std::string_view key, std::string_view name,
                                 const RegistryValue& value) {
  std::string path = KeyPath(key);
  if (path.empty()) return core::Outcome::Fail("No se indicó la clave del registro.");
  core::Outcome outcome = HiveFile(hive).Update(path, ValueName(name), Encode(value));
  // Puts the value and key in front of the INI layer's own error, which stays at the end of the
  // message.
  if (!outcome)
    outcome.error = "No se pudo guardar \"" + std::string(name) + "\" en la clave del registro \"" +
                    path + "\". " + outcome.error;
  return outcome;
}

}  // namespace merix::rt
