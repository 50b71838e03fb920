// The list of a browse: pages read from the view around the rows shown, by their saved places.
// A page read ends its read (the view holds nothing open between events); the next one seeks
// again from the first or last row kept.
#include "shell/services/record_browse.h"

#include <algorithm>
#include <iterator>

#include "shell/services/form_fields.h"

namespace merix::services {

RecordBrowse::RecordBrowse(rt::Window& window, int list, rt::View& view,
                           std::vector<BrowseCell> cells, std::vector<BrowseCell> hidden,
                           std::function<void(BrowseRow&)> fill)
    : window_(window),
      list_(list),
      view_(view),
      cells_(std::move(cells)),
      hidden_(std::move(hidden)),
      fill_(std::move(fill)),
      columns_(window.Format(list).columns),
      values_(columns_.size()) {}

BrowseRow RecordBrowse::MakeRow() const {
  BrowseRow row;
  FillRow(row);
  return row;
}

namespace {

// Whether two values certainly format alike: whole numbers and texts that are equal. Decimals and
// REALs that compare equal may still be written apart (1.5 and 1.50, 0 and -0).
bool SameValue(const core::PictureValue& a, const core::PictureValue& b) {
  const auto& x = a.Get();
  const auto& y = b.Get();
  if (x.index() != y.index()) return false;
  if (const auto* s = std::get_if<std::string>(&x)) return *s == std::get<std::string>(y);
  if (const auto* n = std::get_if<std::int64_t>(&x)) return *n == std::get<std::int64_t>(y);
  return false;
}

}  // namespace

void RecordBrowse::TakeShownTexts(BrowseRow& row) {
  const std::int64_t record = view_.RecordPosition();
  if (record == 0) return;
  for (BrowseRow& r : rows_)
    if (r.record == record) {
      if (&r != &row) row.texts.swap(r.texts);
      return;
    }
}

void RecordBrowse::FillRow(BrowseRow& row) const {
  row.cells.resize(columns_.size());
  row.texts.resize(columns_.size());
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    rt::ListCell& cell = row.cells[i];
    cell.colors = {};
    cell.icon = 0;
    cell.tip.clear();
    const BrowseCell* c = i < cells_.size() ? &cells_[i] : nullptr;
    if (c && c->field) {
      FieldValueInto(*c->field, c->record, values_[i]);
      BrowseCellText& t = row.texts[i];
      if (!t.known || !SameValue(t.value, values_[i])) {
        t.text = rt::FormatCell(columns_[i], values_[i]);
        std::swap(t.value, values_[i]);
        t.known = true;
      }
      cell.text = t.text;
    } else {
      row.texts[i].known = false;
      cell.text.clear();
    }
  }
  row.hidden.resize(hidden_.size());
  for (std::size_t i = 0; i < hidden_.size(); ++i)
    row.hidden[i] = PlainField(*hidden_[i].field, hidden_[i].record);
  if (fill_) fill_(row);
  view_.Position(row.position);
  row.record = view_.RecordPosition();
}

std::vector<BrowseRow>& RecordBrowse::ReadRows(int count, bool backward) {
  std::size_t n = 0;
  view_.ReadPage(count, backward, [&] {
    if (n == read_.size()) read_.emplace_back();
    // Read forwards, a row is on the line it is read for, unless the page moves it later.
    read_[n].line = backward ? 0 : static_cast<int>(n) + 1;
    TakeShownTexts(read_[n]);
    FillRow(read_[n++]);
  });
  read_.resize(n);
  if (backward) std::reverse(read_.begin(), read_.end());
  return read_;
}

void RecordBrowse::Keep(std::vector<BrowseRow>& more, bool after) {
  const std::size_t page = static_cast<std::size_t>(page_rows_);
  const std::size_t shown = rows_.size(), k = more.size();
  const std::size_t drop = shown + k > page ? std::min(shown, shown + k - page) : 0;
  const std::size_t kept = shown - drop;
  if (after) {
    // [kept][dropped] + room for the rows read, which take the places at the end.
    std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(drop), rows_.end());
    rows_.resize(kept + k);
    for (std::size_t j = 0; j < k; ++j) std::swap(rows_[kept + j], more[j]);
    if (rows_.size() > page)
      rows_.erase(rows_.begin(), rows_.end() - static_cast<std::ptrdiff_t>(page));
  } else {
    // [kept][dropped] + room, turned so that the rows read take the places at the front.
    rows_.resize(kept + k);
    std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    for (std::size_t j = 0; j < k; ++j) std::swap(rows_[j], more[j]);
    if (rows_.size() > page) rows_.resize(page);
  }
}

void RecordBrowse::First() {
  view_.Restart();
  rows_.swap(ReadRows(page_rows_, false));
  Show();
  Select(rows_.empty() ? 0 : 1);
}

void RecordBrowse::Last() {
  view_.Restart();
  rows_.swap(ReadRows(page_rows_, true));
  Show();
  Select(static_cast<int>(rows_.size()));
}

void RecordBrowse::Scroll(int event) {
  if (rows_.empty()) return First();
  int page = page_rows_;
  switch (event) {
    case rt::ev::ScrollTop:
      return First();
    case rt::ev::ScrollBottom:
      return Last();
    case rt::ev::ScrollDown:
    case rt::ev::PageDown: {
      int step = event == rt::ev::ScrollDown ? 1 : page;
      int sel = Selected();
      if (event == rt::ev::ScrollDown && sel < static_cast<int>(rows_.size()))
        return Select(sel + 1);
      // On from the last row shown (a row that moved just past its old place shows once).
      if (!view_.ResetPast(rows_.back().position)) return Reload();
      std::vector<BrowseRow>& more = ReadRows(step, false);
      if (!more.empty() && more.front().record == rows_.back().record) more.erase(more.begin());
      if (more.empty()) return Select(static_cast<int>(rows_.size()));
      Keep(more, true);
      Show();
      return Select(static_cast<int>(rows_.size()));
    }
    case rt::ev::ScrollUp:
    case rt::ev::PageUp: {
      int step = event == rt::ev::ScrollUp ? 1 : page;
      int sel = Selected();
      if (event == rt::ev::ScrollUp && sel > 1) return Select(sel - 1);
      if (!view_.ResetPast(rows_.front().position)) return Reload();
      std::vector<BrowseRow>& more = ReadRows(step, true);
      if (!more.empty() && more.back().record == rows_.front().record) more.pop_back();
      if (more.empty()) return Select(1);
      Keep(more, false);
      Show();
      return Select(1);
    }
    default:
      return;
  }
}

void RecordBrowse::ReloadAt(std::string_view position) {
  if (position.empty() || !view_.Reset(position)) return First();
  ShowReadOn();
}

// The page read takes the place of the one shown, which stays to be filled again next time (its
// rows and their texts keep their room).
void RecordBrowse::ShowReadOn() {
  rows_.swap(ReadRows(page_rows_, false));
  if (rows_.empty()) return Last();
  std::vector<BrowseRow> rows;
  rows.swap(rows_);
  ShowFrom(std::move(rows));
}

void RecordBrowse::ShowFrom(std::vector<BrowseRow> rows) {
  int found = 1;
  if (static_cast<int>(rows.size()) < page_rows_ && view_.ResetPast(rows.front().position)) {
    // Near the end: the rows before the first one fill the page (those already read are kept).
    std::vector<BrowseRow> before =
        std::move(ReadRows(page_rows_ - static_cast<int>(rows.size()), true));
    // A row that moved just before its old place shows once.
    if (!before.empty() && before.back().record == rows.front().record) before.pop_back();
    found += static_cast<int>(before.size());
    rows.insert(rows.begin(), std::make_move_iterator(before.begin()),
                std::make_move_iterator(before.end()));
  }
  rows_ = std::move(rows);
  Show();
  Select(found);
}

void RecordBrowse::ReloadAtRecord(std::int64_t record) {
  if (record <= 0 || !view_.ResetTo(record)) return Reload();
  if (!view_.Next()) return Last();
  ReloadAt(view_.Position());
}

void RecordBrowse::Reload() {
  const BrowseRow* current = Current();
  // The page as it was, from its first row, the same record highlighted (or the same line when
  // it has gone); a blank row is no row of the view.
  auto top = std::find_if(rows_.begin(), rows_.end(),
                          [](const BrowseRow& r) { return !r.position.empty(); });
  if (!current || top == rows_.end()) return First();
  std::int64_t record = current->record;
  int line = Selected();
  ReloadAt(std::string(top->position));
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].record == record) return Select(static_cast<int>(i) + 1);
  Select(std::min(line, static_cast<int>(rows_.size())));
}

void RecordBrowse::OpenBlankRow() {
  int line = std::max(Selected(), 1);
  bool last_line = line == static_cast<int>(rows_.size());
  BrowseRow blank;
  blank.cells.resize(columns_.size());
  rows_.insert(rows_.begin() + (line - 1), std::move(blank));
  if (static_cast<int>(rows_.size()) > page_rows_) {
    if (last_line && line > 1) {
      rows_.erase(rows_.begin());
      --line;
    } else {
      rows_.pop_back();
    }
  }
  Show();
  Select(line);
}

void RecordBrowse::LoadAll() {
  view_.Restart();
  rows_.clear();
  while (view_.Next()) {
    rows_.emplace_back().line = static_cast<int>(rows_.size());
    FillRow(rows_.back());
  }
  Show();
  Select(rows_.empty() ? 0 : 1);
}

int RecordBrowse::Selected() const {
  int s = window_.Control(list_).selected;
  return s >= 1 && s <= static_cast<int>(rows_.size()) ? s : 0;
}

const BrowseRow* RecordBrowse::Current() const {
  int s = Selected();
  return s ? &rows_[static_cast<std::size_t>(s) - 1] : nullptr;
}

void RecordBrowse::Select(int row) {
  window_.Control(list_).selected = row;
}

bool RecordBrowse::FetchCurrent() {
  const BrowseRow* current = Current();
  if (!current || !view_.Reset(current->position) || !view_.Next()) return false;
  view_.Park();
  return view_.RecordPosition() == current->record;
}

void RecordBrowse::SeekTo(const rt::Value& value) {
  if (!view_.Seek({value})) return;
  ShowReadOn();
}

// From the first row that stands on another line than the one it was filled for, the rows are
// read again and filled with their lines. A page with a blank row only takes the lines.
void RecordBrowse::Relines() {
  std::size_t first = 0;
  while (first < rows_.size() && rows_[first].line == static_cast<int>(first) + 1) ++first;
  if (first == rows_.size()) return;
  bool blank = std::any_of(rows_.begin(), rows_.end(),
                           [](const BrowseRow& r) { return r.position.empty(); });
  if (blank || !view_.Reset(rows_[first].position)) {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].line = static_cast<int>(i) + 1;
    return;
  }
  std::size_t n = first;
  view_.ReadPage(static_cast<int>(rows_.size() - first), false, [&] {
    rows_[n].line = static_cast<int>(n) + 1;
    FillRow(rows_[n++]);
  });
  rows_.resize(n);  // rows gone since the page was read leave it
}

void RecordBrowse::Show() {
  if (by_line_) Relines();
  // Assigned over the rows shown before, so that their texts keep their room.
  std::vector<rt::ListRow>& shown = window_.Control(list_).rows;
  shown.resize(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) shown[i] = rows_[i].cells;
}

}  // namespace merix::services
