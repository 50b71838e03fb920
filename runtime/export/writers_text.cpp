// The formats written as plain text: the text file, HTML and XML, and the checked file they write
// through.
//
// Text: UTF-8 with CRLF, the titles' line, then a line per row, then the totals' line when a
// column is totalled; fields joined by the separator, a field holding the separator, a quote or a
// line end quoted ("a;b" as "\"a;b\"", a quote doubled).
// HTML: an HTML5 document in UTF-8 with one table: titles in <thead>, rows in <tbody>, totals in
// <tfoot>.
// XML, in UTF-8:
//   <exportacion titulo="Clientes">
//     <columnas><columna n="1">Nombre</columna><columna n="2">Saldo</columna></columnas>
//     <fila><valor columna="1">Pérez</valor><valor columna="2">-12,50</valor></fila>
//     <totales><valor columna="2">-12,50</valor></totales>
//   </exportacion>
// n and columna count the exported columns from 1; <totales> holds the totalled columns only
// and is left out when none is. Values are the display texts.
#include <array>
#include <cerrno>
#include <cstring>

#include "runtime/export/cells.h"

namespace merix::rt::exports {
namespace {

constexpr const char* kTotalLabel = "Totales";

// The totals as display texts, "Totales" in the first column when it has no total.
std::vector<std::string> TotalTexts(const Totals& totals, std::size_t columns) {
  std::vector<std::string> out(columns);
  for (std::size_t c = 0; c < columns; ++c) out[c] = totals.Of(c).text;
  if (columns > 0 && totals.Of(0).kind == Cell::Kind::kEmpty) out[0] = kTotalLabel;
  return out;
}

}  // namespace

std::string SpanishReason(int error) {
  switch (error) {
    case ENOSPC:
      return "no queda espacio en el disco";
    case EACCES:
    case EPERM:
      return "no hay permiso para escribir en la carpeta";
    case ENOENT:
      return "la carpeta no existe";
    case EROFS:
      return "el disco es de solo lectura";
    case EDQUOT:
      return "se superó la cuota del disco";
    default:
      return "error del sistema " + std::to_string(error);
  }
}

namespace {

class TextWriter : public FormatWriter {
 public:
  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    sep_ = layout.separator;
    MarkSpecial();
    if (core::Outcome o = out_.Open(file); !o) return o;
    std::vector<std::string> titles;
    for (const ExportColumn& c : layout.columns) titles.push_back(CleanText(c.title));
    Line(titles);
    columns_ = layout.columns.size();
    return core::Outcome::Ok();
  }
  core::Outcome Row(const std::vector<Cell>& cells) override {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) out_.Buffer() += sep_;
      Field(cells[i].text);
    }
    out_.Buffer() += "\r\n";
    out_.Spill();
    return core::Outcome::Ok();
  }
  core::Outcome End(const Totals& totals) override {
    if (totals.Any()) Line(TotalTexts(totals, columns_));
    return out_.Close();
  }

 private:
  void Line(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) out_.Buffer() += sep_;
      Field(fields[i]);
    }
    out_.Buffer() += "\r\n";
    out_.Spill();
  }
  void Field(std::string_view f) {
    std::string& line = out_.Buffer();
    bool quote = NeedsQuotes(f);
    if (!quote) {
      line += f;
      return;
    }
    line += '"';
    for (char ch : f) {
      if (ch == '"') line += '"';
      line += ch;
    }
    line += '"';
  }
  // A field holding the separator, a quote or a line end; a one-character separator (the usual
  // ";") is looked for in the same pass.
  bool NeedsQuotes(std::string_view f) const {
    if (sep_.size() != 1)
      return (!sep_.empty() && f.find(sep_) != std::string::npos) ||
             f.find_first_of("\"\r\n") != std::string::npos;
    for (char ch : f)
      if (special_[static_cast<unsigned char>(ch)]) return true;
    return false;
  }
  // The characters that make a field quoted, for a one-character separator.
  void MarkSpecial() {
    special_.fill(false);
    for (char ch : {'"', '\r', '\n'}) special_[static_cast<unsigned char>(ch)] = true;
    if (sep_.size() == 1) special_[static_cast<unsigned char>(sep_[0])] = true;
  }
  std::array<bool, 256> special_{};
  OutputFile out_;
  std::string sep_;
  std::size_t columns_ = 0;
};

class HtmlWriter : public FormatWriter {
 public:
  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    if (core::Outcome o = out_.Open(file); !o) return o;
    columns_ = layout.columns.size();
    std::string head =
        "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        EscapeMarkup(CleanText(layout.title)) +
        "</title>\n<style>table{border-collapse:collapse}th,td{border:1px solid #999;"
        "padding:2px 6px}td.n{text-align:right}</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>";
    for (const ExportColumn& c : layout.columns)
      head += "<th>" + EscapeMarkup(CleanText(c.title)) + "</th>";
    head += "</tr>\n</thead>\n<tbody>\n";
    out_.Write(head);
    return core::Outcome::Ok();
  }
  core::Outcome Row(const std::vector<Cell>& cells) override {
    std::string& row = out_.Buffer();
    row += "<tr>";
    for (const Cell& c : cells) {
      row += c.kind == Cell::Kind::kNumber ? "<td class=\"n\">" : "<td>";
      AppendMarkup(row, c.text);
      row += "</td>";
    }
    row += "</tr>\n";
    out_.Spill();
    return core::Outcome::Ok();
  }
  core::Outcome End(const Totals& totals) override {
    std::string tail = "</tbody>\n";
    if (totals.Any()) {
      tail += "<tfoot>\n<tr>";
      for (const std::string& t : TotalTexts(totals, columns_))
        tail += "<td class=\"n\">" + EscapeMarkup(t) + "</td>";
      tail += "</tr>\n</tfoot>\n";
    }
    tail += "</table>\n</body>\n</html>\n";
    out_.Write(tail);
    return out_.Close();
  }

 private:
  OutputFile out_;
  std::size_t columns_ = 0;
};

// XML text: markup escaped, and CR as a reference so that a reader hands it back.
void AppendXmlText(std::string& out, std::string_view text) {
  for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;) {
    AppendMarkup(out, text.substr(0, cr));
    out += "&#13;";
    text.remove_prefix(cr + 1);
  }
  AppendMarkup(out, text);
}
std::string XmlText(std::string_view text) {
  std::string out;
  AppendXmlText(out, text);
  return out;
}

class XmlWriter : public FormatWriter {
 public:
  core::Outcome Begin(const ExportLayout& layout, const std::filesystem::path& file) override {
    if (core::Outcome o = out_.Open(file); !o) return o;
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<exportacion titulo=\"" +
                       XmlText(CleanText(layout.title)) + "\">\n<columnas>\n";
    for (std::size_t c = 0; c < layout.columns.size(); ++c)
      head += "<columna n=\"" + std::to_string(c + 1) + "\">" +
              XmlText(CleanText(layout.columns[c].title)) + "</columna>\n";
    head += "</columnas>\n";
    out_.Write(head);
    columns_ = layout.columns.size();
    for (std::size_t c = 0; c < columns_; ++c) opens_.push_back(Open(c));
    return core::Outcome::Ok();
  }
  core::Outcome Row(const std::vector<Cell>& cells) override {
    std::string& row = out_.Buffer();
    row += "<fila>";
    for (std::size_t c = 0; c < cells.size(); ++c) {
      row += c < opens_.size() ? opens_[c] : Open(c);
      AppendXmlText(row, cells[c].text);
      row += "</valor>";
    }
    row += "</fila>\n";
    out_.Spill();
    return core::Outcome::Ok();
  }
  core::Outcome End(const Totals& totals) override {
    std::string tail;
    if (totals.Any()) {
      tail += "<totales>";
      for (std::size_t c = 0; c < columns_; ++c) {
        Cell t = totals.Of(c);
        if (t.kind == Cell::Kind::kNumber)
          tail +=
              "<valor columna=\"" + std::to_string(c + 1) + "\">" + XmlText(t.text) + "</valor>";
      }
      tail += "</totales>\n";
    }
    tail += "</exportacion>\n";
    out_.Write(tail);
    return out_.Close();
  }

 private:
  static std::string Open(std::size_t c) {
    return "<valor columna=\"" + std::to_string(c + 1) + "\">";
  }
  OutputFile out_;
  std::size_t columns_ = 0;
  std::vector<std::string> opens_;  // each column's opening tag, made once
};

}  // namespace

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

core::Outcome OutputFile::Open(const std::filesystem::path& file) {
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) return core::Outcome::Fail(SpanishReason(errno));
  return core::Outcome::Ok();
}

void OutputFile::Write(std::string_view text) {
  Flush();
  Put(text);
}

void OutputFile::Spill() {
  if (buffer_.size() >= kSpillSize) Flush();
}

void OutputFile::Flush() {
  Put(buffer_);
  buffer_.clear();
}

void OutputFile::Put(std::string_view text) {
  if (error_ || !file_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno ? errno : EIO;
}

core::Outcome OutputFile::Close() {
  if (!file_) return core::Outcome::Fail(SpanishReason(EBADF));
  Flush();
  if (!error_ && std::fflush(file_) != 0) error_ = errno;
  if (std::fclose(file_) != 0 && !error_) error_ = errno;
  file_ = nullptr;
  if (error_) return core::Outcome::Fail(SpanishReason(error_));
  return core::Outcome::Ok();
}

std::unique_ptr<FormatWriter> MakeTextWriter() {
  return std::make_unique<TextWriter>();
}
std::unique_ptr<FormatWriter> MakeHtmlWriter() {
  return std::make_unique<HtmlWriter>();
}
std::unique_ptr<FormatWriter> MakeXmlWriter() {
  return std::make_unique<XmlWriter>();
}

}  // namespace merix::rt::exports
