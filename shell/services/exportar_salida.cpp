// The export window's output buttons: the candidate files, the rows of the browse's view in the
// sort list's order, the export library's writers, and the mail window or the desktop after a
// file export.
#include "shell/services/exportar_salida.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "dictionary/entorno.h"
#include "dictionary/globales.h"
#include "runtime/export/export.h"
#include "runtime/export/sorted_rows.h"
#include "runtime/report/layout.h"
#include "runtime/report/output.h"
#include "runtime/report/preview.h"
#include "runtime/settings/desktop.h"
#include "runtime/settings/ini.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/listado_exportacion.h"
#include "shell/services/report_frame.h"

namespace merix::services {
namespace {

namespace fs = std::filesystem;
namespace ex = rt::exports;

struct Destino {
  ex::ExportFormat formato;
  std::vector<const char*> candidatos;  // deleted first; the first that exists is the export
};

Destino DestinoDe(Salida s) {
  switch (s) {
    case Salida::kOds:
      return {ex::ExportFormat::kOds, {".ods"}};
    case Salida::kExcel:
      return {ex::ExportFormat::kXlsx, {".xlsx", ".xls"}};
    case Salida::kWord:
      return {ex::ExportFormat::kDocx, {".docx", ".doc"}};
    case Salida::kTexto:
      return {ex::ExportFormat::kText, {".txt"}};
    case Salida::kHtml:
      return {ex::ExportFormat::kHtml, {".html"}};
    case Salida::kXml:
      return {ex::ExportFormat::kXml, {".xml"}};
    case Salida::kImprimir:
      break;
  }
  return {ex::ExportFormat::kText, {}};
}

fs::path Con(const fs::path& base, const char* ext) {
  return fs::path(base.string() + ext);
}

// The layout of the selected columns and the row source that fills them, in the sort list's
// order: each row carries the selected columns' texts, then the sort fields' texts.
struct Filas {
  ex::ExportLayout layout;
  ex::RowSource source;
  std::shared_ptr<std::string> error = std::make_shared<std::string>();
};

Filas Preparar(const PedidoSalida& p) {
  std::map<int, std::string> pictures;  // by row field
  for (std::size_t k = 0; k < p.campos.size() && k < p.pedido.headers.size(); ++k)
    pictures[p.campos[k]] = p.pedido.headers[k].pict;
  Filas f;
  f.layout.title = p.pedido.title;
  f.layout.separator = p.pedido.parameters.size() > 1 ? p.pedido.parameters[1] : ";";
  std::vector<int> campos;
  for (const ColumnaExportada& c : p.modelo.seleccionadas) {
    f.layout.columns.push_back({c.titulo, pictures[c.campo], c.marca == 2});
    campos.push_back(c.campo);
  }
  std::vector<ex::SortKey> keys;
  for (const EntradaOrden& o : p.modelo.orden) {
    keys.push_back({campos.size(), pictures[o.campo], o.signo == "-"});
    campos.push_back(o.campo);
  }
  ExportRowSource* rows = p.pedido.rows;
  rows->Restart();
  auto row = std::make_shared<BrowseRow>();
  ex::RowSource leer = [rows, row, campos](std::vector<std::string>& cells) {
    if (!rows->Next(*row)) return false;
    cells.resize(campos.size());
    for (std::size_t i = 0; i < campos.size(); ++i) cells[i] = rows->Field(*row, campos[i]);
    return true;
  };
  if (!keys.empty()) leer = ex::SortRows(std::move(leer), std::move(keys), 20000, f.error);
  std::size_t columnas = f.layout.columns.size();
  f.source = [leer, columnas](std::vector<std::string>& cells) {
    if (!leer(cells)) return false;
    cells.resize(columnas);
    return true;
  };
  return f;
}

// The print (listado_exportacion.h): shown in the preview, printed from there.
std::string Imprimir(const PedidoSalida& p) {
  namespace rp = rt::report;
  Filas f = Preparar(p);
  std::vector<std::string> fila;
  std::map<int, int> anchos;  // by row field
  for (std::size_t k = 0; k < p.campos.size() && k < p.pedido.headers.size(); ++k)
    anchos[p.campos[k]] = std::max(p.pedido.headers[k].longitud, 10);
  std::vector<ColumnaImpresa> columnas;
  for (std::size_t i = 0; i < f.layout.columns.size(); ++i) {
    const ex::ExportColumn& col = f.layout.columns[i];
    const int ancho = anchos[p.modelo.seleccionadas[i].campo];
    columnas.push_back({col.title, col.picture, ancho ? ancho : 10, col.total});
  }
  rp::Layout l = DisenoListaExportada(p.pedido.title, columnas, fila);
  try {
    rp::PageSpool spool;
    {
      rp::ReportEngine e(l, spool);
      while (f.source(fila)) e.Detail();
      e.Finish();
    }
    if (!f.error->empty()) return "No se pudo ordenar las filas: " + *f.error + ".";
    if (spool.Count() == 0) return {};
    rp::PreviewAnswer a = rp::RunPreview(spool, p.pedido.title);
    if (a.result != 1) return {};
    core::Outcome o = rp::PrintPages(spool, a.job);
    return o ? std::string() : o.error;
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

}  // namespace

ResultadoSalida EjecutarSalida(Salida salida, const PedidoSalida& p) {
  ResultadoSalida r;
  std::vector<std::string>& par = p.pedido.parameters;
  if (salida == Salida::kImprimir) {
    r.error = Imprimir(p);
    return r;
  }
  if (salida == Salida::kOds) par[23] = "1";
  if (salida == Salida::kExcel) {
    par[5] = p.base.string();
    par[23] = "0";
  }
  // The new file takes the place of the previous one only once whole (WriteExport writes it
  // beside under a temporary name), so a failed export leaves the previous file as it was; the
  // older formats' files (".xls", ".doc") go only when the new one is in place.
  Destino d = DestinoDe(salida);
  Filas f = Preparar(p);
  fs::path archivo = Con(p.base, d.candidatos.front());
  core::Outcome o = ex::WriteExport(d.formato, f.layout, f.source, archivo, f.error.get());
  if (!o) {
    r.error = o.error;
    return r;
  }
  std::error_code ec;
  for (std::size_t i = 1; i < d.candidatos.size(); ++i)
    fs::remove(Con(p.base, d.candidatos[i]), ec);
  r.archivo = archivo;
  return r;
}

void EnviarPorMail(const fs::path& archivo) {
  if (!rt::HasProcedure(kProcedimientoMail)) {
    rt::Message("El envío de correo no está disponible todavía.|El archivo exportado quedó en:|" +
                    archivo.string(),
                "Exportar", rt::kIconAsterisk);
    return;
  }
  std::string destinatario =
      rt::IniFile(dictionary::ArchivoINISistema.Get()).Fetch("Email", "Listados", "");
  rt::CallProcedure(kProcedimientoMail, {destinatario, "", "Archivo Exportado", archivo.string(),
                                         "Archivo Enviado Automáticamente", "1"});
}

void AbrirArchivo(const fs::path& archivo) {
  std::string texto;
  rt::DesktopTarget target;
  if (!fs::exists(archivo)) {
    texto = "File not found";
  } else if (core::Outcome c = rt::ClassifyDocument(archivo.string(), target); !c) {
    texto = c.error;
  } else if (!dictionary::AbrirDocumento(0, archivo.string())) {
    texto = "No program associated with this file";
  }
  if (!texto.empty()) rt::Message(texto, "ERROR", rt::kIconHand, rt::button::Ok);
}

}  // namespace merix::services
