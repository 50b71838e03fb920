// WriteExport: a temporary file beside the target (runtime/settings/leftovers.h), the format's
// writer fed one row at a time, the row limit of the sheet formats, and the rename into place
// once the file is whole.
#include "runtime/export/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "runtime/export/cells.h"
#include "runtime/settings/file_replace.h"
#include "runtime/settings/leftovers.h"

namespace merix::rt::exports {
namespace {

std::unique_ptr<FormatWriter> MakeWriter(ExportFormat format) {
  switch (format) {
    case ExportFormat::kText:
      return MakeTextWriter();
    case ExportFormat::kHtml:
      return MakeHtmlWriter();
    case ExportFormat::kXml:
      return MakeXmlWriter();
    case ExportFormat::kXlsx:
      return MakeXlsxWriter();
    case ExportFormat::kOds:
      return MakeOdsWriter();
    case ExportFormat::kDocx:
      return MakeDocxWriter();
  }
  return nullptr;
}

bool HasRowLimit(ExportFormat format) {
  return format == ExportFormat::kXlsx || format == ExportFormat::kOds ||
         format == ExportFormat::kDocx;
}

// Reserves a new file beside the target that no other export uses, after removing those that
// killed exports left there. It gets the mode of the other files of its folder.
core::Outcome ReserveTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
  SweepLeftovers(target.parent_path(), kReplacement);
  int fd = OpenTemporaryBeside(target, temp);
  if (fd < 0) return core::Outcome::Fail(SpanishReason(errno));
  fchmod(fd, NewFileMode(target.parent_path()));
  close(fd);
  return core::Outcome::Ok();
}

core::Outcome WriteRows(FormatWriter& writer, ExportFormat format, const ExportLayout& layout,
                        const RowSource& rows, const std::string* rows_error,
                        const std::filesystem::path& file) {
  if (core::Outcome o = writer.Begin(layout, file); !o) return o;
  std::vector<ColumnKind> kinds;
  for (const ExportColumn& c : layout.columns) kinds.push_back(KindOf(c.picture));
  Totals totals(layout);
  const bool typed = writer.Typed();
  // Titles, and the totals' row to come.
  long room = kMaxSheetRows - 1 - (totals.Any() ? 1 : 0);
  std::vector<std::string> texts;
  std::vector<Cell> cells(layout.columns.size());
  while (true) {
    // Each cell is emptied, its room kept, for a source that fills only some.
    texts.resize(layout.columns.size());
    for (std::string& t : texts) t.clear();
    if (!rows(texts)) break;
    if (HasRowLimit(format) && room-- <= 0)
      return core::Outcome::Fail(
          "tiene más filas de las " + std::to_string(kMaxSheetRows) +
          " que admite una hoja; use el formato de texto o filtre los datos");
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string_view text = c < texts.size() ? std::string_view(texts[c]) : std::string_view();
      // Values are read back from their texts only where they are written or summed.
      if (typed || layout.columns[c].total)
        ReadCell(text, layout.columns[c].picture, kinds[c], cells[c]);
      else
        ShownCell(text, kinds[c], cells[c]);
    }
    totals.Add(cells);
    if (core::Outcome o = writer.Row(cells); !o) return o;
  }
  if (rows_error && !rows_error->empty()) return core::Outcome::Fail(*rows_error);
  return writer.End(totals);
}

}  // namespace

const char* Extension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kText:
      return ".txt";
    case ExportFormat::kHtml:
      return ".html";
    case ExportFormat::kXml:
      return ".xml";
    case ExportFormat::kXlsx:
      return ".xlsx";
    case ExportFormat::kOds:
      return ".ods";
    case ExportFormat::kDocx:
      return ".docx";
  }
  return "";
}

core::Outcome WriteExport(ExportFormat format, const ExportLayout& layout, const RowSource& rows,
                          const std::filesystem::path& target, const std::string* rows_error) {
  auto fail = [&](const core::Outcome& o) {
    return core::Outcome::Fail("No se pudo exportar el archivo " + target.string() + ": " +
                               o.error + ".");
  };
  std::filesystem::path temp;
  if (core::Outcome o = ReserveTemporary(target, temp); !o) return fail(o);
  core::Outcome written;
  {
    std::unique_ptr<FormatWriter> writer = MakeWriter(format);
    written = WriteRows(*writer, format, layout, rows, rows_error, temp);
  }  // the writer lets go of the file before it is renamed or removed
  std::error_code ec;
  if (written) {
    ApplyFolderMode(temp);  // a writer may have made the file anew with the umask's mode
    std::filesystem::rename(temp, target, ec);
    if (!ec) return core::Outcome::Ok();
    written = core::Outcome::Fail(SpanishReason(ec.value()));
  }
  std::filesystem::remove(temp, ec);
  return fail(written);
}

}  // namespace merix::rt::exports
