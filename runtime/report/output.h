// The outputs of a report's spooled pages: a PDF file with its document information, a printer
// (or a PDF file standing in for one) with a choice of pages and copies, and images of single
// pages for the preview. Pages are painted with QPainter on the calling thread (a report's own
// thread); a QGuiApplication must exist. Every "?PP?" becomes the number of pages.
//
//   PdfInfo info{"Listado", "MERIX", "Listado_Provincias", "Listado_Provincias"};
//   core::Outcome o = WritePdf(spool, "/datos/PDF/Listado.PDF", info);   // o.error in Spanish
#pragma once

#include <filesystem>
#include <string>

#include "runtime/core/outcome.h"
#include "runtime/report/page.h"
#include "runtime/settings/paths.h"

namespace merix::rt::report {

struct PdfInfo {
  std::string title;
  std::string creator;   // the document information's creator
  std::string producer;  // kept in the document's XMP metadata
  std::string subject;   // in the information dictionary and the XMP metadata
};

// Writes every page to `path`. The pages go to a new file beside it, which replaces `path` only
// once it is complete: a failure leaves what was there before. The error names the file.
core::Outcome WritePdf(const PageSpool& spool, const std::filesystem::path& path,
                       const PdfInfo& info);

struct PrintJob {
  std::string printer;      // empty: the system's default printer
  std::string output_file;  // not empty: a PDF file instead of a printer
  int from = 1, to = 0;     // pages, 1-based; to 0: the last
  int copies = 1;
  std::string name;  // the job's name
};

// Prints the chosen pages. A printer makes the copies itself; a file gets the pages repeated,
// collated, once per copy.
core::Outcome PrintPages(const PageSpool& spool, const PrintJob& job);

// An image of page `index` (0-based) at `zoom` percent of its size on a 96-dpi screen, written
// as PNG. False when the page does not exist or the file cannot be written.
bool WritePageImage(const PageSpool& spool, int index, int zoom, const std::filesystem::path& png);

}  // namespace merix::rt::report
