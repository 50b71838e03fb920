// Where the program's files live, and how a path text as the program writes it (Windows form,
// "\" separators, ".\name" for the current folder) becomes a path of this system.
//
//   the data folder        the current folder when the program starts, made absolute once;
//                          the process's current folder is never changed afterwards
//   the config folder      $XDG_CONFIG_HOME/<folder>  (default INI, registry, bare INI names)
//   the per-user data      $XDG_DATA_HOME/<folder>    (the local application-data folder)
//   the per-user temp      $XDG_DATA_HOME/<folder>/temp (%TEMP%; persistent, the audit log lives
//                          there)
//   the documents folder   the user's XDG documents folder, else the home folder (where a file
//                          dialog for the user's own files opens)
// where <folder> is the program's own (runtime/settings/identity.h).
//
// ResolvePath(".\\LIBROS.INI") gives <data folder>/LIBROS.INI; ResolvePath("\\pantalla.jpg"), the
// text a caller builds from an empty folder name, is refused and never becomes "/pantalla.jpg".
// Names compare case-free where the exact spelling does not exist, as the Windows file system
// does: "Respaldo.ini" finds "respaldo.ini".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace merix::rt {

// A path text turned into a path of this system, or the reason it cannot be.
struct ResolvedPath {
  std::filesystem::path path;
  std::string error;
  explicit operator bool() const { return error.empty(); }
};

// The data folder: absolute, fixed the first time it is asked for (from the current folder) or
// set by SetDataFolder (start-up or tests). Thread-safe.
std::filesystem::path DataFolder();
void SetDataFolder(const std::filesystem::path& folder);
// The data folder as program text, without a trailing separator ("/home/ana/libros").
std::string DataFolderText();

// The home folder: $HOME when it is an absolute path, else the password database's entry; empty
// when neither is known. Thread-safe.
std::filesystem::path HomeFolder();

// The per-user folders; each is created (owner only) when missing. Empty when neither the XDG
// variable nor a home folder is known.
std::filesystem::path ConfigFolder();
std::filesystem::path UserDataFolder();
std::filesystem::path UserTempFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR as $XDG_CONFIG_HOME/user-dirs.dirs names it
// ("$HOME/Documentos" or an absolute path), when that folder exists; else the home folder. Empty
// when neither is known. Never created.
std::filesystem::path DocumentsFolder();

// A program path text as this system's path:
//   ".\name", "name", "sub\name"   the data folder's file
//   "/abs/olute\name"             as it stands, "\" read as "/"
//   "\name", "\\server\x", "C:\x" refused: no folder, a network share or a drive letter
// Leading and trailing blanks are dropped (texts often come from fixed-width fields).
ResolvedPath ResolvePath(std::string_view text);

// `folder` + "/" + `name`, refused when the folder is empty ("" + "\LogKV..." must not become a
// file in the root folder).
ResolvedPath JoinPath(std::string_view folder, std::string_view name);

// UTF-8 text of a path, for messages and for program variables.
std::string PathText(const std::filesystem::path& path);

// Whether a file or folder of that program path text exists; false when the text is refused.
bool PathExists(std::string_view text);

// Creates the folder `path` (a program path text, trailing blanks cut; a relative path is taken
// from the data folder). 0 when it was created; 1 when it exists already, its parent is missing,
// the path is longer than 260 bytes or cannot be a path here. A new folder gets NewFolderMode of
// its parent (file_replace.h): what the data folder grants its owner and group, never others.
int MakeFolder(std::string_view path);

}  // namespace merix::rt
