// Plain-text and byte files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "runtime/data/byte_file.h"
#include "runtime/data/text_file.h"
#include "tests/runtime/data/fixture.h"

namespace merix::rt::testing {
namespace {

// Checks text files, whose records are lines, and byte files, whose records are fixed runs of
// bytes. Records go out through the buffer `rec`, and the tests compare both the raw bytes on disk
// and the values read back. Every test makes its DataFolder before opening a file, and plain names
// land inside it. A refused call returns false and its reason is read from ErrorCode() straight
// after.
struct Linea {
  core::FixedString<1024> Linea;
};
// The static local is built once even if several threads make the first call, so all the logs here
// share one declaration.
const FileDecl& LogDecl() {
  static const FileDecl d =
      RecordDecl<Linea>("LogFileKV", "LOGKV", "").Field("LOGKV:Linea", &Linea::Linea).Build();
  return d;
}

// Reads in binary mode, so line ends and non-ASCII bytes arrive unchanged. A file that cannot be
// opened gives the same empty string as an empty one.
std::string Slurp(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    // An int, not a char, so that byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    std::fclose(f);
  }
  return out;
}

TEST(TextFile, AddsLinesAtTheEndAndReadsThemInOrder) {
  DataFolder folder;
  Text<Linea> log(LogDecl());
  log.SetName(".\\LogKV-0007-81234.txt");  // in the data folder
  ASSERT_TRUE(log.Open());
  std::string path = folder.path() + "/LogKV-0007-81234.txt";
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(log.Records(), 0);
  for (const char* l : {"primera línea", "segunda\r\ncon salto", "   tercera   "}) {
    log.rec.Linea = l;
    ASSERT_TRUE(log.Add());
  }
  log.rec.Linea = std::string(1500, 'x');  // cut at the field's 1024 characters
  ASSERT_TRUE(log.Add());
  EXPECT_EQ(log.Records(), 4);
  log.Close();
  // The 61 bytes are 15 + 19 + 11 for the first three lines, where í takes two bytes, plus 16 of
  // the x's. CR and LF inside a value each become a blank, leading blanks stay and trailing ones
  // are dropped.
  EXPECT_EQ(Slurp(path).substr(0, 61),
            "primera línea\nsegunda  con salto\n   tercera\n" + std::string(16, 'x'));

  // Another program's line in Windows-1252 with CR LF reads as text too.
  FILE* f = std::fopen(path.c_str(), "ab");
  std::fputs("a\xf1o 2024\r\n", f);
  std::fclose(f);
  ASSERT_TRUE(log.Open(kReadOnly | kDenyNone));
  log.Set();
  std::vector<std::string> lines;
  while (log.Next()) lines.push_back(log.rec.Linea.Text());
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "primera línea");
  EXPECT_EQ(lines[2], "   tercera");
  EXPECT_EQ(lines[3].size(), 1024u);
  // The lone byte F1 is not valid UTF-8 here, yet it reads as ñ, and the CR is not part of the
  // line.
  EXPECT_EQ(lines[4], "año 2024");
  log.rec.Linea = "no";
  EXPECT_FALSE(log.Add());
  EXPECT_EQ(ErrorCode(), kAccessDenied);
  ASSERT_TRUE(log.Create());  // empties it
  EXPECT_EQ(log.Records(), 0);
}

// A line kept in a CSTRING holds its size in characters; a longer one is refused, not cut.
TEST(TextFile, ALineLongerThanItsCStringIsRefused) {
  struct Renglon {
    std::string Texto;
  };
  static const FileDecl decl =
      RecordDecl<Renglon>("Renglones", "REN", "").CString("REN:Texto", &Renglon::Texto, 10).Build();
  DataFolder folder;
  Text<Renglon> f(decl);
  f.SetName("renglones.txt");
  ASSERT_TRUE(f.Open());
  // Exactly 10 characters, the most that fits; the next value has 11.
  f.rec.Texto = "diez letra";
  EXPECT_TRUE(f.Add());
  f.rec.Texto = "once letras";
  EXPECT_FALSE(f.Add());
  EXPECT_EQ(ErrorCode(), kDriverError);
  EXPECT_NE(FileErrorText(), "");
  EXPECT_EQ(f.Records(), 1);
}

TEST(TextFile, LinesAddedByManyThreadsStayWhole) {
  DataFolder folder;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      Text<Linea> log(LogDecl());
      log.SetName("log.txt");
      for (int i = 0; i < 50; ++i) {
        // Opening and closing in each round mixes opens with the other threads' writes.
        ASSERT_TRUE(log.Open());
        log.rec.Linea = std::string(200, static_cast<char>('a' + t));
        ASSERT_TRUE(log.Add());
        log.Close();
      }
    });
  for (auto& t : threads) t.join();
  Text<Linea> log(LogDecl());
  log.SetName("log.txt");
  ASSERT_TRUE(log.Open());
  log.Set();
  int n = 0;
  while (log.Next()) {
    ++n;
    const auto& s = log.rec.Linea.Text();
    ASSERT_EQ(s.size(), 200u);
    // Each thread writes a single repeated letter, so a second letter in a line would mean two
    // writes had mixed.
    EXPECT_EQ(s.find_first_not_of(s[0]), std::string::npos);
  }
  EXPECT_EQ(n, 200);
}

TEST(TextFile, MissingFolderAndNamesWithoutAPlaceAreReported) {
  DataFolder folder;
  Text<Linea> log(LogDecl());
  log.SetName(folder.path() + "/no/existe/log.txt");
  EXPECT_FALSE(log.Open());
  EXPECT_EQ(ErrorCode(), kFileNotFound);
  // A name built from an empty folder must not land in the root folder.
  for (const char* name : {"\\LogKV-0000-81234.txt", "C:\\Reporte.txt", ""}) {
    log.SetName(name);
    EXPECT_FALSE(log.Open()) << name;
    EXPECT_EQ(ErrorCode(), kBadFileName) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/LogKV-0000-81234.txt"));
}

struct Uno {
  core::FixedString<1> Primero;
};
// Stored without padding between fields: 2 + 4 + 3 + 8 = 17 bytes.
struct Varios {
  std::int16_t Corto = 0;
  std::uint32_t Largo = 0;
  core::FixedString<3> Texto;
  double Real = 0;
};

TEST(ByteFile, ReadsAndWritesRecordsAsBytes) {
  DataFolder folder;
  static const FileDecl one = RecordDecl<Uno>("OneRecord", "ONE", "one.tmp", DriverKind::kByte)
                                  .Field("ONE:FIRSTFIELD", &Uno::Primero)
                                  .Build();
  Bytes<Uno> f(one);
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(f.RecordBytes(), 1u);
  for (const char* c : {"a", "ñ", ""}) {
    f.rec.Primero = c;
    ASSERT_TRUE(f.Add());
  }
  EXPECT_EQ(f.Records(), 3);
  // ñ takes one byte on disk, F1, and the empty value is stored as a blank that fills the field.
  EXPECT_EQ(Slurp(folder.path() + "/one.tmp"), "a\xf1 ");
  ASSERT_TRUE(f.Get(2));
  EXPECT_EQ(f.rec.Primero, "ñ");
  f.rec.Primero = "z";
  // Rewrites record 2, the one just read, in place, so the count stays at three and the pass below
  // gives "az ".
  ASSERT_TRUE(f.Put());
  f.Set();
  std::string read;
  while (f.Next()) read += f.rec.Primero.Padded();
  EXPECT_EQ(ErrorCode(), kRecordNotAvailable);
  EXPECT_EQ(read, "az ");
  EXPECT_FALSE(f.Get(9));
  EXPECT_EQ(ErrorCode(), kRecordNotFound);

  static const FileDecl many = RecordDecl<Varios>("Varios", "VAR", "varios.bin", DriverKind::kByte)
                                   .Field("VAR:Corto", &Varios::Corto)
                                   .Field("VAR:Largo", &Varios::Largo)
                                   .Field("VAR:Texto", &Varios::Texto)
                                   .Field("VAR:Real", &Varios::Real)
                                   .Build();
  Bytes<Varios> v(many);
  ASSERT_TRUE(v.Open());
  EXPECT_EQ(v.RecordBytes(), 17u);
  v.rec.Corto = -2;
  v.rec.Largo = 4000000000u;
  v.rec.Texto = "ab";
  v.rec.Real = 1.5;
  ASSERT_TRUE(v.Add());
  // Empties the buffer so that the values checked next can only come from the file.
  v.Clear();
  ASSERT_TRUE(v.Get(1));
  EXPECT_EQ(v.rec.Corto, -2);
  EXPECT_EQ(v.rec.Largo, 4000000000u);
  EXPECT_EQ(v.rec.Texto, "ab");
  EXPECT_EQ(v.rec.Real, 1.5);
  // Numbers are stored low byte first: -2 is FE FF and 4000000000, hex EE6B2800, is 00 28 6B EE.
  // The explicit length 9 keeps the zero byte from ending the string, and the split literal keeps
  // "ab" out of the hex escape.
  EXPECT_EQ(Slurp(folder.path() + "/varios.bin").substr(0, 9),
            std::string("\xfe\xff\x00\x28\x6b\xee"
                        "ab ",
                        9));
}

}  // namespace
}  // namespace merix::rt::testing
