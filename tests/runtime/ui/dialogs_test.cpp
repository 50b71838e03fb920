// The file, save and folder dialogs and a window's picture asked through the back end, answered
// by the headless back end: what the caller gets back, where the dialog opened, and the message
// when the answer names nothing usable.
#include "runtime/ui/dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "runtime/settings/paths.h"
#include "runtime/ui/headless/headless.h"
#include "runtime/ui/window.h"
#include "tests/support/temporary_folders.h"

namespace merix::rt {
namespace {

namespace fs = std::filesystem;
using merix::testing::ReadFile;
using merix::testing::WriteFile;

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Docs() / "ventas.txt", "x");
    fs::create_directories(Docs() / "Respaldos");
  }
  fs::path Docs() const { return folders_.Root() / "docs"; }
  std::string Doc(const std::string& name) const { return PathText(Docs() / name); }

  // The other tests of this program keep the data folder they started with.
  struct KeepDataFolder {
    fs::path before = DataFolder();
    ~KeepDataFolder() { SetDataFolder(before); }
  } keep_;
  merix::testing::TemporaryFolders folders_;
  HeadlessDriver ui_;
};

// A dialog answered with each path in `answers` in turn (none: cancelled), and the messages
// shown meanwhile, each closed with its button.
struct Answered {
  std::optional<std::string> chosen;
  std::vector<std::string> messages;
};

Answered Choose(HeadlessDriver& ui, const FileDialog& dialog,
                const std::vector<std::string>& answers) {
  for (const std::string& a : answers) ui.AnswerFileDialog(a);
  auto answer = std::async(std::launch::async, [&dialog] { return ChooseFile(0, dialog); });
  Answered run;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    using namespace std::chrono_literals;
    if (answer.wait_for(0ms) == std::future_status::ready) break;
    int w = 0;
    for (const char* caption : {"Archivo no encontrado", "Carpeta no encontrada"})
      if (!w) w = ui.WaitWindow(caption, std::chrono::milliseconds(300));
    if (!w) continue;
    EXPECT_TRUE(ui.Settle(w));
    run.messages.push_back(ui.Text(w, "?Texto"));
    ui.CloseBox(w);
    EXPECT_TRUE(ui.WaitClosed(w));
  }
  run.chosen = answer.get();
  return run;
}

TEST_F(DialogsTest, FileSaveAndFolderDialogsAnswerAPathThatCanBeUsed) {
  const std::string missing = Doc("no-esta.txt");
  struct Case {
    const char* name;
    FileDialog::Kind kind;
    std::vector<std::string> answers;
    std::optional<std::string> expected;
    std::vector<std::string> messages;
  } cases[] = {
      {"open", FileDialog::Open, {Doc("ventas.txt")}, Doc("ventas.txt"), {}},
      {"cancelled", FileDialog::Open, {}, std::nullopt, {}},
      {"save a new file", FileDialog::Save, {Doc("nuevo.xlsx")}, Doc("nuevo.xlsx"), {}},
      {"save over a file", FileDialog::Save, {Doc("ventas.txt")}, Doc("ventas.txt"), {}},
      {"folder", FileDialog::Folder, {Doc("Respaldos") + "/"}, Doc("Respaldos"), {}},
      // An answer that names nothing: the user hears why and the dialog comes back.
      {"open, missing, then cancelled",
       FileDialog::Open,
       {missing},
       std::nullopt,
       {"El archivo \"" + missing + "\" no existe."}},
      {"open, missing, then chosen again",
       FileDialog::Open,
       {missing, Doc("ventas.txt")},
       Doc("ventas.txt"),
       {"El archivo \"" + missing + "\" no existe."}},
      {"save into a missing folder",
       FileDialog::Save,
       {Doc("falta/nuevo.txt")},
       std::nullopt,
       {"No se puede guardar el archivo \"" + Doc("falta/nuevo.txt") +
        "\": la carpeta no existe."}},
      {"folder that is a file",
       FileDialog::Folder,
       {Doc("ventas.txt")},
       std::nullopt,
       {"La carpeta \"" + Doc("ventas.txt") + "\" no existe."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialog d;
    d.kind = c.kind;
    d.start = PathText(Docs());
    Answered run = Choose(ui_, d, c.answers);
    EXPECT_EQ(run.chosen, c.expected);
    EXPECT_EQ(run.messages, c.messages);
  }
}

TEST_F(DialogsTest, TheDialogOpensWhereItWasToldOrInTheDataFolder) {
  struct Case {
    FileDialog::Kind kind;
    std::string start;
    std::string opens;
  } cases[] = {
      {FileDialog::Open, PathText(Docs()), PathText(Docs())},
      {FileDialog::Open, Doc("ventas.txt"), Doc("ventas.txt")},
      {FileDialog::Save, Doc("Libro.pdf"), Doc("Libro.pdf")},
      {FileDialog::Folder, Doc("Respaldos"), Doc("Respaldos")},
      {FileDialog::Open, "", DataFolderText()},
      // A start that does not exist: the data folder (a save keeps the name it offers).
      {FileDialog::Open, Doc("Mis Documentos"), DataFolderText()},
      {FileDialog::Folder, Doc("ventas.txt"), DataFolderText()},
      {FileDialog::Save, Doc("falta/Libro.pdf"), PathText(DataFolder() / "Libro.pdf")},
  };
  for (const Case& c : cases) {
    FileDialog d;
    d.kind = c.kind;
    d.title = "Seleccione el archivo adjunto";
    d.start = c.start;
    d.filter = "All Files|*.*";
    EXPECT_EQ(ChooseFile(0, d), std::nullopt);  // cancelled
  }
  std::vector<FileDialog> asked = ui_.FileDialogsAsked();
  ASSERT_EQ(asked.size(), std::size(cases));
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(cases[i].start);
    EXPECT_EQ(asked[i].kind, cases[i].kind);
    EXPECT_EQ(asked[i].start, cases[i].opens);
    EXPECT_EQ(asked[i].title, "Seleccione el archivo adjunto");
    EXPECT_EQ(asked[i].filter, "All Files|*.*");
  }
}

// A window's picture without a screen: a real small image, in the format the name asks for, only
// for an open window.
TEST_F(DialogsTest, APictureOfAnOpenWindowIsASmallImageOfTheNamedFormat) {
  Window w(WindowKind::Dialog, "Soporte");
  w.Open();
  w.Flush();
  const fs::path jpg = Docs() / "pantalla.jpg", png = Docs() / "PANTALLA.PNG";
  ASSERT_TRUE(SaveWindowImage(w.Id(), PathText(jpg), 50));
  ASSERT_TRUE(SaveWindowImage(w.Id(), PathText(png)));
  std::string jpeg_bytes = ReadFile(jpg), png_bytes = ReadFile(png);
  EXPECT_TRUE(jpeg_bytes.starts_with("\xFF\xD8\xFF")) << "start of image";
  EXPECT_TRUE(jpeg_bytes.ends_with("\xFF\xD9")) << "end of image";
  EXPECT_TRUE(png_bytes.starts_with("\x89PNG\r\n\x1A\n"));
  EXPECT_TRUE(png_bytes.ends_with(std::string("IEND\xAE\x42\x60\x82", 8)));
  // A reader decodes them: the Qt tests read both back (qt_requests_test.cpp).
  EXPECT_FALSE(SaveWindowImage(w.Id(), Doc("pantalla.bmp")));  // no such format
  EXPECT_FALSE(SaveWindowImage(w.Id(), Doc("falta/pantalla.jpg")));
  // The windows to draw over it reach the back end; one that is not open is left out.
  Window mensaje(WindowKind::Dialog, "Error");
  mensaje.Open();
  mensaje.Flush();
  const int cerrado = mensaje.Id() + 1000;
  ASSERT_TRUE(SaveWindowImage(w.Id(), Doc("encima.jpg"), 50, {mensaje.Id(), cerrado}));
  EXPECT_EQ(ui_.WindowImagesAsked().back(), (std::vector<int>{w.Id(), mensaje.Id(), cerrado}));
  mensaje.Close();
  int id = w.Id();
  w.Close();
  EXPECT_FALSE(SaveWindowImage(id, Doc("cerrada.jpg")));
  for (const char* name : {"pantalla.bmp", "falta/pantalla.jpg", "cerrada.jpg"})
    EXPECT_FALSE(fs::exists(Docs() / name)) << name;
}

}  // namespace
}  // namespace merix::rt
