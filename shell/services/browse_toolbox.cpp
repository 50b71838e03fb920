// The "Browse Actions" box: its thread, its window of buttons, and the link the browse and the
// box share. The box never waits for the browse: a press is a post to the browse's window, and
// the browse tells the box to close or to pause by posts to the box's window.
#include "shell/services/browse_toolbox.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "runtime/threads/procedures.h"
#include "runtime/ui/window.h"

namespace merix::services {
namespace {

constexpr const char* kProcedimiento = "CajaAccionesExaminar";
constexpr int kEventoPausa = rt::ev::User + 0x111;  // browse to box: take input or not
constexpr int kAncho = 64, kAlto = 14, kMargen = 4;

}  // namespace

struct BrowseToolbox::Link {
  std::mutex mutex;
  int browse = 0;
  std::vector<std::pair<std::string, int>> items;
  int window = 0;         // the box's window once open
  bool starting = false;  // started, not yet open
  bool closed = false;    // the browse has closed it
  bool enabled = true;
};

namespace {

// The links handed to box threads, by the number passed as the procedure's argument.
std::mutex g_mutex;
std::map<int, std::shared_ptr<BrowseToolbox::Link>> g_links;
int g_next = 1;

std::shared_ptr<BrowseToolbox::Link> TakeLink(const rt::ProcedureArgs& args) {
  std::lock_guard lock(g_mutex);
  auto it = args.empty() ? g_links.end() : g_links.find(std::atoi(args.front().c_str()));
  if (it == g_links.end()) return nullptr;
  auto link = it->second;
  g_links.erase(it);
  return link;
}

std::string CajaAcciones(const rt::ProcedureArgs& args) {
  std::shared_ptr<BrowseToolbox::Link> link = TakeLink(args);
  if (!link) return {};
  rt::Window w(rt::WindowKind::ToolWindow, kTituloAcciones);
  std::vector<int> presses;
  int y = kMargen;
  for (std::size_t i = 0; i < link->items.size(); ++i) {
    int id =
        w.Add(rt::ControlType::Button, "?Accion" + std::to_string(i + 1), link->items[i].first);
    rt::ControlState& c = w.Control(id);
    c.x = kMargen, c.y = y, c.width = kAncho, c.height = kAlto;
    y += kAlto + 2;
    presses.push_back(link->items[i].second);
  }
  w.State().width = kAncho + 2 * kMargen;
  w.State().height = y - 2 + kMargen;
  w.Open();
  {
    std::lock_guard lock(link->mutex);
    link->starting = false;
    link->window = w.Id();
    w.State().enabled = link->enabled;
    if (link->closed) w.Close();
  }
  while (auto e = w.Accept()) {
    if (e->code == rt::ev::CloseWindow || e->code == rt::ev::CloseDown) {
      w.Close();
    } else if (e->code == kEventoPausa) {
      std::lock_guard lock(link->mutex);
      w.State().enabled = link->enabled;
    } else if (e->code == rt::ev::Accepted && e->control >= 1 &&
               e->control <= static_cast<int>(presses.size())) {
      rt::PostToWindow(
          link->browse,
          rt::FieldEvent(kEventoAccion, presses[static_cast<std::size_t>(e->control) - 1],
                         link->browse));
    }
  }
  std::lock_guard lock(link->mutex);
  link->window = 0;
  return {};
}

}  // namespace

BrowseToolbox::BrowseToolbox() = default;

BrowseToolbox::~BrowseToolbox() {
  Close();
}

void BrowseToolbox::Open(int browse, std::vector<std::pair<std::string, int>> items) {
  if (link_) {
    std::lock_guard lock(link_->mutex);
    if (link_->starting || link_->window) return;
  }
  if (!rt::HasProcedure(kProcedimiento)) rt::RegisterProcedure(kProcedimiento, CajaAcciones);
  link_ = std::make_shared<Link>();
  link_->browse = browse;
  link_->items = std::move(items);
  link_->starting = true;
  link_->enabled = held_ == 0;
  int number = 0;
  {
    std::lock_guard lock(g_mutex);
    number = g_next++;
    g_links[number] = link_;
  }
  rt::StartProcedure(kProcedimiento, {std::to_string(number)});
}

int BrowseToolbox::Window() const {
  if (!link_) return 0;
  std::lock_guard lock(link_->mutex);
  return link_->window;
}

void BrowseToolbox::Close() {
  if (!link_) return;
  std::lock_guard lock(link_->mutex);
  link_->closed = true;
  if (link_->window)
    rt::PostToWindow(link_->window, rt::WindowEvent(rt::ev::CloseWindow, link_->window));
}

void BrowseToolbox::Hold(int step) {
  held_ += step;
  if (!link_) return;
  std::lock_guard lock(link_->mutex);
  link_->enabled = held_ == 0;
  if (link_->window) rt::PostToWindow(link_->window, rt::WindowEvent(kEventoPausa, link_->window));
}

}  // namespace merix::services
