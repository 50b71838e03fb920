// The floating "Browse Actions" box of a browse: a small tool window on a thread of its own with
// one button for each action of the browse's popup. A press posts kEventoAccion with the browse's
// control to the browse's window, which presses that control when it may, as its popup does. The
// box takes no input while the browse waits on a window of its own thread (a form) and closes
// with the browse. The browse owns one BrowseToolbox; the box's thread shares only a small
// guarded link with it.
//
//   toolbox.Open(browse_window, {{"&Agregar", insert}, {"Exportar", export_button}});
//   { BrowseToolbox::Pause p(toolbox); RunForm(); }   // the box is disabled meanwhile
//   toolbox.Close();                                   // at the browse's Kill
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/threads/events.h"

namespace merix::services {

inline constexpr const char* kTituloAcciones = "Browse Actions";
// Box to browse: the browse's control to press (Event::control).
inline constexpr int kEventoAccion = rt::ev::User + 0x110;

class BrowseToolbox {
 public:
  BrowseToolbox();
  ~BrowseToolbox();
  BrowseToolbox(const BrowseToolbox&) = delete;
  BrowseToolbox& operator=(const BrowseToolbox&) = delete;

  // Starts the box on a thread of its own, unless one is open: a button per item (its caption and
  // the browse's control it presses) over the browse's window `browse`.
  void Open(int browse, std::vector<std::pair<std::string, int>> items);
  // The box's window while it is open, else 0.
  int Window() const;
  // Closes the box, if open; a box still starting closes as soon as it opens.
  void Close();

  // While one lives the box takes no input.
  class Pause {
   public:
    explicit Pause(BrowseToolbox& box) : box_(box) { box_.Hold(+1); }
    ~Pause() { box_.Hold(-1); }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    BrowseToolbox& box_;
  };

  struct Link;

 private:
  void Hold(int step);
  std::shared_ptr<Link> link_;
  int held_ = 0;
};

}  // namespace merix::services
