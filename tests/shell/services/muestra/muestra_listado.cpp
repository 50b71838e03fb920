// Shows one window of the report frame over 99 sample provinces on the Qt back end and leaves it
// open until the program is ended (from the window manager, or by a signal):
//
//   muestra_listado parametros   the output-parameters window (mode "X", so it stays open)
//   muestra_listado progreso     the progress window, stopped after 29 of the 99 provinces
//   muestra_listado comenzar     the run window with a parameter field and the start button
//   muestra_listado vista        the preview of the report (the default)
//   muestra_listado reabrir      the preview, and once it is closed the preview of a second run
//   muestra_listado pdf          a PDF of 20,000 provinces written under the wait window
//
// It works in temporary folders of its own, removed when it ends normally.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/ui/qt/qt_backend.h"
#include "shell/services/report_frame.h"
#include "tests/shell/services/listado_provincias.h"
#include "tests/support/temporary_folders.h"

namespace {

namespace dic = merix::dictionary;
namespace rt = merix::rt;
namespace services = merix::services;

void Provincias(int n) {
  dic::TableAccess& t = dic::Access(dic::ProvinciasDecl());
  if (!t.Open()) return;
  for (int i = 1; i <= n; ++i) {
    auto& r = t.Buffer<dic::ProvinciasRecord>();
    r.Cod_Provincia = static_cast<std::int16_t>(i);
    r.Provincia = i <= 24 ? std::string(services::kNombresProvincias[i - 1])
                          : "Provincia " + std::to_string(i);
    (void)t.File().Add();
  }
  t.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string que = argc > 1 ? argv[1] : "vista";
  merix::testing::TemporaryFolders carpetas;
  if (!rt::ConfigureStorage(rt::DefaultStorageConfig()).empty()) return 1;
  dic::ReiniciaVariablesGlobales();
  dic::InstallThreadSetup();
  std::filesystem::create_directories(carpetas.Data() / "PDF");
  dic::ArchivoINISistema.Set((carpetas.Data() / "sistema.ini").string());
  long primera = 1;
  return rt::qt::RunUiServer(argc, argv, [&] {
    Provincias(que == "pdf" ? 20000 : 99);
    services::ReportDecl d = services::ListadoProvincias();
    dic::ModoListado.Set("A");
    if (que == "reabrir") {
      services::EjecutarListado(d, "+PRV:Provincia");
    } else if (que == "pdf") {
      dic::ModoListado.Set("P");
      d.pdf_wait = true;
    } else if (que == "parametros") {
      dic::ModoListado.Set("X");
    } else if (que == "progreso") {
      dic::ModoListado.Set("P");
      d.hold = [](std::int64_t registro) {
        if (registro == 30) return true;  // the window shows the 29 read so far
        while (registro == 31) std::this_thread::sleep_for(std::chrono::hours(1));
        return false;
      };
    } else if (que == "comenzar") {
      dic::ModoListado.Set("P");
      d.start_pause = true;
      d.fields = [&primera](rt::Window& w) {
        int prompt =
            w.Add(rt::ControlType::Prompt, "?Prompt:NumeroInicial", "Nro. de la 1º página:");
        int entrada = w.Add(rt::ControlType::Entry, "?NUMEROINICIAL");
        w.Bind(entrada, primera, "@n6");
        w.Control(prompt).x = 6, w.Control(prompt).y = 6, w.Control(prompt).width = 70;
        w.Control(prompt).height = 10;
        w.Control(entrada).x = 80, w.Control(entrada).y = 4, w.Control(entrada).width = 40;
        w.Control(entrada).height = 12;
        return 18;
      };
      d.start = [&primera](services::ReportRun& run) {
        run.SetFirstPage(static_cast<int>(primera));
      };
    }
    services::EjecutarListado(d, "+PRV:Provincia");
    rt::CloseThreadConnection();
  });
}
