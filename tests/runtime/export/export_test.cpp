// The export formats read back by their users' readers: titles, cells, order and totals of a
// fixture with markup characters, quotes, "ñ", a control character, a negative amount, a blank
// date, a date before 1900 and a pattern picture; LibreOffice opening the zip-based formats;
// and the file that appears only when it is whole.
#include "runtime/export/export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/export/cells.h"
#include "tests/runtime/export/readers.h"

namespace merix::rt::exports {
namespace {

namespace fs = std::filesystem;
using testing::ReadBack;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "merix-export-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static ExportLayout Layout() {
    return {.title = "Clientes <prueba>",
            .columns = {{"Nombre", "@s40"},
                        {"Fecha", "@d6"},
                        {"Importe", "@n-14`2", true},
                        {"CUIT", "@P##-########-#P"}}};
  }
  // The fixture's rows as a list shows them.
  static std::vector<std::vector<std::string>> Rows() {
    auto row = [](std::string name, long day, std::int64_t cents, std::int64_t cuit) {
      return std::vector<std::string>{
          name, core::FormatPicture(day, "@d6"),
          core::FormatPicture(core::Decimal::FromUnits(cents, 2), "@n-14`2"),
          core::FormatPicture(cuit, "@P##-########-#P")};
    };
    return {row("Pérez & Hijos <S.A.>", core::Date(3, 5, 2025), 123450, 20123456789),
            row("Dice \"hola\"; chau", 0, -1225, 0),
            row("Ñandú\x01 ñ", core::Date(1, 1, 1850), 10000, 27000000001)};
  }
  static RowSource From(std::vector<std::vector<std::string>> rows) {
    auto next = std::make_shared<std::size_t>(0);
    auto all = std::make_shared<std::vector<std::vector<std::string>>>(std::move(rows));
    return [next, all](std::vector<std::string>& cells) {
      if (*next >= all->size()) return false;
      cells = (*all)[(*next)++];
      return true;
    };
  }
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Only the file itself is in the folder: no temporary file stays behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

struct FormatCase {
  ExportFormat format;
  const char* reader;
  bool typed;  // numbers and dates as typed cells
};

TEST_F(ExportTest, EveryFormatReadsBackWithItsTitlesCellsOrderAndTotals) {
  const FormatCase cases[] = {
      {ExportFormat::kXlsx, "xlsx", true},  {ExportFormat::kOds, "ods", true},
      {ExportFormat::kDocx, "docx", false}, {ExportFormat::kHtml, "html", false},
      {ExportFormat::kXml, "xml", false},   {ExportFormat::kText, "txt", false}};
  const std::vector<std::string> typed = {
      R"(["Nombre", "Fecha", "Importe", "CUIT"])",
      R"(["Pérez & Hijos <S.A.>", "d:2025-03-05", "n:1234.50", "20-12345678-9"])",
      R"(["Dice \"hola\"; chau", "", "n:-12.25", "00-00000000-0"])",
      R"(["Ñandú ñ", "01/01/1850", "n:100.00", "27-00000000-1"])",
      R"(["Totales", "", "n:1322.25", ""])"};
  const std::vector<std::string> shown = {
      R"(["Nombre", "Fecha", "Importe", "CUIT"])",
      R"(["Pérez & Hijos <S.A.>", "05/03/2025", "1.234,50", "20-12345678-9"])",
      R"(["Dice \"hola\"; chau", "", "-12,25", "00-00000000-0"])",
      R"(["Ñandú ñ", "01/01/1850", "100,00", "27-00000000-1"])",
      R"(["Totales", "", "1.322,25", ""])"};
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.reader);
    fs::path file = dir_ / (std::string("clientes") + Extension(c.format));
    core::Outcome o = WriteExport(c.format, Layout(), From(Rows()), file);
    ASSERT_TRUE(o) << o.error;
    testing::ProgramRun r = ReadBack(c.reader, file);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), c.typed ? typed : shown);
  }
  EXPECT_EQ(Files().size(), 6u);
}

TEST_F(ExportTest, LibreOfficeConvertsTheSpreadsheetAndTheDocument) {
  if (!fs::exists("/usr/bin/libreoffice")) GTEST_SKIP() << "LibreOffice no está instalado";
  for (ExportFormat f : {ExportFormat::kOds, ExportFormat::kDocx}) {
    fs::path file = dir_ / (std::string("clientes") + Extension(f));
    ASSERT_TRUE(WriteExport(f, Layout(), From(Rows()), file));
    fs::path out = dir_ / "convertido";
    testing::ProgramRun r = testing::Run(
        {"/usr/bin/libreoffice", "-env:UserInstallation=file://" + (dir_ / "perfil").string(),
         "--headless", "--convert-to",
         f == ExportFormat::kOds ? "csv:Text - txt - csv (StarCalc):59,34,76"
                                 : "txt:Text (encoded):UTF8",
         "--outdir", out.string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    fs::path converted =
        out / (std::string("clientes") + (f == ExportFormat::kOds ? ".csv" : ".txt"));
    ASSERT_TRUE(fs::exists(converted)) << r.out << r.err;
    std::string text = ReadAll(converted);
    EXPECT_NE(text.find("Pérez & Hijos <S.A.>"), std::string::npos) << text;
    EXPECT_NE(text.find("Totales"), std::string::npos) << text;
  }
}

// A text field holding the separator, a quote or a line end is quoted; lines end in CRLF.
TEST_F(ExportTest, TextQuotesFieldsThatHoldTheSeparatorAQuoteOrALineEnd) {
  fs::path file = dir_ / "t.txt";
  ExportLayout layout{.title = "t", .columns = {{"A", "@s20"}, {"B", "@s20"}}};
  ASSERT_TRUE(WriteExport(ExportFormat::kText, layout,
                          From({{"x;y", "simple"}, {"a\"b", "l1\r\nl2"}, {"l1\nl2", ""}}), file));
  EXPECT_EQ(ReadAll(file), "A;B\r\n\"x;y\";simple\r\n\"a\"\"b\";\"l1\r\nl2\"\r\n\"l1\nl2\";\r\n");
}

// The characters XML and HTML forbid leave every cell; tabs and line ends stay.
TEST_F(ExportTest, CleanTextDropsControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x01"
       "b",
       "ab"},
      {"tab\there", "tab\there"},
      {"l1\r\nl2", "l1\r\nl2"},
      {"del\x7f", "del"},
      {"c1\xc2\x85x", "c1x"},
      {"ñandú", "ñandú"},
      {"bad\xff", "bad\xEF\xBF\xBD"},
      {"cut\xc3", "cut\xEF\xBF\xBD"},
      // Long plain runs, with a character to drop at either end of a group of eight.
      {"abcdefgh\x01ijklmnop", "abcdefghijklmnop"},
      {"abcdefg\x7f", "abcdefg"},
      {"\x1f"
       "bcdefgh"
       "01234567",
       "bcdefgh01234567"},
      {"Ibáñez 1234567 largo", "Ibáñez 1234567 largo"},
      {"\xc3(x", "\xEF\xBF\xBD(x"},
      {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanText(in), out) << in;
}

TEST_F(ExportTest, ColumnKindsAndDecimalsComeFromThePicture) {
  struct Case {
    const char* picture;
    bool number, date;
    int places;
  } cases[] = {
      {"@n-14`2", true, false, 2},           {"@n10.2", true, false, 2}, {"@n6", true, false, 0},
      {"@N$-15.3B", true, false, 3},         {"@d6", false, true, 0},    {"@s40", false, false, 0},
      {"@P##-########-#P", false, false, 0}, {"@K###K", false, false, 0}};
  for (const Case& c : cases) {
    ColumnKind k = KindOf(c.picture);
    EXPECT_EQ(k.number, c.number) << c.picture;
    EXPECT_EQ(k.date, c.date) << c.picture;
    EXPECT_EQ(k.places, c.places) << c.picture;
  }
}

// A number cell reads as the picture engine reads it, to the places it carries: texts the
// picture writes (which take a shorter path) and texts typed otherwise alike.
TEST_F(ExportTest, NumberCellsReadAsThePictureEngineReadsThem) {
  const char* pictures[] = {"@n12.2",  "@n-14`2", "@n10",      "@n_10.2",  "@n$12.2",
                            "@n12.2B", "@n010.2", "@n12v2",    "@n-12.3-", "@n(12.2)",
                            "@n4.2",   "@n12`3",  "@n~ $~12.2"};
  // Texts of one shape (digits 1-9 alike) follow one another: what the first gave is not simply
  // taken for the next unless it truly holds.
  const std::int64_t cents[] = {0, 123456, -1225, 5, 99999999, -50, 100000000000, 987654, -9876, 7};
  std::vector<std::string> typed = {"1.234,56",     "1,234.56", "12",       " -0,5 ",   "1.234",
                                    "7,",           "00012.30", "1,2,3.45", "-",        "abc",
                                    "12.345.678,9", "9,876.54", "9.876",    "00098.70", "0,07"};
  for (const char* picture : pictures) {
    std::vector<std::string> texts = typed;
    for (std::int64_t c : cents)
      texts.push_back(core::FormatPicture(core::Decimal::FromUnits(c, 2), picture));
    ColumnKind kind = KindOf(picture);
    for (const std::string& text : texts) {
      Cell cell;
      ReadCell(text, picture, kind, cell);
      std::string_view trimmed = text;
      while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
      if (trimmed.empty()) {
        EXPECT_EQ(cell.kind, Cell::Kind::kEmpty) << picture << " [" << text << "]";
        continue;
      }
      core::Deformatted d = core::DeformatPicture(trimmed, picture);
      std::optional<core::Decimal> want = d ? d.value->AsDecimal() : std::nullopt;
      ASSERT_EQ(cell.kind == Cell::Kind::kNumber, want.has_value())
          << picture << " [" << text << "]";
      if (want) {
        EXPECT_EQ(cell.number.ToString(), want->ToString()) << picture << " [" << text << "]";
      }
    }
  }
}

// A sheet holds 1,048,576 rows: one more is refused with a message, and neither a short file nor
// a temporary one is left; an earlier file of the same name stays as it was.
TEST_F(ExportTest, AnExportThatDoesNotFitASheetLeavesNoFile) {
  ExportLayout layout{.title = "t", .columns = {{"A", "@s20"}}};
  for (ExportFormat f : {ExportFormat::kXlsx, ExportFormat::kOds, ExportFormat::kDocx}) {
    fs::path file = dir_ / (std::string("grande") + Extension(f));
    ASSERT_TRUE(WriteExport(f, layout, From({{"anterior"}}), file));
    auto before = fs::file_size(file);
    long served = 0;
    core::Outcome o = WriteExport(
        f, layout,
        [&](std::vector<std::string>& cells) {
          cells[0].clear();
          return ++served <= kMaxSheetRows;
        },
        file);
    ASSERT_FALSE(o);
    EXPECT_NE(o.error.find(file.string()), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("1048576"), std::string::npos) << o.error;
    EXPECT_EQ(fs::file_size(file), before);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"grande.docx", "grande.ods", "grande.xlsx"}));
}

// A source that ends early for a failure of its own (the sort's temporary file could not be
// written) fails the export with its reason, and the earlier file stays as it was.
TEST_F(ExportTest, ARowSourceThatFailsLeavesTheEarlierFile) {
  fs::path file = dir_ / "ordenado.txt";
  ASSERT_TRUE(WriteExport(ExportFormat::kText, Layout(), From({{"anterior"}}), file));
  const auto before = fs::file_size(file);
  std::string error;
  int served = 0;
  RowSource rows = From(Rows());
  core::Outcome o = WriteExport(
      ExportFormat::kText, Layout(),
      [&](std::vector<std::string>& cells) {
        if (++served <= 2) return rows(cells);
        error = "no queda espacio en el disco";
        return false;
      },
      file, &error);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error,
            "No se pudo exportar el archivo " + file.string() + ": no queda espacio en el disco.");
  EXPECT_EQ(fs::file_size(file), before);
  EXPECT_EQ(Files(), (std::vector<std::string>{"ordenado.txt"}));
}

TEST_F(ExportTest, AFolderThatDoesNotExistIsNamedInTheMessage) {
  fs::path file = dir_ / "no-existe" / "x.html";
  core::Outcome o = WriteExport(ExportFormat::kHtml, Layout(), From(Rows()), file);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error, "No se pudo exportar el archivo " + file.string() + ": la carpeta no existe.");
}

// Two threads exporting to one name each write their own temporary file; the name ends up with
// one whole export.
TEST_F(ExportTest, TwoExportsToOneNameAtOnceLeaveOneWholeFile) {
  fs::path file = dir_ / "doble.xlsx";
  auto many = [](std::vector<std::string>& cells) {
    static thread_local int n = 0;
    cells = {"fila", "01/02/2024", "1,00", "0"};
    return ++n <= 20000;
  };
  core::Outcome a, b;
  std::thread t1([&] { a = WriteExport(ExportFormat::kXlsx, Layout(), many, file); });
  std::thread t2([&] { b = WriteExport(ExportFormat::kXlsx, Layout(), many, file); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a) << a.error;
  ASSERT_TRUE(b) << b.error;
  testing::ProgramRun r = ReadBack("xlsx", file);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 20002u);
  EXPECT_EQ(lines.back(), R"(["Totales", "", "n:20000.00", ""])");
  EXPECT_EQ(Files(), std::vector<std::string>{"doble.xlsx"});
}

}  // namespace
}  // namespace merix::rt::exports
