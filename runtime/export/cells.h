// What every format writer shares: a cell read from its display text and picture, text cleaned
// of the characters XML and HTML forbid, the running totals, and the interface each writer
// implements. Details of the export library; callers use export.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/outcome.h"
#include "runtime/export/export.h"

namespace merix::rt::exports {

// The text without control characters (C0 other than tab and line ends, DEL and C1), invalid
// UTF-8 replaced by U+FFFD: "a\x01b" gives "ab".
std::string CleanText(std::string_view text);
// The same into `out`, whose room is used again (rows are cleaned cell by cell).
void CleanText(std::string_view text, std::string& out);

// Day 61 of the spreadsheets' count is 1 March 1900; earlier days they count wrongly.
inline constexpr long kFirstSheetDay = 36222;   // 1 March 1900 as a day number
inline constexpr long kSheetDayOffset = 36161;  // day number of the spreadsheets' day 0

struct Cell {
  enum class Kind { kText, kNumber, kDate, kEmpty };
  Kind kind = Kind::kText;
  std::string text;      // cleaned display text, trimmed for numbers and dates
  core::Decimal number;  // kNumber
  long day = 0;          // kDate: the day number
};

// What a column has learnt of its texts while reading them (ReadCell), so that a text like one
// already read is not put through the picture engine again: whether a number of each shape (its
// text with the digits 1-9 masked) reads back as the picture writes it, and the day each date
// text reads as. Each holds at most kMostRemembered entries; past that, texts are read in full.
struct CellMemo {
  static constexpr std::size_t kMostRemembered = 4096;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, bool, Hash, std::equal_to<>> number_shapes;
  // nullopt: the text does not read as a date.
  std::unordered_map<std::string, std::optional<std::int64_t>, Hash, std::equal_to<>> dates;
  std::string shape;  // room for the shape being looked up
};

// How a column's picture reads its cells.
struct ColumnKind {
  bool number = false;  // "@n": numeric cells
  bool date = false;    // "@d": date cells
  int places = 0;       // a number picture's decimals
  // Only for the one picture the kind was made for (each copy learns on its own).
  mutable CellMemo memo;
};
ColumnKind KindOf(std::string_view picture);

// A display text read by its column into `cell`: a number picture gives a number (text when it
// does not read), a date picture a date (empty for day 0, text before 1 March 1900), others text.
void ReadCell(std::string_view text, std::string_view picture, const ColumnKind& kind, Cell& cell);

// A display text as the text formats write it, not read back: numbers and dates trimmed (a
// number column's cell marked kNumber for alignment, its `number` left 0), blank ones empty.
void ShownCell(std::string_view text, const ColumnKind& kind, Cell& cell);

// Year-month-day of a day number: "2025-03-05".
std::string IsoDate(long day);

// One total per column, empty for columns without a total.
struct Totals {
  explicit Totals(const ExportLayout& layout);
  void Add(const std::vector<Cell>& row);
  bool Any() const { return any_; }
  // The sum of column `c` as a cell (a number with the column's decimals), or an empty cell.
  Cell Of(std::size_t c) const;

 private:
  const ExportLayout& layout_;
  std::vector<ColumnKind> kinds_;
  std::vector<core::Decimal> sums_;
  bool any_ = false;
};

// Why a system call failed (an errno value), in Spanish: "no queda espacio en el disco".
std::string SpanishReason(int error);

// A file written through the C library, every write checked; the first failure is kept.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
  core::Outcome Open(const std::filesystem::path& file);
  void Write(std::string_view text);
  // Rows are appended to Buffer() and handed on by Spill() once it holds enough; Write and
  // Close hand on what it holds first.
  std::string& Buffer() { return buffer_; }
  void Spill();
  // Flushes and closes; the first failure of any write, the flush or the close. Failures read as
  // their reason alone (SpanishReason); WriteExport names the file.
  core::Outcome Close();

 private:
  static constexpr std::size_t kSpillSize = 64 * 1024;
  void Flush();
  void Put(std::string_view text);
  std::FILE* file_ = nullptr;
  int error_ = 0;
  std::string buffer_;
};

// A format: Begin once, Row per row, End once with the totals; each may fail with its reason.
class FormatWriter {
 public:
  virtual ~FormatWriter() = default;
  virtual core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) = 0;
  virtual core::Outcome Row(const std::vector<Cell>& cells) = 0;
  virtual core::Outcome End(const Totals& totals) = 0;
  // Whether the format writes numbers and dates as values (else only their display texts).
  virtual bool Typed() const { return false; }
};

std::unique_ptr<FormatWriter> MakeTextWriter();
std::unique_ptr<FormatWriter> MakeHtmlWriter();
std::unique_ptr<FormatWriter> MakeXmlWriter();
std::unique_ptr<FormatWriter> MakeXlsxWriter();
std::unique_ptr<FormatWriter> MakeOdsWriter();
std::unique_ptr<FormatWriter> MakeDocxWriter();

// "&", "<", ">" and quotes written as references, for XML and HTML texts and attributes.
std::string EscapeMarkup(std::string_view text);
// The same appended to `out`: EscapeMarkup("a<b") is "a&lt;b".
void AppendMarkup(std::string& out, std::string_view text);

}  // namespace merix::rt::exports
