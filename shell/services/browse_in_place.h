// BrowseInPlaceEdit: a browse whose rows are edited in the list itself, without a form. Entries
// bound to the record's fields are laid over the cells of the row being edited; Tab and Enter go
// from cell to cell, Enter on the last cell (or leaving the row for another control) writes the
// row through the file's TableRelations, so the file's keys and rules apply; Esc drops the edit.
// A refused write keeps the row open with what was typed, and so does a text that its field or
// the field's own check refused: the row is not written until it is corrected. Deleting is at once,
// under the relation rules, without a question. A new record opens on a blank line of its own at
// the highlighted row's place, the rows below moving down, and the line goes when it is written or
// dropped.
//
//   BrowseInPlaceEdit editor(browse, {{"TDO:IdTipoDoc", "@n7", 0}, {"TDO:Desc", "@s250", 1}});
//   editor.Insert();               // a blank row at the highlighted line, its cells open
//   editor.HandleEvent(e);         // from the browse's event handlers, before the frame's
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/services/browse.h"

namespace merix::services {

struct InPlaceField {
  std::string field;    // "TDO:Desc"
  std::string picture;  // the entry's picture
  int column = 0;       // the list column it lies over (0-based)
  // A rule of the window's own on the typed text, before the field takes it: false with a
  // Spanish reason refuses it, and the entry keeps what was typed. None: the picture's alone.
  std::function<bool(std::string_view text, std::string& error)> check = nullptr;
};

class BrowseInPlaceEdit {
 public:
  BrowseInPlaceEdit(BrowseWindow& browse, std::vector<InPlaceField> fields);

  bool Editing() const { return editing_ != 0; }
  bool Inserting() const { return editing_ == rt::RequestInsert; }
  // The entry of a field ("?EIP:TDO:Desc").
  static std::string EntryName(std::string_view field) { return "?EIP:" + std::string(field); }

  // Opens a new row's cells (the file's initial values in them) on a blank line.
  void Insert();
  // Opens the highlighted row's cells.
  void Change();
  // Deletes the highlighted row at once under the relation rules; false when refused (shown).
  bool Delete();
  // Writes the row being edited; false (already shown) keeps it open.
  bool Write();
  // Drops the edit: the file stays as it was and the list shows it again.
  void Drop();

  // The browse passes every event here first; kLevelNotify when the editor took it.
  int HandleEvent(const rt::Event& e);
  // After the browse reloaded its list under an open row (the window resized): the new record's
  // blank line back, and the entries over the row again.
  void Follow();

 private:
  void Open(int request);
  void Place();
  void Show(bool shown);
  void Close();

  BrowseWindow& browse_;
  std::vector<InPlaceField> fields_;
  std::vector<int> entries_;
  int editing_ = 0;  // the request being edited, 0 when none
  int list_ = 0;
};

}  // namespace merix::services
