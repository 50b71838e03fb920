// The preview window: a report's pages shown one at a time as images, at 100 % first, with zoom,
// first / previous / next / last and a page number to go to, print (the print dialog of the back
// end: printer or file, pages, copies) and close. It runs on the calling thread, like the preview
// library whose place it takes, and answers what the report does next. The user may move, resize
// and maximise it; it opens again where it was left, kept in section kPreviewSection of
// kPreviewIni ("maximize", "xpos", "ypos", "height", "width", in dialog units).
//
//   PreviewAnswer a = RunPreview(spool, "Listado de Provincias");
//   a.result: 1 print a.job, 0 closed without printing, 2 cancelled.
#pragma once

#include <string>

#include "runtime/report/output.h"
#include "runtime/report/page.h"

namespace merix::rt::report {

inline constexpr const char* kPreviewTitle = "Vista Previa";
inline constexpr const char* kPreviewIni = "RPTPREV.INI";
inline constexpr const char* kPreviewSection = "Vista Previa";

struct PreviewAnswer {
  int result = 0;
  PrintJob job;  // when result is 1
};

// The window's title is kPreviewTitle, then " - " and `title` when one is given.
PreviewAnswer RunPreview(const PageSpool& spool, const std::string& title, int zoom = 100);

}  // namespace merix::rt::report
