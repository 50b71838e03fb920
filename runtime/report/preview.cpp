// The preview window over the spool: each page shown is rendered to a PNG file of the per-user
// temp folder at the zoom chosen, and the page-image control shows that file; the file of the
// page shown before is removed, and the last one when the window closes.
#include "runtime/report/preview.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/procedure_window.h"
#include "runtime/ui/window.h"

namespace merix::rt::report {
namespace {

constexpr std::array kZooms = {25, 50, 75, 100, 125, 150, 200, 300};

class Preview {
 public:
  Preview(const PageSpool& spool, const std::string& title, int zoom)
      : spool_(spool),
        window_(WindowKind::Dialog, title.empty() ? std::string(kPreviewTitle)
                                                  : std::string(kPreviewTitle) + " - " + title),
        name_(title),
        zoom_(zoom) {
    window_.State().resizable = true;
    window_.State().width = 420;
    window_.State().height = 320;
    // Never narrower than its row of buttons, nor lower than the buttons and a strip of page.
    window_.State().min_width = 412;
    window_.State().min_height = 60;
    auto button = [&](const char* name, const char* text, int x) {
      int id = window_.Add(ControlType::Button, name, text);
      window_.Control(id).x = x;
      window_.Control(id).y = 2;
      window_.Control(id).width = 40;
      window_.Control(id).height = 14;
      return id;
    };
    first_ = button("?Primera", "|<", 2);
    previous_ = button("?Anterior", "<", 44);
    number_ = window_.Add(ControlType::Entry, "?NumeroPagina");
    window_.Control(number_).x = 86, window_.Control(number_).y = 2;
    window_.Control(number_).width = 30, window_.Control(number_).height = 14;
    next_ = button("?Siguiente", ">", 118);
    last_ = button("?Ultima", ">|", 160);
    zoom_out_ = button("?Alejar", "-", 202);
    zoom_in_ = button("?Acercar", "+", 244);
    print_ = button("?Imprimir", "&Imprimir", 286);
    close_ = button("?Cerrar", "&Cerrar", 328);
    cancel_ = button("?Cancelar", "Cancelar", 370);
    image_ = window_.Add(ControlType::PageImage, "?Pagina");
    auto& c = window_.Control(image_);
    c.x = 2, c.y = 18, c.width = 416, c.height = 300;
    window_.Alert(key::Esc);
  }

  ~Preview() { Forget(); }

  PreviewAnswer Run() {
    Show(1);
    RestoreWindowPlace(*places_, kPreviewSection, window_.State());
    Fit();
    window_.Open();
    while (auto e = window_.Accept()) Take(*e);
    return answer_;
  }

 private:
  // The page fills the window below the buttons, whatever size the user gives it (a maximised
  // window's back end stretches it to the screen's size).
  void Fit() {
    const WindowState& s = window_.State();
    auto& c = window_.Control(image_);
    c.width = std::max(s.width - 4, 40);
    c.height = std::max(s.height - 20, 20);
  }

  // Every way out keeps the place the window was left at.
  void Leave() {
    SaveWindowPlace(*places_, kPreviewSection, window_.State());
    window_.Close();
  }

  void Forget() {
    std::error_code ignored;
    if (!file_.empty()) std::filesystem::remove(file_, ignored);
    file_.clear();
  }

  void Show(int page) {
    page = std::clamp(page, 1, std::max(1, spool_.Count()));
    Forget();
    static int serial = 0;
    file_ = UserTempFolder() /
            ("merix-vista-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".png");
    if (!WritePageImage(spool_, page - 1, zoom_, file_)) file_.clear();
    page_ = page;
    auto& c = window_.Control(image_);
    c.icon = file_.empty() ? std::string() : PathText(file_);
    c.page = page;
    c.zoom = zoom_;
    window_.Control(number_).value = std::to_string(page) + " / " + std::to_string(spool_.Count());
  }

  void Zoom(int step) {
    auto at = std::find(kZooms.begin(), kZooms.end(), zoom_);
    int i = at == kZooms.end() ? 3 : static_cast<int>(at - kZooms.begin());
    i = std::clamp(i + step, 0, static_cast<int>(kZooms.size()) - 1);
    zoom_ = kZooms[static_cast<std::size_t>(i)];
    Show(page_);
  }

  void Print() {
    UiRequest r;
    r.kind = RequestKind::PrintDialog;
    r.window = window_.Id();
    r.text = name_;
    r.width = spool_.Count();
    // The dialog opens at the printer, paper and orientation set up last, with one copy; the
    // report still prints on its own pages.
    Printer chosen = ChosenPrinter();
    r.printer = chosen.device;
    r.file = chosen.file;
    r.paper = chosen.paper;
    r.landscape = chosen.landscape;
    UiReply a = CurrentBackend()->Ask(r);
    if (a.number != 1) return;  // the dialog was cancelled: the preview stays
    answer_.result = 1;
    answer_.job.printer = a.text;
    answer_.job.output_file = a.file;
    answer_.job.from = a.x > 0 ? a.x : 1;
    answer_.job.to = a.y;
    answer_.job.copies = a.height > 0 ? a.height : 1;
    answer_.job.name = name_;
    Leave();
  }

  void Take(const Event& e) {
    if (TakePlaceEvent(window_.State(), e)) {
      Fit();
    } else if (e.code == ev::AlertKey && e.keycode == key::Esc) {
      answer_.result = 2;
      Leave();
    } else if (e.code == ev::CloseWindow) {
      Leave();
    } else if (e.code == ev::Accepted) {
      int c = e.control;
      if (c == first_) Show(1);
      if (c == previous_) Show(page_ - 1);
      if (c == next_) Show(page_ + 1);
      if (c == last_) Show(spool_.Count());
      if (c == zoom_in_) Zoom(1);
      if (c == zoom_out_) Zoom(-1);
      if (c == number_) Show(std::atoi(window_.Control(number_).value.c_str()));
      if (c == print_) Print();
      if (c == close_) Leave();
      if (c == cancel_) {
        answer_.result = 2;
        Leave();
      }
    }
  }

  const PageSpool& spool_;
  std::shared_ptr<PlaceStore> places_ = IniPlaceStore(kPreviewIni);
  Window window_;
  std::string name_;
  int zoom_;
  int page_ = 1;
  std::filesystem::path file_;
  PreviewAnswer answer_;
  int first_ = 0, previous_ = 0, number_ = 0, next_ = 0, last_ = 0, zoom_in_ = 0, zoom_out_ = 0,
      print_ = 0, close_ = 0, cancel_ = 0, image_ = 0;
};

}  // namespace

PreviewAnswer RunPreview(const PageSpool& spool, const std::string& title, int zoom) {
  Preview p(spool, title, zoom);
  return p.Run();
}

}  // namespace merix::rt::report
