// The report frame, in the order a run goes: entry (texts, the run's own output parameters, the
// files with their joins, the view's order and filter, the destination), the run itself (its
// progress window and close, listado.cpp), the output by destination and the close-down with its
// resets.
#include "shell/services/report_frame.h"

#include <memory>
#include <optional>
#include <utility>

#include "dictionary/por_hilo.h"
#include "dictionary/traced_lock.h"
#include "runtime/core/decimal.h"
#include "runtime/core/text.h"
#include "runtime/data/errors.h"
#include "runtime/data/view.h"
#include "runtime/report/output.h"
#include "runtime/report/preview.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"
#include "shell/services/listado.h"
#include "shell/services/textos_listado.h"
#include "shell/services/ventana_parametros_listado.h"

namespace merix::services {
namespace dic = dictionary;
namespace rep = rt::report;

namespace {

// A title as one file name: what would name another folder becomes "-".
std::string SinCarpetas(std::string_view title) {
  std::string nombre(core::TrimBlanks(title));
  for (char& c : nombre)
    if (c == '/' || c == '\\') c = '-';
  for (std::size_t at; (at = nombre.find("..")) != std::string::npos;) nombre.replace(at, 2, "-");
  return nombre;
}

}  // namespace

std::string NombrePDF(std::string_view title) {
  std::string carpeta;
  if (std::atol(rt::DefaultIni().Fetch("Espera", "PDFLocal", "0").c_str()) != 0) {
    carpeta = dic::CarpetaDatosLocales.Get() + "/PDF";
    rt::MakeFolder(carpeta);
  } else {
    carpeta = rt::DataFolderText() + "/PDF";
  }
  std::string nombre = SinCarpetas(title) + ".PDF";
  std::erase(nombre, ',');
  return carpeta + "/" + nombre;
}

namespace {

void Avisa(const std::string& texto, const char* icono = rt::kIconHand) {
  rt::Message(texto, "Listado", icono);
}

// Runs a hook of the report's that comes before its run (it has no run to fail): a decimal error
// thrown in it is shown and stops the report. False then.
template <class Hook>
bool Previo(Hook&& hook) {
  try {
    hook();
    return true;
  } catch (const core::DecimalError& e) {
    Avisa(e.what());
    return false;
  }
}

// The primary file and the joined ones, open for the run, closed when it ends.
class Archivos {
 public:
  explicit Archivos(const ReportDecl& decl) : decl_(decl) {}
  ~Archivos() {
    for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) (*it)->Close();
  }
  Archivos(const Archivos&) = delete;
  Archivos& operator=(const Archivos&) = delete;

  // Opens them all; false (already shown) when one cannot be opened.
  bool Abre() {
    if (!Abre(*decl_.file)) return false;
    for (const BrowseJoin& j : decl_.joins)
      if (!Abre(*j.file)) return false;
    return true;
  }
  // Their fields, in the thread's current bind scope.
  void Nombra() {
    for (dic::TableAccess* a : abiertos_) a->BindFields();
  }
  // The joins on `view`; false (shown) for a join the files do not have.
  bool Une(rt::View& view) {
    for (std::size_t i = 0; i < decl_.joins.size(); ++i) {
      const BrowseJoin& j = decl_.joins[i];
      dic::TableAccess& a = *abiertos_[i + 1];
      int clave = j.file->KeyIndex(j.key);
      if (clave < 0 || !view.Join(a.File(), a.Record(), clave, j.links)) {
        Avisa("El listado " + decl_.procedure + " no puede unir " + j.key +
              ".|No se imprimió nada.");
        return false;
      }
    }
    return true;
  }
  void Envia(const char* pedido) {
    for (dic::TableAccess* a : abiertos_) a->File().Send(pedido);
  }
  dic::TableAccess& Primario() { return *abiertos_.front(); }
  std::vector<dic::TableAccess*> Unidos() const { return {abiertos_.begin() + 1, abiertos_.end()}; }

 private:
  bool Abre(const rt::FileDecl& file) {
    dic::TableAccess& a = dic::Access(file);
    if (!a.Open()) return false;
    abiertos_.push_back(&a);
    return true;
  }
  const ReportDecl& decl_;
  std::vector<dic::TableAccess*> abiertos_;
};

// The order and the filter: either that cannot be set stops the run; printing every record
// instead would hand out a report of other records under the same title.
bool Prepara(rt::View& view, std::string_view orden) {
  bool orden_ok = orden.empty() ? view.SetOrder(0) : view.SetOrder(orden);
  std::string filtro = dic::FiltroListado();
  view.SetFilter("Listado", filtro);
  if (!orden_ok) {
    Avisa("No se pudo ordenar el listado por \"" + std::string(orden) + "\".|No se imprimió nada.");
    return false;
  }
  if (!view.ApplyFilter()) {
    Avisa("No se pudo aplicar el filtro del listado:|" + filtro + "|" + view.FilterError().message +
          (view.FilterError().name.empty() ? "" : " (" + view.FilterError().name + ")") +
          "|No se imprimió nada.");
    return false;
  }
  return true;
}

// The pages to their destination; the run's result (2 when a PDF could not be written).
int Entrega(const ReportDecl& decl, const dic::ParametrosListado& p, rep::PageSpool& spool) {
  if (spool.Count() == 0) return 2;
  if (p.DestinoListado == "P" || p.DestinoListado == "M") {
    rep::PdfInfo info{decl.title, "MERIX", decl.procedure, decl.procedure};
    std::optional<VentanaEspera> espera;
    if (decl.pdf_wait)
      espera.emplace(kTituloEsperaPdf, "pdf32.ico",
                     std::vector<std::pair<std::string, std::string>>{
                         {"?Aguarde", "Aguarde un momento mientras"},
                         {"?GeneraPdf", "se genera el archivo PDF..."}});
    core::Outcome o = rep::WritePdf(spool, p.TituloListado, info);
    espera.reset();
    if (!o) {
      Avisa(o.error);
      return 2;
    }
    return 1;
  }
  rep::PreviewAnswer a = rep::RunPreview(spool, decl.title);
  if (a.result == 1) {
    core::Outcome o = rep::PrintPages(spool, a.job);
    if (!o) Avisa(o.error);
  }
  return a.result == 2 ? 2 : 1;
}

void Correo(dic::ParametrosListado& p) {
  if (p.DestinoListado != "M" || core::Clip(p.MailListado).empty()) return;
  if (rt::HasProcedure(kProcedimientoMail)) {
    rt::CallProcedure(kProcedimientoMail, {p.MailListado, "", p.AsuntoListado, p.TituloListado,
                                           p.MensajeListado, std::to_string(p.ModoEnvioListado)});
  } else {
    Avisa("El envío de correo no está disponible todavía.|El archivo PDF quedó en:|" +
              p.TituloListado,
          rt::kIconAsterisk);
  }
  p.MailListado.clear();
}

// The run's own output parameters, preset for `decl`.
dic::ParametrosListado Parametros(const ReportDecl& decl) {
  dic::ParametrosListado p = dic::ParametrosListadoActuales();
  p.DestinoListado = "N";
  p.TituloListado = decl.title;
  p.MailListado = rt::IniFile(dic::ArchivoINISistema.Get()).Fetch("General", "MailContador");
  p.AsuntoListado = p.TituloListado;
  p.MensajeListado = kMensajeMailListado;
  p.ModoEnvioListado = 1;
  return p;
}

// The run as the hook after the last page sees it once the PDF is in place: what the hook does
// to the run goes to the run, except that a failure is kept here, to be shown and answered.
class TrasEntrega final : public ReportRun {
 public:
  explicit TrasEntrega(ReportRun& run) : run_(run) {}
  rep::ReportEngine& Engine() override { return run_.Engine(); }
  dic::TableAccess& Primary() override { return run_.Primary(); }
  dic::TableAccess& Joined(std::size_t i) override { return run_.Joined(i); }
  dic::ParametrosListado& Parametros() override { return run_.Parametros(); }
  void SetFirstPage(int first) override { run_.SetFirstPage(first); }
  void Fail(std::string message) override {
    if (fallido_) return;
    fallido_ = true;
    fallo_ = std::move(message);
  }

  // Runs the hook with the last page's number; 1, or 2 when it failed (its message shown).
  int Ejecuta(const ReportDecl& decl) {
    try {
      decl.after_last_page(*this, run_.Engine().LastPageNumber());
    } catch (const core::DecimalError& e) {
      Fail(e.what());
    }
    if (!fallido_) return 1;
    if (!fallo_.empty()) Avisa(fallo_);
    return 2;
  }

 private:
  ReportRun& run_;
  bool fallido_ = false;
  std::string fallo_;
};

// The run from the destination to the pages delivered; the run's result. The hook after the last
// page runs before the output is delivered; where the report asks for it (the VAT books keep their
// page number there), a PDF's hook runs only once the file is in place, so that a run whose PDF is
// not written, or a process ended on the way, never leaves the hook's work ahead of the file on
// disk. The preview keeps the hook before it opens, since the user may print from there.
int Ejecuta(const ReportDecl& decl, dic::ParametrosListado& p, const TextosListado& textos,
            Archivos& archivos, rt::View& view) {
  if (decl.prepare && !Previo(decl.prepare)) return 2;
  VentanaParametrosListado(p);
  const bool pdf = p.DestinoListado == "P" || p.DestinoListado == "M";
  if (pdf) p.TituloListado = NombrePDF(p.TituloListado);
  const bool tras_entrega = pdf && decl.after_last_page && decl.after_last_page_once_delivered;
  ReportDecl propia = decl;
  if (tras_entrega) propia.after_last_page = nullptr;
  archivos.Envia("QUICKSCAN=on");
  Listado run(propia, p, archivos.Primario(), archivos.Unidos(), view, textos);
  run.Run();
  archivos.Envia("QUICKSCAN=off");
  int resultado = run.Resultado();
  if (resultado == 1) resultado = run.Concluye();
  if (resultado == 1) resultado = Entrega(decl, p, run.Paginas());
  if (!run.Fallo().empty()) Avisa(run.Fallo());
  if (resultado == 1 && tras_entrega) resultado = TrasEntrega(run).Ejecuta(decl);
  return resultado;
}

}  // namespace

int EjecutarListado(const ReportDecl& decl, std::string_view orden) {
  dic::ProcedureScope scope(decl.procedure);
  LoadReportDisplayStrings("Do you wish to PREVIEW this Report?", "Preview", "", "RPTPREV.INI");
  TextosListado textos = TextosListadoActuales();
  dic::ParametrosListado p = Parametros(decl);
  dic::SolicitudGlobal() = 0;
  dic::RespuestaGlobal() = 0;
  auto fin = [&decl](int resultado) {
    if (decl.forget_printer) rt::ForgetPrinter();
    dic::RespuestaGlobal() = static_cast<std::uint8_t>(resultado);
    return resultado;
  };

  Archivos archivos(decl);
  if (!archivos.Abre()) return fin(2);
  rt::BindScope nombres;
  archivos.Nombra();
  if (decl.bind_names && !Previo(decl.bind_names)) return fin(2);
  rt::View view(archivos.Primario().File(), archivos.Primario().Record());
  if (!archivos.Une(view) || !Prepara(view, orden)) return fin(2);

  int resultado = Ejecuta(decl, p, textos, archivos, view);
  if (resultado != 2) {
    Correo(p);
    p.MensajeListado.clear();
    p.ModoEnvioListado = 1;
    p.DestinoListado = "N";
    dic::ModoListado.Set("A");
    if (int marco = dic::VentanaPrincipal.load(); marco != 0)
      rt::PostToWindow(marco, rt::WindowEvent(kEventoModoListado));
  }
  return fin(resultado);
}

}  // namespace merix::services
