// The state of one control and one window, as the window model keeps it and the back ends mirror
// it: plain values that are copied to the back end at every flush. What a control does with its
// variable lives in binding.h; the window that owns the controls in window.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/listformat.h"

namespace merix::rt {

// Colours are 0x00BBGGRR values; None (-1) is the control's default colour.
using Color = std::int32_t;
inline constexpr Color kNoColor = -1;

enum class ControlType {
  Prompt,
  String,  // display text, its value from a variable
  Entry,   // with a picture; `password` hides the typing
  Spin,
  Check,
  Option,  // option group; its radios are its children
  Radio,
  DropList,  // choices only from the list
  Combo,     // typed text or a choice
  Text,      // multi-line text
  Button,
  List,
  Sheet,
  Tab,
  Group,
  Box,
  Image,
  Region,
  Progress,
  Menubar,
  Menu,
  Item,  // a menu item
  Toolbar,
  PageImage,  // a report page: `icon` names its image file; `page` and `zoom` say what it shows
};

enum class WindowKind { MdiFrame, MdiChild, Dialog, ToolWindow };

struct Font {
  std::string name;  // empty: the window's font
  int size = 0;      // points; 0: the window's size
  Color color = kNoColor;
  int style = 0;  // weight (400 regular, 700 bold) plus 0x1000 italic, 0x2000 underline
  int charset = 0;
  bool operator==(const Font&) const = default;
};
inline constexpr int kFontBold = 700;

struct CellColors {
  Color fg = kNoColor, bg = kNoColor, selected_fg = kNoColor, selected_bg = kNoColor;
  bool operator==(const CellColors&) const = default;
};

// One row of a list: per column the shown text and, as the list's format declares them, colours,
// an icon number and a tip.
struct ListCell {
  std::string text;
  CellColors colors;
  int icon = 0;
  std::string tip;
  bool operator==(const ListCell&) const = default;
};
using ListRow = std::vector<ListCell>;

// A row of plain texts, one per column.
inline ListRow TextRow(std::initializer_list<std::string> texts) {
  ListRow row;
  for (const auto& t : texts) {
    ListCell cell;
    cell.text = t;
    row.push_back(std::move(cell));
  }
  return row;
}

struct ControlState {
  int id = 0;  // the control's number in its window, from 1 in creation order
  ControlType type = ControlType::Prompt;
  std::string name;  // "?Name"
  int parent = 0;    // the sheet, tab, group, option or menu that holds it; 0 for the window
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::string text;                         // caption of prompts, buttons, check boxes, tabs, menus
  std::string value;    // what an entry, string, list or combo shows, as its picture formats it
  std::string picture;  // as "@s40"
  bool enabled = true;
  bool hidden = false;
  bool read_only = false;
  bool required = false;
  bool password = false;
  bool is_default = false;  // the window's default button
  bool checked = false;     // check boxes; radios of the chosen value
  bool auto_size = false;   // prompts and strings that size themselves to their text
  Color fg = kNoColor, bg = kNoColor, selected_fg = kNoColor, selected_bg = kNoColor;
  Color grid = kNoColor;
  Font font;
  std::string tip;          // tooltip
  std::string message;      // status-bar message while the control has the focus
  std::string icon;         // button and image pictures ("WAOK.ICO")
  std::string cursor;       // mouse cursor over the control ("mano.cur")
  std::string radio_value;  // the value a radio gives its option group
  // Drop lists and combos: the choices, "Text|#value" pairs as the runtime writes them.
  std::vector<std::string> choices;
  std::vector<std::string> choice_values;
  // Lists: format, rows, the selected row (1-based, 0 for none), the first row shown.
  std::string format;
  std::vector<ListRow> rows;
  int selected = 0;
  int progress = 0, range_low = 0, range_high = 100;  // progress bars and spin boxes
  std::vector<int> alerts;                            // keys alerted on the control
  int key = 0;             // a button's own key, which presses it from anywhere in the window
  int page = 0, zoom = 0;  // page images: the page shown (1-based) and its zoom in percent
  // An entry laid over a list's cell, as a row edited in the list: the list's control number, the
  // row among those shown (0-based; one past the last lies where it would follow) and the column
  // (0-based). A back end that draws the list places the entry exactly on that cell; x, y, width
  // and height stay the estimate in dialog units. `list` 0: the entry's own geometry stands.
  struct OverCell {
    int list = 0, row = 0, column = 0;
    bool operator==(const OverCell&) const = default;
  } over_cell;

  bool Focusable() const;
  bool operator==(const ControlState&) const = default;
};

struct StatusZone {
  int width = 0;  // dialog units; -1 takes what is left
  std::string text;
  // How the zone's text shows: its weight (kFontBold; 0 the window's own) and its colour
  // (0x00BBGGRR; kNoColor the window's own).
  int weight = 0;
  Color color = kNoColor;
  bool operator==(const StatusZone&) const = default;
};

struct WindowState {
  int id = 0;  // process-wide window number
  int thread = 0;
  WindowKind kind = WindowKind::Dialog;
  std::string title;
  std::string procedure;  // the procedure that owns it (its section in the program INI)
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  bool default_position = true;             // placed by the back end when opened
  bool maximized = false;
  bool resizable = false;
  int min_width = 0, min_height = 0;  // dialog units; a resizable window is not made smaller
  bool hidden = false;
  bool enabled = true;        // false while a window called on the same thread is open above it
  bool close_enabled = true;  // the Close item of the system menu
  std::string icon;
  std::string wallpaper;  // background picture ("FondoKV.jpg"); empty for none
  Font font;
  Color bg = kNoColor;
  std::vector<StatusZone> status;
  std::vector<int> alerts;  // keys alerted on the whole window
  int focus = 0;            // the control with the focus
  int timer = 0;            // hundredths of a second; 0 for none
  bool busy = false;        // the wait cursor over the window
  bool operator==(const WindowState&) const = default;
};

}  // namespace merix::rt
