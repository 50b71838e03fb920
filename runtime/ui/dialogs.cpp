// The standard dialogs and the window image as requests of the back end. What a file dialog
// answers is checked here, whichever back end answered: the caller gets a path it can use.
#include "runtime/ui/dialogs.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "runtime/settings/paths.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/message.h"

namespace merix::rt {
namespace {

namespace fs = std::filesystem;

std::mutex g_printer_mutex;
Printer g_printer;  // guarded by g_printer_mutex

std::optional<UiReply> Ask(UiRequest r) {
  std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend) return std::nullopt;
  r.kind = RequestKind::StandardDialog;
  UiReply a = backend->Ask(r);
  if (a.number != 1) return std::nullopt;
  return a;
}

int DialogNumber(FileDialog::Kind kind) {
  switch (kind) {
    case FileDialog::Save:
      return kDialogSaveFile;
    case FileDialog::Folder:
      return kDialogFolder;
    case FileDialog::Open:
      break;
  }
  return kDialogOpenFile;
}

// Where the dialog opens: `start` when it is a folder, the file an open dialog picks or the name
// a save dialog offers in a folder that exists; else the data folder (with the name offered).
std::string StartOf(const FileDialog& d) {
  if (d.start.empty()) return PathText(DataFolder());
  std::error_code ec;
  fs::path start(d.start);
  if (fs::is_directory(start, ec)) return d.start;
  if (d.kind == FileDialog::Open && fs::is_regular_file(start, ec)) return d.start;
  if (d.kind == FileDialog::Save && start.has_filename() && start.has_parent_path() &&
      fs::is_directory(start.parent_path(), ec))
    return d.start;
  if (d.kind == FileDialog::Save && start.has_filename())
    return PathText(DataFolder() / start.filename());
  return PathText(DataFolder());
}

// The reason the answer cannot be used, empty when it can.
std::string Unusable(FileDialog::Kind kind, const fs::path& path) {
  std::error_code ec;
  const std::string quoted = "\"" + PathText(path) + "\"";
  switch (kind) {
    case FileDialog::Open:
      if (fs::is_regular_file(path, ec)) return {};
      return "El archivo " + quoted + " no existe.";
    case FileDialog::Save:
      if (path.has_filename() && !fs::is_directory(path, ec) &&
          fs::is_directory(path.parent_path(), ec))
        return {};
      return "No se puede guardar el archivo " + quoted + ": la carpeta no existe.";
    case FileDialog::Folder:
      if (fs::is_directory(path, ec)) return {};
      return "La carpeta " + quoted + " no existe.";
  }
  return {};
}

// ".jpg", ".jpeg" and ".png", in any case.
bool ImageName(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

}  // namespace

std::optional<Font> ChooseFont(int window, std::string_view title, const Font& start) {
  UiRequest r;
  r.window = window;
  r.width = kDialogFont;
  r.text = std::string(title);
  r.font = start;
  r.height = kNoColor;
  std::optional<UiReply> a = Ask(std::move(r));
  if (!a) return std::nullopt;
  Font chosen = start;
  chosen.name = a->font.name;
  chosen.size = a->font.size;
  return chosen;
}

std::optional<Color> ChooseColor(int window, std::string_view title, Color start) {
  UiRequest r;
  r.window = window;
  r.width = kDialogColor;
  r.text = std::string(title);
  r.height = start;
  std::optional<UiReply> a = Ask(std::move(r));
  if (!a) return std::nullopt;
  return a->x;
}

std::optional<std::string> ChooseFile(int window, const FileDialog& dialog) {
  UiRequest r;
  r.window = window;
  r.width = DialogNumber(dialog.kind);
  r.text = dialog.title;
  r.file = StartOf(dialog);
  r.filter = dialog.filter;
  for (;;) {
    std::optional<UiReply> a = Ask(r);
    if (!a || a->file.empty()) return std::nullopt;
    std::error_code ec;
    fs::path chosen = fs::absolute(fs::path(a->file), ec).lexically_normal();
    if (!chosen.has_filename() && chosen.has_parent_path() && chosen != chosen.root_path())
      chosen = chosen.parent_path();  // "/home/ana/" names the folder "/home/ana"
    std::string why = Unusable(dialog.kind, chosen);
    if (why.empty()) return PathText(chosen);
    Message(why,
            dialog.kind == FileDialog::Folder ? "Carpeta no encontrada" : "Archivo no encontrado",
            kIconExclamation);
  }
}

bool SetUpPrinter(int window, std::string_view title) {
  UiRequest r;
  r.window = window;
  r.width = kDialogPrinterSetup;
  r.text = std::string(title);
  Printer now = ChosenPrinter();
  r.printer = now.device;
  r.file = now.file;
  r.paper = now.paper;
  r.landscape = now.landscape;
  std::optional<UiReply> a = Ask(std::move(r));
  if (!a) return false;
  std::lock_guard lock(g_printer_mutex);
  g_printer = Printer{a->text, a->file, a->paper, a->landscape};
  return true;
}

Printer ChosenPrinter() {
  std::lock_guard lock(g_printer_mutex);
  return g_printer;
}

void ForgetPrinter() {
  std::lock_guard lock(g_printer_mutex);
  g_printer.device.clear();
  g_printer.file.clear();
}

bool SaveWindowImage(int window, const std::string& path, int quality,
                     const std::vector<int>& over) {
  std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend || !ImageName(path)) return false;
  UiRequest r;
  r.kind = RequestKind::WindowImage;
  r.window = window;
  r.file = path;
  r.width = quality;
  r.windows = over;
  return backend->Ask(r).number == 1;
}

}  // namespace merix::rt
