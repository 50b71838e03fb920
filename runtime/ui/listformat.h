// The list format strings of list controls: one text that lays out every column of a list, as
// "20L(2)|M~Nombre~L(2)@s40@". ParseListFormat turns it into columns (width, alignment with
// indent, borders, colours, icons, tips, header with its own alignment, picture) and groups of
// columns under one heading ("[...]|~Comprobante~"). It also numbers the row fields each column
// takes, so that a row of a list holds, per column: the value, then four colours ("*"), an icon
// ("I" or "J"), a tree level ("T"), a style ("Y") and a tip ("P"), in that order.
//
//   ParseListFormat("24L(2)~Cod.:~L(1)@n6@|M80L(2)~Descripcion~L(1)@s60@|M") gives two columns,
//   "Cod.:" 24 wide with picture "@n6" and "Descripcion" 80 wide with "@s60", both resizable.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/picture.h"

namespace merix::rt {

enum class Align { Left, Right, Center, Decimal };

struct ListColumn {
  int width = 0;  // dialog units; 0 hides the column
  Align align = Align::Left;
  int indent = 0;
  std::string header;
  Align header_align = Align::Left;  // the column's own alignment unless the header names one
  int header_indent = 0;
  std::string picture;            // with its leading "@", as "@s40"; empty for none
  bool right_border = false;      // "|"
  bool resizable = false;         // "M"
  bool fixed = false;             // "F"
  bool underline = false;         // "_"
  bool last_on_line = false;      // "/"
  bool colors = false;            // "*": four colour fields per row
  bool icon = false;              // "I": an icon number per row
  bool transparent_icon = false;  // "J": as "I", drawn transparent
  bool tree = false;              // "T": a tree level per row
  bool style = false;             // "Y": a style number per row
  bool tip = false;               // "P": a tip text per row
  std::string default_tip;        // Q'...'
  bool locator = false;           // "?"
  int group = -1;                 // index into ListFormat::groups, -1 for none
  int field = 0;                  // 1-based row field of the value

  bool Hidden() const { return width == 0; }
  // Row fields the column takes: the value and its colours, icon, tree level, style and tip.
  int FieldCount() const {
    return 1 + (colors ? 4 : 0) + ((icon || transparent_icon) ? 1 : 0) + (tree ? 1 : 0) +
           (style ? 1 : 0) + (tip ? 1 : 0);
  }
};

// Columns first..last (0-based, inclusive) under one heading.
struct ListGroup {
  int first = 0;
  int last = 0;
  std::string header;
  Align header_align = Align::Left;
  int header_indent = 0;
  bool right_border = false;
  bool resizable = false;
  bool fixed = false;
};

struct ListFormat {
  std::vector<ListColumn> columns;
  std::vector<ListGroup> groups;
  // Fields of a row that the columns take (the hidden fields of a row follow them).
  int RowFields() const;
};

class ListFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws ListFormatError, with the position and what was expected, for a malformed format.
ListFormat ParseListFormat(std::string_view format);

// A value as its column shows it: through the column's picture, or as plain text without one.
std::string FormatCell(const ListColumn& column, const core::PictureValue& value);

}  // namespace merix::rt
