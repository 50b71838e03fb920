// The run of one report, for the report frame only: the progress window with its thermometer,
// percentage, cancel (and the VAT books' start and pause) button, which reads the view in
// batches of 25 records posted back to back and prints each record, and then the run's close:
// the closing hook, the last page and the hook after it. Hooks run through Gancho, where a
// failure (ReportRun::Fail, or a decimal that overflows) ends the run with nothing delivered.
// EjecutarListado (report_frame.cpp) opens the files, builds the view and delivers the pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/globales.h"
#include "dictionary/table_access.h"
#include "runtime/core/decimal.h"
#include "runtime/data/view.h"
#include "runtime/report/layout.h"
#include "runtime/report/page.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/report_frame.h"
#include "shell/services/textos_listado.h"

namespace merix::services {

class Listado : public rt::ProcedureWindow, public ReportRun {
 public:
  // `joined` in the order of the declaration's joins; all of it must outlive the run.
  Listado(const ReportDecl& decl, dictionary::ParametrosListado& p,
          dictionary::TableAccess& primary, std::vector<dictionary::TableAccess*> joined,
          rt::View& view, const TextosListado& textos);

  rt::report::ReportEngine& Engine() override { return *engine_; }
  dictionary::TableAccess& Primary() override { return primary_; }
  dictionary::TableAccess& Joined(std::size_t i) override { return *joined_.at(i); }
  dictionary::ParametrosListado& Parametros() override { return p_; }
  void SetFirstPage(int first) override { first_page_ = first; }
  void Fail(std::string message) override;

  // After Run(): 1 completed (or the pages so far asked for), 2 cancelled, empty or failed.
  int Resultado() const { return resultado_; }
  // For a run that answered 1: the closing hook, the last page and the hook after it. Answers 1,
  // or 2 when a hook failed or no page was printed.
  int Concluye();
  rt::report::PageSpool& Paginas() { return *spool_; }
  // Why the run failed; "" when it did not, or failed without a word.
  const std::string& Fallo() const { return fallo_; }

  int Init() override;
  int OnOpenWindow() override;
  int HandleEvent(const rt::Event& e) override;
  int OnCloseWindow() override;

 private:
  // Runs `hook` as part of the run: a decimal error thrown in it fails the run with its text.
  // False when the run has failed (in this hook or before).
  template <class Hook>
  bool Gancho(Hook&& hook) {
    try {
      hook();
    } catch (const core::DecimalError& e) {
      Fail(e.what());
    }
    return !fallido_;
  }

  void Coloca(int arriba);
  void Comienza();
  bool Acota();
  int Pausa();
  int Lote();
  void Avance();
  int Cancelar();
  void Termina(int resultado);

  const ReportDecl& decl_;
  dictionary::ParametrosListado& p_;
  dictionary::TableAccess& primary_;
  std::vector<dictionary::TableAccess*> joined_;
  rt::View& view_;
  const TextosListado& textos_;
  rt::report::Layout layout_;
  std::unique_ptr<rt::report::PageSpool> spool_;
  std::unique_ptr<rt::report::ReportEngine> engine_;
  int termometro_ = 0, usuario_ = 0, porcentaje_ = 0, cancelar_ = 0, pausa_ = 0;
  int first_page_ = 1;
  bool comenzado_ = false, pausado_ = false, detenido_ = false;
  int lote_ = 25;
  std::int64_t registros_ = 0, leidos_ = 0;
  int resultado_ = 2;
  bool terminado_ = false;
  bool fallido_ = false;
  std::string fallo_;
};

}  // namespace merix::services
