// Painting pages with QPainter. The painter is scaled so that one logical unit is a thousandth of
// an inch on every device, and fonts are sized in pixels of that unit, so the same measures serve
// the layout (TextWidth), the PDF writer, the printer and the preview's images.
#include "runtime/report/output.h"

#include <unistd.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "runtime/report/layout.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/leftovers.h"
#include "runtime/ui/qt/fonts.h"

namespace merix::rt::report {
namespace {

// Turns spooled pages into a PDF file, a print job or a PNG image, and measures text with the
// fonts those outputs use. WritePdf and PrintPages choose page indexes, set the first page's
// layout, begin the painter and hand over to PaintAll, which reads one page at a time from the
// spool; WritePageImage paints its single page directly. Paint does the drawing for all three, so
// a change there shows in each output. TextMeasure builds its fonts through the same ReportFont,
// and this shared sizing is what keeps measured widths in step with painted ones.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000 pure blue.
// The caller chooses what kNoColor turns into.
QColor ToColor(Color c, QColor none) {
  if (c == kNoColor) return none;
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The font at its size in thousandths of an inch (a point is 1/72 inch).
// Whether two fonts make the same report font (the colour is the pen's, not the font's).
bool SameReportFont(const Font& a, const Font& b) {
  return a.name == b.name && a.size == b.size && a.style == b.style;
}

QFont ReportFont(const Font& font) {
  QFont f = qt::QtFont(font);
  // A size of zero or less falls back to 9 points, which gives 9 * 1000 / 72 = 125 units.
  int points = font.size > 0 ? font.size : 9;
  f.setPixelSize(static_cast<int>(std::lround(points * kInch / 72.0)));
  // Hinting would fit glyphs to one device's pixel grid; without it the advances scale evenly, so
  // a width measured for the layout holds at other resolutions.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void Paint(QPainter& p, const Page& page, int total, double dpi) {
  // The scale below multiplies into the painter's current transform. Without this save and the
  // restore at the end, a second page on the same painter would be scaled twice.
  p.save();
  // At 600 dpi the factor is 0.6, so 1000 units cover 600 device pixels, one inch.
  p.scale(dpi / kInch, dpi / kInch);
  const Font* font = nullptr;  // the one the painter has: a page's texts share a few
  for (const Item& item : page.items) {
    if (auto* t = std::get_if<TextItem>(&item)) {
      // The font is set again just when name, size or style differ from the previous text's. The
      // colour is not part of that comparison, so the pen is set for each text.
      if (!font || !SameReportFont(*font, t->font)) p.setFont(ReportFont(t->font));
      font = &t->font;
      p.setPen(ToColor(t->font.color, Qt::black));
      // TextDontClip lets a text larger than its place run past the edges; shortening it is the
      // layout's work, not the painter's.
      int flags = Qt::AlignTop | Qt::TextDontClip |
                  (t->align == Align::kRight    ? Qt::AlignRight
                   : t->align == Align::kCenter ? Qt::AlignHCenter
                                                : Qt::AlignLeft);
      QRectF r(t->place.x, t->place.y, t->place.width, t->place.height);
      p.drawText(r, flags, Q(WithPageTotal(t->text, total)));
    } else if (auto* l = std::get_if<LineItem>(&item)) {
      p.setPen(QPen(ToColor(l->color, Qt::black), l->width));
      p.drawLine(QLineF(l->x1, l->y1, l->x2, l->y2));
    } else if (auto* b = std::get_if<BoxItem>(&item)) {
      p.setPen(b->border == kNoColor ? QPen(Qt::NoPen)
                                     : QPen(ToColor(b->border, Qt::black), b->width));
      p.setBrush(b->fill == kNoColor ? QBrush(Qt::NoBrush) : QBrush(ToColor(b->fill, Qt::white)));
      p.drawRect(QRectF(b->place.x, b->place.y, b->place.width, b->place.height));
    } else if (auto* i = std::get_if<ImageItem>(&item)) {
      QImage image(Q(i->path));
      // An image that cannot be loaded is skipped and leaves its place empty; the rest of the page
      // still prints. A loaded one is stretched to fill its place.
      if (!image.isNull())
        p.drawImage(QRectF(i->place.x, i->place.y, i->place.width, i->place.height), image);
    }
  }
  p.restore();
}

// A page size is given upright; the orientation turns it, so a page wider than high is its
// upright size turned to landscape (not turned twice).
QPageLayout LayoutOf(const Page& page) {
  // A page of 11690 by 8270 gives an upright size of 8.27 by 11.69 inches plus Landscape. The zero
  // margins keep item positions counted from the paper's corner.
  const double width = std::min(page.width, page.height) / double(kInch);
  const double height = std::max(page.width, page.height) / double(kInch);
  return QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Inch),
                     page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

QByteArray Xmp(const PdfInfo& info) {
  // The texts go inside XML elements, so markup characters must be escaped: "A & B" becomes "A
  // &amp; B". A bare ampersand would make the whole packet malformed.
  auto esc = [](const std::string& s) { return Q(s).toHtmlEscaped().toUtf8(); };
  return QByteArray(
             "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
             "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
             "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
             "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>") +
         esc(info.title) +
         "</rdf:li></rdf:Alt></dc:title>\n<dc:description><rdf:Alt><rdf:li "
         "xml:lang='x-default'>" +
         esc(info.subject) + "</rdf:li></rdf:Alt></dc:description>\n<xmp:CreatorTool>" +
         esc(info.creator) + "</xmp:CreatorTool>\n<pdf:Producer>" + esc(info.producer) +
         "</pdf:Producer>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
         "<?xpacket end='w'?>";
}

// Paints the pages chosen by `pages` (0-based indexes) on a device that QPainter has begun.
template <class Device>
void PaintAll(Device& device, QPainter& p, const PageSpool& spool, const std::vector<int>& pages) {
  bool first = true;
  for (int index : pages) {
    Page page = spool.Get(index);
    // The first page exists as soon as the painter begins, so the caller must have set its layout
    // before that. For later pages the layout is set before newPage, because it takes effect on
    // the page started next.
    if (!first) {
      device.setPageLayout(LayoutOf(page));
      device.newPage();
    }
    first = false;
    // The total is the spool's count, not the number of pages chosen: printing pages 2 to 3 of 10
    // still shows 10.
    Paint(p, page, spool.Count(), device.resolution());
  }
}

}  // namespace

// One font with its metrics. Each is held through its own pointer, so a reference returned by Find
// stays valid when kept_ grows.
struct TextMeasure::Kept {
  Font font;
  QFont qfont;
  QFontMetricsF metrics;
};

TextMeasure::TextMeasure() = default;
// Defined here because destroying the kept entries needs the full Kept type, which the header only
// declares.
TextMeasure::~TextMeasure() = default;

// A linear search, enough for the few fonts of a report. Fonts that differ in colour share one
// entry, since colour does not change a width.
TextMeasure::Kept& TextMeasure::Find(const Font& font) {
  for (auto& k : kept_)
    if (SameReportFont(k->font, font)) return *k;
  QFont q = ReportFont(font);
  kept_.push_back(std::make_unique<Kept>(Kept{font, q, QFontMetricsF(q)}));
  return *kept_.back();
}

double TextMeasure::Width(const Font& font, std::string_view text) {
  return Find(font).metrics.horizontalAdvance(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int TextMeasure::LineHeight(const Font& font) {
  // Rounded up so that stacked lines do not overlap: a spacing of 140.2 becomes 141.
  return static_cast<int>(std::ceil(Find(font).metrics.lineSpacing()));
}

double TextWidth(const Font& font, std::string_view text) {
  TextMeasure measure;
  return measure.Width(font, text);
}

int LineHeight(const Font& font) {
  TextMeasure measure;
  return measure.LineHeight(font);
}

core::Outcome WritePdf(const PageSpool& spool, const std::filesystem::path& path,
                       const PdfInfo& info) {
  std::string name = PathText(path);
  SweepLeftovers(path.parent_path(), kReplacement);  // of runs that were killed
  std::filesystem::path temp;
  int fd = OpenTemporaryBeside(path, temp);
  if (fd < 0)
    return core::Outcome::Fail("No se pudo escribir el archivo PDF \"" + name +
                               "\": " + SystemErrorText(errno) + ".");
  ::close(fd);
  // Failures returned from here on go through this, which removes the temporary file and leaves
  // `path` untouched.
  auto fail = [&](std::string why) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return core::Outcome::Fail("No se pudo escribir el archivo PDF \"" + name + "\": " + why);
  };
  {
    QPdfWriter writer(Q(PathText(temp)));
    writer.setCreator(Q(info.creator));
    writer.setTitle(Q(info.title));
    writer.setDocumentXmpMetadata(Xmp(info));
    writer.setResolution(600);
    // Must come before begin, since PaintAll sets layouts from the second page on. An empty spool
    // keeps the writer's default layout.
    if (spool.Count() > 0) writer.setPageLayout(LayoutOf(spool.Get(0)));
    QPainter painter;
    if (!painter.begin(&writer)) return fail("no se pudo abrir para escribir.");
    std::vector<int> all(static_cast<std::size_t>(spool.Count()));
    for (int i = 0; i < spool.Count(); ++i) all[static_cast<std::size_t>(i)] = i;
    PaintAll(writer, painter, spool, all);
    if (!painter.end()) return fail("la escritura no terminó.");
  }
  std::error_code error;
  // On an error file_size returns the largest value rather than 0, so the error is tested as well.
  // The writer is already destroyed here, so its output is closed.
  if (std::filesystem::file_size(temp, error) == 0 || error) return fail("quedó vacío.");
  // Done before the rename, so the file appears under its final name with its mode already set.
  ApplyFolderMode(temp);  // made for its owner alone
  std::filesystem::rename(temp, path, error);
  if (error) return fail(error.message() + ".");
  return {};
}

core::Outcome PrintPages(const PageSpool& spool, const PrintJob& job) {
  int last = job.to > 0 ? std::min(job.to, spool.Count()) : spool.Count();
  int first = std::max(job.from, 1);
  // Also catches an empty spool, where last is 0 and first is 1; past this point `pages` has at
  // least one entry, which pages.front() relies on.
  if (first > last) return core::Outcome::Fail("No hay páginas para imprimir en el rango elegido.");
  QPrinter printer(QPrinter::HighResolution);
  int copies = std::max(job.copies, 1);
  std::vector<int> pages;
  if (!job.output_file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(job.output_file));
    // Two copies of pages 3 to 4 give the indexes 2, 3, 2, 3.
    for (int c = 0; c < copies; ++c)
      for (int i = first; i <= last; ++i) pages.push_back(i - 1);
  } else {
    if (!job.printer.empty()) printer.setPrinterName(Q(job.printer));
    printer.setCopyCount(copies);
    printer.setCollateCopies(true);
    for (int i = first; i <= last; ++i) pages.push_back(i - 1);
  }
  printer.setDocName(Q(job.name));
  // Puts the origin at the paper's corner instead of the printable area's, as item positions
  // expect.
  printer.setFullPage(true);
  printer.setPageLayout(LayoutOf(spool.Get(pages.front())));
  QPainter painter;
  std::string target = job.output_file.empty()
                           ? (job.printer.empty() ? "la impresora predeterminada" : job.printer)
                           : "\"" + job.output_file + "\"";
  std::error_code ignored;
  // Must be asked before begin, which can create the file. A file that was already there does not
  // get the folder's mode applied.
  const bool is_new =
      !job.output_file.empty() && !std::filesystem::exists(job.output_file, ignored);
  if (!painter.begin(&printer))
    return core::Outcome::Fail("No se pudo imprimir en " + target + ".");
  PaintAll(printer, painter, spool, pages);
  if (!painter.end()) return core::Outcome::Fail("La impresión en " + target + " no terminó.");
  if (is_new) ApplyFolderMode(job.output_file);
  return {};
}

bool WritePageImage(const PageSpool& spool, int index, int zoom, const std::filesystem::path& png) {
  if (index < 0 || index >= spool.Count() || zoom <= 0) return false;
  Page page = spool.Get(index);
  double dpi = 96.0 * zoom / 100.0;
  // At zoom 150 the resolution is 144 dpi, so a page 8270 wide becomes 1190 pixels, the fraction
  // dropped.
  QImage image(static_cast<int>(page.width * dpi / kInch),
               static_cast<int>(page.height * dpi / kInch), QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so the paper has to be painted first.
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Paint(p, page, spool.Count(), dpi);
  }
  return image.save(Q(PathText(png)), "PNG");
}

}  // namespace merix::rt::report
