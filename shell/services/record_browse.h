// RecordBrowse: the list of a browse over its view, a page at a time. Each row keeps the shown
// cells, its hidden values and its place in the view (VIEWPOSITION), so that scrolling reads on
// from the first or last row shown and never the whole file; the locator seeks the view by the
// sort key; after a form the list reloads on the written record by its stored place.
//
//   RecordBrowse list(window, list_control, view, columns, fill);
//   list.First();              // the first page, its first row highlighted
//   list.Scroll(rt::ev::PageDown);
//   list.ReloadAtRecord(access.File().Position().position);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/view.h"
#include "runtime/ui/window.h"

namespace merix::services {

// A cell's value as last read and its text by the column's picture (before the row hook).
struct BrowseCellText {
  core::PictureValue value;
  std::string text;
  bool known = false;
};

// One row of the list.
struct BrowseRow {
  rt::ListRow cells;
  // Each column's last value and text: a row filled again with the same values (the same page
  // sought again, a reload) keeps the texts instead of formatting them anew.
  std::vector<BrowseCellText> texts;
  std::vector<std::string> hidden;  // the hidden fields' plain values
  std::string position;             // its place in the view
  std::int64_t record = 0;          // the primary record's stored place
  int line = 0;  // its line in the page, from 1 (0 while a row read backwards is not yet placed)
};

// Where a cell's value comes from: a field of a file of the view, read through the column's
// picture; a null field leaves the cell to the browse's row hook.
struct BrowseCell {
  const rt::FieldDecl* field = nullptr;
  const void* record = nullptr;
};

class RecordBrowse {
 public:
  // `fill` completes a row from the record buffers after the cells were read (computed columns,
  // colours, icons, tips); it may be empty.
  RecordBrowse(rt::Window& window, int list, rt::View& view, std::vector<BrowseCell> cells,
               std::vector<BrowseCell> hidden, std::function<void(BrowseRow&)> fill);

  void SetPageRows(int rows) { page_rows_ = rows < 1 ? 1 : rows; }
  // The fill hook is told each row's line (BrowseRow::line): a row that comes to stand on another
  // line is read and filled again when the page is shown.
  void SetFillByLine(bool on) { by_line_ = on; }
  int PageRows() const { return page_rows_; }

  // ---- loading ----
  void First();
  void Last();
  // The list's scroll events: a row or a page on, back, the first or the last page.
  void Scroll(int event);
  // Reloads with the row at `position` highlighted (the nearest after it when it no longer
  // passes; the last page when none is after it); the page is filled up backwards near the end.
  void ReloadAt(std::string_view position);
  // The same for a stored record of the primary file (after the form wrote it).
  void ReloadAtRecord(std::int64_t record);
  // Reloads at the highlighted row, or from the top when there is none.
  void Reload();
  // Every row of the view into the list (for whom that must have them all); Reload returns to
  // pages.
  void LoadAll();

  // ---- the rows ----
  const std::vector<BrowseRow>& Rows() const { return rows_; }
  bool Empty() const { return rows_.empty(); }
  int Selected() const;  // 1-based, 0 for none
  const BrowseRow* Current() const;
  void Select(int row);
  // Reads the highlighted row's record, and its joined records, into the buffers. False when it
  // is gone.
  [[nodiscard]] bool FetchCurrent();
  // The row as the buffers hold it now, as the list would show it.
  BrowseRow MakeRow() const;
  // A blank line for a record not yet written, opened at the highlighted row's line (the first
  // on an empty list) and highlighted: the rows from there on move one line down, and on a full
  // page the last one leaves it (the first, when the highlighted row was the last line). The
  // next load takes it away; Reload brings back the page as it was.
  void OpenBlankRow();

  // ---- the locator ----
  // Seeks to the first row whose key is at or after `value` and loads the page from it.
  void SeekTo(const rt::Value& value);

 private:
  void Show();
  // Shows `rows`, read forwards from the row to highlight; near the end of the view the rows
  // before them fill the page.
  void ShowFrom(std::vector<BrowseRow> rows);
  // Reads the page from the view's place on and shows it (the last page where none follows).
  void ShowReadOn();
  void Relines();
  // Fills `row` from the buffers (a row read before may lend its room).
  void FillRow(BrowseRow& row) const;
  // The cell texts of the row of the page shown that holds the record read now go to `row`, which
  // fills them again only where the values differ (the page shown keeps its cells).
  void TakeShownTexts(BrowseRow& row);
  // Reads up to `count` rows into read_, in the list's order, and returns it.
  std::vector<BrowseRow>& ReadRows(int count, bool backward);
  // Puts the rows read after (or before) the rows shown, keeping a page; the rows that leave
  // the page go to `more` in exchange, so that the next read reuses their room.
  void Keep(std::vector<BrowseRow>& more, bool after);

  rt::Window& window_;
  int list_;
  rt::View& view_;
  std::vector<BrowseCell> cells_;
  std::vector<BrowseCell> hidden_;
  std::function<void(BrowseRow&)> fill_;
  std::vector<rt::ListColumn> columns_;
  // One value for each column's cells, read into again for every row.
  mutable std::vector<core::PictureValue> values_;
  std::vector<BrowseRow> rows_;
  std::vector<BrowseRow> read_;
  int page_rows_ = 20;
  bool by_line_ = false;
};

}  // namespace merix::services
