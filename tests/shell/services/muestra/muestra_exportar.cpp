// Shows the export window or the saved lists window over 24 sample provinces on the Qt back end
// and leaves it open until the program is ended:
//
//   muestra_exportar             the export window, called by the provinces browse
//   muestra_exportar listas      the saved lists window with three saved lists
//
// It works in temporary folders of its own, removed when it ends normally.
#include <filesystem>
#include <string>

#include "dictionary/archivos_maestros.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/data/storage.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/qt/qt_backend.h"
#include "shell/services/browse.h"
#include "shell/services/ventana_exportar.h"
#include "tests/shell/services/listado_provincias.h"
#include "tests/support/temporary_folders.h"

namespace {

namespace dic = merix::dictionary;
namespace rt = merix::rt;
namespace services = merix::services;

void Provincias() {
  dic::TableAccess& t = dic::Access(dic::ProvinciasDecl());
  if (!t.Open()) return;
  for (int i = 1; i <= 24; ++i) {
    auto& r = t.Buffer<dic::ProvinciasRecord>();
    r.Cod_Provincia = static_cast<std::int16_t>(i);
    r.Provincia = std::string(services::kNombresProvincias[i - 1]);
    (void)t.File().Add();
  }
  t.Close();
}

const services::BrowseDecl& Examinar() {
  static const services::BrowseDecl b = [] {
    services::BrowseDecl d;
    d.procedure = "ExaminarProvincia";
    d.title = "Examinando el archivo de Provincias";
    d.file = &dic::ProvinciasDecl();
    d.orders = {{"Por Nombre", "PRV:PRV02", "", "Provincia:", "@s20", "PRV:Provincia"}};
    d.format = "24L(2)~Código~C(0)@n2_@|M80L(2)~Provincia~C(0)@s30@|M";
    d.columns = {"PRV:Cod_Provincia", "PRV:Provincia"};
    d.export_fields = "1,2,";
    d.export_columns = {{"Código", "@n2_"}, {"Provincia", "@s30"}};
    d.export_number = 7;
    return d;
  }();
  return b;
}

// The browse presses its own export button as soon as it is open.
class ExaminarYExportar : public services::BrowseWindow {
 public:
  ExaminarYExportar() : BrowseWindow(Examinar()) {}

 protected:
  void OwnSteps() override { GetWindow().Post(rt::ev::Accepted, GetWindow().Find("?EXPEXPORTAR")); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string que = argc > 1 ? argv[1] : "exportar";
  merix::testing::TemporaryFolders carpetas;
  if (!rt::ConfigureStorage(rt::DefaultStorageConfig()).empty()) return 1;
  dic::ReiniciaVariablesGlobales();
  dic::InstallThreadSetup();
  dic::CarpetaExportados.Set((carpetas.Data() / "Exportados").string());
  return rt::qt::RunUiServer(argc, argv, [&] {
    Provincias();
    services::RegistrarExportacion();
    if (que == "listas") {
      services::ModeloExportacion m;
      m.seleccionadas = {{"Código", 1, 1}, {"Provincia", 2, 2}};
      for (const char* n : {"Completa", "Solo nombres", "Para el contador"})
        (void)services::GuardarListaExportacion({"ExaminarProvincia7", "MERIX", 0}, n, m);
      dic::SolicitudGlobal() = rt::RequestSelect;
      services::ExpSelectGeneracion("Examinando el archivo de Provincias", "MERIX",
                                    "ExaminarProvincia7");
    } else {
      ExaminarYExportar w;
      w.Run();
    }
    rt::CloseThreadConnection();
  });
}
