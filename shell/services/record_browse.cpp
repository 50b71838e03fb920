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
      columns_(window.Format(list).columns) {}

BrowseRow RecordBrowse::MakeRow() const {
  BrowseRow row;
  row.cells.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size() && i < cells_.size(); ++i) {
    const BrowseCell& c = cells_[i];
    if (c.field) row.cells[i].text = rt::FormatCell(columns_[i], FieldValue(*c.field, c.record));
  }
  for (const BrowseCell& h : hidden_) row.hidden.push_back(PlainField(*h.field, h.record));
  if (fill_) fill_(row);
  row.position = view_.Position();
  row.record = view_.RecordPosition();
  return row;
}

std::vector<BrowseRow> RecordBrowse::ReadRows(int count, bool backward) {
  std::vector<BrowseRow> out;
  out.reserve(static_cast<std::size_t>(count));
  view_.ReadPage(count, backward, [&] { out.push_back(MakeRow()); });
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

void RecordBrowse::First() {
  view_.Restart();
  rows_ = ReadRows(page_rows_, false);
  Show();
  Select(rows_.empty() ? 0 : 1);
}

void RecordBrowse::Last() {
  view_.Restart();
  rows_ = ReadRows(page_rows_, true);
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
      std::vector<BrowseRow> more = ReadRows(step, false);
      if (!more.empty() && more.front().record == rows_.back().record) more.erase(more.begin());
      if (more.empty()) return Select(static_cast<int>(rows_.size()));
      rows_.insert(rows_.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
      if (static_cast<int>(rows_.size()) > page) rows_.erase(rows_.begin(), rows_.end() - page);
      Show();
      return Select(static_cast<int>(rows_.size()));
    }
    case rt::ev::ScrollUp:
    case rt::ev::PageUp: {
      int step = event == rt::ev::ScrollUp ? 1 : page;
      int sel = Selected();
      if (event == rt::ev::ScrollUp && sel > 1) return Select(sel - 1);
      if (!view_.ResetPast(rows_.front().position)) return Reload();
      std::vector<BrowseRow> more = ReadRows(step, true);
      if (!more.empty() && more.back().record == rows_.front().record) more.pop_back();
      if (more.empty()) return Select(1);
      rows_.insert(rows_.begin(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
      if (static_cast<int>(rows_.size()) > page) rows_.resize(static_cast<std::size_t>(page));
      Show();
      return Select(1);
    }
    default:
      return;
  }
}

void RecordBrowse::ReloadAt(std::string_view position) {
  if (position.empty() || !view_.Reset(position)) return First();
  std::vector<BrowseRow> rows = ReadRows(page_rows_, false);
  if (rows.empty()) return Last();
  int found = 1;
  if (static_cast<int>(rows.size()) < page_rows_ && view_.Reset(rows.front().position)) {
    // Near the end: rows before it fill the page.
    std::vector<BrowseRow> before = ReadRows(page_rows_ - static_cast<int>(rows.size()) + 1, true);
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
  if (!current) return First();
  // The page as it was, from its first row, the same record highlighted (or the same line when
  // it has gone).
  std::int64_t record = current->record;
  int line = Selected();
  std::string top = rows_.front().position;
  ReloadAt(top);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].record == record) return Select(static_cast<int>(i) + 1);
  Select(std::min(line, static_cast<int>(rows_.size())));
}

void RecordBrowse::LoadAll() {
  view_.Restart();
  rows_.clear();
  while (view_.Next()) rows_.push_back(MakeRow());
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
  rows_ = ReadRows(page_rows_, false);
  if (rows_.empty()) return Last();
  if (static_cast<int>(rows_.size()) < page_rows_) return ReloadAt(rows_.front().position);
  Show();
  Select(1);
}

void RecordBrowse::Show() {
  // Assigned over the rows shown before, so that their texts keep their room.
  std::vector<rt::ListRow>& shown = window_.Control(list_).rows;
  shown.resize(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) shown[i] = rows_[i].cells;
}

}  // namespace merix::services
