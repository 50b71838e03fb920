// The mail windows' texts without a window: the subject, the text boundary, HTML escaping, the
// attachment rules and the support ticket's own texts.
#include "net/windows/mail_texts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dictionary/globales.h"
#include "net/windows/soporte_ticket.h"
#include "shell/principal.h"
#include "tests/support/temporary_folders.h"

namespace merix::net {
namespace {

namespace fs = std::filesystem;

// Calls the text helpers directly with fixed input and compares the exact bytes they return. Text
// bound for a mail is expected in Windows-1252 with CRLF line ends, so those literals carry
// escapes such as \xF1. The title test reads the global dictionary values it has just set, and the
// attachment test needs real files because the rules depend on what exists and can be read. The
// last test checks the same conversions and escaping combined in one ticket.
TEST(MailTextsTest, SubjectTextAndHtml) {
  EXPECT_EQ(
      MailSubject({" Libro IVA Ventas ", "MERIX - Pérez", "Pérez SA ", "05/03/2026", "09:07"}),
      "Libro IVA Ventas - MERIX - Pérez - Pérez SA - 05/03/2026 - 09:07");
  // An empty part still brings its separator, so the subject begins with " - ".
  EXPECT_EQ(MailSubject({"", "Título"}), " - Título");

  // An existing CRLF must not be doubled and a lone CR counts as a line end, yet a CR closing the
  // text is dropped while closing LFs are kept. The euro sign becomes the single byte \x80.
  struct Caso {
    const char* entrada;
    const char* salida;
  } casos[] = {{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"},       {"a\rb", "a\r\nb"},
               {"fin\r", "fin"},   {"dos\n\n", "dos\r\n\r\n"}, {"Año ñ €", "A\xF1o \xF1 \x80"}};
  for (const Caso& c : casos) EXPECT_EQ(ToMailText(c.entrada), c.salida) << c.entrada;

  EXPECT_EQ(EscapeHtml("<img src=\"file:///etc/passwd\"> & 'x'"),
            "&lt;img src=&quot;file:///etc/passwd&quot;&gt; &amp; &#39;x&#39;");
}

TEST(MailTextsTest, FrameTitleIsTheFramesOwn) {
  dictionary::TituloSistema.Set("MERIX - v8.0");
  dictionary::NombreEmpresa.Set(" Pérez SA ");
  dictionary::UsuarioActual.Set({7, "ana", 9});
  EXPECT_EQ(FrameTitle(), shell::TituloPrincipal());
  // The title shows the user's name and the 9, not the 7, and the company name loses its outer
  // spaces.
  EXPECT_EQ(FrameTitle(), "MERIX - v8.0 - Pérez SA - USUARIO: ana <9>");
}

TEST(MailTextsTest, AttachmentsAreReadWholeOrRefused) {
  merix::testing::TemporaryFolders carpetas;
  const fs::path datos = carpetas.Data();
  merix::testing::WriteFile(datos / "a.pdf", "A");
  merix::testing::WriteFile(datos / "Ventas, marzo.pdf", "B");
  const std::string a = (datos / "a.pdf").string();
  const std::string coma = (datos / "Ventas, marzo.pdf").string();

  // The argument rule: a missing file without "," is dropped, one with "," kept as it stands.
  EXPECT_EQ(KeptAttachmentArgument(a), a);
  EXPECT_EQ(KeptAttachmentArgument(".\\falta.pdf"), "");
  EXPECT_EQ(KeptAttachmentArgument("falta.pdf, a.pdf"), "falta.pdf, a.pdf");

  AttachmentList lista;
  ASSERT_TRUE(ReadAttachmentList(coma, lista));  // one existing file holding ","
  EXPECT_EQ(lista.files, std::vector<std::string>{coma});
  EXPECT_EQ(lista.ForMail(), "\"" + coma + "\"");
  // A relative name with a backslash resolves to the data folder, and naming a file twice keeps
  // both entries. Each successful read replaces what the list held before.
  ASSERT_TRUE(ReadAttachmentList(" .\\a.pdf ,  " + a + " ", lista));  // trimmed after ", "
  EXPECT_EQ(lista.files, (std::vector<std::string>{a, a}));
  ASSERT_TRUE(ReadAttachmentList(a + ", \"" + coma + "\"", lista));  // as ForMail quotes it
  EXPECT_EQ(lista.files, (std::vector<std::string>{a, coma}));
  // One missing file refuses the whole list, and the error names it.
  core::Outcome o = ReadAttachmentList(a + ", .\\falta.pdf", lista);
  ASSERT_FALSE(o);
  EXPECT_NE(o.error.find("falta.pdf"), std::string::npos) << o.error;
  // The file exists, so the refusal comes from its name, which has no form in the program's code
  // page.
  merix::testing::WriteFile(datos / "日本.pdf", "C");
  o = ReadAttachmentList(".\\日本.pdf", lista);
  EXPECT_NE(o.error.find("caracteres que el programa no puede usar"), std::string::npos);
  if (geteuid() != 0) {  // root reads whatever the modes say
    chmod((datos / "a.pdf").c_str(), 0);
    EXPECT_FALSE(ReadAttachmentList(a, lista));
  }
}

TEST(MailTextsTest, TheTicketIsBuiltOnceWithEveryValueEscaped) {
  const Ticket t =
      ArmaTicket({.organizacion = " Pérez SA ",
                  .sistema = "MERIX - v8.0 - Pérez SA",
                  .fecha = "05/03/2026",
                  .hora = "09:07",
                  .usuario = "ana <admin>",
                  .terminal = "pc1",
                  .id_remoto = "123",
                  .descripcion = " falla <img src=\"/etc/x.png\">\nsegunda & línea\r"});
  EXPECT_EQ(t.asunto, "Ticket de Soporte - Pérez SA");
  // The plain text keeps "<" and "&" as typed; only the HTML escapes them. The ID is padded to 40
  // characters: 3 digits and 37 spaces.
  EXPECT_EQ(t.texto,
            "Sistema:MERIX - v8.0 - P\xE9rez SA\r\nFecha y Hora: 05/03/2026 - 09:07\r\n"
            "Usuario: ana <admin>\r\nTerminal: pc1\r\nID Teamviewer: 123" +
                std::string(37, ' ') +
                "\r\nDescripcion: falla <img src=\"/etc/x.png\">\r\nsegunda & l\xEDnea");
  EXPECT_EQ(t.html.find("<img"), std::string::npos);
  EXPECT_NE(t.html.find("<strong>Usuario:</strong> ana &lt;admin&gt;<br>"), std::string::npos);
  // The line break turns into a real <br> while the user's own markup stays escaped.
  EXPECT_NE(t.html.find("<strong>Descripcion:</strong> falla &lt;img src=&quot;/etc/x.png&quot;"
                        "&gt;<br>\r\nsegunda &amp; l\xEDnea"),
            std::string::npos)
      << t.html;
}

}  // namespace
}  // namespace merix::net
