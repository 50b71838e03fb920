// The content type of a file name: the extension rules (last extension, letter case, a URL's
// query, bare extensions, names that end in a separator) and entries whose types are kept as
// receivers have always been sent them.
#include <gtest/gtest.h>

#include "net/http/net_http_client.h"
#include "net/mail/mime_types.h"

namespace merix::net {
namespace {

TEST(MimeTypes, NamesPathsAndUrls) {
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {
      {"informe.pdf", "application/pdf"},
      {"C:\\Informes\\IVA Ventas.PDF", "application/pdf"},
      {"pdf", "application/pdf"},  // a bare extension
      {"PDF  ", "application/pdf"},
      {"libro", ""},                  // a bare word that is no extension
      {"C:\\datos.2024\\LEAME", ""},  // the dot is in a folder's name
      {"informe.", ""},               // ends in a dot
      {"C:\\Informes\\", ""},         // ends in a separator
      {"https://ejemplo.com/a/libro.xls?x=1&y=2", "application/vnd.ms-excel"},
      {"https://ejemplo.com/a/libro.xls&x=1", "application/vnd.ms-excel"},
      {"copia.tar.gz", "application/x-gzip"},  // only the last extension counts
      {"carta.docx", "application/msword"},
      {"ventas.csv", "application/vnd.ms-excel"},
      {"datos.json", "application/json; charset=utf-8"},
      {"pieza.STP", "application/STEP"},
      {"dibujo.svgz", "image/svg+xml"},
      {"foto.jpe", "image/jpeg"},
      {"pagina.htm", "text/html"},
      {"archivo.zip", "application/zip"},
      {"presentacion.pptx", ""},
      {"archivo.7z", ""},
      {"imagen.bmp", ""},
      {"", ""},
      {"a.pdfxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ""},
  };
  NetHttpClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MimeTypeOf(c.name), c.type);
    EXPECT_EQ(client.GetMimeType(c.name), c.type);
  }
}

TEST(MimeTypes, AnExtensionIsComparedOnItsFirstFortyBytes) {
  const std::string forty(40, 'x');
  EXPECT_EQ(MimeTypeOf("a." + forty + "pdf"), "");
  EXPECT_EQ(MimeTypeOf("pdf" + std::string(37, ' ') + "zzz"), "application/pdf");
}

}  // namespace
}  // namespace merix::net
