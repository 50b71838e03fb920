// The icons, cursors and images that the windows name ("WAOK.ICO", "ICON:Question", "mano.cur"),
// mapped to this system's theme icons, to Qt's standard pixmaps, or to icons drawn here. The
// runtime's own pictures (message icons, dialog buttons, list marks) are kept here; every other
// name is looked up in the pictures of the program's identity. Names compare without regard to
// case, folder, extension or a leading "~". An unknown name gets a drawn icon with its first
// letter, so a window never shows a hole where its design has a picture. "ICON:Application" is
// the program's default icon. UI server thread only.
#pragma once

#include <QBrush>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merix::rt::qt {

// The table's key for a name: lower case, no folder, no extension, no leading "~" or blanks.
//   IconKey("~BoxOn.ico") == "boxon", IconKey("ICON:Question") == "icon:question"
std::string IconKey(std::string_view name);

// True when the runtime's or the program's pictures hold the name (the fallback letter icon is
// not counted).
bool KnownIcon(std::string_view name);

QIcon NamedIcon(std::string_view name);
// The names, among the runtime's and the program's pictures, whose drawn glyph the drawing font
// lacks, so that their tile would show an empty box; none when the program's fonts are installed.
std::vector<std::string> IconsWithoutTheirGlyph();
// A named image, drawn to `size` pixels (backgrounds and pictures of image controls).
QPixmap NamedImage(std::string_view name, QSize size);
// A window's background picture as a brush that fills whatever area it paints; an unknown name
// tiles the image drawn for it. Nothing for an empty name.
std::optional<QBrush> NamedBackground(std::string_view name);

// The mouse cursor for a cursor name ("mano.cur", "CURSOR:Wait"); nothing for the default one.
std::optional<QCursor> NamedCursor(std::string_view name);

}  // namespace merix::rt::qt
