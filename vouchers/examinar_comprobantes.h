// The browse of a vouchers' file whose change and delete buttons follow what the highlighted
// voucher allows: none while a station that runs has it open in a form (its edit guard), and what
// the voucher's own rules say. Asked again on every new selection, before every change or delete
// (another station may have taken the voucher since) and after the list is read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/services/browse.h"

namespace merix::vouchers {

class VoucherBrowse : public services::BrowseWindow {
 public:
  using services::BrowseWindow::BrowseWindow;

  int OnNewSelection(int control) override;
  void Refresh() override;

 protected:
  struct Permisos {
    bool modificar = true;
    bool borrar = true;
  };
  // What the voucher of `fila` allows, its edit guard read as stored.
  virtual Permisos PermisosDe(const services::BrowseRow& fila) = 0;
  // Hidden column `i` of `fila` without its padding; `vacio` when it is blank or missing.
  static std::string Oculto(const services::BrowseRow& fila, std::size_t i, const char* vacio);

  bool MayAct(int request) override;
  void Reloaded() override;

 private:
  Permisos Actuales();

  std::int64_t leido_ = -1;  // the row `permisos_` were read for
  Permisos permisos_;
};

}  // namespace merix::vouchers
