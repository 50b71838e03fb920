// The browse's find: Ctrl-B asks the find window for a criterion and searches, F3 searches on
// from the highlighted row, F4 narrows the list to the rows that match. The search reads the
// view row by row, fills each row as the list would (so computed columns count) and evaluates
// the criterion against the record buffers, under the wait cursor.
#include "runtime/data/expression.h"
#include "runtime/ui/message.h"
#include "shell/services/browse.h"

namespace merix::services {

void BrowseWindow::TeclaBusqueda(int keycode) {
  switch (keycode) {
    case rt::key::CtrlB:
      PedirCriterio();
      if (confirmada_ == 0 || !PositionAfterCurrent()) view_->Restart();
      BuscarSiguiente();
      break;
    case rt::key::F3:
      // On an empty list there is no row to go on from: the search starts at the top.
      if (!PositionAfterCurrent()) view_->Restart();
      BuscarSiguiente();
      break;
    case rt::key::F4:
      PedirCriterio();
      filtro_busqueda_ = confirmada_ == 1 ? criterio_ : std::string();
      view_->SetFilter("5 vsFind", filtro_busqueda_);
      // The list shows the narrowed rows at once, never a page of the old filter beside them.
      ApplyAndReload();
      break;
    default:
      break;
  }
  ClearLocator();
}

void BrowseWindow::PedirCriterio() {
  confirmada_ = 0;
  criterio_ = vsFind(decl_.find_spec, campo_, texto_, confirmada_, decl_.options.find_start);
}

// The view stands on the highlighted row, so that the next read is the row after it.
bool BrowseWindow::PositionAfterCurrent() {
  const BrowseRow* current = list_->Current();
  if (!current || !view_->Reset(current->position)) return false;
  if (!view_->Next()) return false;
  return true;
}

void BrowseWindow::BuscarSiguiente() {
  rt::Window& w = GetWindow();
  if (criterio_.empty()) {
    rt::Message(kSinCriterio, "Error", rt::kIconExclamation);
    MostrarEncontrado();
    return;
  }
  rt::ExpressionError error;
  rt::Expression criterion = rt::Expression::Parse(criterio_, error);
  if (!criterion.IsValid()) {
    // A criterion the evaluator refuses is said so, never taken for "no more matches".
    rt::Message("El criterio de búsqueda no es válido: " + error.message + "|" + criterio_, "Error",
                rt::kIconHand);
    view_->Park();
    w.Select(list_control_);
    return;
  }
  w.State().busy = true;
  w.Flush();
  bool found = false;
  while (view_->Next()) {
    BrowseRow row = list_->MakeRow();
    (void)row;  // filled so that the bound locals of computed columns are current
    if (criterion.Test()) {
      found = true;
      break;
    }
  }
  std::string position = found ? view_->Position() : std::string();
  view_->Park();
  w.State().busy = false;
  if (found) {
    list_->ReloadAt(position);
    AfterLoad();
  } else {
    AvisoSinOcurrencias();
  }
  w.Select(list_control_);
}

void BrowseWindow::MostrarEncontrado() {
  list_->Reload();
  AfterLoad();
}

void BrowseWindow::AvisoSinOcurrencias() {
  rt::Message(decl_.end_of_find, "Buscar", rt::kIconExclamation);
}

}  // namespace merix::services
