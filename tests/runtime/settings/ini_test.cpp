/*
 * Checks reading and updating INI files, both as plain text through FetchFromIniText and
 * UpdateIniText and on disk through IniFile. Most tests write a file into the fixture's data
 * folder, update it and compare its exact bytes, so that changes to neighbouring lines show up.
 * The later ones cover where files live, their permissions and links, and writers running at the
 * same time.
 */
#include "runtime/settings/ini.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "runtime/core/cp1252.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {
namespace {

namespace fs = std::filesystem;

using IniTest = SettingsTest;

TEST_F(IniTest, SectionsAndKeysAreOneWhateverTheirCase) {
  WriteFile(data_ / "plovix.ini", "[General]\nMailContador=conta@x.com\n[LibrosIVA]\nCUIT=30-1\n");
  IniFile ini(DataFolderText() + "\\plovix.ini");
  EXPECT_EQ(ini.Fetch("LibrosIva", "cuit"), "30-1");
  ASSERT_TRUE(ini.Update("LibrosIva", "Ventas", "12"));
  // The second write finds the key despite its case and replaces the value; section and key keep
  // the spelling they already had in the file.
  ASSERT_TRUE(ini.Update("LIBROSIVA", "VENTAS", "13"));
  EXPECT_EQ(ReadFile(data_ / "plovix.ini"),
            "[General]\nMailContador=conta@x.com\n[LibrosIVA]\nCUIT=30-1\nVentas=13\n");
  EXPECT_EQ(ini.Fetch("librosiva", "ventas", "0"), "13");
}

TEST_F(IniTest, AccentedSectionRoundTripsAndWindows1252FilesRead) {
  IniFile ini(".\\plovix.ini");
  ASSERT_TRUE(ini.Update("ExportaciónCITI", "Mes", "3"));
  EXPECT_EQ(ini.Fetch("ExportaciónCITI", "Mes"), "3");
  // Case is ignored for accented letters too, so "Ó" must match "ó", which a comparison of ASCII
  // letters alone would miss.
  EXPECT_EQ(ini.Fetch("EXPORTACIÓNCITI", "Mes"), "3");
  EXPECT_EQ(ReadFile(data_ / "plovix.ini"), "[ExportaciónCITI]\nMes=3\n");

  // Written by the Windows program: Windows-1252 and CR LF.
  WriteFile(data_ / "viejo.ini",
            "[Exportaci\xF3nCITI]\r\nMes=5\r\n[Due\xF1o]\r\nNombre=Pe\xF1\x61\r\n");
  // The bytes F3 and F1 are not valid UTF-8 where they stand, so the file has to be read as
  // Windows-1252. The \x61 in the text above is a plain "a", which would otherwise be taken into
  // the escape before it.
  IniFile old(".\\viejo.ini");
  EXPECT_EQ(old.Fetch("ExportaciónCITI", "Mes"), "5");
  EXPECT_EQ(old.Fetch("DUEÑO", "Nombre"), "Peña");
  // One update converts the whole file to UTF-8, untouched lines included, and keeps its CR LF
  // line ends.
  ASSERT_TRUE(old.Update("ExportaciónCITI", "Ano", "2026"));
  std::string rewritten = ReadFile(data_ / "viejo.ini");
  EXPECT_TRUE(core::IsValidUtf8(rewritten));
  EXPECT_EQ(rewritten, "[ExportaciónCITI]\r\nMes=5\r\nAno=2026\r\n[Dueño]\r\nNombre=Peña\r\n");
}

TEST_F(IniTest, FetchFollowsTheWindowsRules) {
  std::string content =
      "\xEF\xBB\xBF; comentario\n"
      "Suelta=fuera de toda sección\n"
      "[Uno]\n"
      "  Blancos  =   con blancos   \n"
      "Comillas=\"  entre comillas \"\n"
      "Simples='x'\n"
      "Mezcla=\"x'\n"
      "Vacia=\n"
      "sin igual\n"
      "Doble=primera\n"
      "Doble=segunda\n"
      "[ Dos ]\n"
      "Clave=dos\n"
      "[Uno]\n"
      "Tarde=no se ve\n";
  // Blanks around a value go, and so does one pair of matching quotes, but a mismatched pair
  // stays. The first of two equal keys or sections wins, so "Tarde" is not found. An empty value
  // is still a value and does not give way to the default.
  struct Case {
    const char* section;
    const char* key;
    const char* default_value;
    const char* expected;
  } cases[] = {
      {"Uno", "Blancos", "", "con blancos"},
      {"Uno", "Comillas", "", "  entre comillas "},
      {"Uno", "Simples", "", "x"},
      {"Uno", "Mezcla", "", "\"x'"},
      {"Uno", "Vacia", "def", ""},
      {"Uno", "Doble", "", "primera"},
      {"Uno", "Falta", "por defecto   ", "por defecto"},
      {"Uno", "Suelta", "-", "-"},
      {"Uno", "Tarde", "-", "-"},
      {"Dos", "Clave", "", "dos"},
      {"Tres", "Clave", "0", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FetchFromIniText(content, c.section, c.key, c.default_value), c.expected)
        << c.section << "/" << c.key;
  // A missing file reads as an empty one, and the default loses its trailing blanks here as well.
  EXPECT_EQ(IniFile(".\\no-existe.ini").Fetch("Uno", "Clave", "7 "), "7");
}

TEST_F(IniTest, UpdateKeepsTheRestOfTheFile) {
  std::string content = "; notas\n[Uno]\nA=1\n\n[Dos]\nB=2\n";
  // The new key goes right after the section's last key, before the blank line that separates it
  // from the next section.
  EXPECT_EQ(UpdateIniText(content, "uno", "C", "3"), "; notas\n[Uno]\nA=1\nC=3\n\n[Dos]\nB=2\n");
  EXPECT_EQ(UpdateIniText(content, "Dos", "b", "x y"), "; notas\n[Uno]\nA=1\n\n[Dos]\nB=x y\n");
  // An unknown section is added at the end of the file, and an empty value is written as "Z=".
  EXPECT_EQ(UpdateIniText(content, "Tres", "Z", ""),
            "; notas\n[Uno]\nA=1\n\n[Dos]\nB=2\n[Tres]\nZ=\n");
  EXPECT_EQ(UpdateIniText("", "S", "K", "V"), "[S]\nK=V\n");
  // The last line had no line end and gets one before the key is added.
  EXPECT_EQ(UpdateIniText("[S]", "S", "K", "V"), "[S]\nK=V\n");
  // A header with a stray carriage return before its line end is the same header when read
  // and when written: the key goes into it, not into a second section of the same name.
  const std::string mixed = "x=1\n[Datos\r\r\nA=1\n";
  EXPECT_EQ(FetchFromIniText(mixed, "Datos", "A", ""), "1");
  const std::string written = UpdateIniText(mixed, "Datos", "B", "2");
  // The header counts as a section even without its closing bracket, and the stray carriage return
  // is gone once the file is written.
  EXPECT_EQ(written, "x=1\n[Datos\nA=1\nB=2\n");
  EXPECT_EQ(FetchFromIniText(written, "Datos", "B", ""), "2");
}

TEST_F(IniTest, UpdateRefusesWhatWouldBreakTheFile) {
  IniFile ini(".\\MERIX.INI");
  ASSERT_TRUE(ini.Update("Principal", "xpos", "1"));
  const std::string before = ReadFile(data_ / "MERIX.INI");
  // A line break in the value would start a new section, "]" would end the header early, "=" would
  // split the key and "[" would make it look like a header. The length 3 keeps the zero byte
  // inside the value.
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Principal", "xpos", "1\n[Otra]"}, {"Principal", "xpos", std::string("a\0b", 3)},
      {"Prin]cipal", "xpos", "1"},        {"", "xpos", "1"},
      {"Principal", "x=pos", "1"},        {"Principal", "   ", "1"},
      {"Principal", "[x", "1"},           {"Princ\ripal", "x", "1"},
  };
  for (const Case& c : cases) {
    core::Outcome outcome = ini.Update(c.section, c.key, c.value);
    EXPECT_FALSE(outcome) << c.section << "/" << c.key;
    EXPECT_FALSE(outcome.error.empty());
  }
  // After eight refusals the file is the same byte for byte.
  EXPECT_EQ(ReadFile(data_ / "MERIX.INI"), before);

  // An update does not create the folder: it fails and tells that the path was not found.
  core::Outcome missing_folder = IniFile(".\\Falta\\x.ini").Update("S", "K", "V");
  EXPECT_NE(missing_folder.error.find("No se encontró el camino"), std::string::npos)
      << missing_folder.error;
}

TEST_F(IniTest, BareNamesLiveInTheConfigFolder) {
  const fs::path config = root_ / "config" / "prueba";
  ASSERT_TRUE(IniFile("emailkv.ini").Update("EmailSendDemo", "Helo", "equipo"));
  EXPECT_EQ(ReadFile(config / "emailkv.ini"), "[EmailSendDemo]\nHelo=equipo\n");

  // The default INI, "win.ini" and "WIN.INI" are one file.
  ASSERT_TRUE(DefaultIni().Update("Sistema", "Usuario", "ana"));
  EXPECT_EQ(IniFile("win.ini").Fetch("sistema", "usuario"), "ana");
  ASSERT_TRUE(IniFile("win.ini").Update("Espera", "PDFLocal", "1"));
  EXPECT_EQ(DefaultIni().Fetch("Espera", "PDFLocal", "0"), "1");
  // A blank name stands for the default INI as well.
  EXPECT_EQ(IniFile("  ").Fetch("Espera", "PDFLocal", "0"), "1");
  EXPECT_EQ(fs::directory_iterator(config) == fs::directory_iterator(), false);
  int count = 0;
  // With emailkv.ini left out, exactly one entry may remain, which proves that the spellings used
  // above share one file on disk.
  for (auto& entry : fs::directory_iterator(config))
    count += entry.path().filename() != "emailkv.ini";
  EXPECT_EQ(count, 1);

  // A leading backslash with no folder names no usable file: writing fails and reading gives the
  // default.
  EXPECT_FALSE(IniFile("\\sin-carpeta.ini").Update("S", "K", "V"));
  EXPECT_EQ(IniFile("\\sin-carpeta.ini").Fetch("S", "K", "d"), "d");
}

TEST_F(IniTest, ReplaceKeepsPermissionsLinksAndNoTemporaryFile) {
  WriteFile(data_ / "KVMail.ini", "[EmailSend]\nServer=smtp\n");
  // An explicit mode narrower than usual, so that a replacement file created with other bits would
  // show.
  ASSERT_EQ(chmod((data_ / "KVMail.ini").c_str(), 0600), 0);
  ASSERT_TRUE(IniFile(".\\KVMail.ini").Update("EmailSend", "AuthPassword", "secreta"));
  struct stat info;
  ASSERT_EQ(stat((data_ / "KVMail.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  int files = 0;
  for (auto& entry : fs::directory_iterator(data_)) files += !entry.is_directory();
  // A single file means that the update left no temporary or lock file beside it.
  EXPECT_EQ(files, 1);

  // A linked file is written through the link, which stays a link.
  fs::create_symlink(data_ / "KVMail.ini", data_ / "enlace.ini");
  // Renaming a new file over the link would replace the link itself and leave KVMail.ini without
  // the new key.
  ASSERT_TRUE(IniFile(".\\enlace.ini").Update("EmailSend", "Port", "587"));
  EXPECT_TRUE(fs::is_symlink(data_ / "enlace.ini"));
  EXPECT_EQ(IniFile(".\\KVMail.ini").Fetch("EmailSend", "Port"), "587");
}

TEST_F(IniTest, ANewFileGetsWhatItsFolderAllowsNotTheUmask) {
  // The data folder shared with a group, a data folder of one user, a per-user folder.
  const mode_t before = umask(022);
  struct Case {
    unsigned folder_mode, file_mode;
  };
  for (const Case& c : {Case{02770, 0660}, Case{0755, 0640}, Case{0700, 0600}}) {
    ASSERT_EQ(chmod(data_.c_str(), c.folder_mode), 0);
    // The file must be new in each round, since an existing one keeps its own mode.
    fs::remove(data_ / "MERIX.INI");
    ASSERT_TRUE(IniFile(".\\MERIX.INI").Update("Principal", "xpos", "12"));
    struct stat info;
    ASSERT_EQ(stat((data_ / "MERIX.INI").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.file_mode) << std::oct << c.folder_mode;
  }
  // The folder's mode and the umask, which is shared by the whole process, are put back for the
  // tests that follow.
  chmod(data_.c_str(), 0755);
  umask(before);
}

// A file that keeps a password is its owner's alone, whatever the data folder grants, from its
// first write; one found wider is narrowed before the write; one of another user is refused.
TEST_F(IniTest, OwnerOnlyFilesAreNeverWiderThan0600) {
  // With no umask and a folder open to its group, nothing but the code under test can narrow a
  // file to 0600.
  const mode_t before = umask(0);
  ASSERT_EQ(chmod(data_.c_str(), 02770), 0);
  // The zeroed structure gives mode 0 when stat fails, which does not match the 0600 expected.
  auto mode = [&](const char* name) {
    struct stat info {};
    stat((data_ / name).c_str(), &info);
    return info.st_mode & 07777;
  };
  ASSERT_TRUE(IniFile(".\\KVMail.ini").OwnerOnly().Update("EmailSend", "Password", "x"));
  EXPECT_EQ(mode("KVMail.ini"), 0600u);

  WriteFile(data_ / "abierto.ini", "[EmailSend]\nServer=smtp\n");
  ASSERT_EQ(chmod((data_ / "abierto.ini").c_str(), 0644), 0);
  ASSERT_TRUE(IniFile(".\\abierto.ini").OwnerOnly().Update("EmailSend", "Password", "x"));
  EXPECT_EQ(mode("abierto.ini"), 0600u);
  // Narrowing the file must not lose what it already held.
  EXPECT_EQ(IniFile(".\\abierto.ini").Fetch("EmailSend", "Server"), "smtp");

  WriteFile(data_ / "leido.ini", "[EmailSend]\n");
  ASSERT_EQ(chmod((data_ / "leido.ini").c_str(), 0664), 0);
  // Restrict narrows the file without writing any key.
  ASSERT_TRUE(IniFile(".\\leido.ini").Restrict());
  EXPECT_EQ(mode("leido.ini"), 0600u);
  // A missing file counts as success and is not created.
  EXPECT_TRUE(IniFile(".\\falta.ini").Restrict());
  EXPECT_FALSE(fs::exists(data_ / "falta.ini"));

  if (geteuid() == 0) {  // only root can hand a file to another user
    WriteFile(data_ / "ajeno.ini", "[EmailSend]\n");
    ASSERT_EQ(chown((data_ / "ajeno.ini").c_str(), 65534, 65534), 0);
    // Root could write this file, so the refusal comes from comparing its owner and not from the
    // system.
    core::Outcome o = IniFile(".\\ajeno.ini").OwnerOnly().Update("EmailSend", "Password", "x");
    EXPECT_NE(o.error.find("pertenece a otro usuario"), std::string::npos) << o.error;
    EXPECT_EQ(ReadFile(data_ / "ajeno.ini"), "[EmailSend]\n");
    EXPECT_FALSE(IniFile(".\\ajeno.ini").Restrict());
  }
  chmod(data_.c_str(), 0755);
  umask(before);
}

// Four threads in each of two processes write keys of their own into one file; every key must
// be there at the end.
TEST_F(IniTest, WritersInThreadsAndProcessesLoseNoKey) {
  // Two processes of 4 threads with 15 keys each make 120 keys in one file.
  constexpr int kThreads = 4, kKeys = 15;
  auto write_keys = [&](const char* process) {
    std::vector<std::thread> threads;
    bool ok = true;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Each thread has its own IniFile, so the writers share no object and must be kept apart
        // through the file itself.
        IniFile ini(".\\MERIX.INI");
        for (int k = 0; k < kKeys; ++k) {
          std::string key =
              std::string(process) + "-" + std::to_string(t) + "-" + std::to_string(k);
          // Even threads write to one section and odd ones to the other, so several writers meet
          // in the same section.
          if (!ini.Update(t % 2 ? "Impares" : "Pares", key, std::to_string(k))) ok = false;
        }
      });
    for (auto& thread : threads) thread.join();
    return ok;
  };
  // The fork comes before this test starts its threads, because a child gets only the thread that
  // called fork.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  // _exit ends the child without the parent's exit handlers or the remaining tests; its status
  // tells whether all its updates succeeded.
  if (child == 0) _exit(write_keys("hijo") ? 0 : 1);
  EXPECT_TRUE(write_keys("padre"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  IniFile ini(".\\MERIX.INI");
  for (const char* process : {"padre", "hijo"})
    for (int t = 0; t < kThreads; ++t)
      for (int k = 0; k < kKeys; ++k) {
        std::string key = std::string(process) + "-" + std::to_string(t) + "-" + std::to_string(k);
        // The default "falta" equals no number written, so a lost key cannot pass for a stored
        // one.
        EXPECT_EQ(ini.Fetch(t % 2 ? "Impares" : "Pares", key, "falta"), std::to_string(k)) << key;
      }
}

}  // namespace
}  // namespace merix::rt
