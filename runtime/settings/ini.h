// INI files with the semantics of the Windows profile functions: one key read or written at a
// time, section and key names compared case-free, a missing file or key giving the default.
// Files are read as UTF-8, a line that is not valid UTF-8 as Windows-1252, and written as UTF-8.
// A write locks the file, reads it, changes the one key and replaces the file atomically, so
// writers in several threads and processes lose no key and a reader never sees half a file.
//
//   IniFile ini(".\\LIBROS.INI");
//   ini.Update("Principal", "xpos", "12");
//   ini.Fetch("PRINCIPAL", "XPOS", "0");   // "12"
//
// Not here: the program's own settings object (window positions, globals), which builds on this.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/outcome.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/paths.h"

namespace merix::rt {

class IniFile {
 public:
  // `name` as the program writes it: a bare name ("emailkv.ini", "win.ini") lives in the config
  // folder, as the Windows functions keep bare names in their default folder; a name with a
  // folder (".\LIBROS.INI", "/home/ana/libros\plovix.ini") resolves as ResolvePath does; an empty
  // name is the default INI. The name is resolved again at every access.
  explicit IniFile(std::string_view name);
  // A file at a path of this system, taken as it stands.
  static IniFile AtPath(const std::filesystem::path& path);

  // The value of `key` in `section`, blanks around it and one pair of enclosing quotes removed;
  // `default_value` (without trailing blanks) when the file, the section or the key is missing.
  std::string Fetch(std::string_view section, std::string_view key,
                    std::string_view default_value = "") const;
  // Writes `key`=`value` into `section`, adding the section or the key when missing. Refuses
  // names and values that would break the file (line breaks, "]" in a section, "=" in a key).
  core::Outcome Update(std::string_view section, std::string_view key,
                       std::string_view value) const;

  // The file's path, or the reason its name cannot be a path.
  ResolvedPath Path() const;

  // For a file that keeps a password: every write leaves it its owner's alone (FileAccess in
  // file_replace.h), and a file of another user is refused.
  IniFile& OwnerOnly() {
    access_ = FileAccess::kOwnerOnly;
    return *this;
  }
  // Narrows the file as it stands to its owner (RestrictToOwner); a missing file is fine.
  core::Outcome Restrict() const;

 private:
  IniFile() = default;
  std::string name_;
  std::filesystem::path path_;  // set by AtPath
  FileAccess access_ = FileAccess::kFolder;
};

// The runtime's default INI file (WIN.INI in the config folder), read and written without a
// file name.
IniFile DefaultIni();

// Details: the text operations that IniFile runs on a file's content, for callers that hold the
// text themselves.
std::string FetchFromIniText(std::string_view content, std::string_view section,
                             std::string_view key, std::string_view default_value);
// The content with the key written; the line end ("\r\n" or "\n") of the content is kept.
std::string UpdateIniText(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value);

}  // namespace merix::rt
