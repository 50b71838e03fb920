// Requests of procedure threads as only the Qt back end answers them: the busy cursor, and the
// Qt forms of the standard dialogs (the printer set-up among them) and of a window's image. Each
// one is answered by the UI server while the calling thread waits; under any other back end (the
// headless one) a dialog answers "cancelled" and an image cannot be taken. Code outside the Qt back
// end asks for the file, folder, font, colour and printer set-up dialogs and for a window's image
// through runtime/ui/dialogs.h, which every back end answers.
//
//   DialogRequest r;
//   r.kind = DialogKind::OpenFile;
//   r.filter = "Textos|*.txt|Todos|*.*";
//   DialogReply a = AskDialog(r);    // a.accepted, a.path
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/control.h"

namespace merix::rt::qt {

enum class DialogKind { OpenFile, SaveFile, Folder, Font, Color, PrinterSetup };

struct PrinterSettings {
  std::string printer;  // empty: the system's default printer
  std::string file;     // not empty: a PDF file printed to instead of a printer
  std::string paper;    // "A4", "Letter", "Legal", ...
  bool landscape = false;
  int copies = 1;
  bool operator==(const PrinterSettings&) const = default;
};

struct DialogRequest {
  DialogKind kind = DialogKind::OpenFile;
  int window = 0;     // the window the dialog belongs to; 0 for none
  std::string title;  // empty: the dialog's own Spanish title
  std::string path;   // the file or folder it starts at
  // File types as the runtime writes them: "Textos|*.txt|Todos los archivos|*.*"; a type may
  // hold several patterns separated by ";".
  std::string filter;
  Font font;                // Font: the font it starts with
  Color color = kNoColor;   // Color: the colour it starts with
  PrinterSettings printer;  // PrinterSetup: the printer it starts at (printer and file only)
};

struct DialogReply {
  bool accepted = false;
  std::string path;
  Font font;
  Color color = kNoColor;
  PrinterSettings printer;
};

DialogReply AskDialog(const DialogRequest& request);

// The file-type filter of a Qt file dialog for a runtime filter:
//   QtFileFilter("Textos|*.txt|Todos|*.*") == "Textos (*.txt);;Todos (*.*)"
std::string QtFileFilter(const std::string& filter);

// An image of the window as the screen shows it, written to `path` in the format its extension
// names (".jpg", ".png"); `quality` 0 to 100 for JPEG, -1 for the default. False, with nothing
// written, when the window is not open or the file cannot be written.
bool SaveWindowImage(int window, const std::string& path, int quality = -1);

// The busy cursor over every window of the program, while `busy`.
void SetBusyCursor(bool busy);

}  // namespace merix::rt::qt
