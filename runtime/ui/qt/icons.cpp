/*
 * Turns a picture name from a window's design into a Qt icon, pixmap, brush or cursor. IconKey
 * reduces the name to a key, and FindPicture searches the built-in table with it, then the
 * program's. NamedIcon takes the first source that yields something: the desktop theme, Qt's
 * style, and last a coloured tile painted here with a glyph. Pictures marked as backgrounds become
 * gradients when asked for through NamedImage or NamedBackground. Cursors have a table of their
 * own.
 */
#include "runtime/ui/qt/icons.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <array>
#include <cctype>
#include <cstdint>

#include "runtime/settings/identity.h"

namespace merix::rt::qt {
namespace {

// Tile colours are 0xRRGGBB numbers, the form TileColour takes apart.
constexpr std::uint32_t kGreen = 0x2E7D32, kRed = 0xC62828, kBlue = 0x1565C0, kGrey = 0x546E7A,
                        kOrange = 0xEF6C00;

// The runtime's own pictures: the message icons, the dialog buttons and the list boxes' marks.
// Every other name is looked up in the program's table (ProgramIdentity::pictures).
const PictureTable& OwnPictures() {
  using enum StandardPicture;
  // Built on the first call and kept until the program ends, so pointers into it outlast a lookup.
  // Keys are written as IconKey returns them, since FindPicture searches with that form. The two
  // list marks have neither a theme name nor a standard picture, so they are drawn here under any
  // desktop theme.
  static const PictureTable own = {
      {"icon:hand", "dialog-error", MessageCritical, "\u2716", kRed},
      {"icon:exclamation", "dialog-warning", MessageWarning, "!", kOrange},
      {"icon:asterisk", "dialog-information", MessageInformation, "i", kBlue},
      {"icon:question", "dialog-question", MessageQuestion, "?", kBlue},
      // Stands for the program's default icon when the program names none.
      {"icon:application", "application-x-executable", None, "\u25A3", kGrey},
      {"waok", "dialog-ok", DialogOk, "\u2714", kGreen},
      {"wacancel", "dialog-cancel", DialogCancel, "\u2716", kRed},
      {"waclose", "window-close", DialogClose, "\u2715", kGrey},
      {"boxon", "", None, "\u2714", kGreen},
      {"boxoff", "", None, "", 0xB0BEC5},
  };
  return own;
}

// There is no default case, so a compiler that checks enums can report an enumerator left out.
// NamedIcon tests for None before it calls.
QStyle::StandardPixmap QtStandard(StandardPicture p) {
  switch (p) {
    case StandardPicture::None:
      break;
    case StandardPicture::MessageCritical:
      return QStyle::SP_MessageBoxCritical;
    case StandardPicture::MessageWarning:
      return QStyle::SP_MessageBoxWarning;
    case StandardPicture::MessageInformation:
      return QStyle::SP_MessageBoxInformation;
    case StandardPicture::MessageQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case StandardPicture::DialogOk:
      return QStyle::SP_DialogOkButton;
    case StandardPicture::DialogCancel:
      return QStyle::SP_DialogCancelButton;
    case StandardPicture::DialogClose:
      return QStyle::SP_DialogCloseButton;
    case StandardPicture::DialogHelp:
      return QStyle::SP_DialogHelpButton;
    case StandardPicture::DialogOpen:
      return QStyle::SP_DialogOpenButton;
    case StandardPicture::DialogSave:
      return QStyle::SP_DialogSaveButton;
    case StandardPicture::Trash:
      return QStyle::SP_TrashIcon;
    case StandardPicture::File:
      return QStyle::SP_FileIcon;
    case StandardPicture::ArrowUp:
      return QStyle::SP_ArrowUp;
    case StandardPicture::ArrowDown:
      return QStyle::SP_ArrowDown;
    case StandardPicture::ArrowLeft:
      return QStyle::SP_ArrowLeft;
    case StandardPicture::ArrowRight:
      return QStyle::SP_ArrowRight;
    case StandardPicture::ArrowBack:
      return QStyle::SP_ArrowBack;
  }
  return QStyle::SP_CustomBase;
}

// The picture of a name: the runtime's own first, then the program's. The identity is copied so
// that the program's table stays alive while the caller reads the picture.
struct Found {
  ProgramIdentity identity;
  // Null when neither table has the name. Do not use it after this Found is gone, as it may point
  // into the identity above.
  const Picture* picture = nullptr;
};

Found FindPicture(std::string_view name) {
  Found found{Identity()};
  const std::string key = IconKey(name);
  found.picture = OwnPictures().Find(key);
  // Asked second, so a program picture with a built-in key such as "waok" is not reached.
  if (!found.picture) found.picture = found.identity.pictures.Find(key);
  return found;
}

QColor TileColour(std::uint32_t tile) {
  // 0x2E7D32 gives red 46, green 125 and blue 50.
  return QColor((tile >> 16) & 0xFF, (tile >> 8) & 0xFF, tile & 0xFF);
}

QFont GlyphFont(int pixels) {
  // IconsWithoutTheirGlyph measures with this same font, so a change here alters its answer along
  // with the drawing.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(pixels);
  return f;
}

QPixmap DrawTile(const std::string& glyph, std::uint32_t tile, int size) {
  QPixmap pix(size, size);
  // A new pixmap holds undefined pixels, which would show in the corners outside the rounded box.
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = TileColour(tile);
  // Leaves 6% free on each side, room for the outline that runs along the box's edge: at size 32
  // the box is about 28 pixels wide and starts near 2.
  QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0, colour.lighter(125));
  shade.setColorAt(1, colour);
  QPainterPath path;
  path.addRoundedRect(box, size * 0.18, size * 0.18);
  p.fillPath(path, shade);
  p.setPen(QPen(colour.darker(130), std::max(1.0, size / 24.0)));
  p.drawPath(path);
  const QString text = QString::fromStdString(glyph);
  if (!text.isEmpty()) {
    // Up to two UTF-16 units get 58% of the size, longer texts 32%: at size 32 that is 18 or 10
    // pixels.
    p.setFont(GlyphFont(static_cast<int>(size * (text.size() > 2 ? 0.32 : 0.58))));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
  }
  return pix;
}

QIcon Drawn(const std::string& glyph, std::uint32_t tile) {
  QIcon icon;
  // QIcon scales down from the sizes it holds but not up, so a drawn icon comes out at 48 pixels
  // at most.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(DrawTile(glyph, tile, size));
  return icon;
}

}  // namespace

// The case is lowered before the extension is cut, so that the "icon:" test matches any spelling;
// names of that kind keep their dots. "C:\Pics\WAOK.ICO" becomes "waok", and a bare ".ico" leaves
// an empty key.
std::string IconKey(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '~')) name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t dot = key.rfind('.');
  if (dot != std::string::npos && key.compare(0, 5, "icon:") != 0) key.erase(dot);
  return key;
}

std::vector<std::string> IconsWithoutTheirGlyph() {
  QFontMetrics metrics(GlyphFont(16));
  std::vector<std::string> missing;
  // The loop holds a pointer to this copy's table, so the copy must live as long as the loop.
  const ProgramIdentity identity = Identity();
  for (const PictureTable* table : {&OwnPictures(), &identity.pictures}) {
    for (const Picture& p : table->All()) {
      for (char32_t c : QString::fromStdString(p.glyph).toUcs4()) {
        if (!metrics.inFontUcs4(c)) {
          missing.push_back(p.key);
          // One lacking character is enough; going on could list the same key twice.
          break;
        }
      }
    }
  }
  return missing;
}

bool KnownIcon(std::string_view name) {
  return FindPicture(name).picture != nullptr;
}

QIcon NamedIcon(std::string_view name) {
  const Found found = FindPicture(name);
  const Picture* p = found.picture;
  if (!p) {
    std::string key = IconKey(name);
    if (key.empty()) return {};
    // An unknown "logo.bmp" shows as "L" on a grey tile.
    return Drawn(
        std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])))), kGrey);
  }
  // The application's icon is the program's own when it names one.
  if (p->key == "icon:application") {
    const std::string own = IconKey(found.identity.default_icon);
    // The second test keeps a default icon of "ICON:Application" from calling this method with the
    // same name without end.
    if (!own.empty() && own != p->key) return NamedIcon(own);
  }
  if (!p->theme.empty() && !QIcon::themeName().isEmpty()) {
    QIcon themed = QIcon::fromTheme(QString::fromStdString(p->theme));
    if (!themed.isNull()) return themed;
  }
  // The style can be asked only while an application object exists; without one the tile is drawn.
  if (p->standard != StandardPicture::None && qApp) {
    QIcon standard = QApplication::style()->standardIcon(QtStandard(p->standard));
    if (!standard.isNull()) return standard;
  }
  return Drawn(p->glyph, p->tile);
}

namespace {

// A background picture: a gradient from a pale tint of its colour to the colour, stretched over
// the area it fills.
std::optional<QBrush> DrawnBackground(std::string_view name) {
  const Found found = FindPicture(name);
  // A known picture that is not marked as a background gives nothing too, and the callers fall
  // back to its icon.
  if (!found.picture || !found.picture->background) return std::nullopt;
  const QColor colour = TileColour(found.picture->tile);
  // Moves a channel three quarters of the way to 255: 46 becomes 46 + 156 = 202, and 255 stays as
  // it is.
  const auto pale = [](int c) { return c + (255 - c) * 3 / 4; };
  // Stretched over the whole surface painted on, not over the rectangle being filled: a repaint
  // of the part a closed window uncovered draws that part of the same gradient.
  QLinearGradient g(0, 0, 1, 1);
  g.setCoordinateMode(QGradient::StretchToDeviceMode);
  g.setColorAt(0, QColor(pale(colour.red()), pale(colour.green()), pale(colour.blue())));
  g.setColorAt(1, colour);
  return QBrush(g);
}

}  // namespace

QPixmap NamedImage(std::string_view name, QSize size) {
  if (std::optional<QBrush> drawn = DrawnBackground(name)) {
    QPixmap pix(size);
    QPainter p(&pix);
    p.fillRect(pix.rect(), *drawn);
    return pix;
  }
  return NamedIcon(name).pixmap(size);
}

std::optional<QBrush> NamedBackground(std::string_view name) {
  // Tests the key rather than the name, since "~" or ".ico" also leaves nothing to look up.
  if (IconKey(name).empty()) return std::nullopt;
  if (std::optional<QBrush> drawn = DrawnBackground(name)) return drawn;
  return QBrush(NamedImage(name, QSize(64, 64)));
}

std::optional<QCursor> NamedCursor(std::string_view name) {
  struct CursorName {
    const char* key;
    Qt::CursorShape shape;
  };
  static constexpr std::array kCursors = {
      CursorName{"mano", Qt::PointingHandCursor},
      CursorName{"hand", Qt::PointingHandCursor},
      CursorName{"cursor:hand", Qt::PointingHandCursor},
      CursorName{"cursor:wait", Qt::WaitCursor},
      CursorName{"reloj", Qt::WaitCursor},
      CursorName{"cursor:ibeam", Qt::IBeamCursor},
      CursorName{"cursor:cross", Qt::CrossCursor},
      CursorName{"cursor:sizens", Qt::SizeVerCursor},
      CursorName{"cursor:sizewe", Qt::SizeHorCursor},
      CursorName{"cursor:sizeall", Qt::SizeAllCursor},
      CursorName{"cursor:no", Qt::ForbiddenCursor},
      CursorName{"cursor:appstarting", Qt::BusyCursor},
      CursorName{"cursor:arrow", Qt::ArrowCursor},
  };
  std::string key = IconKey(name);
  for (const auto& c : kCursors)
    if (key == c.key) return QCursor(c.shape);
  // Empty and unknown names end here, while "CURSOR:Arrow" gives an explicit arrow from the table.
  return std::nullopt;
}

}  // namespace merix::rt::qt
