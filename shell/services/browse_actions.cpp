// The browse's actions: the buttons a procedure declares beside the frame's own, the list's popup
// (the frame's items, then the declared ones, then "&Herramientas" for a browse with the floating
// box) and the "Browse Actions" box, whose presses come back here as the popup's do.
#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "runtime/ui/metrics.h"
#include "shell/services/browse.h"
#include "shell/services/browse_toolbox.h"

namespace merix::services {
namespace {

constexpr int kActionButtonWidth = 52, kActionButtonHeight = 14;

}  // namespace

BrowseAction BotonBotonera(std::string control, std::string text, ActionPlace place) {
  BrowseAction a;
  a.control = std::move(control);
  a.text = std::move(text);
  a.tip = "Habilita el acceso a la Barra de Botones Flotante";
  a.message =
      "Habilita el acceso a las acciones disponibles para ventana a traves de una caja de "
      "botones flotante";
  a.run = [](BrowseWindow& b) { b.AbrirAcciones(); };
  a.in_popup = false;
  a.place = place;
  return a;
}

// The declared buttons, each into the row its declaration names.
void BrowseWindow::BuildActions(std::vector<int>& top, std::vector<int>& buttons) {
  rt::Window& w = GetWindow();
  for (const BrowseAction& a : decl_.actions) {
    int id = w.Add(rt::ControlType::Button, a.control, a.text);
    rt::ControlState& c = w.Control(id);
    // As wide as its caption needs, never narrower than the frame's buttons.
    int chars = static_cast<int>(core::ToU32(a.text).size());
    c.width = std::max(kActionButtonWidth, chars * rt::kFixedCharWidth + (a.icon.empty() ? 8 : 20));
    c.height = kActionButtonHeight;
    c.key = a.key;
    c.icon = a.icon;
    c.tip = a.tip;
    c.message = a.message.empty() ? a.tip : a.message;
    actions_.push_back(id);
    (a.place == ActionPlace::kTop ? top : buttons).push_back(id);
  }
}

void BrowseWindow::RefreshActions() {
  rt::Window& w = GetWindow();
  bool rows = list_ && !list_->Empty();
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const BrowseAction& a = decl_.actions[i];
    w.Control(actions_[i]).enabled = (!a.needs_row || rows) && (!a.enabled || a.enabled(*this));
  }
}

// A declared button was pressed: its routine, or its procedure and a reload after it.
bool BrowseWindow::RunAction(int control) {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i] != control) continue;
    const BrowseAction& a = decl_.actions[i];
    if (a.run) {
      a.run(*this);
      return true;
    }
    if (a.procedure.empty()) return true;
    if (!rt::HasProcedure(a.procedure)) {
      rt::Message("El procedimiento " + a.procedure + " no está disponible en esta versión.",
                  "Aviso", rt::kIconExclamation);
      return true;
    }
    if (a.own_thread)
      rt::StartProcedure(a.procedure);
    else
      rt::CallProcedure(a.procedure);
    ApplyAndReload();
    return true;
  }
  return false;
}

int BrowseWindow::ControlOf(std::string_view name) const {
  for (std::size_t i = 0; i < actions_.size(); ++i)
    if (decl_.actions[i].control == name) return actions_[i];
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (decl_.controls[i].control == name) return controls_[i];
  return 0;
}

// The frame's items (the edit actions while linked, "Exportar" when the browse exports), the
// declared ones, and the floating box's item last.
std::vector<std::pair<std::string, int>> BrowseWindow::PopupItems() const {
  std::vector<std::pair<std::string, int>> items;
  if (edit_linked_)
    items = {{"&Agregar", insert_}, {"&Modificar", change_}, {"&Borrar", delete_}, {"-", 0}};
  if (decl_.options.exports) items.emplace_back("Exportar", export_);
  for (std::size_t i = 0; i < actions_.size(); ++i)
    if (decl_.actions[i].in_popup) items.emplace_back(decl_.actions[i].text, actions_[i]);
  while (!items.empty() && items.back().first == "-") items.pop_back();
  if (decl_.options.toolbox) {
    if (!items.empty()) items.emplace_back("-", 0);
    items.emplace_back("&Herramientas", 0);
  }
  return items;
}

void BrowseWindow::PopupMenu() {
  std::vector<std::pair<std::string, int>> items = PopupItems();
  if (items.empty()) return;
  std::string text;
  std::vector<const std::pair<std::string, int>*> chosen_by;  // separators not counted
  for (const auto& item : items) {
    text += (text.empty() ? "" : "|") + item.first;
    if (item.first != "-") chosen_by.push_back(&item);
  }
  int chosen = rt::Popup(text);
  if (chosen < 1 || chosen > static_cast<int>(chosen_by.size())) return;
  const auto& [caption, control] = *chosen_by[static_cast<std::size_t>(chosen) - 1];
  if (control == 0)
    AbrirAcciones();
  else if (GetWindow().Control(control).enabled && !GetWindow().Control(control).hidden)
    Post(rt::ev::Accepted, control);
}

void BrowseWindow::AbrirAcciones() {
  std::vector<std::pair<std::string, int>> buttons;
  for (const auto& item : PopupItems())
    if (item.second != 0) buttons.push_back(item);
  toolbox_->Open(GetWindow().Id(), std::move(buttons));
}

// A button of the box: pressed as the popup presses it, when the browse's control may act now.
void BrowseWindow::PressFromBox(int control) {
  if (control < 1 || control > GetWindow().ControlCount()) return;
  const rt::ControlState& c = GetWindow().Control(control);
  if (c.enabled && !c.hidden) Post(rt::ev::Accepted, control);
}

}  // namespace merix::services
