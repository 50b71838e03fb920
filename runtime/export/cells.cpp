// Cells of an export: the display text read back by its picture into a number or a date, the
// text cleaned of forbidden characters, and the exact running totals.
#include "runtime/export/cells.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// Where the run of printable ASCII characters (0x20 to 0x7E) from `i` ends, looked at eight
// bytes at a time; it may stop short of the run's end, never past it.
std::size_t PrintableAsciiUpTo(std::string_view s, std::size_t i) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  while (i + 8 <= s.size()) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    std::uint64_t del = x ^ (kOnes * 0x7F);
    // Bytes of 0x80 and up, below 0x20 or equal to 0x7F (the usual test for a byte below n).
    if ((x | ((x - kOnes * 0x20) & ~x) | ((del - kOnes) & ~del)) & kHigh) break;
    i += 8;
  }
  return i;
}

bool Forbidden(char32_t cp) {
  if (cp < 0x20) return cp != '\t' && cp != '\n' && cp != '\r';
  return (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}

std::string_view Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void TrimInPlace(std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  if (e == std::string::npos) {
    s.clear();
    return;
  }
  s.erase(e + 1);
  s.erase(0, s.find_first_not_of(' '));
}

// A cell made ready for its next text, its room kept.
void Fresh(Cell& cell) {
  cell.kind = Cell::Kind::kText;
  cell.number = core::Decimal();
  cell.day = 0;
}

// Whether `value`, read from `shown` by QuickNumber, is written back as exactly `shown`. Texts of
// one shape (the digits 1-9 masked, zeros and every other character kept) hold values of one
// sign, with as many digits and zeros in the same places: the picture lays them all out alike,
// so what one of them gave answers for the others.
bool WritesBack(const core::Decimal& value, std::string_view shown, std::string_view picture,
                CellMemo& memo) {
  std::string& shape = memo.shape;
  shape.assign(shown);
  for (char& ch : shape)
    if (ch >= '1' && ch <= '9') ch = '9';
  if (auto it = memo.number_shapes.find(std::string_view(shape)); it != memo.number_shapes.end())
    return it->second;
  bool same = core::FormatPicture(value, picture) == shown;
  if (memo.number_shapes.size() < CellMemo::kMostRemembered)
    memo.number_shapes.emplace(shape, same);
  return same;
}

// The common case of a number cell, read without the picture engine's general reader: the text
// as the picture itself writes it, an optional "-", digits in groups and, with decimals, the last
// mark followed by exactly that many digits. The value is taken only when the picture writes it
// back as exactly `shown`; since every formatted value reads back to itself, that is the value
// (and the places) the general reader would give. nullopt: let the general reader decide.
std::optional<core::Decimal> QuickNumber(std::string_view shown, std::string_view trimmed,
                                         std::string_view picture, int places, CellMemo& memo) {
  std::string_view t = trimmed;
  bool negative = !t.empty() && t.front() == '-';
  if (negative) t.remove_prefix(1);
  if (t.empty() || t.size() > 40) return std::nullopt;
  std::size_t fraction_at = t.size();
  if (places > 0) {
    if (t.size() < static_cast<std::size_t>(places) + 2) return std::nullopt;
    fraction_at = t.size() - static_cast<std::size_t>(places);
    char mark = t[fraction_at - 1];
    if (mark != '.' && mark != ',') return std::nullopt;
  }
  // The digits as one whole number of units, as Decimal::Parse reads "1234.50" (18 digits at
  // most, so that it fits).
  std::int64_t units = 0;
  int digits = 0;
  std::size_t whole_end = places > 0 ? fraction_at - 1 : t.size();
  auto digit = [&](char ch) {
    if (++digits > 18) return false;
    units = units * 10 + (ch - '0');
    return true;
  };
  for (std::size_t i = 0; i < whole_end; ++i) {
    char ch = t[i];
    if (ch >= '0' && ch <= '9') {
      if (!digit(ch)) return std::nullopt;
    } else if (ch != '.' && ch != ',') {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  for (std::size_t i = fraction_at; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9' || !digit(t[i])) return std::nullopt;
  std::optional<core::Decimal> v = core::Decimal::FromUnits(units, places);
  if (negative) v = -*v;
  if (!WritesBack(*v, shown, picture, memo)) return std::nullopt;
  return v;
}

}  // namespace

std::string CleanText(std::string_view text) {
  std::string out;
  CleanText(text, out);
  return out;
}

void CleanText(std::string_view text, std::string& out) {
  // Runs of characters that stay go in whole; most texts are one such run.
  out.clear();
  std::size_t run = 0, i = 0;
  auto cut = [&](std::size_t to) { out.append(text.substr(run, to - run)); };
  while (i < text.size()) {
    i = PrintableAsciiUpTo(text, i);
    if (i >= text.size()) break;
    auto b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r') {
      ++i;
      continue;
    }
    // A letter of two bytes (the Spanish ones) stays unless it is a C1 control character.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size()) {
      auto c = static_cast<unsigned char>(text[i + 1]);
      if ((c & 0xC0) == 0x80 && (b != 0xC2 || c >= 0xA0)) {
        i += 2;
        continue;
      }
    }
    char32_t cp = 0;
    int n = b < 0x80 ? 0 : DecodeOne(text, i, cp);
    if (n > 0 && !Forbidden(cp)) {
      i += static_cast<std::size_t>(n);
      continue;
    }
    cut(i);
    if (b >= 0x80 && n == 0) out += "\xEF\xBF\xBD";  // not UTF-8
    i += n > 0 ? static_cast<std::size_t>(n) : 1;
    run = i;
  }
  if (run == 0) {
    out.assign(text);
  } else {
    cut(text.size());
  }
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

void ShownCell(std::string_view text, const ColumnKind& kind, Cell& cell) {
  Fresh(cell);
  CleanText(text, cell.text);
  if (kind.number || kind.date) {
    TrimInPlace(cell.text);
    if (cell.text.empty())
      cell.kind = Cell::Kind::kEmpty;
    else if (kind.number)
      cell.kind = Cell::Kind::kNumber;
  }
}

void ReadCell(std::string_view text, std::string_view picture, const ColumnKind& kind, Cell& cell) {
  Fresh(cell);
  CleanText(text, cell.text);
  if (!kind.number && !kind.date) return;
  std::string_view trimmed = Trim(cell.text);
  if (trimmed.empty()) {
    cell.kind = Cell::Kind::kEmpty;
    cell.text.clear();
    return;
  }
  if (kind.number) {
    std::optional<core::Decimal> v =
        QuickNumber(cell.text, trimmed, picture, kind.places, kind.memo);
    if (!v) {
      core::Deformatted d = core::DeformatPicture(trimmed, picture);
      if (d) v = d.value->AsDecimal();
    }
    if (!v) return;
    cell.kind = Cell::Kind::kNumber;
    cell.number = *v;
    TrimInPlace(cell.text);
    return;
  }
  // Dates repeat from row to row: each text is read through the picture once.
  std::optional<std::int64_t> day;
  auto& dates = kind.memo.dates;
  if (auto it = dates.find(trimmed); it != dates.end()) {
    day = it->second;
  } else {
    core::Deformatted d = core::DeformatPicture(trimmed, picture);
    if (d) day = d.value->AsInteger();
    if (dates.size() < CellMemo::kMostRemembered) dates.emplace(std::string(trimmed), day);
  }
  if (!day) return;
  TrimInPlace(cell.text);
  if (*day == 0) {
    cell.kind = Cell::Kind::kEmpty;
    cell.text.clear();
  } else if (*day >= kFirstSheetDay) {
    cell.kind = Cell::Kind::kDate;
    cell.day = static_cast<long>(*day);
  }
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
  // Amounts of one column carry the same places: their units add as whole numbers, which is what
  // Decimal's sum gives while far from its limit (2^127 units); else Decimal's own sum.
  constexpr core::Int128 kFar = core::Int128(1) << 120;
  for (std::size_t c = 0; c < row.size() && c < sums_.size(); ++c) {
    if (!layout_.columns[c].total || row[c].kind != Cell::Kind::kNumber) continue;
    core::Decimal& sum = sums_[c];
    const core::Decimal& n = row[c].number;
    if (sum.Places() == n.Places() && sum.Units() < kFar && sum.Units() > -kFar &&
        n.Units() < kFar && n.Units() > -kFar)
      sum = core::Decimal::FromUnits(sum.Units() + n.Units(), n.Places());
    else
      sum += n;
  }
}

Cell Totals::Of(std::size_t c) const {
  Cell cell;
  cell.kind = Cell::Kind::kEmpty;
  if (c >= sums_.size() || !layout_.columns[c].total || !kinds_[c].number) return cell;
  cell.kind = Cell::Kind::kNumber;
  cell.number = sums_[c];
  // The column's picture where the sum fits it, else the plain number.
  std::string shown(Trim(core::FormatPicture(sums_[c], layout_.columns[c].picture)));
  if (shown.empty() || shown.find('#') != std::string::npos)
    shown = sums_[c].ToString(kinds_[c].places);
  cell.text = shown;
  return cell;
}

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  AppendMarkup(out, text);
  return out;
}

void AppendMarkup(std::string& out, std::string_view text) {
  // Runs without a character to replace go in whole.
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* ref;
    switch (text[i]) {
      case '&':
        ref = "&amp;";
        break;
      case '<':
        ref = "&lt;";
        break;
      case '>':
        ref = "&gt;";
        break;
      case '"':
        ref = "&quot;";
        break;
      case '\'':
        ref = "&#39;";
        break;
      default:
        continue;
    }
    out.append(text.substr(from, i - from));
    out += ref;
    from = i + 1;
  }
  out.append(text.substr(from));
}

}  // namespace merix::rt::exports
