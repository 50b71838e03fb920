/*
 * These tests check the numbered table of environment names, the values found through it, and the
 * opening of documents on the desktop. One index serves both uses of VariableEntorno: a positive
 * number asks for the value, the same number negated asks for the name, and anything outside the
 * table gives "". The desktop is a double that records each target, so nothing is really opened
 * and a refusal shows as an empty record plus a trace line.
 */
#include "dictionary/entorno.h"

#include <unistd.h>

#include <limits>
#include <vector>

#include "runtime/threads/context.h"
#include "tests/runtime/settings/desktop_double.h"

namespace merix::dictionary {
namespace {

using rt::PathText;
using testing::WriteFile;

TEST(NombreVariableEntorno, FixedTableOf33Names) {
  EXPECT_EQ(NombreVariableEntorno(1), "%ALLUSERSPROFILE%");
  EXPECT_EQ(NombreVariableEntorno(6), "%COMPUTERNAME%");
  EXPECT_EQ(NombreVariableEntorno(27), "%TEMP%");
  EXPECT_EQ(NombreVariableEntorno(31), "%USERNAME%");
  EXPECT_EQ(NombreVariableEntorno(33), "%WINDIR%");
  for (long outside : {0L, -1L, 34L, -34L, 1000L}) EXPECT_EQ(NombreVariableEntorno(outside), "");
  for (long i = 1; i <= 33; ++i) {
    // More than two characters means there is something between the percent signs; 32 is the
    // longest a name may be.
    std::string name = NombreVariableEntorno(i);
    EXPECT_TRUE(name.size() > 2 && name.size() <= 32 && name.front() == '%' && name.back() == '%')
        << i;
  }
}

using VariableEntornoTest = rt::SettingsTest;

TEST_F(VariableEntornoTest, ValuesNamesAndNothing) {
  // The buffer starts as zeros and gethostname is told one byte less, so the text is terminated
  // even if the name was cut.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // Without a dot find returns npos, and substr then keeps the whole name.
  std::string short_host = std::string(host).substr(0, std::string(host).find('.'));
  SetVariable("PATH", "/usr/bin");
  struct Case {
    long index;
    std::string expected;
  } cases[] = {
      {27, PathText(root_ / "share" / "prueba" / "temp")},
      {28, PathText(root_ / "share" / "prueba" / "temp")},
      {6, short_host},
      {16, "/usr/bin"},
      {-27, "%TEMP%"},
      {-6, "%COMPUTERNAME%"},
      {-33, "%WINDIR%"},
      {0, ""},
      {34, ""},
      {-34, ""},
      {std::numeric_limits<long>::min(), ""},
      {std::numeric_limits<long>::max(), ""},
      {33, ""},  // no Windows folder here
      {3, ""},   // the command interpreter's own names are no variables
      {24, ""},
  };
  // The smallest long has no positive counterpart, so negating it to get an index would overflow;
  // it must give "" like any other number outside the table.
  for (const Case& c : cases) EXPECT_EQ(VariableEntorno(c.index), c.expected) << c.index;

  SetVariable("PATH", std::nullopt);  // an unset variable gives "", not its name
  EXPECT_EQ(VariableEntorno(16), "");
  // A value of 259 characters is the longest returned. One more gives "" instead of a cut text,
  // which could name a different path.
  SetVariable("PATH", std::string(259, 'a'));
  EXPECT_EQ(VariableEntorno(16), std::string(259, 'a'));
  SetVariable("PATH", std::string(260, 'a'));
  EXPECT_EQ(VariableEntorno(16), "");
}

using AbrirDocumentoTest = rt::DesktopTest;

TEST_F(AbrirDocumentoTest, OpensMailLinksAndFiles) {
  // The file has to exist, because a target that is neither a link nor an existing file is
  // refused.
  WriteFile(data_ / "Exportados" / "Clientes.html", "<html></html>");
  EXPECT_TRUE(AbrirDocumento(0, "mailto:ana@x.com"));
  EXPECT_TRUE(AbrirDocumento(0, "mailto:"));  // a customer without an address
  // Trailing spaces are ignored, and the relative path with backslashes is resolved against the
  // data folder.
  EXPECT_TRUE(AbrirDocumento(0, ".\\Exportados\\Clientes.html   "));
  // A long address reaches the desktop whole, never cut at 255 characters.
  const std::string long_link = "https://x.com/" + std::string(300, 'a');
  EXPECT_TRUE(AbrirDocumento(0, long_link));
  using Kind = rt::DesktopTarget::Kind;
  EXPECT_EQ(desktop_->opened, (std::vector<rt::DesktopTarget>{
                                  {Kind::kMail, "mailto:ana@x.com"},
                                  {Kind::kMail, "mailto:"},
                                  {Kind::kFile, PathText(data_ / "Exportados" / "Clientes.html")},
                                  {Kind::kWeb, long_link}}));
}

TEST_F(AbrirDocumentoTest, RefusesWhatIsNeitherAFileNorALink) {
  rt::DebugCapture debug;
  EXPECT_FALSE(AbrirDocumento(0, "/bin/sh -c 'rm -rf ~'"));
  EXPECT_FALSE(AbrirDocumento(0, PathText(data_)));  // a folder is not a file
  EXPECT_TRUE(desktop_->opened.empty());
  // Each refusal leaves one trace line, and the assert keeps the index below within bounds.
  ASSERT_EQ(debug.Lines().size(), 2u);
  EXPECT_TRUE(debug.Lines()[0].starts_with("AbrirDocumento: "));
}

}  // namespace
}  // namespace merix::dictionary
