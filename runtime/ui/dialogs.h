// The standard dialogs and an image of a window, as a procedure thread asks for them through the
// back end: the Qt back end shows its dialogs and grabs the window as the screen shows it; the
// headless one gives the answer a test queued (HeadlessDriver::AnswerDialog, AnswerFileDialog) or
// "cancelled", and writes a small image of its own. The calling thread waits for the answer; the
// UI server does not.
//
//   std::optional<Color> c = ChooseColor(window, "Seleccione Color", 16443110);
//   if (c) ...   // nullopt: the user cancelled
//
//   FileDialog d{.title = "Seleccione el archivo adjunto", .start = PathText(DocumentsFolder()),
//                .filter = "All Files|*.*"};
//   std::optional<std::string> file = ChooseFile(window, d);   // nullopt: cancelled
//
//   if (SetUpPrinter(window)) ...   // ChosenPrinter() is what the user chose
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/control.h"

namespace merix::rt {

// The dialogs of a StandardDialog request, in the request's `width`.
inline constexpr int kDialogOpenFile = 0;
inline constexpr int kDialogSaveFile = 1;
inline constexpr int kDialogFolder = 2;
inline constexpr int kDialogFont = 3;
inline constexpr int kDialogColor = 4;
inline constexpr int kDialogPrinterSetup = 5;

// The font dialog, opened with `start`; the name and size chosen (the rest as `start` had it).
std::optional<Font> ChooseFont(int window, std::string_view title, const Font& start);
// The colour dialog, opened with `start` (0x00BBGGRR).
std::optional<Color> ChooseColor(int window, std::string_view title, Color start);

struct FileDialog {
  enum Kind { Open, Save, Folder };
  Kind kind = Open;
  std::string title;   // empty: the dialog's own Spanish title
  std::string start;   // the folder it opens in, or a file in it (Save: the name offered)
  std::string filter;  // "Textos|*.txt|Todos los archivos|*.*"; a type may hold "*.a;*.b"
};

// The file (Open: one that exists; Save: one whose folder exists) or the folder chosen, as an
// absolute path of this system; nullopt when the user cancelled. A start that does not exist
// opens the dialog in the data folder. An answer that names nothing usable (a file deleted
// meanwhile, a folder that is not there) is told to the user in a message and the dialog is
// asked again.
std::optional<std::string> ChooseFile(int window, const FileDialog& dialog);

// The printer that printing starts with: what the printer set-up chose last, until it is
// forgotten. Process-wide, for every thread. The paper and orientation chosen there are where
// the print dialog starts; a report still prints on its own page, and its copies start at 1.
struct Printer {
  std::string device;  // empty: the system's default printer
  std::string file;    // not empty: a PDF file printed to instead of a printer
  std::string paper;   // "A4", "Letter", "Legal", ...; empty: the printer's own
  bool landscape = false;
  bool operator==(const Printer&) const = default;
};

// The window system's printer set-up, opened at ChosenPrinter(). True when the user accepted:
// the printer, paper and orientation chosen there are then ChosenPrinter(); cancelled, nothing
// changes.
bool SetUpPrinter(int window, std::string_view title = {});
Printer ChosenPrinter();
// Empties the device name: printing goes to the system's default printer again (the paper and
// orientation set up stay).
void ForgetPrinter();

// An image of the window as the screen shows it, written to `path` (a path of this system) in
// the format its extension names: ".jpg" or ".jpeg" (`quality` 0 to 100, -1 the default) or
// ".png". False, with nothing written, when the window is not open, the extension names no such
// format or the file cannot be written.
//
// The windows of `over` are drawn on it in that order, each where the screen shows it relative to
// `window` (a message over the frame); the image keeps `window`'s size, cutting what lies
// outside it. One of them that is not open is left out.
bool SaveWindowImage(int window, const std::string& path, int quality = -1,
                     const std::vector<int>& over = {});

}  // namespace merix::rt
