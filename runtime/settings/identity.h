// Who the program is, as far as the runtime must know it to find the program's files and show its
// windows: the folder name under the per-user folders, the program INI, the two databases, the
// name its messages use, the icon of windows that name none and the pictures its windows name.
// The program hands its identity over once at start-up, before any thread of its own starts; tests
// hand one of their own. The runtime names nothing of the program besides what it reads here.
//
//   SetProgramIdentity({.name = "Libros", .folder = "libros", .ini = ".\\LIBROS.INI", ...});
//   Identity().folder  // "libros": $XDG_CONFIG_HOME/libros, $XDG_DATA_HOME/libros
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace merix::rt {

// The window system's own pictures that a picture may fall back on; each back end maps them to
// what it has.
enum class StandardPicture {
  None,
  MessageCritical,
  MessageWarning,
  MessageInformation,
  MessageQuestion,
  DialogOk,
  DialogCancel,
  DialogClose,
  DialogHelp,
  DialogOpen,
  DialogSave,
  Trash,
  File,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowBack,
};

// How one picture a window names is shown: the desktop theme's icon when the theme has it, else
// the standard picture when one is given, else `glyph` drawn white on a tile of colour `tile`.
// A background picture is a gradient from a pale tint of `tile` to `tile` itself, stretched over
// the area it fills.
struct Picture {
  std::string key;    // the name as windows give it, lower case, no folder or extension: "lupa"
  std::string theme;  // freedesktop icon name; empty for none
  StandardPicture standard = StandardPicture::None;
  std::string glyph;       // UTF-8
  std::uint32_t tile = 0;  // 0xRRGGBB
  bool background = false;
};

// A table of pictures by key; copies share one table.
class PictureTable {
 public:
  PictureTable() = default;
  PictureTable(std::initializer_list<Picture> pictures);
  explicit PictureTable(std::vector<Picture> pictures);

  // The picture of `key` (in the form of Picture::key), or null.
  const Picture* Find(std::string_view key) const;
  const std::vector<Picture>& All() const;

 private:
  std::shared_ptr<const std::vector<Picture>> pictures_;
};

struct ProgramIdentity {
  std::string name;            // the program's name in messages to the user
  std::string folder;          // its folder under $XDG_CONFIG_HOME and $XDG_DATA_HOME
  std::string ini;             // the program INI, as program text (".\name" is in the data folder)
  std::string database;        // the data files' database in the data folder
  std::string work_database;   // the work files' database in the per-user data folder
  std::string default_icon;    // the icon of a window that names none
  PictureTable pictures = {};  // the pictures the program's windows name
};

// The identity in force; until the program sets one, a neutral one ("programa").
// Thread-safe; the result is a copy.
ProgramIdentity Identity();
// Replaces the identity. An identity with an empty folder, INI or database name is refused
// (std::invalid_argument): a path built from it would name the folder itself.
void SetProgramIdentity(ProgramIdentity identity);

}  // namespace merix::rt
