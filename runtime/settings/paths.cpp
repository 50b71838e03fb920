/*
 * Turns Windows-style path texts into paths of this system and works out the folders they start
 * from. A relative text is joined to the data folder, normalized as text and then matched
 * case-free against the disk, so the same text can give another path once files appear. Refusals
 * travel as a ResolvedPath with a message and no path. The shared state is the data folder, kept
 * behind a mutex; SetDataFolder has to run before a relative text is resolved for that text to use
 * it. The remaining folders are worked out from the environment at each call.
 */
#include "runtime/settings/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "runtime/core/cp1252.h"
#include "runtime/core/locale.h"
#include "runtime/settings/account.h"
#include "runtime/settings/blanks.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/identity.h"

namespace merix::rt {
namespace fs = std::filesystem;

namespace {

std::mutex data_folder_mutex;
// Unset until DataFolder is first asked or SetDataFolder runs; read and written only with the
// mutex held.
std::optional<fs::path> data_folder;

// $<variable> when it is an absolute path (relative ones are ignored, as XDG says), else
// <home>/<fallback>.
fs::path XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  fs::path home = HomeFolder();
  return home.empty() ? fs::path() : home / fallback;
}

// An empty path passes through, which is how "no folder known" reaches the caller. Permissions are
// narrowed only when this call created the folder, so an existing one keeps its mode. Errors are
// dropped and the path is returned even if it could not be created.
fs::path EnsureFolder(fs::path folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec) && fs::create_directories(folder, ec))
    fs::permissions(folder, fs::perms::owner_all, ec);
  return folder;
}

// The entry of `folder` whose name equals `name` case-free, when the exact name does not exist.
std::optional<std::string> FindCaseFree(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    // Of several matches the smallest in byte order wins, so the answer does not depend on the
    // order in which the folder lists its entries: "A.ini" is taken before "a.ini".
    if (core::SameCaseFree(entry, name) && (!best || entry < *best)) best = entry;
  }
  return best;
}

// Replaces each component that does not exist by its case-free match, when there is one. A path
// that exists as written (the usual case) is answered after one look, not one per component.
fs::path MatchCaseFree(const fs::path& path) {
  std::error_code exists_error;
  if (fs::exists(path, exists_error)) return path;
  // Built up from the root, so each lookup runs in a folder whose spelling is already corrected.
  // With "libros" on disk, "/home/ana/LIBROS/new.ini" becomes "/home/ana/libros/new.ini"; the last
  // part has no match and keeps its spelling, ready for a file to be created.
  fs::path result = path.root_path();
  bool matching = true;  // once a folder is missing, nothing below it can match
  for (const fs::path& part : path.relative_path()) {
    std::string name = part.string();
    std::error_code ec;
    if (matching && name != "." && name != ".." && !fs::exists(result / name, ec)) {
      if (auto found = FindCaseFree(result, name))
        name = *found;
      else
        matching = false;
    }
    result /= name;
  }
  return result;
}

// The folder a line of user-dirs.dirs gives, `XDG_DOCUMENTS_DIR="$HOME/Documentos"`; empty when
// the line is not that entry. The file's own rules: the value is quoted, and is either
// "$HOME/..." or an absolute path; "\" escapes the next character.
fs::path UserDirsEntry(std::string_view line, std::string_view key, const fs::path& home) {
  line = TrimBlanks(line);
  if (!line.starts_with(key)) return {};
  line = TrimBlanks(line.substr(key.size()));
  // Requiring "=" right after the key also turns away longer names that merely begin with it.
  if (!line.starts_with('=')) return {};
  line = TrimBlanks(line.substr(1));
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return {};
  std::string value;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    // The bound keeps a backslash just before the closing quote as an ordinary character, so the
    // escape never swallows that quote.
    if (line[i] == '\\' && i + 2 < line.size()) ++i;
    value += line[i];
  }
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  if (value.starts_with("$HOME")) {
    std::string rest = value.substr(5);
    if (!rest.empty() && rest.front() != '/') return {};  // "$HOMEX" is not the home folder
    if (home.empty() || rest.empty()) return home;
    // The leading "/" has to go first: appending the absolute "/Documentos" to the home folder
    // would replace it instead of extending it.
    return (home / fs::path(rest).relative_path()).lexically_normal();
  }
  if (value.starts_with('/')) return fs::path(value).lexically_normal();
  return {};
}

ResolvedPath Refuse(std::string message) {
  return {{}, std::move(message)};
}

}  // namespace

fs::path DataFolder() {
  std::lock_guard lock(data_folder_mutex);
  if (!data_folder) {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    // If the current folder cannot be read, an empty path is stored and stays until SetDataFolder
    // is called; ResolvePath then refuses relative names.
    data_folder = ec ? fs::path() : fs::absolute(current, ec).lexically_normal();
  }
  return *data_folder;
}

void SetDataFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  // A trailing separator leaves the path without a file name, so "/home/ana/libros/" is cut to
  // "/home/ana/libros". The root folder is left as it is.
  if (!absolute.has_filename() && absolute != absolute.root_path())
    absolute = absolute.parent_path();
  std::lock_guard lock(data_folder_mutex);
  data_folder = absolute;
}

std::string DataFolderText() {
  return PathText(DataFolder());
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const std::optional<Account> account = LookUpAccount(getuid());
      account && account->home.starts_with('/'))
    return account->home;
  return {};
}

fs::path DocumentsFolder() {
  const fs::path home = HomeFolder();
  fs::path dirs = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (!dirs.empty()) {
    std::ifstream file(dirs / "user-dirs.dirs");
    fs::path found;
    for (std::string line; std::getline(file, line);) {
      if (line.starts_with('#')) continue;
      if (fs::path entry = UserDirsEntry(line, "XDG_DOCUMENTS_DIR", home); !entry.empty())
        found = entry;  // the last one stands, as when the file is read by the shell
    }
    std::error_code ec;
    // Only the last usable entry is checked on disk. If its folder is missing, the home folder is
    // returned without going back to an earlier entry.
    if (!found.empty() && fs::is_directory(found, ec)) return found;
  }
  return home;
}

fs::path ConfigFolder() {
  fs::path base = XdgFolder("XDG_CONFIG_HOME", ".config");
  // An empty base stays empty; joining the program's folder to it would give a relative path.
  return EnsureFolder(base.empty() ? base : base / Identity().folder);
}

fs::path UserDataFolder() {
  fs::path base = XdgFolder("XDG_DATA_HOME", ".local/share");
  return EnsureFolder(base.empty() ? base : base / Identity().folder);
}

fs::path UserTempFolder() {
  fs::path data = UserDataFolder();
  return EnsureFolder(data.empty() ? data : data / "temp");
}

ResolvedPath ResolvePath(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  std::string quoted = "\"" + std::string(trimmed) + "\"";
  if (trimmed.empty()) return Refuse("No se indicó el nombre del archivo.");
  if (trimmed.find('\0') != std::string_view::npos)
    return Refuse("El nombre de archivo " + quoted + " contiene caracteres no válidos.");
  std::string name(trimmed);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return Refuse("La ruta " + quoted +
                  " indica una unidad de disco, que no existe en este sistema.");
  // Tested after the separators are converted, so both "\\server\x" and "//server/x" end here. It
  // must precede the single-backslash test, which would also catch the first form and give it the
  // wrong message.
  if (name.starts_with("//"))
    return Refuse("La ruta " + quoted + " indica una carpeta de red, que no se admite.");
  // Looks at the text before conversion, because in `name` a leading "\" can no longer be told
  // from the "/" of an absolute path.
  if (trimmed.front() == '\\')
    return Refuse("La ruta " + quoted + " no indica la carpeta del archivo.");

  fs::path path;
  if (name.front() == '/') {
    path = fs::path(name);
  } else {
    fs::path base = DataFolder();
    if (base.empty()) return Refuse("No se conoce la carpeta de datos del programa.");
    path = base / name;
  }
  // Dots are folded before the disk is consulted: ".\sub\..\a.ini" becomes the data folder's
  // "a.ini". A separator left at the end is then dropped, so "sub\" and "sub" give the same path.
  path = path.lexically_normal();
  if (path.filename().empty() && path.has_parent_path() && path != path.root_path())
    path = path.parent_path();
  return {MatchCaseFree(path), {}};
}

ResolvedPath JoinPath(std::string_view folder, std::string_view name) {
  std::string_view f = TrimBlanks(folder);
  while (!f.empty() && (f.back() == '\\' || f.back() == '/') && f.size() > 1) f.remove_suffix(1);
  if (f.empty())
    return Refuse("No se conoce la carpeta del archivo \"" + std::string(TrimBlanks(name)) + "\".");
  // Leading separators are cut so that "/home/ana" and "\Log.txt" join with a single "/". An empty
  // name yields the folder itself.
  std::string_view n = TrimBlanks(name);
  while (!n.empty() && (n.front() == '\\' || n.front() == '/')) n.remove_prefix(1);
  std::string joined(f);
  // A folder of just "\" gets no separator added, so the joined text still starts with one
  // backslash and ResolvePath refuses it.
  if (joined != "/" && joined != "\\") joined += '/';
  joined += n;
  return ResolvePath(joined);
}

std::string PathText(const fs::path& path) {
  return path.string();
}

bool PathExists(std::string_view text) {
  ResolvedPath resolved = ResolvePath(text);
  std::error_code ec;
  return resolved && fs::exists(resolved.path, ec);
}

int MakeFolder(std::string_view path) {
  constexpr std::size_t kMaxPath = 260;
  path = TrimBlanksEnd(path);
  // The length is that of the text as given, after trailing blanks are cut, not of the resolved
  // path; 259 bytes is the longest accepted.
  if (path.empty() || path.size() >= kMaxPath) return 1;
  ResolvedPath resolved = ResolvePath(path);
  if (!resolved) return 1;
  const unsigned mode = NewFolderMode(resolved.path.parent_path());
  // mkdir makes one level only and fails on an existing name, which gives the result 1 for a
  // missing parent and for a folder already there.
  if (::mkdir(resolved.path.c_str(), mode) != 0) return 1;
  ::chmod(resolved.path.c_str(), mode);  // the umask may have taken bits the folder grants
  return 0;
}

}  // namespace merix::rt
