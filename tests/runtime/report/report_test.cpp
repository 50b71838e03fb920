// The report runtime: pages survive the spool whole, the engine's breaks, sums and page numbers,
// memos flowing over pages, and the outputs' failures (an unwritable PDF keeps the old file).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <thread>

#include "runtime/report/layout.h"
#include "runtime/report/output.h"
#include "runtime/ui/qt/fonts.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt::report {
namespace {

class ReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt keeps references to argc and argv for as long as the application lives, so all three are
    // static instead of locals of this method.
    static int argc = 1;
    static char name[] = "test_runtime_report";
    static char* argv[] = {name, nullptr};
    // Fonts need a QGuiApplication and Qt allows only one at a time, so it is made only when none
    // exists and is left undeleted.
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  testing::TemporaryFolders folders_;
};

// Every text of a page, top to bottom.
std::vector<std::string> Texts(const Page& page) {
  // The order is that of page.items, with no sorting by position; lines, boxes and images are
  // passed over.
  std::vector<std::string> out;
  for (const Item& i : page.items)
    if (auto* t = std::get_if<TextItem>(&i)) out.push_back(t->text);
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ReportTest, PagesComeBackFromTheSpoolAsTheyWereAdded) {
  PageSpool spool;
  // An empty page checks the defaults, and a filled one mixes four kinds of item with a text that
  // has a non-ASCII letter.
  std::vector<Page> pages = {
      Page{},
      Page{kA4Height,
           kA4Width,
           {TextItem{{1, 2, 3, 4}, "Año ?PP?", Font{"Arial", 12, 0xFF, 700, 0}, Align::kRight},
            LineItem{5, 6, 7, 8, 20, 0x00FF00}, BoxItem{{9, 10, 11, 12}, 15, 0, 0xEEEEEE},
            ImageItem{{1, 1, 100, 100}, "/tmp/logo.png"}}},
  };
  for (const Page& p : pages) spool.Add(p);
  ASSERT_EQ(spool.Count(), 2);
  // Reading the second page before the first shows that Get does not depend on the order of
  // adding.
  EXPECT_EQ(spool.Get(1), pages[1]);
  EXPECT_EQ(spool.Get(0), pages[0]);
  // Pages count from 0, so with two of them index 2 is the first one out of range.
  EXPECT_THROW(spool.Get(2), std::runtime_error);
  // Both marks are replaced, not just the first, and the page's own number 3 is left alone.
  EXPECT_EQ(WithPageTotal("Pag.: 3 de ?PP? (?PP?)", 12), "Pag.: 3 de 12 (12)");
}

// 120 lines in groups of 50: each group's footer sums its own lines, the closing band counts all.
TEST_F(ReportTest, BreaksSumTheirGroupAndTheClosingBandTheReport) {
  // The lambdas below hold n by reference and are run by the engine, so n must outlive it and hold
  // the current line's number at each call.
  int n = 0;
  Layout l;
  l.header = {200,
              {Label({0, 0, 3000, 150}, "Encabezado"), PageNumber({5000, 0, 500, 150}, "@n3"),
               PageTotal({5600, 0, 500, 150})}};
  l.details = {{150,
                {Field(
                    {0, 0, 1000, 150}, [&] { return "L" + std::to_string(n); }, "@s10")}}};
  l.group =
      Break{[&] { return std::to_string(n / 50); },
            {150,
             {Field(
                 {0, 0, 2000, 150}, [&] { return "Grupo " + std::to_string(n / 50); }, "@s20")}},
            {150,
             {Sum(
                  {0, 0, 2000, 150}, [] { return 2; }, "@n6"),
              Count({2000, 0, 1000, 150}, "@n4")}}};
  // Adding n for each line gives 119 * 120 / 2 = 7140, printed as "7,140".
  l.closing = {
      150,
      {Count({0, 0, 1000, 150}, "@n6"), Sum(
                                            {1000, 0, 2000, 150}, [&] { return n; }, "@n8")}};
  PageSpool spool;
  // The 7 is the first page's number, so a report of two pages ends on page 8.
  ReportEngine e(l, spool, 7);
  for (n = 0; n < 120; ++n) e.Detail();
  // The loop leaves n at 120, a line never printed; going back to 119 lets what Finish evaluates
  // see the last real line.
  n = 119;
  e.Finish();
  std::vector<std::string> all;
  for (int p = 0; p < spool.Count(); ++p)
    for (auto& t : Texts(spool.Get(p))) all.push_back(t);
  EXPECT_GE(spool.Count(), 2);
  EXPECT_EQ(e.LastPageNumber(), 7 + spool.Count() - 1);
  EXPECT_TRUE(Has(all, "7")) << "first page number";
  // The spooled text still holds the mark, since the total is not known until the last page is
  // done; WithPageTotal puts it in.
  EXPECT_TRUE(Has(all, "?PP?"));
  // Sums that were not reset at each break would run 100, 200, 240, and the counts 50, 100, 120,
  // so these exact tallies would fail.
  EXPECT_EQ(std::count(all.begin(), all.end(), "100"), 2) << "two groups of 50 lines of 2";
  EXPECT_TRUE(Has(all, "40")) << "the last group: 20 lines";
  EXPECT_EQ(std::count(all.begin(), all.end(), "50"), 2) << "the counts of the full groups";
  EXPECT_TRUE(Has(all, "120")) << "the closing count";
  EXPECT_TRUE(Has(all, "7,140")) << "the closing sum 0+...+119";
  EXPECT_TRUE(Has(all, "L119"));
  EXPECT_TRUE(Has(all, "Grupo 2"));
}

TEST_F(ReportTest, AMemoLongerThanThePageGoesOnOnTheNext) {
  std::string memo;
  for (int i = 0; i < 200; ++i) memo += "línea " + std::to_string(i) + "\n";
  // Without the last newline the memo ends at "línea 199" and not with an empty line.
  memo.pop_back();
  Layout l;
  l.header = {200, {Label({0, 0, 3000, 150}, "Encabezado")}};
  l.details = {
      {150, {Label({0, 0, 1000, 150}, "Nota"), Memo({1000, 0, 5000, 150}, [&] { return memo; })}}};
  PageSpool spool;
  ReportEngine e(l, spool);
  e.Detail();
  e.Finish();
  ASSERT_GE(spool.Count(), 2);
  std::vector<std::string> all;
  for (int p = 0; p < spool.Count(); ++p) {
    auto texts = Texts(spool.Get(p));
    // The header band is printed again on the pages the memo runs on to, and its label is the
    // first item of each.
    EXPECT_EQ(texts.front(), "Encabezado");
    all.insert(all.end(), texts.begin(), texts.end());
  }
  // The first line, one from the middle and the last one show that the split drops neither end of
  // the memo.
  for (int i : {0, 57, 199}) EXPECT_TRUE(Has(all, "línea " + std::to_string(i))) << i;
  EXPECT_EQ(std::count(all.begin(), all.end(), "Nota"), 1) << "the band's other controls once";
}

// A control placed under a memo follows the memo's last line: the rule under a note of three
// lines stands below the third, and under a note of one line where the design put it.
TEST_F(ReportTest, ControlsUnderAMemoFollowItsLastLine) {
  std::string memo;
  Layout l;
  l.area = {0, 0, 7000, 10000};
  // By design the memo ends at 200 + 200 = 400, the rule stands 60 below that and the band ends
  // 100 below it; the sums further down use these distances.
  l.details = {{500,
                {Memo({200, 200, 6000, 200}, [&] { return memo; }), Line(200, 460, 6200, 460),
                 Label({0, 0, 1000, 150}, "Nota")}}};
  for (auto [texto, lineas] : {std::pair{"uno", 1}, std::pair{"uno\ndos\ntres", 3}}) {
    SCOPED_TRACE(lineas);
    memo = texto;
    PageSpool spool;
    ReportEngine e(l, spool);
    e.Detail();
    e.Detail();
    e.Finish();
    ASSERT_EQ(spool.Count(), 1);
    Page p = spool.Get(0);
    std::vector<int> textos, reglas;
    for (const auto& item : p.items) {
      // Leaving "Nota" out keeps just the memo's lines, each noted by its bottom edge.
      if (const auto* t = std::get_if<TextItem>(&item))
        if (t->text != "Nota") textos.push_back(t->place.y + t->place.height);
      if (const auto* r = std::get_if<LineItem>(&item)) reglas.push_back(r->y1);
    }
    ASSERT_EQ(reglas.size(), 2u);
    // Each memo line is a text item of its own, and the detail is printed twice.
    ASSERT_EQ(textos.size(), 2u * lineas);
    int alto = LineHeight(l.font);
    // The memo's bottom never rises above the designed 400. With a line height of 150, one line
    // gives max(350, 400) + 60 = 460 and three give 650 + 60 = 710.
    int esperado = std::max(200 + lineas * alto, 400) + 60;
    EXPECT_EQ(reglas[0], esperado);
    EXPECT_LT(textos[lineas - 1], reglas[0]);
    // The next detail starts below the first one, grown by its text.
    EXPECT_EQ(reglas[1], esperado + std::max(200 + lineas * alto, 400) + 100);
  }
}

TEST_F(ReportTest, AFailedPdfLeavesTheFileThatWasThere) {
  PageSpool spool;
  spool.Add(Page{});
  auto folder = folders_.Root() / "cerrada";
  std::filesystem::create_directories(folder);
  testing::WriteFile(folder / "Listado.PDF", "el del mes pasado");
  // Without write permission on the folder no file can be created or renamed in it, while the old
  // one can still be read.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  core::Outcome o = WritePdf(spool, folder / "Listado.PDF", {"t", "MERIX", "p", "s"});
  // The permissions come back before the checks, so that a failed one does not leave a closed
  // folder behind.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // Root is not held back by permission bits, so the write may succeed there and these checks
  // would mean nothing.
  if (::geteuid() != 0) {
    EXPECT_FALSE(o);
    EXPECT_NE(o.error.find("Listado.PDF"), std::string::npos) << o.error;
    EXPECT_EQ(testing::ReadFile(folder / "Listado.PDF"), "el del mes pasado");
  }
  // A folder that does not exist fails for root as well, so this part runs for every user.
  core::Outcome missing = WritePdf(spool, folders_.Root() / "no-existe" / "x.PDF", {});
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("no-existe"), std::string::npos) << missing.error;
}

// The PDF and a print into a file get the bits their folder grants, whatever the umask.
TEST_F(ReportTest, APdfGetsWhatItsFolderAllowsNotTheUmask) {
  PageSpool spool;
  spool.Add(Page{});
  // The file takes the folder's read and write bits for owner and group, and nothing for others:
  // 0755 gives 0640. The setgid bit of 02770 is not passed on.
  struct Case {
    mode_t umask;
    unsigned folder;
    unsigned file;
  } cases[] = {{000, 02770, 0660}, {022, 02770, 0660}, {000, 0755, 0640}, {022, 0700, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.folder));
    auto folder = folders_.Root() / "PDF";
    // Starting from an empty folder makes both files new in each round, so no mode is carried over
    // from the round before.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The mode is set with chmod because the one given by create_directories depends on the umask.
    ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
    // The umask belongs to the whole process, so it is put back before the assertions, which may
    // leave the test early.
    const mode_t before = ::umask(c.umask);
    const bool written =
        static_cast<bool>(WritePdf(spool, folder / "Listado.PDF", {"t", "MERIX", "p", "s"}));
    const bool printed = static_cast<bool>(
        PrintPages(spool, PrintJob{"", (folder / "Impreso.PDF").string(), 1, 0, 1, "x"}));
    ::umask(before);
    ASSERT_TRUE(written);
    ASSERT_TRUE(printed);
    for (const char* name : {"Listado.PDF", "Impreso.PDF"}) {
      struct stat info {};
      ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 07777, c.file) << name;
    }
  }
}

TEST_F(ReportTest, FontsServeTheReportsThread) {
  double here = TextWidth(Font{"Arial", 10}, "Provincia de Buenos Aires");
  double there = 0;
  std::string family;
  std::thread t([&] {
    there = TextWidth(Font{"Arial", 10}, "Provincia de Buenos Aires");
    family = qt::SubstituteFamily("Arial");
  });
  // Joining first makes it certain that the thread's results are written before they are read
  // here.
  t.join();
  EXPECT_GT(here, 0);
  // Equal widths on both threads mean that a layout does not change with the thread that computes
  // it.
  EXPECT_DOUBLE_EQ(here, there);
  EXPECT_EQ(family, "Liberation Sans");
  EXPECT_GT(TextWidth(Font{"Arial", 20}, "x"), TextWidth(Font{"Arial", 10}, "x"));
}

// A text marked to be cut loses the characters past its box's right edge, whole characters only
// (never half of an accented letter), without the blanks before the cut; others print whole.
TEST_F(ReportTest, ACutTextStopsAtItsBoxsEdge) {
  // The labels below name no font, so this one must match the font they are printed in, or the box
  // would be measured for other letters.
  const Font f{"Arial", 9};
  // Rounding up keeps room for the third letter: a width of 20.3 cut down to 20 would no longer
  // hold it.
  const int box = static_cast<int>(std::ceil(TextWidth(f, "ÁÉÍ")));
  // Each accented letter takes two bytes in UTF-8, so "ÁÉÍ" is six bytes, and a cut counted in
  // bytes could split one. In "ÁÉ ÍÓ" the blank before the cut goes too.
  struct Caso {
    const char* texto;
    bool cortar;
    const char* impreso;
  } casos[] = {{"ÁÉÍÓÚ", true, "ÁÉÍ"},
               {"ÁÉ", true, "ÁÉ"},
               {"ÁÉ ÍÓ", true, "ÁÉ"},
               {"ÁÉÍÓÚ", false, "ÁÉÍÓÚ"},
               {"", true, ""}};
  for (const Caso& c : casos) {
    Layout l;
    l.details = {{150, {Label({0, 0, box, 150}, c.texto)}}};
    l.details[0].controls[0].cut = c.cortar;
    PageSpool spool;
    {
      ReportEngine e(l, spool);
      e.Detail();
      e.Finish();
    }
    ASSERT_EQ(spool.Count(), 1);
    std::vector<std::string> t = Texts(spool.Get(0));
    // An empty label still yields one text item, so the count is 1 in all the cases.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], c.impreso) << c.texto;
    if (c.cortar) {
      EXPECT_LE(TextWidth(f, t[0]), box) << c.texto;
    }
  }
}

}  // namespace
}  // namespace merix::rt::report
