// Whether the entries and buttons of a window under Qt are wide enough for what they show at
// their own font: an entry for its text (its digits taken as the widest, "0"), with the frame
// and margins a line edit keeps; a push button for its icon, the gap Qt leaves after it, its
// caption and its frame. Used by the form tests: a clipped "0-00000000-0" or "F" is a fault.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <string>
#include <vector>

namespace merix::rt::qt {

// The controls of `window` narrower than their text needs, each as "text: width < needed".
inline std::vector<std::string> Estrechos(QWidget* window) {
  std::vector<std::string> out;
  auto note = [&](const QString& text, int width, int need) {
    if (width < need)
      out.push_back(text.toStdString() + ": " + std::to_string(width) + " < " +
                    std::to_string(need));
  };
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (!e->isVisibleTo(window) || e->text().trimmed().isEmpty()) continue;
    QString widest = e->text();
    for (QChar& c : widest)
      if (c.isDigit()) c = QLatin1Char('0');
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QMargins m = e->textMargins();
    // QLineEdit keeps 2 pixels each side of its text, and 1 for the cursor.
    note(widest, e->width(),
         QFontMetrics(e->font()).horizontalAdvance(widest) + 2 * frame + 4 + 1 + m.left() +
             m.right());
  }
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(window)) continue;
    QString caption = b->text();
    caption.remove(QLatin1Char('&'));
    const bool icon = !b->icon().isNull();
    if (caption.isEmpty() && !icon) continue;
    const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    int need = 2 * frame;
    if (icon) need += b->iconSize().width();
    if (icon && !caption.isEmpty()) need += 4;
    need += QFontMetrics(b->font()).horizontalAdvance(caption);
    note(caption.isEmpty() ? QStringLiteral("(icono)") : caption, b->width(), need);
  }
  return out;
}

}  // namespace merix::rt::qt
