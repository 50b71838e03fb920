/*
 * Checks how OpenDocument sorts a text into mail, web or file targets and what it refuses. The
 * fixture installs a recording desktop, so nothing is really opened: the tests look at the targets
 * recorded and at the outcome returned. Since the recorder gathers targets across calls, the loops
 * clear it before each case.
 */
#include "runtime/settings/desktop.h"

#include <sys/stat.h>

#include "tests/runtime/settings/desktop_double.h"

namespace merix::rt {
namespace {

using Kind = DesktopTarget::Kind;

TEST_F(DesktopTest, FilesAndLinksReachTheDesktop) {
  WriteFile(data_ / "PDF" / "Libro IVA.PDF", "%PDF-1.4");
  const std::string pdf = PathText(data_ / "PDF" / "Libro IVA.PDF");
  struct Case {
    std::string text;
    DesktopTarget expected;
  } cases[] = {
      {"mailto:ana@x.com", {Kind::kMail, "mailto:ana@x.com"}},
      {"mailto:", {Kind::kMail, "mailto:"}},
      {"MAILTO:ana@x.com   ", {Kind::kMail, "MAILTO:ana@x.com"}},
      {"https://www.afip.gob.ar/", {Kind::kWeb, "https://www.afip.gob.ar/"}},
      {"http://proveedor.com.ar", {Kind::kWeb, "http://proveedor.com.ar"}},
      {"www.proveedor.com.ar", {Kind::kWeb, "http://www.proveedor.com.ar"}},
      {".\\PDF\\Libro IVA.PDF", {Kind::kFile, pdf}},
      {"pdf\\libro iva.pdf", {Kind::kFile, pdf}},
      {pdf, {Kind::kFile, pdf}},
  };
  for (const Case& c : cases) {
    desktop_->opened.clear();
    core::Outcome outcome = OpenDocument(c.text);
    EXPECT_TRUE(outcome) << c.text << ": " << outcome.error;
    // An assertion, because the next line reads element 0.
    ASSERT_EQ(desktop_->opened.size(), 1u) << c.text;
    EXPECT_EQ(desktop_->opened[0], c.expected) << c.text;
  }
}

TEST_F(DesktopTest, AnythingElseIsRefusedWithAReason) {
  // The literal is split because E is a hexadecimal digit and would be read as part of the \x7F
  // escape.
  WriteFile(data_ / "programa",
            "\x7F"
            "ELF....");
  chmod((data_ / "programa").c_str(), 0755);
  WriteFile(data_ / "guion.sh", "#!/bin/sh\necho\n");
  chmod((data_ / "guion.sh").c_str(), 0755);
  WriteFile(data_ / "lanzador.Desktop", "[Desktop Entry]\nExec=x\n");
  std::filesystem::create_directories(data_ / "Exportados");
  // Files that exist are refused too when they are programs, scripts or launchers. Blanks at the
  // end are accepted elsewhere, but a line break is not.
  for (std::string text :
       {"/bin/sh -c 'rm -rf ~'", "/bin/sh", ".\\programa", "guion.sh", "lanzador.Desktop",
        "Exportados", ".\\no-existe.pdf", "", "   ", "file:///etc/passwd", "javascript:alert(1)",
        "ftp://x.com/a", "smb://servidor/x", "http://", "https:///etc", "C:\\x.pdf",
        "\\pantalla.jpg", "mailto:a@x.com\r\nBcc: b@y.com", "http://x.com/\n"}) {
    desktop_->opened.clear();
    core::Outcome outcome = OpenDocument(text);
    EXPECT_FALSE(outcome) << text;
    EXPECT_FALSE(outcome.error.empty()) << text;
    EXPECT_TRUE(desktop_->opened.empty()) << text;
  }
}

TEST_F(DesktopTest, AFailingOrMissingDesktopIsReported) {
  desktop_->refusal = "el sistema no tiene cómo abrirlo";
  core::Outcome refused = OpenDocument("mailto:ana@x.com");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error,
            "El escritorio no pudo abrir \"mailto:ana@x.com\": el sistema no tiene cómo abrirlo.");
  // The target did reach the desktop, so the refusal is the desktop's own and not an earlier one
  // by OpenDocument.
  EXPECT_EQ(desktop_->opened.size(), 1u);
  InstallDesktopService(nullptr);
  core::Outcome outcome = OpenDocument("mailto:ana@x.com");
  EXPECT_FALSE(outcome);
  EXPECT_NE(outcome.error.find("escritorio"), std::string::npos);
}

}  // namespace
}  // namespace merix::rt
