// The formats that are XML inside a zip file, written with minizip: the OpenDocument spreadsheet
// (ODS) and the word-processor table (DOCX). The zip's fixed parts are written whole; the part
// that holds the rows (content.xml, word/document.xml) is streamed into its entry a row at a
// time. Every minizip result is checked.
//
// ODS: "mimetype" first and stored (uncompressed, no extra field), META-INF/manifest.xml and
// content.xml with one table; numbers as float cells from their exact decimal text, dates as
// date cells. DOCX: [Content_Types].xml, _rels/.rels and word/document.xml with one table whose
// first row (the titles) repeats on every page.
#include <zip.h>

#include "runtime/export/cells.h"

namespace merix::rt::exports {
namespace {

// A zip being written, one entry at a time: Open(), then for each part Entry() or Start(), text
// and Finish(), and at the end Close(). Text reaches the entry by Write() or through Buffer() and
// Spill(), in the order it was given. After a failure the destructor closes what is still open and
// its result is ignored.
class ZipFile {
 public:
  ~ZipFile() {
    if (zip_) zipClose(zip_, nullptr);
  }
  core::Outcome Open(const std::filesystem::path& file) {
    zip_ = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    return zip_ ? core::Outcome::Ok()
                : core::Outcome::Fail("no se pudo crear el archivo comprimido");
  }
  // Starts entry `name`, stored (`compress` false) or deflated.
  core::Outcome Start(const char* name, bool compress) {
    zip_fileinfo info{};
    // The last argument asks for zip64, which a streamed entry needs to grow past 4 GiB, since its
    // size is not known at the start. It also adds an extra field to the entry's header, so it is
    // left off for a stored entry, here "mimetype".
    int r = zipOpenNewFileInZip64(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr,
                                  compress ? Z_DEFLATED : 0, compress ? 6 : 0, compress ? 1 : 0);
    return Checked(r);
  }
  core::Outcome Write(std::string_view text) {
    // Buffered rows go first, or a closing tail would land before the last rows.
    if (core::Outcome o = Flush(); !o) return o;
    return Put(text);
  }
  // Rows are appended to Buffer() and go into the entry by Spill() once it holds enough.
  std::string& Buffer() { return buffer_; }
  // With rows of 200 bytes, the 328th brings the buffer to 65600 bytes, past the 65536 of
  // kSpillSize, and all of it goes out in one call to the library.
  core::Outcome Spill() { return buffer_.size() < kSpillSize ? core::Outcome::Ok() : Flush(); }
  core::Outcome Finish() {
    if (core::Outcome o = Flush(); !o) return o;
    return Checked(zipCloseFileInZip(zip_));
  }
  core::Outcome Entry(const char* name, std::string_view text, bool compress = true) {
    if (core::Outcome o = Start(name, compress); !o) return o;
    if (core::Outcome o = Write(text); !o) return o;
    return Finish();
  }
  core::Outcome Close() {
    // zipClose() frees the handle whatever it returns, so zip_ is cleared first and the destructor
    // finds nothing to close. The call writes the zip's directory, without which readers do not
    // find the entries.
    zipFile z = zip_;
    zip_ = nullptr;
    return Checked(zipClose(z, nullptr));
  }

 private:
  static constexpr std::size_t kSpillSize = 64 * 1024;
  core::Outcome Flush() {
    core::Outcome o = Put(buffer_);
    buffer_.clear();
    return o;
  }
  core::Outcome Put(std::string_view text) {
    if (text.empty()) return core::Outcome::Ok();
    // minizip takes the length as an unsigned, so one piece must stay under 4 GiB; while rows
    // stream, the buffer goes past kSpillSize by one row at most.
    return Checked(zipWriteInFileInZip(zip_, text.data(), static_cast<unsigned>(text.size())));
  }
  static core::Outcome Checked(int r) {
    if (r == ZIP_OK) return core::Outcome::Ok();
    return core::Outcome::Fail(r == ZIP_ERRNO
                                   ? SpanishReason(errno)
                                   : "falló la compresión (código " + std::to_string(r) + ")");
  }
  zipFile zip_ = nullptr;
  std::string buffer_;
};

// ---- ODS ------------------------------------------------------------------------------------

constexpr const char* kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

// Cell text as ODF paragraph content: line ends as line breaks, tabs as tabs, runs of blanks
// and a leading blank as counted spaces (ODF collapses plain blanks).
void AppendOdfText(std::string& out, std::string_view t) {
  std::size_t from = 0;  // the start of the run of plain characters not yet written
  auto plain_up_to = [&](std::size_t i) { AppendMarkup(out, t.substr(from, i - from)); };
  for (std::size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch == '\r') {
      plain_up_to(i);
      from = i + 1;
      // "a\r\nb" gives one break: the CR only ends the run and the LF writes the break. A CR alone
      // writes its own.
      if (i + 1 < t.size() && t[i + 1] == '\n') continue;
      out += "<text:line-break/>";
    } else if (ch == '\n') {
      plain_up_to(i);
      from = i + 1;
      out += "<text:line-break/>";
    } else if (ch == '\t') {
      plain_up_to(i);
      from = i + 1;
      out += "<text:tab/>";
    } else if (ch == ' ' && (i == 0 || t[i - 1] == ' ' || i + 1 == t.size())) {
      // A single blank between words stays plain. In "a   b" the first blank is plain and the
      // other two become one element with a count of 2. A blank that opens the text, or a single
      // one that closes it, is written as an element too.
      plain_up_to(i);
      std::size_t n = 1;
      while (i + n < t.size() && t[i + n] == ' ') ++n;
      if (n == 1)
        out += "<text:s/>";
      else
        out += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
      i += n - 1;
      from = i + 1;
    }
  }
  plain_up_to(t.size());
}
std::string OdfText(std::string_view text) {
  std::string out;
  AppendOdfText(out, text);
  return out;
}

// Writes the fixed parts in Begin() and leaves content.xml open; Row() adds to it and End()
// finishes the table, the entry and the zip in that order. Whatever the rows refer to, such as the
// cell styles, has to be in the head, which has gone to the zip before the first row.
class OdsWriter : public FormatWriter {
 public:
  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    if (core::Outcome o = zip_.Open(file); !o) return o;
    // ODF readers may tell the file's type from its first bytes, so nothing may be added before
    // this entry.
    if (core::Outcome o = zip_.Entry("mimetype", kOdsMime, false); !o) return o;
    // Lists the parts of the package; a part added to the zip needs its line here.
    std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\""
        " manifest:media-type=\"" +
        std::string(kOdsMime) +
        "\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    if (core::Outcome o = zip_.Entry("META-INF/manifest.xml", manifest); !o) return o;
    // Only one entry can be open at a time, so any other part has to be written before this one.
    if (core::Outcome o = zip_.Start("content.xml", true); !o) return o;
    columns_ = layout.columns.size();
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " office:version=\"1.2\">\n<office:automatic-styles>\n"
        "<number:date-style style:name=\"Nfecha\"><number:day number:style=\"long\"/>"
        "<number:text>/</number:text><number:month number:style=\"long\"/>"
        "<number:text>/</number:text><number:year number:style=\"long\"/></number:date-style>\n"
        "<style:style style:name=\"cefecha\" style:family=\"table-cell\""
        " style:data-style-name=\"Nfecha\"/>\n"
        "<style:style style:name=\"cetitulo\" style:family=\"table-cell\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>\n";
    for (std::size_t c = 0; c < columns_; ++c) {
      // Column 3 gets the data style "Nnum3" and the cell style "cenum3"; AppendCell() builds the
      // same name from its index, so the two must change together.
      std::string n = std::to_string(c + 1);
      head +=
          "<number:number-style style:name=\"Nnum" + n +
          "\"><number:number number:decimal-places=\"" +
          std::to_string(KindOf(layout.columns[c].picture).places) +
          "\" number:min-integer-digits=\"1\" number:grouping=\"true\"/></number:number-style>\n"
          "<style:style style:name=\"cenum" +
          n + "\" style:family=\"table-cell\" style:data-style-name=\"Nnum" + n + "\"/>\n";
    }
    head +=
        "</office:automatic-styles>\n<office:body>\n<office:spreadsheet>\n<table:table"
        " table:name=\"" +
        EscapeMarkup(SheetTitle(layout.title)) + "\">\n<table:table-column";
    if (columns_ > 1) head += " table:number-columns-repeated=\"" + std::to_string(columns_) + "\"";
    head += "/>\n<table:table-row>";
    for (const ExportColumn& c : layout.columns)
      head +=
          "<table:table-cell table:style-name=\"cetitulo\" office:value-type=\"string\">"
          "<text:p>" +
          OdfText(CleanText(c.title)) + "</text:p></table:table-cell>";
    head += "</table:table-row>\n";
    return zip_.Write(head);
  }

  bool Typed() const override { return true; }
  core::Outcome Row(const std::vector<Cell>& cells) override {
    std::string& row = zip_.Buffer();
    row += "<table:table-row>";
    for (std::size_t c = 0; c < cells.size(); ++c) AppendCell(row, cells[c], c);
    row += "</table:table-row>\n";
    return zip_.Spill();
  }

  core::Outcome End(const Totals& totals) override {
    std::string tail;
    if (totals.Any()) {
      tail += "<table:table-row>";
      for (std::size_t c = 0; c < columns_; ++c) {
        Cell t = totals.Of(c);
        // A first column without a total gives its place to the label; as kText it goes through
        // the string branch of AppendCell().
        if (c == 0 && t.kind == Cell::Kind::kEmpty) t = Cell{Cell::Kind::kText, "Totales", {}, 0};
        tail += CellXml(t, c);
      }
      tail += "</table:table-row>\n";
    }
    tail += "</table:table>\n</office:spreadsheet>\n</office:body>\n</office:document-content>\n";
    if (core::Outcome o = zip_.Write(tail); !o) return o;
    if (core::Outcome o = zip_.Finish(); !o) return o;
    return zip_.Close();
  }

 private:
  static std::string SheetTitle(std::string_view title) {
    std::string t = CleanText(title);
    return t.empty() ? std::string("Hoja1") : t;
  }
  static std::string CellXml(const Cell& cell, std::size_t c) {
    std::string out;
    AppendCell(out, cell, c);
    return out;
  }
  // A number or date cell carries its value twice: the attribute is what the spreadsheet
  // calculates with, the paragraph is the display text.
  static void AppendCell(std::string& out, const Cell& cell, std::size_t c) {
    switch (cell.kind) {
      case Cell::Kind::kEmpty:
        // These cells have no address, only their order in the row: leaving a blank out would move
        // the later cells one column to the left.
        out += "<table:table-cell/>";
        return;
      case Cell::Kind::kNumber:
        out += "<table:table-cell table:style-name=\"cenum";
        out += std::to_string(c + 1);
        out += "\" office:value-type=\"float\" office:value=\"";
        // The number's own text, not the display text, which may read -12,50 where the attribute
        // needs a decimal point. The value does not pass through a double, as it does in the XLSX
        // writer.
        out += cell.number.ToString();
        out += "\"><text:p>";
        AppendOdfText(out, cell.text);
        out += "</text:p></table:table-cell>";
        return;
      case Cell::Kind::kDate:
        out +=
            "<table:table-cell table:style-name=\"cefecha\" office:value-type=\"date\""
            " office:date-value=\"";
        // The attribute takes the date as year, month and day in ISO form, whatever the picture of
        // the display text.
        out += IsoDate(cell.day);
        out += "\"><text:p>";
        AppendOdfText(out, cell.text);
        out += "</text:p></table:table-cell>";
        return;
      case Cell::Kind::kText:
        break;
    }
    if (cell.text.empty()) {
      out += "<table:table-cell/>";
      return;
    }
    out += "<table:table-cell office:value-type=\"string\"><text:p>";
    AppendOdfText(out, cell.text);
    out += "</text:p></table:table-cell>";
  }

  ZipFile zip_;
  std::size_t columns_ = 0;
};

// ---- DOCX -----------------------------------------------------------------------------------

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\""
    " ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>\n";

// Tells the reader which part is the main document. The target has to match the name of the entry
// started in Begin(), as must the part name in kContentTypes, which has a leading slash there.
constexpr const char* kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>\n";

// A paragraph of runs: line ends as breaks, tabs as tabs, blanks kept.
void AppendWordParagraph(std::string& p, std::string_view text, bool bold, bool right) {
  p += "<w:p>";
  // The schema fixes the order: w:pPr comes first in the paragraph and w:rPr first in the run,
  // before any text.
  if (right) p += "<w:pPr><w:jc w:val=\"right\"/></w:pPr>";
  p += "<w:r>";
  if (bold) p += "<w:rPr><w:b/></w:rPr>";
  std::size_t from = 0;  // the start of the run of text not yet written
  auto flush = [&](std::size_t end) {
    // An empty piece writes no w:t. The paragraph itself is written even for an empty text,
    // because a table cell must hold at least one.
    if (end > from) {
      // Without xml:space a reader may drop blanks at the ends of the piece.
      p += "<w:t xml:space=\"preserve\">";
      AppendMarkup(p, text.substr(from, end - from));
      p += "</w:t>";
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch != '\r' && ch != '\n' && ch != '\t') continue;
    // CR LF is one break: the CR ends the run, the LF writes the break.
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flush(i);
      from = i + 1;
      continue;
    }
    // "a\tb\r\nc" gives the pieces a, b and c with a tab and one break between them, all in one
    // run.
    flush(i);
    from = i + 1;
    p += ch == '\t' ? "<w:tab/>" : "<w:br/>";
  }
  flush(text.size());
  p += "</w:r></w:p>";
}
std::string WordParagraph(std::string_view text, bool bold, bool right) {
  std::string p;
  AppendWordParagraph(p, text, bold, right);
  return p;
}

// Takes the same course as OdsWriter: the fixed parts first, then word/document.xml kept open
// until End(). A row's cells are paragraphs of display text; in Row() a cell's kind only decides
// its alignment.
class DocxWriter : public FormatWriter {
 public:
  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    if (core::Outcome o = zip_.Open(file); !o) return o;
    if (core::Outcome o = zip_.Entry("[Content_Types].xml", kContentTypes); !o) return o;
    if (core::Outcome o = zip_.Entry("_rels/.rels", kRels); !o) return o;
    if (core::Outcome o = zip_.Start("word/document.xml", true); !o) return o;
    columns_ = layout.columns.size();
    std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>\n" +
        WordParagraph(CleanText(layout.title), true, false) +
        "\n<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
        "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
        "</w:tblBorders></w:tblPr><w:tblGrid>";
    // One grid column per exported column: no width is given, and the table's own width is auto,
    // so the sizing is left to the reader.
    for (std::size_t c = 0; c < columns_; ++c) head += "<w:gridCol/>";
    head += "</w:tblGrid>\n<w:tr><w:trPr><w:tblHeader/></w:trPr>";
    for (const ExportColumn& c : layout.columns)
      head += "<w:tc>" + WordParagraph(CleanText(c.title), true, false) + "</w:tc>";
    head += "</w:tr>\n";
    return zip_.Write(head);
  }

  bool Typed() const override { return true; }
  core::Outcome Row(const std::vector<Cell>& cells) override {
    std::string& row = zip_.Buffer();
    row += "<w:tr>";
    for (const Cell& c : cells) {
      row += "<w:tc>";
      AppendWordParagraph(row, c.text, false, c.kind == Cell::Kind::kNumber);
      row += "</w:tc>";
    }
    row += "</w:tr>\n";
    return zip_.Spill();
  }

  core::Outcome End(const Totals& totals) override {
    std::string tail;
    if (totals.Any()) {
      tail += "<w:tr>";
      for (std::size_t c = 0; c < columns_; ++c) {
        Cell t = totals.Of(c);
        std::string text = c == 0 && t.kind == Cell::Kind::kEmpty ? "Totales" : t.text;
        tail += "<w:tc>" + WordParagraph(text, true, t.kind == Cell::Kind::kNumber) + "</w:tc>";
      }
      tail += "</w:tr>\n";
    }
    // w:sectPr has to be the last element of the body. Its sizes are in twentieths of a point: the
    // 1134 margins are 56.7 points. The width is the larger number because w:orient alone does not
    // swap the two.
    tail +=
        "</w:tbl>\n<w:p/><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
        "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\""
        " w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr>"
        "</w:body></w:document>\n";
    if (core::Outcome o = zip_.Write(tail); !o) return o;
    if (core::Outcome o = zip_.Finish(); !o) return o;
    return zip_.Close();
  }

 private:
  ZipFile zip_;
  std::size_t columns_ = 0;
};

}  // namespace

// Each export needs a writer of its own, since it holds the open zip and the buffer.
std::unique_ptr<FormatWriter> MakeOdsWriter() {
  return std::make_unique<OdsWriter>();
}
std::unique_ptr<FormatWriter> MakeDocxWriter() {
  return std::make_unique<DocxWriter>();
}

}  // namespace merix::rt::exports
