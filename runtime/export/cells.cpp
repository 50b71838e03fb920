// Cells of an export: the display text read back by its picture into a number or a date, the
// text cleaned of forbidden characters, and the exact running totals.
#include "runtime/export/cells.h"

#include <cctype>
#include <cstdio>

#include "runtime/core/date.h"
#include "runtime/core/picture.h"

namespace merix::rt::exports {
namespace {

// The length of the UTF-8 sequence starting at `s[i]` and its code point; 0 when invalid.
int DecodeOne(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) return 0;
  cp = n == 1 ? b : b & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool Forbidden(char32_t cp) {
  if (cp < 0x20) return cp != '\t' && cp != '\n' && cp != '\r';
  return (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

}  // namespace

std::string CleanText(std::string_view text) {
  // Most texts are plain printable ASCII, which needs no decoding.
  bool plain = true;
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int n = DecodeOne(text, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (!Forbidden(cp)) out.append(text.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
  return out;
}

ColumnKind KindOf(std::string_view picture) {
  ColumnKind k;
  core::PictureKind p = core::KindOfPicture(picture);
  k.number = p == core::PictureKind::kNumber;
  k.date = p == core::PictureKind::kDate;
  if (!k.number) return k;
  // The decimals follow the separator mark ('.', '`' or 'v') as the picture's last digits.
  std::size_t end = picture.size();
  if (std::size_t tilde = picture.find('~'); tilde != std::string_view::npos && tilde > 2) {
    // A currency text after the number ("@n10.2~ $~") is not part of it.
    std::size_t first = picture.find_first_of("0123456789");
    if (first != std::string_view::npos && first < tilde) end = tilde;
  }
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(picture[end - 1]))) --end;
  std::size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(picture[start - 1]))) --start;
  if (start > 0 && start < end &&
      (picture[start - 1] == '.' || picture[start - 1] == '`' || picture[start - 1] == 'v' ||
       picture[start - 1] == 'V'))
    k.places = std::stoi(std::string(picture.substr(start, end - start)));
  return k;
}

Cell ShownCell(std::string_view text, const ColumnKind& kind) {
  Cell c;
  c.text = CleanText(text);
  if (kind.number || kind.date) {
    c.text = Trim(c.text);
    if (c.text.empty())
      c.kind = Cell::Kind::kEmpty;
    else if (kind.number)
      c.kind = Cell::Kind::kNumber;
  }
  return c;
}

Cell ReadCell(std::string_view text, std::string_view picture, const ColumnKind& kind) {
  Cell c;
  c.text = CleanText(text);
  if (!kind.number && !kind.date) return c;
  std::string trimmed = Trim(c.text);
  if (trimmed.empty()) {
    c.kind = Cell::Kind::kEmpty;
    c.text.clear();
    return c;
  }
  core::Deformatted d = core::DeformatPicture(trimmed, picture);
  if (!d) return c;
  if (kind.number) {
    std::optional<core::Decimal> v = d.value->AsDecimal();
    if (!v) return c;
    c.kind = Cell::Kind::kNumber;
    c.number = *v;
    c.text = trimmed;
    return c;
  }
  std::optional<std::int64_t> day = d.value->AsInteger();
  if (!day) return c;
  c.text = trimmed;
  if (*day == 0) {
    c.kind = Cell::Kind::kEmpty;
    c.text.clear();
  } else if (*day >= kFirstSheetDay) {
    c.kind = Cell::Kind::kDate;
    c.day = static_cast<long>(*day);
  }
  return c;
}

std::string IsoDate(long day) {
  core::CivilDate d = core::ToCivil(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

Totals::Totals(const ExportLayout& layout) : layout_(layout) {
  for (const ExportColumn& c : layout.columns) {
    kinds_.push_back(KindOf(c.picture));
    sums_.emplace_back(0);
    any_ = any_ || c.total;
  }
}

void Totals::Add(const std::vector<Cell>& row) {
  for (std::size_t c = 0; c < row.size() && c < sums_.size(); ++c)
    if (layout_.columns[c].total && row[c].kind == Cell::Kind::kNumber) sums_[c] += row[c].number;
}

Cell Totals::Of(std::size_t c) const {
  Cell cell;
  cell.kind = Cell::Kind::kEmpty;
  if (c >= sums_.size() || !layout_.columns[c].total || !kinds_[c].number) return cell;
  cell.kind = Cell::Kind::kNumber;
  cell.number = sums_[c];
  // The column's picture where the sum fits it, else the plain number.
  std::string shown = Trim(core::FormatPicture(sums_[c], layout_.columns[c].picture));
  if (shown.empty() || shown.find('#') != std::string::npos)
    shown = sums_[c].ToString(kinds_[c].places);
  cell.text = shown;
  return cell;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

}  // namespace merix::rt::exports
