// Whether the controls of a window under Qt are wide enough for what they show at their own
// font: an entry for its figure (its digits taken as the widest, "0"; words scroll in it), with the
// frame and margins a line edit keeps; a push button for its icon, the gap Qt leaves after it, its
// caption and its frame (Estrechos); and, over the whole window, a prompt, a check box or radio for
// its caption, a drop list for its longest choice, and a list's column for its caption and for each
// row's number, date or amount in it, every column but the last in the list's view when it
// opens (Cortados). A clipped "0-00000000-0", "Códigc", "Diciembr" or "$9.999.9" is a fault;
// a name or a description longer than the width its column is given ends in an ellipsis, as in any
// list, and the user widens the column to read it.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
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
    // Words (a mail's subject, a name) scroll in their entry as the user reads them; a figure
    // must show whole.
    bool words = false;
    for (QChar c : e->text()) words = words || c.isLetter();
    if (words) continue;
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

// Every text of `window` that its control or column cuts, each as "what: width < needed"; the
// entries and buttons as Estrechos judges them.
inline std::vector<std::string> Cortados(QWidget* window) {
  std::vector<std::string> out = Estrechos(window);
  auto note = [&](const QString& what, int width, int need) {
    if (width < need)
      out.push_back(what.toStdString() + ": " + std::to_string(width) + " < " +
                    std::to_string(need));
  };
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(window) || l->wordWrap() || l->text().trimmed().isEmpty()) continue;
    // The status bar's message is the focused control's help, not a text the window lays out.
    if (qobject_cast<QStatusBar*>(l->parentWidget())) continue;
    note(l->text(), l->width(), l->sizeHint().width());
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(window) || b->text().isEmpty()) continue;
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
      note(b->text(), b->width(), b->sizeHint().width());
  }
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    if (!c->isVisibleTo(window) || c->count() == 0) continue;
    QString longest;
    for (int i = 0; i < c->count(); ++i)
      if (c->itemText(i).size() > longest.size()) longest = c->itemText(i);
    note(longest, c->width(), c->sizeHint().width());
  }
  // A text of words, which a list may end in an ellipsis, or a figure, which it must show whole.
  auto words = [](const QString& text) {
    for (QChar c : text)
      if (c.isLetter()) return true;
    return false;
  };
  for (QTreeWidget* t : window->findChildren<QTreeWidget*>()) {
    if (!t->isVisibleTo(window)) continue;
    QHeaderView* header = t->header();
    const int header_margin = 2 * t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cell_margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    int last = -1;
    for (int j = 0; j < t->columnCount(); ++j)
      if (!t->isColumnHidden(j) && t->columnWidth(j) > 0) last = j;
    for (int j = 0; j < t->columnCount(); ++j) {
      if (t->isColumnHidden(j)) continue;
      const int width = t->columnWidth(j);
      const QString caption = t->headerItem()->text(j);
      if (!t->isHeaderHidden() && !caption.isEmpty())
        note("columna " + caption, width,
             QFontMetrics(header->font()).horizontalAdvance(caption) + header_margin);
      // The last column may run on past the list's edge (a description); the others show.
      if (j != last && width > 0)
        note("vista de la columna " + (caption.isEmpty() ? QString::number(j) : caption),
             t->viewport()->width(), header->sectionViewportPosition(j) + width);
      for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = t->topLevelItem(i);
        const QString text = item->text(j).trimmed();
        if (text.isEmpty() || words(text)) continue;
        const QFont font = item->font(j).resolve(t->font());
        note("celda " + text, width, QFontMetrics(font).horizontalAdvance(text) + cell_margin);
      }
    }
  }
  return out;
}

}  // namespace merix::rt::qt
