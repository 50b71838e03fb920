// Loading and saving files: the load ranges with every flag they leave, saves that append,
// replace and empty, saves the system refuses (with its text, and the old file left whole), file
// sizes, and names cleaned for saving.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "strings/string_value.h"
#include "tests/strings/scratch_folder.h"

namespace merix::strings {
namespace {

using testing::ScratchFolder;

// Runs StringValue's load, save, size and name-cleaning calls against real files. Tests that need
// files make a ScratchFolder first, since names such as .\\a.txt are looked up in it, then compare
// what the call reports with what the folder holds. Most table cases use a fresh StringValue, so
// error text and flags cannot carry over from the case before. Saves are judged by reading the
// file back, and some also by counting the folder's entries.
const std::string kDigits = "0123456789012345678901234567890123456789";  // 40 bytes
const std::string kMark = "\xEF\xBB\xBF";

struct LoadCase {
  const char* what;
  const char* name;
  // A negative offset counts back from the end and stops at the first byte: -10 gives the last ten
  // of 40 bytes, but all of a 5-byte file. An offset equal to the size is refused.
  double offset;
  // 0 means up to the end of the file, and a longer length is cut there: offset 38 with length 10
  // gives the two bytes "89".
  long length;
  bool remove_bom;
  bool loaded;
  std::string value;
  // After a successful load this is a single blank, not an empty string.
  std::string error;
  // Counts the bytes read from the file, not those kept: with the mark removed the value has 4
  // bytes, yet this is still 7.
  long bytes;
  // 1 when the read reached the end of the file; 3 bytes out of 5 leave it 0.
  int eof;
  // 1 when the file starts with the mark, whether or not the mark is kept in the value.
  int encoding;
};

// The FIFO has no writer, so a plain blocking open for reading would hang; the load has to refuse
// it by its type first.
TEST(LoadFile, RangesFlagsAndRefusals) {
  ScratchFolder folder;
  folder.Write("largo.txt", kDigits);
  folder.Write("corto.txt", "abcde");
  folder.Write("vacio.txt", "");
  folder.Write("marca.txt", kMark + "año");
  ::mkfifo((folder / "tubo").c_str(), 0600);
  const LoadCase cases[] = {
      {"missing file", ".\\nada.txt", 0, 0, false, false, "",
       "Cannot load the file, the file [.\\nada.txt] does not exist.", 0, 0, 0},
      {"blank name", "   ", 0, 0, false, false, "", "Cannot load the file, the name is blank.", 0,
       0, 0},
      {"empty file", ".\\vacio.txt", 0, 0, false, false, "",
       "Error loading the file, the file size is zero. no data to read (.\\vacio.txt).", 0, 0, 0},
      {"whole file", "  .\\corto.txt ", 0, 0, false, true, "abcde", " ", 5, 1, 0},
      {"last 10 of a long file", ".\\largo.txt", -10, 0, false, true, "0123456789", " ", 10, 1, 0},
      {"last 10 of a 5-byte file", ".\\corto.txt", -10, 0, false, true, "abcde", " ", 5, 1, 0},
      {"last 10 of a 5-byte file, 3 bytes", ".\\corto.txt", -10, 3, false, true, "abc", " ", 3, 0,
       0},
      {"offset and length", ".\\largo.txt", 2, 3, false, true, "234", " ", 3, 0, 0},
      {"offset to the end", ".\\largo.txt", 35, 0, false, true, "56789", " ", 5, 1, 0},
      {"length past the end", ".\\largo.txt", 38, 10, false, true, "89", " ", 2, 1, 0},
      {"offset equal to the size", ".\\corto.txt", 5, 0, false, false, "",
       "Error loading the file, the offset is greater than the file length.", 0, 0, 0},
      {"mark kept", ".\\marca.txt", 0, 0, false, true, kMark + "año", " ", 7, 1, 1},
      {"mark removed", ".\\marca.txt", 0, 0, true, true, "año", " ", 7, 1, 1},
      {"a FIFO is no file to read", ".\\tubo", 0, 0, false, false, "",
       "Error loading the file, .\\tubo is not a regular file.", 0, 0, 0},
      {"drive letter", "C:\\datos\\x.txt", 0, 0, false, false, "",
       "La ruta \"C:\\datos\\x.txt\" indica una unidad de disco, que no existe en este sistema.", 0,
       0, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    StringValue s;
    // A refused load must also drop the earlier value: those cases expect an empty one.
    s.SetValue("old value");
    // Both flags start at 1, so the checks for 0 below prove that each load resets them, a refused
    // one included.
    s.GZIPPED = 1;
    s.LOGERRORS = 1;
    EXPECT_EQ(s.LoadFile(c.name, c.offset, c.length, c.remove_bom), c.loaded);
    EXPECT_EQ(s.GetValue(), c.value);
    EXPECT_EQ(s.LASTERROR(), c.error);
    // These refusals are told by their text alone; even a missing file leaves the code at 0.
    EXPECT_EQ(s.WINERRORCODE(), 0);
    EXPECT_EQ(s.BYTES, c.bytes);
    EXPECT_EQ(s.EOF_, c.eof);
    EXPECT_EQ(s.ENCODING, c.encoding);
    EXPECT_EQ(s.GZIPPED, 0);
    EXPECT_EQ(s.LOGERRORS, 0);
  }
}

TEST(LoadFile, AnAbsoluteNameAndAPathThroughAFile) {
  ScratchFolder folder;
  folder.Write("x.txt", "abc");
  StringValue s;
  EXPECT_TRUE(s.LoadFile((folder / "x.txt").string(), 0, 0, false));
  EXPECT_EQ(s.GetValue(), "abc");
  // A name through a regular file fails in the system's stat call, as root too.
  EXPECT_FALSE(s.LoadFile((folder / "x.txt/y").string(), 0, 0, false));
  EXPECT_EQ(s.WINERRORCODE(), 0);  // ENOTDIR: the file is not there
}

// ---- Saving -----------------------------------------------------------------------------------

TEST(SaveFile, AppendReplaceAndEmpty) {
  ScratchFolder folder;
  StringValue s;
  s.SetValue("uno");
  ASSERT_TRUE(s.SaveFile(".\\a.txt", true));  // append creates a missing file
  EXPECT_EQ(folder.Read("a.txt"), "uno");
  // This form writes the text it is given, not the value: the file gains "dos" while s still holds
  // "uno".
  ASSERT_TRUE(s.SaveFile("dos", ".\\a.txt", true));
  EXPECT_EQ(folder.Read("a.txt"), "unodos");
  ASSERT_TRUE(s.SaveFile("tres", ".\\a.txt", false));
  EXPECT_EQ(folder.Read("a.txt"), "tres");
  // Saving an empty value is no error and does not delete the file; it cuts it to zero bytes.
  StringValue empty;
  ASSERT_TRUE(empty.SaveFile(".\\a.txt", false));
  EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
  EXPECT_EQ(folder.Read("a.txt"), "");
  // The memory form: count 0 is the length, a count past the bytes given is limited to them,
  // a negative count writes nothing but still creates the file.
  const char bytes[] = "wxyz";
  // The 4 leaves out the array's closing null byte. With a count of 100 the limit has to be these
  // 4, or bytes beyond the text would reach the file.
  ASSERT_TRUE(s.SaveFile(".\\b.txt", 4, bytes, false, 0));
  EXPECT_EQ(folder.Read("b.txt"), "wxyz");
  ASSERT_TRUE(s.SaveFile(".\\b.txt", 4, bytes, false, 100));
  EXPECT_EQ(folder.Read("b.txt"), "wxyz");
  ASSERT_TRUE(s.SaveFile(".\\b.txt", 4, bytes, false, 2));
  EXPECT_EQ(folder.Read("b.txt"), "wx");
  ASSERT_TRUE(s.SaveFile(".\\c.txt", 4, bytes, false, -1));
  EXPECT_EQ(folder.Read("c.txt"), "");
  EXPECT_EQ(folder.Entries(), 3);  // no temporary file left behind
}

// Simply renaming a new file over the given name would turn the link into a regular file and could
// lose the mode, so both are checked after a replace.
TEST(SaveFile, ReplaceKeepsTheModeAndTheLinkTarget) {
  ScratchFolder folder;
  folder.Write("real.txt", "old");
  ::chmod((folder / "real.txt").c_str(), 0640);
  std::filesystem::create_symlink(folder / "real.txt", folder / "link.txt");
  StringValue s;
  s.SetValue("new");
  ASSERT_TRUE(s.SaveFile(".\\link.txt", false));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
  EXPECT_EQ(folder.Read("real.txt"), "new");
  struct stat info;
  ASSERT_EQ(::stat((folder / "real.txt").c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries, leaving the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

struct FailCase {
  const char* what;
  std::string name;
  bool append;
  // Only the start of the expected text; the loop adds the name, a colon and the system's wording
  // for the error.
  const char* message;
  int error;
};

// A path through a regular file fails when the file is opened, while /dev/full opens normally and
// fails on the write, hence the two messages. Neither case relies on permissions, so both also
// hold for root.
TEST(SaveFile, TheSystemsRefusalIsReportedWithItsText) {
  ScratchFolder folder;
  folder.Write("archivo.txt", "intacto");
  const std::string through = (folder / "archivo.txt").string() + "/x.txt";
  const FailCase cases[] = {
      {"a path through a regular file, replacing", through, false,
       "Could not save the file, the CreateFile API failed to create ", ENOTDIR},
      {"a path through a regular file, appending", through, true,
       "Could not save the file, the CreateFile API failed to create ", ENOTDIR},
      {"a full device, appending", "/dev/full", true,
       "Failed to save the file, WriteFile failed to write to ", ENOSPC},
      {"a full device, replacing (written in place)", "/dev/full", false,
       "Failed to save the file, WriteFile failed to write to ", ENOSPC},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    StringValue s;
    s.SetValue("contenido");
    EXPECT_FALSE(s.SaveFile(c.name, c.append));
    EXPECT_EQ(s.LASTERROR(), c.message + c.name + ": " + std::strerror(c.error));
    EXPECT_EQ(s.WINERRORCODE(), c.error);
  }
  EXPECT_EQ(folder.Read("archivo.txt"), "intacto");
  StringValue s;
  // A blank name is refused with its own text and no system error, so the code is 0.
  EXPECT_FALSE(s.SaveFile("", false));
  EXPECT_EQ(s.LASTERROR(), "Cannot save the file, the file name passed is blank.");
  EXPECT_EQ(s.WINERRORCODE(), 0);
}

// A write that fails halfway (here the file-size limit) leaves the old file whole and no
// temporary file beside it. Run in a child, whose limit does not reach the other tests.
TEST(SaveFile, AFailedReplaceLeavesTheOldFileWhole) {
  ScratchFolder folder;
  folder.Write("libro.txt", "old content");
  const pid_t child = ::fork();
  // The child leaves through _exit, which runs no destructors or exit handlers, so it does not
  // clean up what the parent still uses.
  if (child == 0) {
    // By default this signal ends the process; once ignored, the write past the limit fails with
    // EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Four bytes are far fewer than the 100 to be saved, so the write cannot complete.
    const rlimit limit{4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    StringValue s;
    s.SetValue(std::string(100, 'n'));
    const bool saved = s.SaveFile(".\\libro.txt", false);
    ::_exit(!saved && s.WINERRORCODE() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only after a normal exit, so that is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(folder.Read("libro.txt"), "old content");
  EXPECT_EQ(folder.Entries(), 1);
}

// A pattern gives the size of one file, not a sum: *.txt matches 3 and 5 bytes and answers 3. When
// nothing matches, or the name is empty, the answer is -1.
TEST(FileSize, NamesAndPatterns) {
  ScratchFolder folder;
  folder.Write("b.txt", "12345");
  folder.Write("a.txt", "123");
  folder.Write("c.dat", "1");
  EXPECT_EQ(StringValue::FileSize(".\\b.txt"), 5);
  EXPECT_EQ(StringValue::FileSize(".\\*.txt"), 3);  // a.txt comes first by name
  EXPECT_EQ(StringValue::FileSize(".\\?.dat"), 1);
  EXPECT_EQ(StringValue::FileSize(".\\nada.txt"), -1);
  EXPECT_EQ(StringValue::FileSize(".\\*.xls"), -1);
  EXPECT_EQ(StringValue::FileSize(""), -1);
}

struct CleanCase {
  const char* name;
  // An empty replacement means an underscore, and only the first character of a longer one is
  // used: "-x" puts in "-".
  const char* replacement;
  // When true, the drive's colon and the backslashes stay, but the colon in "informe:final.txt" is
  // still replaced.
  bool allow_path;
  const char* cleaned;
};

TEST(CleanFileName, NameAndValueForms) {
  const CleanCase cases[] = {
      {"c:\\a?b.txt", "", true, "c:\\a_b.txt"},
      {"c:\\a?b.txt", "", false, "c__a_b.txt"},
      {"a/b*c|d\"e<f>.pdf", "-x", false, "a-b-c-d-e-f-.pdf"},
      {"Factura 12 (a\xF1o 2024)?.pdf", "", false, "Factura 12 (a\xF1o 2024)_.pdf"},
      {"informe:final.txt  ", "", true, "informe_final.txt"},
      {"\x01\x7F.txt", "", false, "__.txt"},
  };
  for (const CleanCase& c : cases) {
    SCOPED_TRACE(c.name);
    StringValue s;
    s.SetValue("value stays");
    EXPECT_EQ(s.CleanFileName(c.name, c.replacement, c.allow_path), c.cleaned);
    EXPECT_EQ(s.GetValue(), "value stays");
  }
  StringValue s;
  s.SetValue("resumen?.txt");
  // With an empty name the value itself is cleaned and changed; with a name given, the value stays
  // as it was.
  EXPECT_EQ(s.CleanFileName("", "", false), "resumen_.txt");
  EXPECT_EQ(s.GetValue(), "resumen_.txt");
}

}  // namespace
}  // namespace merix::strings
