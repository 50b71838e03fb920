// The XLSX writer, over libxlsxwriter in its constant-memory mode (each row goes to the sheet's
// temporary file as it is written). Number columns become numeric cells shown with the column's
// decimals, date columns date cells; every library result is checked.
#include <xlsxwriter.h>

#include <mutex>

#include "runtime/export/cells.h"

namespace merix::rt::exports {
namespace {

// A sheet name: at most 31 characters, none of []:*?/\, not starting or ending with a quote.
std::string SheetName(std::string_view title) {
  std::string clean = CleanText(title), out;
  int kept = 0;
  for (std::size_t i = 0; i < clean.size() && kept < 31;) {
    auto b = static_cast<unsigned char>(clean[i]);
    // The first byte gives the character's length in UTF-8, so the limit counts characters and
    // none is cut in half: 0xC3 shifted right by 5 is 6, two bytes; 0xE2 shifted by 4 is 14,
    // three.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    std::string_view one = std::string_view(clean).substr(i, n);
    i += n;
    if (one.size() == 1 && std::string_view("[]:*?/\\\t\r\n").find(one[0]) != std::string::npos)
      continue;
    out += one;
    ++kept;
  }
  while (!out.empty() && (out.front() == '\'' || out.front() == ' ')) out.erase(0, 1);
  while (!out.empty() && (out.back() == '\'' || out.back() == ' ')) out.pop_back();
  return out.empty() ? std::string("Hoja1") : out;
}

// Closing a workbook writes its creation date through the C library's shared gmtime buffer: two
// exports closing at once on two threads would write each other's date. One closes at a time.
lxw_error CloseBook(lxw_workbook* book) {
  static std::mutex closing;
  std::lock_guard lock(closing);
  return workbook_close(book);
}

core::Outcome Checked(lxw_error e) {
  if (e == LXW_NO_ERROR) return core::Outcome::Ok();
  return core::Outcome::Fail(std::string("la biblioteca de hojas de cálculo informó: ") +
                             lxw_strerror(e));
}

// Number format codes are stored with comma and point whatever the reader's locale: 2 places give
// "#,##0.00", 0 give "#,##0".
std::string NumberFormat(int places) {
  return places > 0 ? "#,##0." + std::string(static_cast<std::size_t>(places), '0') : "#,##0";
}

// One workbook with one sheet. row_ is the row being written and only grows: Begin() writes the
// titles, Row() runs once per row, End() adds the totals and closes. If End() is not reached, the
// destructor closes the book.
class XlsxWriter : public FormatWriter {
 public:
  ~XlsxWriter() override {
    if (book_) CloseBook(book_);  // after a failure: frees what the library holds
  }

  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    lxw_workbook_options options{};
    // In this mode the library lets go of a row once a later one is begun, so rows must be written
    // from top to bottom.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    path_ = file.string();
    book_ = workbook_new_opt(path_.c_str(), &options);
    if (!book_) return core::Outcome::Fail("no se pudo crear el libro de hojas de cálculo");
    sheet_ = workbook_add_worksheet(book_, SheetName(layout.title).c_str());
    if (!sheet_) return core::Outcome::Fail("no se pudo crear la hoja");
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "dd/mm/yyyy");
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      ColumnKind k = KindOf(layout.columns[c].picture);
      // Two formats per column, as bold belongs to the format: the totals need the column's
      // decimals in bold. The workbook owns them and frees them when it closes.
      lxw_format* number = workbook_add_format(book_);
      format_set_num_format(number, NumberFormat(k.places).c_str());
      lxw_format* total = workbook_add_format(book_);
      format_set_num_format(total, NumberFormat(k.places).c_str());
      format_set_bold(total);
      numbers_.push_back(number);
      totals_.push_back(total);
      if (core::Outcome o = Checked(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c),
                                                         static_cast<lxw_col_t>(c), 16, nullptr));
          !o)
        return o;
      if (core::Outcome o =
              Checked(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c),
                                             CleanText(layout.columns[c].title).c_str(), bold_));
          !o)
        return o;
    }
    row_ = 1;
    return core::Outcome::Ok();
  }

  bool Typed() const override { return true; }
  // Needs no more cells than the layout has columns, since each cell's place indexes numbers_.
  core::Outcome Row(const std::vector<Cell>& cells) override {
    for (std::size_t c = 0; c < cells.size(); ++c)
      if (core::Outcome o = Put(cells[c], static_cast<lxw_col_t>(c), numbers_[c]); !o) return o;
    ++row_;
    return core::Outcome::Ok();
  }

  core::Outcome End(const Totals& totals) override {
    if (totals.Any()) {
      for (std::size_t c = 0; c < totals_.size(); ++c) {
        Cell t = totals.Of(c);
        // The label takes the first column only when that column has no total of its own.
        if (c == 0 && t.kind == Cell::Kind::kEmpty) t = Cell{Cell::Kind::kText, "Totales", {}, 0};
        if (core::Outcome o =
                Put(t, static_cast<lxw_col_t>(c), t.kind == Cell::Kind::kText ? bold_ : totals_[c]);
            !o)
          return o;
      }
    }
    lxw_workbook* book = book_;
    // Cleared before closing, because workbook_close() frees the book even when it fails and the
    // destructor must not close it again. The library assembles the file at this point, so late
    // write errors show up here.
    book_ = nullptr;
    return Checked(CloseBook(book));
  }

 private:
  core::Outcome Put(const Cell& cell, lxw_col_t col, lxw_format* number) {
    switch (cell.kind) {
      case Cell::Kind::kEmpty:
        // Nothing is written: a cell absent from the sheet reads as blank, and the others are
        // placed by their column number.
        return core::Outcome::Ok();
      case Cell::Kind::kNumber:
        return Checked(worksheet_write_number(sheet_, row_, col, cell.number.ToDouble(), number));
      case Cell::Kind::kDate:
        // A date cell is a plain number, the day moved to the sheet's own count of days; date_
        // makes it show as a date.
        return Checked(worksheet_write_number(
            sheet_, row_, col, static_cast<double>(cell.day - kSheetDayOffset), date_));
      case Cell::Kind::kText:
        if (cell.text.empty()) return core::Outcome::Ok();
        return Checked(worksheet_write_string(sheet_, row_, col, cell.text.c_str(), nullptr));
    }
    return core::Outcome::Ok();
  }

  std::string path_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format *bold_ = nullptr, *date_ = nullptr;
  std::vector<lxw_format*> numbers_, totals_;
  lxw_row_t row_ = 0;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeXlsxWriter() {
  return std::make_unique<XlsxWriter>();
}

}  // namespace merix::rt::exports
