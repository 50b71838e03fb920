// The report engine: bands go down the page from the printing area's top, after the page header;
// a band that does not fit above the page footer starts a new page, and a memo that is taller
// than the room left prints the lines that fit and goes on at the top of the next page. Sums and
// counts are kept per scope: the group (restarted after each group footer) and the whole report.
#include "runtime/report/layout.h"

#include <algorithm>

#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"

namespace merix::rt::report {

Control Label(Rect place, std::string text, Align align) {
  Control c;
  c.place = place;
  c.text = std::move(text);
  c.align = align;
  return c;
}

Control Field(Rect place, std::function<core::PictureValue()> value, std::string picture,
              Align align) {
  Control c = Label(place, {}, align);
  c.kind = ControlKind::kField;
  c.value = std::move(value);
  c.picture = std::move(picture);
  return c;
}

Control Memo(Rect place, std::function<core::PictureValue()> value) {
  Control c = Field(place, std::move(value), {});
  c.kind = ControlKind::kMemo;
  return c;
}

Control PageNumber(Rect place, std::string picture, Align align) {
  Control c = Label(place, {}, align);
  c.kind = ControlKind::kPageNumber;
  c.picture = std::move(picture);
  return c;
}

Control PageTotal(Rect place, Align align) {
  Control c = Label(place, kPageTotalMark, align);
  c.kind = ControlKind::kPageTotal;
  return c;
}

Control Sum(Rect place, std::function<core::PictureValue()> value, std::string picture,
            Align align) {
  Control c = Field(place, std::move(value), std::move(picture), align);
  c.kind = ControlKind::kSum;
  return c;
}

Control Count(Rect place, std::string picture, Align align) {
  Control c = Label(place, {}, align);
  c.kind = ControlKind::kCount;
  c.picture = std::move(picture);
  return c;
}

Control Line(int x1, int y1, int x2, int y2, int pen) {
  Control c;
  c.kind = ControlKind::kLine;
  c.place = {x1, y1, x2 - x1, y2 - y1};
  c.pen = pen;
  return c;
}

Control Box(Rect place, int pen) {
  Control c;
  c.kind = ControlKind::kBox;
  c.place = place;
  c.pen = pen;
  return c;
}

namespace {

Font Effective(const Font& own, const Font& base) {
  Font f = base;
  if (!own.name.empty()) f.name = own.name;
  if (own.size > 0) f.size = own.size;
  if (own.color != kNoColor) f.color = own.color;
  if (own.style != 0) f.style = own.style;
  return f;
}

// Greedy line filling by words; a word wider than the line is cut by characters.
std::vector<std::string> Wrap(TextMeasure& measure, const std::string& text, const Font& font,
                              int width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string para = text.substr(start, end == std::string::npos ? end : end - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::string line;
    std::size_t at = 0;
    while (at < para.size()) {
      std::size_t next = para.find(' ', at);
      std::string word = para.substr(at, next == std::string::npos ? next : next - at + 1);
      at = next == std::string::npos ? para.size() : next + 1;
      if (measure.Width(font, line + word) <= width || line.empty()) {
        line += word;
        // A single word wider than the line: cut it where it stops fitting.
        while (measure.Width(font, line) > width && core::CharCount(line) > 1) {
          std::u32string chars = core::ToU32(line);
          std::size_t fit = 1;
          while (fit < chars.size() &&
                 measure.Width(font, core::ToUtf8(chars.substr(0, fit + 1))) <= width)
            ++fit;
          out.push_back(core::ToUtf8(chars.substr(0, fit)));
          line = core::ToUtf8(chars.substr(fit));
        }
      } else {
        out.push_back(core::Clip(line));
        line = word;
      }
    }
    out.push_back(core::Clip(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string CutToWidth(const Font& font, const std::string& text, int width) {
  TextMeasure measure;
  return measure.Cut(font, text, width);
}

std::string TextMeasure::Cut(const Font& font, const std::string& text, int width) {
  if (Width(font, text) <= width) return text;
  std::u32string chars = core::ToU32(text);
  // The widths grow with the characters kept: find the last count that fits by halving.
  std::size_t fit = 0, over = chars.size();
  while (over - fit > 1) {
    std::size_t mid = (fit + over) / 2;
    if (Width(font, core::ToUtf8(chars.substr(0, mid))) <= width)
      fit = mid;
    else
      over = mid;
  }
  return core::Clip(core::ToUtf8(chars.substr(0, fit)));
}

ReportEngine::ReportEngine(const Layout& layout, PageSpool& spool, int first_page)
    : layout_(layout), spool_(spool), first_page_(first_page) {
  auto sized = [](const Band& b) {
    Totals t;
    t.sums.resize(b.controls.size());
    return t;
  };
  if (layout_.group) group_ = sized(layout_.group->footer);
  report_ = sized(layout_.closing);
}

int ReportEngine::Bottom() const {
  return layout_.area.y + layout_.area.height - layout_.footer.height;
}

void ReportEngine::StartPage() {
  page_ = Page{layout_.page_width, layout_.page_height, {}};
  open_ = true;
  y_ = layout_.area.y;
  for (const Control& c : layout_.header.controls) Place(c, y_, nullptr, 0);
  y_ += layout_.header.height;
}

void ReportEngine::EndPage() {
  for (const Control& c : layout_.footer.controls) Place(c, Bottom(), nullptr, 0);
  spool_.Add(page_);
  page_.items.clear();
  open_ = false;
}

int ReportEngine::Lines(const Control& c, std::vector<std::string>& lines) const {
  Font f = Effective(c.font, layout_.font);
  lines = Wrap(measure_, c.value ? c.value().AsText() : c.text, f, c.place.width);
  return measure_.LineHeight(f);
}

void ReportEngine::Place(const Control& c, int top, Totals* totals, int extra_height) {
  Rect r = c.place;
  r.x += layout_.area.x;
  r.y += top;
  r.height += extra_height;
  auto text = [&](std::string s) {
    Font f = Effective(c.font, layout_.font);
    s = std::string(core::TrimBlanks(s));
    if (c.cut) s = measure_.Cut(f, s, r.width);
    page_.items.emplace_back(TextItem{r, std::move(s), f, c.align});
  };
  switch (c.kind) {
    case ControlKind::kLabel:
    case ControlKind::kPageTotal:
      text(c.text);
      break;
    case ControlKind::kField:
      text(core::FormatPicture(c.value(), c.picture));
      break;
    case ControlKind::kPageNumber:
      text(core::FormatPicture(first_page_ + spool_.Count(), c.picture));
      break;
    case ControlKind::kSum:
    case ControlKind::kCount: {
      core::PictureValue v;
      if (totals) {
        const Band* band =
            layout_.group && totals == &group_ ? &layout_.group->footer : &layout_.closing;
        auto index = static_cast<std::size_t>(&c - band->controls.data());
        if (c.kind == ControlKind::kSum)
          v = totals->sums[index];
        else
          v = static_cast<std::int64_t>(totals->count);
      }
      text(core::FormatPicture(v, c.picture));
      break;
    }
    case ControlKind::kLine:
      page_.items.emplace_back(LineItem{r.x, r.y, r.x + c.place.width, r.y + c.place.height, c.pen,
                                        c.font.color == kNoColor ? 0 : c.font.color});
      break;
    case ControlKind::kBox:
      page_.items.emplace_back(BoxItem{r, c.pen, 0, kNoColor});
      break;
    case ControlKind::kImage:
      page_.items.emplace_back(ImageItem{r, c.text});
      break;
    case ControlKind::kMemo:
      break;  // Print lays memos out line by line
  }
}

void ReportEngine::Print(const Band& band, Totals* totals) {
  if (band.Empty()) return;
  if (!open_) StartPage();
  // The memos' lines, and how much taller than the band they make it.
  struct Flow {
    const Control* c;
    std::vector<std::string> lines;
    int line_height;
    std::size_t done = 0;
  };
  std::vector<Flow> flows;
  int extra = 0;
  for (const Control& c : band.controls)
    if (c.kind == ControlKind::kMemo) {
      Flow f{&c, {}, 0};
      f.line_height = Lines(c, f.lines);
      extra = std::max(extra, static_cast<int>(f.lines.size()) * f.line_height - c.place.height);
      flows.push_back(std::move(f));
    }
  int height = band.height + extra;
  if (y_ + height > Bottom() && y_ > layout_.area.y + layout_.header.height) {
    EndPage();
    StartPage();
  }
  // Controls that start below every memo's place follow the memos' last line, at the distance
  // the design puts them from the memos' bottom (the rule under a text that grew).
  int memo_bottom = 0;
  for (const Flow& f : flows) memo_bottom = std::max(memo_bottom, f.c->place.y + f.c->place.height);
  auto below = [&](const Control& c) { return !flows.empty() && c.place.y >= memo_bottom; };
  for (const Control& c : band.controls)
    if (c.kind != ControlKind::kMemo && !below(c)) Place(c, y_, totals, 0);
  // Memo lines: as many as fit on this page, the rest at the top of the next ones.
  int top = y_;
  int end = top;  // where the memos end, on the page they end on
  bool continued = false;
  for (;;) {
    bool more = false;
    end = top;
    for (Flow& f : flows) {
      int y = top + (f.done == 0 ? f.c->place.y : 0);
      while (f.done < f.lines.size() && y + f.line_height <= Bottom()) {
        Rect r{f.c->place.x + layout_.area.x, y, f.c->place.width, f.line_height};
        page_.items.emplace_back(
            TextItem{r, f.lines[f.done], Effective(f.c->font, layout_.font), f.c->align});
        y += f.line_height;
        ++f.done;
      }
      end = std::max(end, y);
      more = more || f.done < f.lines.size();
    }
    if (!more) break;
    EndPage();
    StartPage();
    top = y_;
    continued = true;
    int rest = 0;
    for (const Flow& f : flows)
      rest = std::max(rest, static_cast<int>(f.lines.size() - f.done) * f.line_height);
    height = rest;
  }
  if (!continued) end = std::max(end, top + memo_bottom);  // a short text keeps the design's room
  for (const Control& c : band.controls)
    if (c.kind != ControlKind::kMemo && below(c)) Place(c, end - memo_bottom, totals, 0);
  y_ = flows.empty() ? top + height : std::max(top + height, end + band.height - memo_bottom);
}

void ReportEngine::Accumulate(const Band& band, Totals& totals) {
  ++totals.count;
  for (std::size_t i = 0; i < band.controls.size(); ++i) {
    const Control& c = band.controls[i];
    if (c.kind != ControlKind::kSum || !c.value) continue;
    if (auto d = c.value().AsDecimal()) totals.sums[i] += *d;
  }
}

void ReportEngine::Detail(int band) {
  if (layout_.group) {
    std::string key = layout_.group->key();
    if (key_ && *key_ != key) {
      Print(layout_.group->footer, &group_);
      group_.count = 0;
      std::fill(group_.sums.begin(), group_.sums.end(), core::Decimal());
    }
    if (!key_ || *key_ != key) Print(layout_.group->header, &group_);
    key_ = key;
    Accumulate(layout_.group->footer, group_);
  }
  Accumulate(layout_.closing, report_);
  ++details_;
  Print(layout_.details.at(static_cast<std::size_t>(band)), nullptr);
}

void ReportEngine::Finish() {
  if (details_ == 0 && !open_) return;
  if (layout_.group && key_) Print(layout_.group->footer, &group_);
  Print(layout_.closing, &report_);
  if (open_) EndPage();
}

}  // namespace merix::rt::report
