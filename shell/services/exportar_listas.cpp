// The export window's saved column lists: saving the choice into exp::SaveC and exp::SaveDet,
// loading one back, and Exp_SelectGeneracion, the browse of the saved lists of one procedure
// key and application word.
#include <algorithm>

#include "dictionary/archivos_sistema.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "dictionary/table_relations.h"
#include "runtime/core/text.h"
#include "runtime/data/expression_bindings.h"
#include "runtime/data/transaction.h"
#include "shell/services/browse.h"
#include "shell/services/ventana_exportar.h"

namespace merix::services {
namespace {

namespace dic = dictionary;

constexpr int kClavePorId = 0;  // EXPD_PORID: list number, item

// The cut counts characters, not bytes, so it never splits an accented letter: "Descripción" cut
// to 10 gives "Descripció", which is 11 bytes long.
std::string Primeros(std::string_view texto, std::size_t n) {
  std::u32string t = core::ToU32(texto);
  if (t.size() > n) t.resize(n);
  return core::ToUtf8(t);
}

// The details of list `id` in item order.
std::vector<dic::ExpSaveDetRecord> Detalles(std::int32_t id) {
  // Stays empty when the file cannot be opened, which a caller cannot tell from a list without
  // details.
  std::vector<dic::ExpSaveDetRecord> out;
  dic::TableAccess& d = dic::Access(dic::ExpSaveDetDecl());
  if (!d.Open()) return out;
  auto& r = d.Buffer<dic::ExpSaveDetRecord>();
  // The buffer is cleared first so that no key part but the list number keeps a value from an
  // earlier read. Next then refills this same buffer, and the loop ends at the first record of
  // another list.
  r = dic::ExpSaveDetRecord();
  r.ID = id;
  d.File().SetAt(kClavePorId);
  while (d.File().Next() && r.ID == id) out.push_back(r);
  d.Close();
  return out;
}

}  // namespace

// Writes one header record and one detail per selected column in a single transaction, so a list
// is stored whole or not at all. An empty selection counts as success and writes nothing.
core::Outcome GuardarListaExportacion(const ExportIdentity& identidad, std::string_view nombre,
                                      const ModeloExportacion& modelo) {
  if (modelo.seleccionadas.empty()) return core::Outcome::Ok();
  const core::Outcome fallo = core::Outcome::Fail("No se pudo guardar la lista de columnas.");
  dic::TableAccess& c = dic::Access(dic::ExpSaveCDecl());
  dic::TableAccess& d = dic::Access(dic::ExpSaveDetDecl());
  if (!c.Open()) return fallo;
  if (!d.Open()) {
    c.Close();
    return fallo;
  }
  bool hecho = false;
  {
    // The inner block ends the transaction object's life before the two files are closed below.
    rt::Transaction tx;
    hecho = tx.Started() && c.PrepareInsert();
    std::int32_t id = 0;
    if (hecho) {
      auto& h = c.Buffer<dic::ExpSaveCRecord>();
      h.EProcedure = Primeros(identidad.app, 50);
      h.EAPLICATION = Primeros(identidad.procedure, 50);
      h.ENAME = Primeros(nombre, 50);
      hecho = dic::Relations(dic::ExpSaveCDecl()).Insert();
      // Copied out because the details need the header's number after the reference to its buffer
      // is gone.
      id = h.ID;
    }
    for (const ColumnaExportada& col : modelo.seleccionadas) {
      if (!hecho) break;
      auto& r = d.Buffer<dic::ExpSaveDetRecord>();
      // Clearing the record for each column leaves FIELDORDERNRO at 0 unless the sort loop below
      // sets it; otherwise a column could inherit the sort position of the one before.
      r = dic::ExpSaveDetRecord();
      r.ID = id;
      hecho = d.PrepareInsert(true);
      if (!hecho) break;
      r.FIELDNAME = Primeros(col.titulo, 50);
      r.FIELDTOTALING = static_cast<std::int16_t>(col.marca);
      r.FIELDID = col.campo;
      // Positions are stored from 1, because 0 marks a column outside the sort list. With fields 7
      // and 3 in the sort list, the detail of field 3 gets 2. A sort entry whose field is not
      // selected has no detail to carry it and is not saved.
      for (std::size_t k = 0; k < modelo.orden.size(); ++k)
        if (modelo.orden[k].campo == col.campo) {
          r.FIELDORDER = modelo.orden[k].signo;
          r.FIELDORDERNRO = static_cast<std::int16_t>(k + 1);
        }
      hecho = dic::Relations(dic::ExpSaveDetDecl()).Insert();
    }
    if (hecho) hecho = tx.Commit();
    if (!hecho) tx.Rollback();
  }
  if (!hecho) {
    // An insert that was prepared but not completed is still held here and is cancelled before its
    // file closes.
    if (c.Held()) (void)c.CancelInsert();
    if (d.Held()) (void)d.CancelInsert();
  }
  d.Close();
  c.Close();
  return hecho ? core::Outcome::Ok() : fallo;
}

void CargarListaExportacion(std::int32_t id, ModeloExportacion& modelo) {
  // Moving every column back to the available list first lets the search below find any field,
  // whatever was selected before. It also resets the marks to 1; the saved ones are put back from
  // FIELDTOTALING.
  modelo.DeseleccionarTodas();
  modelo.orden.clear();
  std::vector<dic::ExpSaveDetRecord> detalles = Detalles(id);
  for (const dic::ExpSaveDetRecord& r : detalles) {
    auto it = std::find_if(modelo.disponibles.begin(), modelo.disponibles.end(),
                           [&](const ColumnaExportada& c) { return c.campo == r.FIELDID; });
    if (it == modelo.disponibles.end()) continue;  // a field the browse no longer lists
    // Taking the column out keeps a field in one list at a time; a second detail with the same
    // field finds nothing and is skipped. The title shown is the saved one, not the browse's
    // current one.
    modelo.disponibles.erase(it);
    modelo.seleccionadas.push_back({core::Clip(r.FIELDNAME.Text()), r.FIELDTOTALING, r.FIELDID});
  }
  // These pointers stay valid because `detalles` is not changed after this point. Details with
  // positions 2, 0 and 1 give the third and then the first.
  std::vector<const dic::ExpSaveDetRecord*> orden;
  for (const dic::ExpSaveDetRecord& r : detalles)
    if (r.FIELDORDERNRO != 0) orden.push_back(&r);
  std::stable_sort(orden.begin(), orden.end(),
                   [](auto* a, auto* b) { return a->FIELDORDERNRO < b->FIELDORDERNRO; });
  for (const dic::ExpSaveDetRecord* r : orden) {
    // A detail passed over above for want of its field must not come back as a sort entry.
    bool listado = std::any_of(modelo.seleccionadas.begin(), modelo.seleccionadas.end(),
                               [&](const ColumnaExportada& c) { return c.campo == r->FIELDID; });
    if (!listado) continue;
    // Whatever is not "-", a blank included, becomes "+", so the model holds just these two signs.
    std::string signo = core::Clip(r->FIELDORDER.Text()) == "-" ? "-" : "+";
    modelo.orden.push_back({signo, Primeros(core::Clip(r->FIELDNAME.Text()), 30), r->FIELDID});
  }
}

}  // namespace merix::services

namespace merix::services {
namespace {

constexpr const char* kTituloListas = "Saved Lists";

class VentanaListasGuardadas;

// Declared ahead because the constructor passes it to the base class, while its body needs the
// complete window class for the cast in the range.
const BrowseDecl& DeclListasGuardadas();

// The window of the saved lists: the procedure key limits the order's range, the application
// word the filter, as the export window stores them.
class VentanaListasGuardadas : public BrowseWindow {
 public:
  // Both words are cut to 50 characters as GuardarListaExportacion cuts them, since a longer text
  // would never equal its stored form. The bound name refers to the member itself, so the object
  // must stay in place while the window runs.
  VentanaListasGuardadas(std::string_view titulo, std::string_view aplicacion,
                         std::string_view clave)
      : BrowseWindow(DeclListasGuardadas()),
        titulo_(titulo),
        aplicacion_(Primeros(aplicacion, 50)),
        clave_(Primeros(clave, 50)) {
    rt::Bind("L:Procedure", rt::ExprAccessor::Of(&aplicacion_));
  }
  const std::string& Clave() const { return clave_; }

 protected:
  void OwnSteps() override {
    rt::Window& w = GetWindow();
    w.State().title = "Listas Guardadas [" + titulo_ + "]";
    // A header inserted here would have no details, as those are written with it by
    // GuardarListaExportacion.
    if (int c = w.Find("?INSERT")) w.Control(c).hidden = true;
    View().SetFilter("Filtro_1", "(Exp_C:EProcedure = L:Procedure)");
  }

 private:
  rt::BindScope nombres_;
  std::string titulo_, aplicacion_, clave_;
};

// Built on the first call and shared by every later window, so nothing of one window may be stored
// in it.
const BrowseDecl& DeclListasGuardadas() {
  static const BrowseDecl b = [] {
    BrowseDecl d;
    d.procedure = kSeleccionListas;
    d.title = kTituloListas;
    d.file = &dic::ExpSaveCDecl();
    BrowseOrder orden{"Por Nombre", "EXP_C:EXPC_PORNOMBRE", "", "", "@s50", "EXP_C:EPROCEDURE"};
    // The key is asked of the window passed in, at the time the range is needed. The cast holds
    // because this declaration is used by VentanaListasGuardadas alone.
    orden.range = [](BrowseWindow& w) {
      BrowseRange r;
      r.equal = {rt::Value(static_cast<VentanaListasGuardadas&>(w).Clave())};
      return r;
    };
    d.orders = {orden};
    d.format = "200L@s50@";
    d.columns = {"EXP_C:ENAME"};
    d.options.edits_in_place = true;
    d.options.exports = false;
    d.options.find = false;
    d.options.query = false;
    d.texts = {{"?List", "Recorriendo Registros"}};
    return d;
  }();
  return b;
}

}  // namespace

void ExpSelectGeneracion(std::string_view titulo, std::string_view aplicacion,
                         std::string_view clave) {
  VentanaListasGuardadas ventana(titulo, aplicacion, clave);
  ventana.Run();
}

}  // namespace merix::services
