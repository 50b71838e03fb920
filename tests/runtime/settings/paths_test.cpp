/*
 * Checks how paths written in the program's style, with backslashes, blanks and free case, become
 * file system paths, and which folders serve the program and its user. The fixture gives each test
 * fresh folders, so expected results are built from data_ and root_. A refused text comes back as
 * a false result with an error and an empty path, which the tests check before trusting a path.
 * Folder creation, the XDG variables and user-dirs.dirs are then exercised against the real file
 * system.
 */
#include "runtime/settings/paths.h"

#include <sys/stat.h>

#include <optional>

#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {
namespace {

namespace fs = std::filesystem;

using PathsTest = SettingsTest;

TEST_F(PathsTest, ProgramPathTextsResolveInTheDataFolder) {
  // An absolute text that already begins with the data folder must come out as that same place,
  // not nested a second time below data_.
  const std::string absolute = DataFolderText() + "\\PDF\\Libro.PDF";
  struct Case {
    std::string text;
    fs::path expected;
  } cases[] = {
      {".\\MERIX.INI", data_ / "MERIX.INI"},
      {"MERIX.INI", data_ / "MERIX.INI"},
      {"  .\\upgrade.ini   ", data_ / "upgrade.ini"},
      {"ComprasVentas\\-VentasCpte.txt", data_ / "ComprasVentas" / "-VentasCpte.txt"},
      {absolute, data_ / "PDF" / "Libro.PDF"},
      {"/otra/carpeta\\x.txt", "/otra/carpeta/x.txt"},
  };
  for (const Case& c : cases) {
    // Outer blanks go and inner ones would stay; a leading ".\" adds nothing, so ".\MERIX.INI" and
    // "MERIX.INI" give the same path.
    ResolvedPath resolved = ResolvePath(c.text);
    ASSERT_TRUE(resolved) << c.text << ": " << resolved.error;
    EXPECT_EQ(resolved.path, c.expected) << c.text;
  }
}

TEST_F(PathsTest, PathsWithoutAFolderAreRefusedNeverRooted) {
  // A leading backslash or a drive letter names no folder here, while "/otra/carpeta\x.txt" in the
  // test above is accepted because it starts with a real absolute folder.
  for (std::string text : {"", "   ", "\\pantalla.jpg", "\\LogKV-0001-80000.txt", "C:\\Reporte.dat",
                           "c:/x", "\\\\servidor\\datos\\x.dat"}) {
    ResolvedPath resolved = ResolvePath(text);
    EXPECT_FALSE(resolved) << text;
    EXPECT_FALSE(resolved.error.empty()) << text;
    EXPECT_TRUE(resolved.path.empty()) << text;
  }
  // With a blank folder the join would leave "\LogKV-0001-80000.txt", a name in the root, so the
  // join fails instead.
  EXPECT_FALSE(JoinPath("", "\\LogKV-0001-80000.txt"));
  EXPECT_FALSE(JoinPath("   ", "pantalla.jpg"));
  // Both sides bring a backslash, yet the result has a single separator.
  ResolvedPath joined = JoinPath(DataFolderText() + "\\", "\\pantalla.jpg");
  ASSERT_TRUE(joined) << joined.error;
  EXPECT_EQ(joined.path, data_ / "pantalla.jpg");
}

TEST_F(PathsTest, NamesMatchCaseFreeWhenTheSpellingDiffers) {
  // The files on disk carry a spelling that differs from the texts below, so this test needs a
  // case-sensitive file system to prove anything.
  WriteFile(data_ / "respaldo.ini", "");
  WriteFile(data_ / "Exportación" / "a.txt", "");
  EXPECT_EQ(ResolvePath("Respaldo.ini").path, data_ / "respaldo.ini");
  EXPECT_EQ(ResolvePath(".\\RESPALDO.INI").path, data_ / "respaldo.ini");
  // The folder is matched as well as the file name, and "Ó" must meet "ó", so folding ASCII
  // letters alone would fail here.
  EXPECT_EQ(ResolvePath("EXPORTACIÓN\\A.TXT").path, data_ / "Exportación" / "a.txt");
  // A file that does not exist keeps the spelling it was given.
  EXPECT_EQ(ResolvePath("Nuevo.ini").path, data_ / "Nuevo.ini");
  EXPECT_EQ(ResolvePath("Falta\\Nuevo.ini").path, data_ / "Falta" / "Nuevo.ini");
}

TEST_F(PathsTest, MakeFolderCreatesOneFolderOnly) {
  const std::filesystem::path pdf = data_ / "PDF";
  EXPECT_FALSE(PathExists("PDF"));
  // Zero means created; the trailing blanks are not part of the folder's name.
  EXPECT_EQ(MakeFolder("PDF  "), 0);
  EXPECT_TRUE(std::filesystem::is_directory(pdf));
  EXPECT_TRUE(PathExists(".\\pdf"));
  EXPECT_NE(MakeFolder("PDF"), 0);         // already there
  EXPECT_NE(MakeFolder("Falta\\Sub"), 0);  // its parent is missing
  EXPECT_FALSE(PathExists("Falta"));
  EXPECT_NE(MakeFolder(""), 0);
  EXPECT_NE(MakeFolder("\\PDF"), 0);  // no folder: refused, never made in the root
  EXPECT_FALSE(PathExists("\\PDF"));
  // 300 characters exceed the 255 bytes that common Linux file systems allow in one name, so the
  // system's own failure must come back as nonzero.
  EXPECT_NE(MakeFolder(std::string(300, 'a')), 0);
}

// A folder of the data folder gets the data folder's owner and group bits, never others', under
// any umask.
TEST_F(PathsTest, MakeFolderGivesWhatTheDataFolderGrantsWhateverTheUmask) {
  // The expected mode follows from the data folder's: 0755 loses the others' bits and gives 0750,
  // while 02770 keeps its set-group-ID bit. The row with umask 077 shows that the mode passed at
  // creation is not enough, because that umask would strip the group's bits.
  struct Case {
    mode_t umask;
    unsigned data;
    unsigned made;
  } cases[] = {
      {000, 0755, 0750},   {022, 0755, 0750},   {000, 02770, 02770},
      {022, 02770, 02770}, {077, 02770, 02770}, {000, 0700, 0700},
  };
  for (const Case& c : cases) {
    // The trace prints decimal numbers: umask 022 appears as 18 and mode 02770 as 1528.
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.data));
    ASSERT_EQ(::chmod(data_.c_str(), c.data), 0);
    // The umask belongs to the whole process, so it is put back before the assertion on the result
    // can leave the test.
    const mode_t before = ::umask(c.umask);
    const int made = MakeFolder("ComprasVentas");
    ::umask(before);
    ASSERT_EQ(made, 0);
    struct stat info {};
    ASSERT_EQ(::stat((data_ / "ComprasVentas").c_str(), &info), 0);
    // The mask 07777 takes in the set-group-ID bit, which 0777 would hide.
    EXPECT_EQ(info.st_mode & 07777, c.made);
    // MakeFolder fails on a folder that exists, so the next row needs this one gone.
    fs::remove(data_ / "ComprasVentas");
  }
  ::chmod(data_.c_str(), 0700);
}

TEST_F(PathsTest, DataFolderIsAbsoluteAndLeavesTheCurrentFolderAlone) {
  fs::path before = fs::current_path();
  // The relative text is completed with the folder current at the time of the call, and its
  // trailing slash is dropped.
  SetDataFolder("relativa/");
  EXPECT_TRUE(DataFolder().is_absolute());
  EXPECT_EQ(DataFolder(), before / "relativa");
  EXPECT_EQ(DataFolderText(), PathText(before / "relativa"));
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PathsTest, PerUserFoldersFollowXdgAndAreCreatedPrivate) {
  EXPECT_EQ(ConfigFolder(), root_ / "config" / "prueba");
  EXPECT_EQ(UserDataFolder(), root_ / "share" / "prueba");
  EXPECT_EQ(UserTempFolder(), root_ / "share" / "prueba" / "temp");
  struct stat info;
  // No step here makes the folder explicitly; asking for its path must have created it with access
  // for the owner alone.
  ASSERT_EQ(stat(UserTempFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Relative XDG values are ignored, as the XDG rules say; the home folder stands in.
  SetVariable("XDG_CONFIG_HOME", "relativa");
  // Removing the variable and giving it a relative value lead to the same kind of fallback below
  // the home folder.
  SetVariable("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(ConfigFolder(), root_ / "home" / ".config" / "prueba");
  EXPECT_EQ(UserTempFolder(), root_ / "home" / ".local" / "share" / "prueba" / "temp");
}

// The documents folder from user-dirs.dirs in the XDG config folder, else the home folder.
TEST_F(PathsTest, TheDocumentsFolderComesFromTheXdgSettingsOrIsTheHomeFolder) {
  const fs::path home = root_ / "home";
  fs::create_directories(home / "Documentos");
  fs::create_directories(home / "Mis Documentos");
  fs::create_directories(root_ / "papeles");
  // Rows that expect the home folder are the fallbacks: an entry that is absent, commented,
  // unquoted, relative or names a missing folder counts as no entry.
  struct Case {
    const char* name;
    std::optional<std::string> dirs;  // user-dirs.dirs; nullopt: no such file
    fs::path expected;
  } cases[] = {
      {"as the desktop writes it",
       "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n",
       home / "Documentos"},
      {"an absolute path", "XDG_DOCUMENTS_DIR=\"" + (root_ / "papeles").string() + "/\"\n",
       root_ / "papeles"},
      {"blanks in the name", "XDG_DOCUMENTS_DIR=\"$HOME/Mis\\ Documentos\"\n",
       home / "Mis Documentos"},
      {"the last entry stands",
       "XDG_DOCUMENTS_DIR=\"$HOME/Otra\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n",
       home / "Documentos"},
      {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home},
      {"no file", std::nullopt, home},
      {"no entry", "XDG_MUSIC_DIR=\"$HOME/Musica\"\n", home},
      {"a commented entry", "#XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", home},
      {"a folder that does not exist", "XDG_DOCUMENTS_DIR=\"$HOME/Falta\"\n", home},
      {"a relative path", "XDG_DOCUMENTS_DIR=\"Documentos\"\n", home},
      {"not quoted", "XDG_DOCUMENTS_DIR=$HOME/Documentos\n", home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous row's file so that the "no file" row really has none; removing a missing
    // file is no error.
    fs::remove(root_ / "config" / "user-dirs.dirs");
    if (c.dirs) WriteFile(root_ / "config" / "user-dirs.dirs", *c.dirs);
    EXPECT_EQ(DocumentsFolder(), c.expected);
  }
  // Without $XDG_CONFIG_HOME the file is read from the home folder's ".config".
  SetVariable("XDG_CONFIG_HOME", std::nullopt);
  // The home folder was the fallback result above, so expecting "Documentos" proves that this
  // second location is read.
  WriteFile(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  EXPECT_EQ(DocumentsFolder(), home / "Documentos");
}

}  // namespace
}  // namespace merix::rt
