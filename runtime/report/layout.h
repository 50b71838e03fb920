// A report's layout declared as data, and the engine that prints records through it into pages.
// The layout names the page and its printing area, the page header and footer, the detail bands,
// an optional break on a key (with its own header and footer, whose sums restart at each key)
// and the closing band. Each control has its place inside its band, a font, an alignment and a
// picture of the runtime's picture engine; a memo control flows its text over as many lines, and
// pages, as it needs.
//
//   Layout l;
//   l.header = {300, {Label({0, 0, 2000, 150}, "Reporte de Provincias"),
//                     PageNumber({6000, 0, 800, 150}, "@n3"), Label({6800, 0, 300, 150}, "de"),
//                     PageTotal({7100, 0, 400, 150})}};
//   l.details = {{150, {Field({0, 0, 400, 150}, [&] { return rec.Codigo; }, "@n2")}}};
//   l.closing = {200, {Count({0, 0, 1000, 150}, "@n5")}};
//   ReportEngine e(l, spool);  for (...) e.Detail();  e.Finish();
//
// Not here: where the records come from (the report frame reads them) and how pages are shown.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/decimal.h"
#include "runtime/core/picture.h"
#include "runtime/report/page.h"

namespace merix::rt::report {

enum class ControlKind {
  kLabel,       // fixed text
  kField,       // a value through its picture
  kMemo,        // a text that flows over lines and pages within the control's width
  kPageNumber,  // the page's number through its picture
  kPageTotal,   // the number of pages ("?PP?" until output)
  kSum,         // the sum of a value over the details of its band's scope
  kCount,       // the number of details of its band's scope
  kLine,
  kBox,
  kImage,  // `text` is the image file
};

struct Control {
  ControlKind kind = ControlKind::kLabel;
  Rect place;  // inside the band
  std::string text;
  std::function<core::PictureValue()> value;  // fields, memos and sums
  std::string picture;
  Font font;  // empty name: the layout's font
  Align align = Align::kLeft;
  int pen = 10;      // lines and boxes
  bool cut = false;  // a text wider than its place loses the characters past its right edge
};

// What a control is, said shortly.
Control Label(Rect place, std::string text, Align align = Align::kLeft);
Control Field(Rect place, std::function<core::PictureValue()> value, std::string picture,
              Align align = Align::kLeft);
Control Memo(Rect place, std::function<core::PictureValue()> value);
Control PageNumber(Rect place, std::string picture, Align align = Align::kLeft);
Control PageTotal(Rect place, Align align = Align::kLeft);
Control Sum(Rect place, std::function<core::PictureValue()> value, std::string picture,
            Align align = Align::kRight);
Control Count(Rect place, std::string picture, Align align = Align::kRight);
Control Line(int x1, int y1, int x2, int y2, int pen = 10);
Control Box(Rect place, int pen = 10);

struct Band {
  int height = 0;  // before memos grow it
  std::vector<Control> controls;
  bool Empty() const { return height == 0 && controls.empty(); }
};

struct Break {
  std::function<std::string()> key;  // a new value starts a new group
  Band header, footer;               // the footer's sums and counts cover its group
};

struct Layout {
  int page_width = kA4Width, page_height = kA4Height;
  Rect area{500, 500, kA4Width - 1000, kA4Height - 1000};  // the printing area
  Font font{"Arial", 9};
  Band header, footer;        // at the top and the bottom of the printing area of every page
  std::vector<Band> details;  // Detail(n) prints band n
  std::optional<Break> group;
  Band closing;  // once after the last detail; its sums and counts cover the whole report
};

// Measures texts in a report's fonts, each font built once with its metrics for as long as the
// measure lives: a book measures a name and a category on every voucher, and a font and its
// metrics built anew for each text took longer than the measuring.
class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  // The width of `text` in `font`, in thousandths of an inch (through the fonts of output.cpp).
  double Width(const Font& font, std::string_view text);
  // The height of a line of `font`.
  int LineHeight(const Font& font);
  // The longest start of `text` (whole characters, trailing blanks dropped) that is at most
  // `width` wide in `font`.
  std::string Cut(const Font& font, const std::string& text, int width);

 private:
  struct Kept;
  Kept& Find(const Font& font);
  std::vector<std::unique_ptr<Kept>> kept_;
};

// Lays out bands into pages and hands each finished page to the spool.
class ReportEngine {
 public:
  // `layout` must outlive the engine. `first_page` numbers the first page.
  ReportEngine(const Layout& layout, PageSpool& spool, int first_page = 1);

  // Prints detail band `band` for the current record (the group's footer and header first when
  // the break key changed).
  void Detail(int band = 0);
  // Ends the report: the last group's footer, the closing band, the last page. Nothing when no
  // detail was printed.
  void Finish();
  // Pages finished so far (in the spool), and whether a page is in progress.
  int PagesDone() const { return spool_.Count(); }
  bool PageOpen() const { return open_; }
  // The number the last page finished carried; first_page - 1 before any.
  int LastPageNumber() const { return first_page_ + spool_.Count() - 1; }
  int Details() const { return details_; }

 private:
  struct Totals {
    std::vector<core::Decimal> sums;  // by control of the band
    long count = 0;
  };
  void Print(const Band& band, Totals* totals);
  void Accumulate(const Band& band, Totals& totals);
  void StartPage();
  void EndPage();
  int Bottom() const;  // where the page footer starts
  void Place(const Control& c, int top, Totals* totals, int extra_height);
  int Lines(const Control& c, std::vector<std::string>& lines) const;

  const Layout& layout_;
  PageSpool& spool_;
  int first_page_;
  Page page_;
  bool open_ = false;
  int y_ = 0;
  long details_ = 0;
  std::optional<std::string> key_;
  Totals group_, report_;
  mutable TextMeasure measure_;
};

// The width of `text` in `font`, in thousandths of an inch (through the fonts of output.cpp).
double TextWidth(const Font& font, std::string_view text);
// The longest start of `text` (whole characters, trailing blanks dropped) that is at most `width`
// wide in `font`: CutToWidth(f, "ABCDEF", TextWidth(f, "ABC")) == "ABC".
std::string CutToWidth(const Font& font, const std::string& text, int width);
// The height of a line of `font`.
int LineHeight(const Font& font);

}  // namespace merix::rt::report
