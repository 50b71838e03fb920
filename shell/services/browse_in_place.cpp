#include "shell/services/browse_in_place.h"

#include <algorithm>

#include "dictionary/error_reporter.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/metrics.h"
#include "shell/services/form_fields.h"

namespace merix::services {
namespace {

// The field's binding behind the window's own check of the typed text.
std::unique_ptr<rt::Binding> Checked(std::unique_ptr<rt::Binding> bound,
                                     std::function<bool(std::string_view, std::string&)> check) {
  std::shared_ptr<rt::Binding> field(std::move(bound));
  return rt::BindWith([field] { return field->Display(); },
                      [field, check](std::string_view text, std::string& error) {
                        return check(text, error) && field->Take(text, error);
                      });
}

}  // namespace

BrowseInPlaceEdit::BrowseInPlaceEdit(BrowseWindow& browse, std::vector<InPlaceField> fields)
    : browse_(browse), fields_(std::move(fields)) {
  rt::Window& w = browse_.GetWindow();
  list_ = w.Find("?List");
  const rt::FileDecl& decl = *browse_.Decl().file;
  void* record = browse_.Relations().Access().Record();
  for (const InPlaceField& f : fields_) {
    int id = w.Add(rt::ControlType::Entry, EntryName(f.field));
    rt::ControlState& c = w.Control(id);
    c.picture = f.picture;
    c.hidden = true;
    c.height = rt::kFixedLineHeight;
    std::unique_ptr<rt::Binding> bound = BindField(
        decl.fields[static_cast<std::size_t>(decl.FieldIndex(f.field))], record, f.picture);
    if (f.check) bound = Checked(std::move(bound), f.check);
    w.Bind(id, std::move(bound));
    w.Alert(id, rt::key::Esc);
    entries_.push_back(id);
  }
}

void BrowseInPlaceEdit::Insert() {
  if (Editing() && !Write()) return;
  if (!browse_.Access().PrepareInsert()) return;
  Open(rt::RequestInsert);
}

void BrowseInPlaceEdit::Change() {
  if (Editing() && !Write()) return;
  if (browse_.List().Empty() || !browse_.FetchCurrent()) return;
  Open(rt::RequestChange);
}

bool BrowseInPlaceEdit::Delete() {
  if (Editing()) Drop();
  if (browse_.List().Empty() || !browse_.FetchCurrent()) return false;
  bool done = browse_.Relations().Delete(false);
  browse_.List().Reload();
  browse_.Refresh();
  return done;
}

void BrowseInPlaceEdit::Open(int request) {
  editing_ = request;
  // A new record gets a line of its own, so that no record is hidden under its entries.
  if (request == rt::RequestInsert) browse_.List().OpenBlankRow();
  Place();
  Show(true);
  browse_.GetWindow().Display();
  browse_.GetWindow().Select(entries_.front());
}

// The entries over the cells of the highlighted row (a new record's blank line): named by their
// cell, and estimated in dialog units for a back end that does not draw the list.
void BrowseInPlaceEdit::Place() {
  rt::Window& w = browse_.GetWindow();
  const rt::ControlState& list = w.Control(list_);
  const rt::ListFormat& format = w.Format(list_);
  int row = std::max(0, browse_.List().Selected() - 1);
  // Where the back end shows the row; else below the headers, a second line of them where
  // columns are grouped under one heading.
  int headers = format.groups.empty() ? 1 : 2;
  int y = list.y + rt::kFixedLineHeight * (row + headers), height = rt::kFixedLineHeight;
  rt::UiRequest ask{rt::RequestKind::ListRowPlace, w.Id(), list.name, {}, 0, row};
  if (rt::UiReply place = rt::CurrentBackend()->Ask(ask); place.number == 1) {
    y = place.y;
    height = place.height;
  }
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    int x = list.x;
    for (int c = 0; c < fields_[i].column && c < static_cast<int>(format.columns.size()); ++c)
      x += format.columns[static_cast<std::size_t>(c)].width;
    rt::ControlState& e = w.Control(entries_[i]);
    e.over_cell = {list_, row, fields_[i].column};  // exactly on the cell where it is drawn
    e.x = x;
    e.y = y;
    e.height = height;
    e.width = static_cast<std::size_t>(fields_[i].column) < format.columns.size()
                  ? format.columns[static_cast<std::size_t>(fields_[i].column)].width
                  : 40;
    if (e.x + e.width > list.x + list.width) e.width = std::max(8, list.x + list.width - e.x);
  }
}

void BrowseInPlaceEdit::Follow() {
  if (!Editing()) return;
  const BrowseRow* current = browse_.List().Current();
  if (Inserting() && (!current || !current->position.empty())) browse_.List().OpenBlankRow();
  Place();
  browse_.GetWindow().Display();
}

void BrowseInPlaceEdit::Show(bool shown) {
  for (int id : entries_) browse_.GetWindow().Control(id).hidden = !shown;
}

bool BrowseInPlaceEdit::Write() {
  if (!Editing()) return true;
  // A cell whose text was refused holds the row until it is corrected (said again, focus there).
  for (int id : entries_)
    if (!browse_.GetWindow().TakeAgain(id)) return false;
  browse_.Update();
  dictionary::TableRelations& r = browse_.Relations();
  bool done = Inserting() ? r.Insert() : r.Update();
  if (!done) {
    browse_.GetWindow().Display();
    browse_.GetWindow().Select(entries_.front());
    return false;
  }
  std::int64_t place = browse_.Access().File().Position().position;
  Close();
  browse_.List().ReloadAtRecord(place);
  browse_.Refresh();
  return true;
}

void BrowseInPlaceEdit::Drop() {
  if (!Editing()) return;
  if (Inserting() && browse_.Access().Held() && !browse_.Access().CancelInsert())
    dictionary::ErroresGlobales().ShowPending();
  Close();
  browse_.List().Reload();
  browse_.Refresh();
}

void BrowseInPlaceEdit::Close() {
  editing_ = 0;
  // What a cell refused goes with the row: the next row opened shows its own values.
  for (int id : entries_) browse_.GetWindow().DropRefused(id);
  Show(false);
  browse_.GetWindow().Select(list_);
}

int BrowseInPlaceEdit::HandleEvent(const rt::Event& e) {
  if (!Editing()) return rt::kLevelBenign;
  bool on_entry = std::find(entries_.begin(), entries_.end(), e.control) != entries_.end();
  if (e.code == rt::ev::AlertKey && e.keycode == rt::key::Esc) {
    Drop();
    return rt::kLevelNotify;
  }
  // Enter on the last cell writes the row; on the others it goes on as Tab.
  if (e.code == rt::ev::AlertKey && e.keycode == rt::key::Enter &&
      browse_.GetWindow().Focus() == entries_.back()) {
    Write();
    return rt::kLevelNotify;
  }
  if (e.code == rt::ev::Accepted && e.control == entries_.back()) {
    Write();  // the last cell left
    return rt::kLevelNotify;
  }
  if (e.code == rt::ev::Accepted && !on_entry && e.control != 0) {
    // Leaving the row for another control writes it first; a refused write keeps it open.
    if (!Write()) return rt::kLevelNotify;
    return rt::kLevelBenign;
  }
  // The list does not move under an open row.
  if (e.control == list_) return rt::kLevelNotify;
  return rt::kLevelBenign;
}

}  // namespace merix::services
