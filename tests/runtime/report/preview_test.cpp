// The preview window as the user handles it: the place and size given to it hold while it is
// open and come back at its next opening; its print dialog starts at the paper and orientation
// of the printer set-up, and the report still prints on its own page.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/report/output.h"
#include "runtime/report/preview.h"
#include "runtime/settings/ini.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::report {
namespace {

class PreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_runtime_report";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  PreviewTest() {
    Page page;
    page.items.push_back(TextItem{{500, 500, 4000, 300}, "Listado de prueba", {}});
    spool_.Add(page);
  }
  ~PreviewTest() override {
    if (preview_.joinable()) preview_.join();
    // The next test starts with no printer set up.
    ui_.AnswerPrinterSetup({});
    SetUpPrinter(0);
    ForgetPrinter();
  }

  // Opens the preview on a thread of its own, as a report's thread does; its window.
  int Open() {
    if (preview_.joinable()) preview_.join();
    preview_ = std::thread([this] { answer_ = RunPreview(spool_, "Prueba"); });
    return ui_.WaitWindow(std::string(kPreviewTitle) + " - Prueba");
  }
  void Close(int w) {
    ui_.Press(w, "?Cerrar");
    ASSERT_TRUE(ui_.WaitClosed(w));
    preview_.join();
  }

  testing::TemporaryFolders folders_;
  HeadlessDriver ui_;
  PageSpool spool_;
  std::thread preview_;
  PreviewAnswer answer_;
};

TEST_F(PreviewTest, KeepsThePlaceTheUserGaveItAndOpensThereAgain) {
  struct Case {
    int x, y, width, height;
    bool maximized;
  };
  for (const Case& c : {Case{30, 40, 600, 400, false}, Case{12, 8, 500, 330, true}}) {
    SCOPED_TRACE(c.width);
    int w = Open();
    ASSERT_NE(w, 0);
    ui_.Move(w, c.x, c.y);
    ui_.Resize(w, c.width, c.height, c.maximized);
    ui_.Press(w, "?Siguiente");  // one more turn of the loop, and a flush
    ASSERT_TRUE(ui_.Settle(w));
    WindowState s = ui_.Window(w);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.maximized, c.maximized);
    // The page fills the window below the buttons.
    EXPECT_EQ(ui_.Control(w, "?Pagina").width, c.width - 4);
    EXPECT_EQ(ui_.Control(w, "?Pagina").height, c.height - 20);
    Close(w);
    EXPECT_EQ(IniFile(kPreviewIni).Fetch(kPreviewSection, "width"), std::to_string(c.width));

    w = Open();
    ASSERT_NE(w, 0);
    s = ui_.Window(w);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.maximized, c.maximized);
    EXPECT_FALSE(s.default_position);
    Close(w);
  }
}

TEST_F(PreviewTest, PrintStartsAtTheSetUpPaperAndPrintsOnTheReportsPage) {
  ui_.AnswerPrinterSetup({"", "", "Letter", true});
  ASSERT_TRUE(SetUpPrinter(0));
  const std::string pdf = (folders_.Data() / "impreso.pdf").string();
  ui_.AnswerPrintDialog(1, 0, 1, pdf);
  int w = Open();
  ASSERT_NE(w, 0);
  ui_.Press(w, "?Imprimir");
  ASSERT_TRUE(ui_.WaitClosed(w));
  preview_.join();
  ASSERT_EQ(ui_.PrintDialogsAsked().size(), 1u);
  EXPECT_EQ(ui_.PrintDialogsAsked().back(), (Printer{"", "", "Letter", true}));
  ASSERT_EQ(answer_.result, 1);
  EXPECT_EQ(answer_.job.copies, 1);
  ASSERT_TRUE(PrintPages(spool_, answer_.job));
  // The page the report laid out (A4 upright), not the paper set up.
  std::string info;
  if (FILE* p = ::popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) info += line;
    ::pclose(p);
  }
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

}  // namespace
}  // namespace merix::rt::report
