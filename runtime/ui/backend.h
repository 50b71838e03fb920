// The seam between the window models, which live on procedure threads, and what shows them: the
// Qt back end on the UI server thread, or the headless back end of the tests. A model calls its
// back end only from its own thread; the back end turns user input into events posted to the
// owning thread's queue (EventQueue) and never waits for a procedure thread.
//
// Every call but Ask only hands over data and returns at once. Ask is a request with a reply
// (text metrics, the window's place, a popup menu, the clipboard): the calling procedure thread
// waits, the UI server answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/control.h"

namespace merix::rt {

enum class Sound { Default, Hand, Exclamation, Asterisk, Question };

// What a flush hands over: the window's state, the controls that changed since the last flush
// (all of them when the window opens), and the keys the program pressed for the user.
struct WindowUpdate {
  WindowState window;
  std::vector<ControlState> controls;
  std::vector<int> removed;       // controls destroyed since the last flush
  std::vector<int> pressed_keys;  // in order; the back end types them into the window
  // The control the program gave the focus since the last flush, 0 for none. The back end owns
  // the focus otherwise (WindowState::focus is the model's last word on it, which may be late).
  int select = 0;
  // The highest input number (Event::serial) the window has taken from its queue. Input held
  // since an alerted key goes on only once this reaches the event it was held for: a flush the
  // owner made before it took that event is not its answer.
  std::uint64_t taken = 0;
};

enum class RequestKind {
  TextExtent,        // text, font -> width, height of the text in dialog units
  DefaultPlacement,  // width, height -> x, y of a window opened at the default place
  StandardDialog,    // width the dialog (dialogs.h), text its title, font and height (a colour)
                     // it starts with, file where a file dialog starts, filter its file types;
                     // the printer set-up starts at printer, or at the PDF file in file
                     // -> number 1 when chosen, font, x the colour chosen, file the path chosen;
                     // the printer set-up: text the printer, file the PDF file printed to
                     // instead, paper and landscape (it starts at the request's)
  Popup,             // text ("Item|Item|-|Item") -> number: the chosen item, 0 for none
  ClipboardGet,      // -> text
  ClipboardSet,      // text
  PrintDialog,       // text (the job), width (pages), printer (or file, a PDF file), paper and
                     // landscape it starts at, one copy -> number 1 to print: x..y pages, height
                     // copies, text the printer ("" default), file a PDF file to print to instead
  ListRowPlace,      // text a list's name, height a row (0-based) -> number 1 when the back end
                     // knows where it shows that row: y and height, in the dialog units of the
                     // list's window (else the fixed lines of metrics.h stand)
  WindowImage,       // file the image to write (".jpg", ".jpeg" or ".png"), width the JPEG
                     // quality (-1 the default), windows those drawn over it at their places
                     // -> number 1 when the window's image was written
  ArrangeChildren,   // window the MDI frame, width an Arrangement: its child windows are placed
                     // so -> nothing
  EditSelection,     // window the active window, width an EditAction: its focused entry or text
                     // control cuts, copies or pastes its selection through the clipboard, as
                     // the window system's own commands do -> number 1 when a control holding
                     // text had the focus (0: nothing happened)
  CloseDown,         // window: the text typed into its focused control is accepted, then the
                     // window is asked to close (ev::CloseDown), both posted in that order ->
                     // number 1 when posted so; 0 when the back end does not show the window
  WindowShown,       // window -> number 1 once the back end shows the window and has painted
                     // it (0 when it does not show it): what the window says stands on the
                     // screen before the thread goes on with work that takes no events
  ListRows,          // window, text a list's name, height the list's height in dialog units of
                     // the window's font, font the window's font (as its owner has it now) ->
                     // number the rows it shows whole at its font, headings and frame aside (at
                     // least 1); 0 when the back end does not show that list
};

// How a frame's child windows are arranged (the "Ventanas" menu).
enum class Arrangement {
  Tile = 1,     // side by side, each one whole in sight
  Cascade = 2,  // stacked, each one a title bar below and right of the one beneath
  Icons = 3,    // the minimised ones lined up along the bottom of the frame's area
};

// The commands of the "&Edición" menu.
enum class EditAction {
  Cut = 1,    // the selection goes to the clipboard and leaves the control
  Copy = 2,   // the selection goes to the clipboard
  Paste = 3,  // the clipboard's text takes the selection's place (or goes in at the cursor)
};

struct UiRequest {
  RequestKind kind = RequestKind::TextExtent;
  int window = 0;
  std::string text;
  Font font;
  int width = 0, height = 0;
  std::string file{};
  std::string filter{};  // "Textos|*.txt|Todos los archivos|*.*"
  std::vector<int> windows{};
  std::string printer{};  // the printer a printer set-up or print dialog starts at; "" default
  // The paper ("A4", "Letter", ...; "" the printer's own) and orientation a printer set-up or
  // print dialog starts with.
  std::string paper{};
  bool landscape = false;
};

struct UiReply {
  int number = 0;
  Font font;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  std::string file;
  std::string paper{};  // the printer set-up: the paper and orientation chosen
  bool landscape = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void OpenWindow(const WindowUpdate& update) = 0;
  // The flush of an ACCEPT loop. It comes at every turn of the loop, changed or not: keyboard input
  // held for the window since an alerted key is released then.
  virtual void UpdateWindow(const WindowUpdate& update) = 0;
  virtual void CloseWindow(int window) = 0;
  virtual UiReply Ask(const UiRequest& request) = 0;
  virtual void PlaySound(Sound sound) = 0;
};

// The process's back end. Until one is installed a null back end takes everything and answers
// with the headless metrics.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> CurrentBackend();

// The named system sounds.
void Beep(Sound sound);

// Arranges the child windows of the MDI frame `frame` (ArrangeChildren).
void ArrangeChildWindows(int frame, Arrangement arrangement);

// Cuts, copies or pastes in the focused control of the active window (EditSelection); false when
// no control holding text has the focus there (a button, a list), and nothing happened.
bool EditFocusedControl(EditAction action);

}  // namespace merix::rt
