/*
 * Keeps the highlighted row's permissions cached under its record number in leido_, with -1
 * meaning nothing is cached. New selections, reloads and change or delete requests clear it, so
 * Actuales asks PermisosDe again; Refresh alone reuses the cached answer.
 */
#include "vouchers/examinar_comprobantes.h"

#include "runtime/core/text.h"

namespace merix::vouchers {

int VoucherBrowse::OnNewSelection(int control) {
  leido_ = -1;
  return BrowseWindow::OnNewSelection(control);
}

void VoucherBrowse::Refresh() {
  BrowseWindow::Refresh();
  if (AcceptingAll()) return;
  const Permisos p = Actuales();
  rt::Window& w = GetWindow();
  for (const char* b : {"?CHANGE", "?DELETE"}) {
    rt::ControlState& c = w.Control(b);
    // Without modificar both buttons disappear, even if borrar is true; lacking only borrar,
    // Delete stays visible but disabled.
    c.hidden = !p.modificar;
    if (!p.modificar) c.enabled = false;
  }
  if (!p.borrar) w.Control("?DELETE").enabled = false;
}

bool VoucherBrowse::MayAct(int request) {
  if (request != rt::RequestChange && request != rt::RequestDelete) return true;
  leido_ = -1;  // asked as the record stands now
  const Permisos p = Actuales();
  return request == rt::RequestChange ? p.modificar : p.borrar;
}

void VoucherBrowse::Reloaded() {
  leido_ = -1;
}

VoucherBrowse::Permisos VoucherBrowse::Actuales() {
  const services::BrowseRow* fila = List().Current();
  // With no current row the defaults apply, and both are true.
  if (!fila) return {};
  if (fila->record != leido_) {
    leido_ = fila->record;
    permisos_ = PermisosDe(*fila);
  }
  return permisos_;
}

std::string VoucherBrowse::Oculto(const services::BrowseRow& fila, std::size_t i,
                                  const char* vacio) {
  // `vacio` must not be null, since a std::string is built from it.
  if (i >= fila.hidden.size()) return vacio;
  std::string t(core::TrimBlanks(fila.hidden[i]));
  return t.empty() ? vacio : t;
}

}  // namespace merix::vouchers
