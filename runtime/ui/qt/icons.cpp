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

namespace merix::rt::qt {
namespace {

// How one named picture is made: a theme icon when the system's theme has it, else Qt's own
// standard pixmap when one fits, else a glyph drawn on a coloured tile.
struct IconRecipe {
  const char* key;
  const char* theme;  // freedesktop icon name; null for none
  int standard;       // QStyle::StandardPixmap, -1 for none
  const char* glyph;  // UTF-8, drawn white on `tile`
  unsigned tile;      // 0xRRGGBB
};

constexpr unsigned kGreen = 0x2E7D32, kRed = 0xC62828, kBlue = 0x1565C0, kGrey = 0x546E7A,
                   kOrange = 0xEF6C00, kTeal = 0x00796B, kPurple = 0x6A1B9A, kBrown = 0x6D4C41;

constexpr int SP(QStyle::StandardPixmap p) {
  return static_cast<int>(p);
}

constexpr std::array kIcons = {
    // The system's message icons.
    IconRecipe{"icon:hand", "dialog-error", SP(QStyle::SP_MessageBoxCritical), "\u2716", kRed},
    IconRecipe{"icon:exclamation", "dialog-warning", SP(QStyle::SP_MessageBoxWarning), "!",
               kOrange},
    IconRecipe{"icon:asterisk", "dialog-information", SP(QStyle::SP_MessageBoxInformation), "i",
               kBlue},
    IconRecipe{"icon:question", "dialog-question", SP(QStyle::SP_MessageBoxQuestion), "?", kBlue},
    IconRecipe{"icon:application", nullptr, -1, "M", kTeal},
    // Dialog buttons.
    IconRecipe{"waok", "dialog-ok", SP(QStyle::SP_DialogOkButton), "\u2714", kGreen},
    IconRecipe{"wacancel", "dialog-cancel", SP(QStyle::SP_DialogCancelButton), "\u2716", kRed},
    IconRecipe{"waclose", "window-close", SP(QStyle::SP_DialogCloseButton), "\u2715", kGrey},
    // Browse buttons and the navigation toolbar.
    IconRecipe{"wizfind", "edit-find", -1, "\u26B2", kBlue},
    IconRecipe{"wizins", "list-add", -1, "+", kGreen},
    IconRecipe{"wizedit", "document-properties", -1, "\u270E", kBlue},
    IconRecipe{"wizdel", "edit-delete", SP(QStyle::SP_TrashIcon), "\u2212", kRed},
    IconRecipe{"wizmark", "object-select", -1, "\u2714", kTeal},
    IconRecipe{"wizhelp", "help-browser", SP(QStyle::SP_DialogHelpButton), "?", kBlue},
    IconRecipe{"wizprn", "document-print", -1, "\u25A4", kGrey},
    IconRecipe{"wizsend", "mail-send", -1, "\u2709", kBlue},
    IconRecipe{"wizup", "go-up", SP(QStyle::SP_ArrowUp), "\u25B2", kGrey},
    IconRecipe{"wizdown", "go-down", SP(QStyle::SP_ArrowDown), "\u25BC", kGrey},
    IconRecipe{"wizfirst", "go-top", -1, "\u21DE", kGrey},
    IconRecipe{"wizlast", "go-bottom", -1, "\u21DF", kGrey},
    IconRecipe{"wizpgup", "go-previous", -1, "\u25B3", kGrey},
    IconRecipe{"wizpgdn", "go-next", -1, "\u25BD", kGrey},
    IconRecipe{"wizditto", "edit-copy", -1, "\u2033", kGrey},
    IconRecipe{"qkqbe", "system-search", -1, "\u2261", kPurple},
    IconRecipe{"qkload", "document-open", SP(QStyle::SP_DialogOpenButton), "\u21BB", kBlue},
    IconRecipe{"export", "document-send", -1, "\u21E8", kTeal},
    IconRecipe{"download", "document-save", SP(QStyle::SP_DialogSaveButton), "\u2193", kTeal},
    IconRecipe{"remove", "list-remove", -1, "\u2212", kRed},
    IconRecipe{"add", "list-add", -1, "+", kGreen},
    IconRecipe{"back2", "go-previous", SP(QStyle::SP_ArrowBack), "\u25C0", kGrey},
    // The export window.
    IconRecipe{"kvexpright", "go-next", SP(QStyle::SP_ArrowRight), "\u25B6", kGrey},
    IconRecipe{"kvexpleft", "go-previous", SP(QStyle::SP_ArrowLeft), "\u25C0", kGrey},
    IconRecipe{"kvexpup", "go-up", SP(QStyle::SP_ArrowUp), "\u25B2", kGrey},
    IconRecipe{"kvexpdown", "go-down", SP(QStyle::SP_ArrowDown), "\u25BC", kGrey},
    IconRecipe{"kvexpall", "edit-select-all", -1, "\u00BB", kGrey},
    IconRecipe{"kvexpnone", "edit-clear", -1, "\u00AB", kGrey},
    IconRecipe{"kvexptrash", "user-trash", SP(QStyle::SP_TrashIcon), "\u2212", kRed},
    IconRecipe{"kvexpexit", "application-exit", -1, "\u2716", kRed},
    IconRecipe{"kvexpedit", "document-properties", -1, "\u270E", kBlue},
    IconRecipe{"kvexpprint", "document-print", -1, "\u25A4", kGrey},
    IconRecipe{"kvexptotal", nullptr, -1, "\u03A3", kBrown},
    IconRecipe{"kvexporder", "view-sort-ascending", -1, "\u21C5", kGrey},
    IconRecipe{"kvexpxml", "text-xml", -1, "<>", kOrange},
    IconRecipe{"kvexpword", "x-office-document", -1, "W", kBlue},
    IconRecipe{"kvexptxt", "text-x-generic", -1, "T", kGrey},
    IconRecipe{"kvexphtml", "text-html", -1, "H", kOrange},
    IconRecipe{"kvexpexcel", "x-office-spreadsheet", -1, "X", kGreen},
    IconRecipe{"kvexpoofice", "x-office-document", -1, "O", kTeal},
    // Frame, tools and their windows.
    IconRecipe{"sistema", nullptr, -1, "M", kTeal},
    IconRecipe{"datepop", "x-office-calendar", -1, "\u25A6", kBlue},
    IconRecipe{"email", "mail-message-new", -1, "\u2709", kBlue},
    IconRecipe{"clock", "appointment-soon", -1, "\u25F7", kGrey},
    IconRecipe{"alarmclock", "alarm", -1, "\u26A0", kOrange},
    IconRecipe{"gitime", "appointment-new", -1, "\u25F7", kTeal},
    IconRecipe{"users2", "system-users", -1, "\u263A", kBlue},
    IconRecipe{"key1", "dialog-password", -1, "\u26B7", kBrown},
    IconRecipe{"ttffont", "preferences-desktop-font", -1, "A", kGrey},
    IconRecipe{"colors", "preferences-color", -1, "\u25D1", kPurple},
    IconRecipe{"total", nullptr, -1, "\u03A3", kBrown},
    IconRecipe{"pdf32", "application-pdf", -1, "PDF", kRed},
    IconRecipe{"note_new", "document-new", SP(QStyle::SP_FileIcon), "+", kOrange},
    IconRecipe{"note_edit", "accessories-text-editor", -1, "\u270E", kOrange},
    IconRecipe{"kvsup", "help-faq", -1, "\u2709", kRed},
    IconRecipe{"cashier", nullptr, -1, "$", kGreen},
    IconRecipe{"box_preferences", "preferences-system", -1, "\u2699", kGrey},
    IconRecipe{"address_book2", "x-office-address-book", -1, "@", kBlue},
    IconRecipe{"armor truck", nullptr, -1, "\u2302", kBrown},
    // List icons.
    IconRecipe{"boxon", nullptr, -1, "\u2714", kGreen},
    IconRecipe{"boxoff", nullptr, -1, "", 0xB0BEC5},
};

const IconRecipe* FindRecipe(std::string_view name) {
  std::string key = IconKey(name);
  for (const auto& r : kIcons)
    if (key == r.key) return &r;
  return nullptr;
}

QFont GlyphFont(int pixels) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPixelSize(pixels);
  return f;
}

QPixmap DrawTile(const char* glyph, unsigned tile, int size) {
  QPixmap pix(size, size);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  QColor colour((tile >> 16) & 0xFF, (tile >> 8) & 0xFF, tile & 0xFF);
  QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
  QLinearGradient shade(box.topLeft(), box.bottomLeft());
  shade.setColorAt(0, colour.lighter(125));
  shade.setColorAt(1, colour);
  QPainterPath path;
  path.addRoundedRect(box, size * 0.18, size * 0.18);
  p.fillPath(path, shade);
  p.setPen(QPen(colour.darker(130), std::max(1.0, size / 24.0)));
  p.drawPath(path);
  QString text = QString::fromUtf8(glyph);
  if (!text.isEmpty()) {
    p.setFont(GlyphFont(static_cast<int>(size * (text.size() > 2 ? 0.32 : 0.58))));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
  }
  return pix;
}

QIcon Drawn(const char* glyph, unsigned tile) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) icon.addPixmap(DrawTile(glyph, tile, size));
  return icon;
}

}  // namespace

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
  for (const auto& r : kIcons) {
    for (char32_t c : QString::fromUtf8(r.glyph).toUcs4()) {
      if (!metrics.inFontUcs4(c)) {
        missing.emplace_back(r.key);
        break;
      }
    }
  }
  return missing;
}

bool KnownIcon(std::string_view name) {
  return FindRecipe(name) != nullptr;
}

QIcon NamedIcon(std::string_view name) {
  const IconRecipe* r = FindRecipe(name);
  if (!r) {
    std::string key = IconKey(name);
    if (key.empty()) return {};
    char letter[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))), 0};
    return Drawn(letter, kGrey);
  }
  if (r->theme && !QIcon::themeName().isEmpty()) {
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(r->theme));
    if (!themed.isNull()) return themed;
  }
  if (r->standard >= 0 && qApp) {
    QIcon standard =
        QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(r->standard));
    if (!standard.isNull()) return standard;
  }
  return Drawn(r->glyph, r->tile);
}

namespace {

// The windows' background pictures: a quiet gradient in the program's colours, stretched over
// the area it fills.
std::optional<QBrush> DrawnBackground(std::string_view name) {
  std::string key = IconKey(name);
  if (key != "fondowin" && key != "fondokv") return std::nullopt;
  QLinearGradient g(0, 0, 1, 1);
  g.setCoordinateMode(QGradient::ObjectBoundingMode);
  g.setColorAt(0, QColor(0xE0, 0xF2, 0xF1));
  g.setColorAt(1, QColor(0x80, 0xCB, 0xC4));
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
  return std::nullopt;
}

}  // namespace merix::rt::qt
