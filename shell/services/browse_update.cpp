// The browse's calls of its update form (insert, change, delete), the toolbar's buttons, and the
// navigation loop: while the form leaves a toolbar request in SolicitudNavegacion, the browse
// moves as that button says (an insert primes a further record) and opens the form again.
#include "dictionary/error_reporter.h"
#include "dictionary/por_hilo.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/browse.h"
#include "shell/services/browse_toolbox.h"
#include "shell/services/toolbar_relay.h"

namespace merix::services {

int BrowseWindow::RunUpdate(int /*number*/, int request) {
  if (Request() == rt::RequestView) return rt::ResponseCancelled;
  if (!rt::HasProcedure(decl_.form)) {
    rt::Message("El formulario " + decl_.form + " no está disponible en esta versión.", "Aviso",
                rt::kIconExclamation);
    return rt::ResponseCancelled;
  }
  dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
  rt::CallProcedure(decl_.form);
  return dictionary::RespuestaGlobal();
}

void BrowseWindow::Ask(int request) {
  if (!MayAct(request)) return;
  BrowseToolbox::Pause pause(*toolbox_);  // the box waits with the browse
  dictionary::SolicitudNavegacion() = 0;
  for (;;) {
    int response = rt::ResponseCancelled;
    std::int64_t place = 0;  // the record the form wrote
    if (request == rt::RequestInsert) {
      // The new record is primed and held before the form opens; a failed priming opens none.
      if (Access().PrepareInsert()) {
        response = RunUpdate(1, request);
        place = Access().File().Position().position;
        // The form deletes a held record it did not complete; one no form saw goes here.
        if (response != rt::ResponseCompleted && Access().Held() && !Access().CancelInsert())
          dictionary::ErroresGlobales().ShowPending();
      }
    } else {
      if (!FetchCurrent()) {
        list_->Reload();
        AfterLoad();
        break;
      }
      place = list_->Current()->record;
      response = RunUpdate(1, request);
    }
    // On the record written; a deleted one, or one that no longer passes, drops out.
    if (response == rt::ResponseCompleted && request != rt::RequestDelete)
      list_->ReloadAtRecord(place);
    else
      list_->Reload();
    AfterLoad();
    int nav = dictionary::SolicitudNavegacion();
    dictionary::SolicitudNavegacion() = 0;
    if (nav == 0 || response != rt::ResponseCompleted) break;
    if (nav == barra::Insertar || (nav == barra::Siguiente && request == rt::RequestInsert)) {
      request = rt::RequestInsert;
    } else {
      MoveForNavigation(nav);
      request = rt::RequestChange;
      if (list_->Empty()) break;
    }
  }
  GetWindow().Select(list_control_);
}

// Moves the highlighted row as a navigation button of the toolbar does.
void BrowseWindow::MoveForNavigation(int button) {
  switch (button) {
    case barra::Primera:
      return list_->Scroll(rt::ev::ScrollTop);
    case barra::Ultima:
      return list_->Scroll(rt::ev::ScrollBottom);
    case barra::PaginaSiguiente:
      return list_->Scroll(rt::ev::PageDown);
    case barra::PaginaAnterior:
      return list_->Scroll(rt::ev::PageUp);
    case barra::Siguiente:
      return list_->Scroll(rt::ev::ScrollDown);
    case barra::Anterior:
      return list_->Scroll(rt::ev::ScrollUp);
    default:
      return;
  }
}

int BrowseWindow::ToolbarButton(int button) {
  switch (button) {
    case barra::Insertar:
      if (edit_linked_) Ask(rt::RequestInsert);
      break;
    case barra::Cambiar:
      if (edit_linked_ && !list_->Empty()) Ask(rt::RequestChange);
      break;
    case barra::Borrar:
      if (edit_linked_ && !list_->Empty()) Ask(rt::RequestDelete);
      break;
    case barra::Elegir:
      Choose();
      break;
    case barra::Localizar:
      GetWindow().Select(list_control_);
      break;
    case barra::Ayuda:
    case barra::ValorAnterior:
      break;
    default:
      ClearLocator();
      MoveForNavigation(button);
      AfterLoad();
  }
  return rt::kLevelNotify;
}

}  // namespace merix::services
