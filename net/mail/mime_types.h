// The MIME content type of a file by its name's extension, from a fixed table of 190 extensions.
// Attachments take their Content-Type from here; names, paths and URLs are all accepted:
//
//   MimeTypeOf("C:\\Informes\\IVA Ventas.PDF")            // "application/pdf"
//   MimeTypeOf("https://ejemplo.com/libro.xls?a=1&b=2")   // "application/vnd.ms-excel"
//   MimeTypeOf("pdf")                                     // "application/pdf" (a bare extension)
//   MimeTypeOf("archivo.7z")                              // "" (not in the table)
#pragma once

#include <string>
#include <string_view>

namespace merix::net {

// The content type for the name's last extension (letter case ignored); "" when the table has
// none. A URL's query (from the first "?", then from the first "&") does not count; a name
// without an extension is looked up whole, so that a bare extension may be given.
std::string MimeTypeOf(std::string_view name);

}  // namespace merix::net
