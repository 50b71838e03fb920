/*
 * Writes registry values and reads them back through a store of two INI files, one for each hive
 * used, in the program's config folder. Values go in with a type and come out either whole,
 * through ReadRegistryValue, or as text, through ReadRegistryText. The last test writes the file
 * directly to see how the reader treats entries that are not well formed.
 */
#include "runtime/settings/registry.h"

#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {
namespace {

using RegistryTest = SettingsTest;

constexpr const char* kKey = "Software\\Tessavolta\\MERIX";

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactText) {
  // The rows hold what an INI file could easily damage: outer blanks, quotes, line ends, zero
  // bytes and an empty value name. Strings with zero bytes are built with their length, since a
  // plain literal would stop at the first zero; "uno\0dos\0" is 8 bytes.
  struct Case {
    const char* name;
    RegistryValue value;
    std::string as_text;
  } cases[] = {
      {"BackColor", RegistryValue::Text("16443110"), "16443110"},
      {"TipografiaName", RegistryValue::Text("  Roboto Medium  "), "  Roboto Medium  "},
      {"Comillas", RegistryValue::Text("\"dicho\""), "\"dicho\""},
      {"Lineas", RegistryValue::Text("a\\b\r\nc"), "a\\b\r\nc"},
      {"Vacio", RegistryValue::Text(""), ""},
      {"Tamaño", RegistryValue::Number(0xFFFFFFFFu), "4294967295"},
      {"Carpeta", {RegistryType::kExpandString, "%TEMP%\\x", 0}, "%TEMP%\\x"},
      {"Lista",
       {RegistryType::kMultiString, std::string("uno\0dos\0", 8), 0},
       std::string("uno\0dos\0", 8)},
      {"Bytes",
       {RegistryType::kBinary, std::string("\0\xFF\x10", 3), 0},
       std::string("\0\xFF\x10", 3)},
      {"", RegistryValue::Text("por defecto"), "por defecto"},
  };
  // All the values are written before the first is read, so a write that harmed its neighbours in
  // the same key would show.
  for (const Case& c : cases)
    ASSERT_TRUE(WriteRegistryValue(RegistryHive::kCurrentUser, kKey, c.name, c.value)) << c.name;
  for (const Case& c : cases) {
    std::optional<RegistryValue> read = ReadRegistryValue(RegistryHive::kCurrentUser, kKey, c.name);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(*read, c.value) << c.name;
    EXPECT_EQ(ReadRegistryText(RegistryHive::kCurrentUser, kKey, c.name), c.as_text) << c.name;
  }
}

TEST_F(RegistryTest, KeysAndNamesAreCaseFreeAndHivesApart) {
  ASSERT_TRUE(
      WriteRegistryValue(RegistryHive::kCurrentUser, kKey, "BackColor", RegistryValue::Text("1")));
  // This replaces the value written above: the outer backslashes do not count, and case differs in
  // both key and name.
  ASSERT_TRUE(WriteRegistryValue(RegistryHive::kCurrentUser, "\\SOFTWARE\\tessavolta\\merix\\",
                                 "BACKCOLOR", RegistryValue::Text("16443110")));
  EXPECT_EQ(
      ReadRegistryText(RegistryHive::kCurrentUser, "software\\TESSAVOLTA\\Merix", "backcolor"),
      "16443110");
  EXPECT_EQ(ReadRegistryText(RegistryHive::kLocalMachine, kKey, "BackColor"), "");
  // A missing value is an empty optional here, while the text reader above gives "", which cannot
  // be told from a stored empty text.
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::kLocalMachine, "SOFTWARE\\TeamViewer", "ClientID"));
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::kCurrentUser, kKey, "Falta"));

  ASSERT_TRUE(WriteRegistryValue(RegistryHive::kLocalMachine, "SOFTWARE\\TeamViewer", "ClientID",
                                 RegistryValue::Number(123456789)));
  EXPECT_EQ(ReadRegistryText(RegistryHive::kLocalMachine, "software\\teamviewer", "clientid"),
            "123456789");
  EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "prueba" / "registro-usuario.ini"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "config" / "prueba" / "registro-equipo.ini"));
}

TEST_F(RegistryTest, BadKeysAndGarbledValuesAreNoValues) {
  // The first key is nothing but separators, so no name is left; in the second, "]" would close
  // the INI section header early.
  EXPECT_FALSE(
      WriteRegistryValue(RegistryHive::kCurrentUser, "\\\\", "x", RegistryValue::Text("")));
  EXPECT_FALSE(WriteRegistryValue(RegistryHive::kCurrentUser, "a]b", "x", RegistryValue::Text("")));
  // Each entry breaks one rule: no type prefix, "g" as a hex digit, "zz" as a number, and "\q", an
  // escape the reader does not know.
  WriteFile(root_ / "config" / "prueba" / "registro-usuario.ini",
            "[Clave]\nSinTipo=texto\nHex=\"hex:0g\"\nNumero=\"dword:zz\"\nEscape=\"sz:a\\q\"\n");
  for (const char* name : {"SinTipo", "Hex", "Numero", "Escape"})
    EXPECT_FALSE(ReadRegistryValue(RegistryHive::kCurrentUser, "Clave", name)) << name;
}

}  // namespace
}  // namespace merix::rt
