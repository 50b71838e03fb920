/*
 * Turns a list's format text into columns and groups in one pass from left to right, without
 * backtracking. Run looks at the next character and hands over to Column or, after a "]", to
 * GroupModifiers; both read modifiers until AtColumnEnd sees the start of something else. They
 * share one read position, which each helper leaves just past what it consumed, and one counter
 * that numbers the row fields from column to column. Any error throws, so a caller gets a complete
 * format or none.
 */
#include "runtime/ui/listformat.h"

#include <algorithm>
#include <cctype>

namespace merix::rt {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  // Good for one call per Parser, since the result is moved out at the end.
  ListFormat Run() {
    std::vector<int> open_groups;  // first column of each "[" not closed yet
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '[') {
        ++pos_;
        open_groups.push_back(static_cast<int>(out_.columns.size()));
      } else if (c == ']') {
        ++pos_;
        if (open_groups.empty()) Fail("\"]\" sin \"[\"");
        ListGroup g;
        g.first = open_groups.back();
        g.last = static_cast<int>(out_.columns.size()) - 1;
        open_groups.pop_back();
        // Catches "[]", where the last column would come before the first.
        if (g.last < g.first) Fail("grupo sin columnas");
        if (Peek() == '(') Number();  // the group's own width: the columns already give it
        GroupModifiers(g);
        int index = static_cast<int>(out_.groups.size());
        // Inner groups close first and keep their columns; an outer group takes only those without
        // one. In "[[20L]30L]" column 0 belongs to group 0 and column 1 to group 1, though group 1
        // still spans both.
        for (int i = g.first; i <= g.last; ++i)
          if (out_.columns[i].group < 0) out_.columns[i].group = index;
        out_.groups.push_back(std::move(g));
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        Column();
      } else {
        Fail("se esperaba el ancho de una columna");
      }
    }
    if (!open_groups.empty()) Fail("falta \"]\"");
    return std::move(out_);
  }

 private:
  // Yields NUL past the end, so callers can test the next character without a bounds check.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  // A digit begins the next column's width, so columns need no separator: "20L30R" is two of them.
  // Numbers belonging to a modifier must therefore be consumed together with it.
  bool AtColumnEnd() const {
    char c = Peek();
    return c == '\0' || c == '[' || c == ']' || std::isdigit(static_cast<unsigned char>(c));
  }

  // The position reported is where reading stopped, counted from 1.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ListFormatError("Formato de lista no válido en la posición " + std::to_string(pos_ + 1) +
                          ": " + what + " (\"" + std::string(s_) + "\")");
  }

  int Digits() {
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("se esperaba un número");
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      value = value * 10 + (s_[pos_] - '0');
      // Checked at each digit, before the next multiplication, so the value cannot overflow an
      // int.
      if (value > 1000000) Fail("número demasiado grande");
      ++pos_;
    }
    return negative ? -value : value;
  }

  // "(n)"
  int Number() {
    ++pos_;  // "("
    int value = Digits();
    if (Peek() != ')') Fail("falta \")\"");
    ++pos_;
    return value;
  }

  // Skips "(...)" after a modifier whose arguments the lists of this program do not use.
  void SkipParens() {
    if (Peek() != '(') return;
    std::size_t close = s_.find(')', pos_);
    if (close == std::string_view::npos) Fail("falta \")\"");
    pos_ = close + 1;
  }

  // Expects the position on the opening delimiter. There is no escape: the text ends at the first
  // closing character.
  std::string Delimited(char end, const char* missing) {
    ++pos_;
    std::size_t close = s_.find(end, pos_);
    if (close == std::string_view::npos) Fail(missing);
    std::string text(s_.substr(pos_, close - pos_));
    pos_ = close + 1;
    return text;
  }

  // Leaves `align` untouched when the letter is not an alignment, which lets Header keep the
  // default it was given.
  static bool AlignOf(char c, Align& align) {
    switch (c) {
      case 'L':
        align = Align::Left;
        return true;
      case 'R':
        align = Align::Right;
        return true;
      case 'C':
        align = Align::Center;
        return true;
      case 'D':
        align = Align::Decimal;
        return true;
      default:
        return false;
    }
  }

  // "~text~" with an optional alignment and "(indent)".
  void Header(std::string& text, Align& align, int& indent) {
    text = Delimited('~', "falta el \"~\" que cierra el encabezado");
    if (AlignOf(Peek(), align)) {
      ++pos_;
      // Naming an alignment also drops the inherited indent: after "20L(2)", "~Nombre~" keeps
      // indent 2, while "~Nombre~L" gets 0.
      indent = Peek() == '(' ? Number() : 0;
    }
  }

  void Column() {
    ListColumn col;
    col.width = Digits();
    if (!AlignOf(Peek(), col.align)) Fail("se esperaba la alineación L, R, C o D");
    ++pos_;
    if (Peek() == '(') col.indent = Number();
    // Set before the modifiers are read, so that a header can override them.
    col.header_align = col.align;
    col.header_indent = col.indent;
    while (!AtColumnEnd()) {
      char c = Peek();
      switch (c) {
        case '|':
          col.right_border = true;
          ++pos_;
          break;
        case 'M':
          col.resizable = true;
          ++pos_;
          break;
        case 'F':
          col.fixed = true;
          ++pos_;
          break;
        case '_':
          col.underline = true;
          ++pos_;
          break;
        case '/':
          col.last_on_line = true;
          ++pos_;
          break;
        case '*':
          col.colors = true;
          ++pos_;
          break;
        case 'I':
          col.icon = true;
          ++pos_;
          break;
        case 'J':
          col.transparent_icon = true;
          ++pos_;
          break;
        case 'Y':
          col.style = true;
          ++pos_;
          break;
        case 'P':
          col.tip = true;
          ++pos_;
          break;
        case '?':
          col.locator = true;
          ++pos_;
          break;
        case 'T':
          ++pos_;
          col.tree = true;
          SkipParens();
          break;
        // Accepted with their arguments but not stored.
        case 'Z':
        case 'E':
        case 'S':
          ++pos_;
          SkipParens();
          break;
        case 'Q': {
          ++pos_;
          if (Peek() != '\'') Fail("se esperaba el texto del consejo entre comillas");
          col.default_tip = Delimited('\'', "falta la comilla que cierra el consejo");
          break;
        }
        case '#': {
          ++pos_;
          col.field = Digits();
          if (Peek() != '#') Fail("falta \"#\" tras el número de campo");
          ++pos_;
          // 0 is kept to mean that no number was given, so it cannot be asked for.
          if (col.field < 1) Fail("número de campo no válido");
          break;
        }
        case '~':
          Header(col.header, col.header_align, col.header_indent);
          break;
        case '@':
          // Delimited strips both signs; the leading one is put back because the picture is stored
          // with it.
          col.picture = "@" + Delimited('@', "falta la \"@\" que cierra la imagen");
          break;
        default:
          Fail(std::string("modificador desconocido \"") + c + "\"");
      }
    }
    // Numbered only after all modifiers are read, since those after "#n#" still change how many
    // fields the column takes. In "20L*#5#30R" the first column has its value in 5 and colours in
    // 6 to 9, so the second starts at 10.
    if (col.field == 0) col.field = next_field_;
    next_field_ = col.field + col.FieldCount();
    out_.columns.push_back(std::move(col));
  }

  void GroupModifiers(ListGroup& g) {
    while (!AtColumnEnd()) {
      char c = Peek();
      switch (c) {
        case '|':
          g.right_border = true;
          ++pos_;
          break;
        case 'M':
          g.resizable = true;
          ++pos_;
          break;
        case 'F':
          g.fixed = true;
          ++pos_;
          break;
        // Allowed on a group without effect.
        case '_':
        case '/':
          ++pos_;
          break;
        case '~':
          Header(g.header, g.header_align, g.header_indent);
          break;
        default:
          Fail(std::string("modificador de grupo desconocido \"") + c + "\"");
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int next_field_ = 1;
  ListFormat out_;
};

}  // namespace

// The highest field used, not a sum, because "#n#" can leave gaps or go back to lower numbers; 0
// without columns.
int ListFormat::RowFields() const {
  int fields = 0;
  for (const auto& c : columns) fields = std::max(fields, c.field + c.FieldCount() - 1);
  return fields;
}

// The texts are copied into the result, so `format` need only live through the call. An empty text
// gives a format without columns.
ListFormat ParseListFormat(std::string_view format) {
  return Parser(format).Run();
}

std::string FormatCell(const ListColumn& column, const core::PictureValue& value) {
  return column.picture.empty() ? value.AsText() : core::FormatPicture(value, column.picture);
}

}  // namespace merix::rt
