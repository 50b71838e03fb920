/*
 * Reads and changes single entries of INI files while keeping the other lines, their order and the
 * byte order mark. Both directions split the content into UTF-8 lines and look for the key in the
 * first section of the given name; an update then joins the lines again. The text functions touch
 * no file: IniFile finds the path, reads the file anew for each fetch, and passes UpdateIniText to
 * ReplaceFileLocked as the edit, so that a change is worked out on content read under the lock.
 */
#include "runtime/settings/ini.h"

#include <optional>
#include <vector>

#include "runtime/core/cp1252.h"
#include "runtime/settings/blanks.h"
#include "runtime/settings/file_replace.h"

namespace merix::rt {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A file's content as lines of UTF-8 text, with what is needed to write it back alike.
struct IniText {
  bool bom = false;
  // Taken from the first line break alone and used for every line by Join, so a file of mixed line
  // ends comes out uniform after a change.
  std::string eol = "\n";
  std::vector<std::string> lines;
};

IniText Split(std::string_view content) {
  IniText text;
  if (content.starts_with(kBom)) {
    text.bom = true;
    content.remove_prefix(kBom.size());
  }
  // A break at position 0 has no character before it, hence the test before looking for the
  // carriage return.
  std::size_t first_break = content.find('\n');
  if (first_break != std::string_view::npos && first_break > 0 && content[first_break - 1] == '\r')
    text.eol = "\r\n";
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // Every carriage return that ends a line is part of its line end, also in a file of mixed
    // line ends ("\r\r\n"), so that a line reads the same before and after a write.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.lines.push_back(core::TextLineToUtf8(line));
    // A last line without a break is kept as a line. Content that ends in a break adds no empty
    // one: "a\nb\n" gives two lines, as "a\nb" does.
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return text;
}

std::string Join(const IniText& text) {
  std::string out = text.bom ? std::string(kBom) : std::string();
  // Every line gets a line end, so a file whose last line had none gains one when it is written.
  for (const std::string& line : text.lines) out += line + text.eol;
  return out;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('[')) return std::nullopt;
  line.remove_prefix(1);
  // Without a "]" the rest of the line is the name, and text after the first "]" is ignored: "[
  // Datos ] x" gives "Datos". The view points into `line`'s text, which must outlive it.
  return TrimBlanks(line.substr(0, line.find(']')));
}

// The key and value of a "key=value" line.
bool EntryOf(std::string_view line, std::string_view& key, std::string_view& value) {
  // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c". A line with nothing
  // before the "=" is no entry.
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, equals));
  value = TrimBlanks(line.substr(equals + 1));
  return !key.empty();
}

// The lines [begin, end) of the first section named `section`; begin is the header's line.
struct SectionRange {
  std::size_t begin = 0, end = 0;
  bool found = false;
};

SectionRange FindSection(const IniText& text, std::string_view section) {
  SectionRange range;
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    std::optional<std::string_view> name = SectionOf(text.lines[i]);
    if (!name) continue;
    // Tested before the name is compared, so the next header ends the range whatever its name, and
    // a later section of the same name is not searched. For "[a]", "x=1", "[b]" and section "a"
    // the range is 0 to 2.
    if (range.found) {
      range.end = i;
      return range;
    }
    if (core::SameCaseFree(*name, TrimBlanks(section))) {
      range.found = true;
      range.begin = i;
    }
  }
  range.end = text.lines.size();
  return range;
}

bool HasLineBreak(std::string_view s) {
  // The length is given because the set includes a NUL, at which a plain literal would end.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Refuses what would not be read back as the same entry: SectionOf ends a name at "]", EntryOf
// ends a key at the first "=", a key starting with "[" would pass for a header, and a line break
// would split the entry. A value may hold "=".
core::Outcome CheckEntry(std::string_view section, std::string_view key, std::string_view value) {
  std::string_view s = TrimBlanks(section), k = TrimBlanks(key);
  if (s.empty() || HasLineBreak(s) || s.find(']') != std::string_view::npos)
    return core::Outcome::Fail("El nombre de sección \"" + std::string(section) +
                               "\" no es válido en un archivo INI.");
  if (k.empty() || HasLineBreak(k) || k.find('=') != std::string_view::npos || k.front() == '[' ||
      k.front() == ';')
    return core::Outcome::Fail("El nombre de clave \"" + std::string(key) +
                               "\" no es válido en un archivo INI.");
  if (HasLineBreak(value))
    return core::Outcome::Fail("El valor de la clave \"" + std::string(key) +
                               "\" no puede contener saltos de línea.");
  return {};
}

}  // namespace

std::string FetchFromIniText(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view default_value) {
  IniText text = Split(content);
  SectionRange range = FindSection(text, section);
  for (std::size_t i = range.begin + 1; range.found && i < range.end; ++i) {
    std::string_view k, v;
    if (!EntryOf(text.lines[i], k, v) || !core::SameCaseFree(k, TrimBlanks(key))) continue;
    // One pair of matching quotes is removed after trimming, so quotes keep outer blanks: k=" a "
    // gives " a ". The size test stops a lone quote from counting as both ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::string(TrimBlanksEnd(default_value));
}

std::string UpdateIniText(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  IniText text = Split(content);
  SectionRange range = FindSection(text, section);
  if (!range.found) {
    // A missing section goes at the end of the file, with the entry as its only line.
    text.lines.push_back("[" + std::string(TrimBlanks(section)) + "]");
    text.lines.push_back(std::string(TrimBlanks(key)) + "=" + std::string(value));
    return Join(text);
  }
  // Ends up just after the section's last line that is not blank, so the blank lines before the
  // next header stay there. For "[a]", "x=1", "", "[b]" it goes from 1 to 2, and the new entry
  // lands above the blank line.
  std::size_t insert_at = range.begin + 1;
  for (std::size_t i = range.begin + 1; i < range.end; ++i) {
    std::string_view k, v;
    if (EntryOf(text.lines[i], k, v) && core::SameCaseFree(k, TrimBlanks(key))) {
      // The key keeps the file's own spelling. `k` points into the line being replaced, so the new
      // text is built in full before it is assigned.
      text.lines[i] = std::string(k) + "=" + std::string(value);
      return Join(text);
    }
    if (!TrimBlanks(text.lines[i]).empty()) insert_at = i + 1;
  }
  text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                    std::string(TrimBlanks(key)) + "=" + std::string(value));
  return Join(text);
}

IniFile::IniFile(std::string_view name) : name_(TrimBlanks(name)) {}

IniFile IniFile::AtPath(const std::filesystem::path& path) {
  IniFile file;
  file.path_ = path;
  return file;
}

ResolvedPath IniFile::Path() const {
  // A path set by AtPath wins over the name. Otherwise a name with a slash or backslash goes
  // through ResolvePath, and a bare one is looked up in the user's configuration folder.
  if (!path_.empty()) return {path_, {}};
  std::string name = name_.empty() ? std::string("WIN.INI") : name_;
  if (name.find_first_of("\\/") != std::string::npos) return ResolvePath(name);
  std::filesystem::path folder = ConfigFolder();
  if (folder.empty()) return {{}, "No se conoce la carpeta de configuración del usuario."};
  return JoinPath(PathText(folder), name);
}

std::string IniFile::Fetch(std::string_view section, std::string_view key,
                           std::string_view default_value) const {
  ResolvedPath path = Path();
  // A path that cannot be resolved and a file that cannot be read both give the default, so the
  // caller cannot tell them from a missing key.
  std::optional<std::string> content = path ? ReadWholeFile(path.path) : std::nullopt;
  if (!content) return std::string(TrimBlanksEnd(default_value));
  return FetchFromIniText(*content, section, key, default_value);
}

core::Outcome IniFile::Update(std::string_view section, std::string_view key,
                              std::string_view value) const {
  // Checked before the path is resolved, so an invalid entry neither creates nor locks a file.
  if (core::Outcome valid = CheckEntry(section, key, value); !valid) return valid;
  ResolvedPath path = Path();
  if (!path) return core::Outcome::Fail(path.error);
  return ReplaceFileLocked(
      path.path,
      [&](const std::string& content) { return UpdateIniText(content, section, key, value); },
      access_);
}

core::Outcome IniFile::Restrict() const {
  ResolvedPath path = Path();
  if (!path) return core::Outcome::Fail(path.error);
  return RestrictToOwner(path.path);
}

IniFile DefaultIni() {
  // The empty name makes Path() choose WIN.INI in the configuration folder.
  return IniFile("");
}

}  // namespace merix::rt
