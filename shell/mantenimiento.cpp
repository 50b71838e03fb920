// The maintenance window, as it opens and answers the user: the list of files, the crash check of
// "upgrade.ini", the tagging and the button states, and the operation buttons, each of which runs
// its walk over the tagged files (mantenimiento_recorrido.cpp). A pending full upgrade tags all,
// counts them (which upgrades each file) and closes the window by itself.
#include "shell/mantenimiento.h"

#include <algorithm>
#include <array>

#include "dictionary/actualizacion.h"
#include "dictionary/archivos.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"

namespace merix::shell {
namespace {

namespace dic = merix::dictionary;

constexpr int kAnchoMantenimiento = 420;
constexpr int kAlto = 330;  // the whole list in sight
// The four columns follow the order in which Muestra gives its texts: tag icon, label, record
// count, disk name. A column added or moved here must be added or moved there too.
constexpr const char* kFormato =
    "11L(2)|I@s2@120L(1)|~Archivo~@s80@43L(1)|~Registros~@s10@576L(1)|~Nombre en el Disco~L(3)@"
    "s144@";

struct BotonAccion {
  const char* nombre;
  const char* texto;
  const char* tip;
  Accion accion;
};
// An entry's place in this table is its index everywhere: Build makes botones_[i] from entry i,
// OnAccepted turns a pressed button back into its action by the same index, and the unattended
// upgrade names Info as botones_[5]. Moving Info means changing that 5; a new entry also changes
// both array sizes and the button width.
constexpr std::array<BotonAccion, 7> kAcciones{{
    {"?BUILD", "&Reconstruir", "Build the key files for the tagged data files", Accion::kBuild},
    {"?PACK", "&Compactar", "Pack the tagged data files", Accion::kPack},
    {"?RELEASE", "&Liberar", "Release any held records in the tagged files", Accion::kRelease},
    {"?FIX", "&Arreglar", "Check the tagged files and rebuild their keys", Accion::kFix},
    {"?FRESHEN", "Refre&scar", "Copy the records into a new file", Accion::kFreshen},
    {"?INFO", "&Información", "Get information about each file", Accion::kInfo},
    {"?CREATE", "&Crear", "Create any non-existent files", Accion::kCreate},
}};

std::string NombreDriver(rt::DriverKind d) {
  switch (d) {
    case rt::DriverKind::kIndexed:
      return "Indexado";
    case rt::DriverKind::kText:
      return "ASCII";
    case rt::DriverKind::kByte:
      return "DOS";
  }
  return "";
}

bool DriverSql(const std::string& driver) {
  std::string d = core::Lower(driver);
  return d == "mssql" || d == "oracle" || d == "sqlanywhere" || d == "odbc";
}

class VentanaMantenimiento : public services::CommonWindow {
 public:
  VentanaMantenimiento()
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloMantenimiento, "RuntimeFileManager") {
    Build();
  }

  // The entries must be loaded before Muestra turns them into rows. None is tagged yet, so the
  // operation buttons start disabled. The crash question comes after the list is filled, because
  // its second message sends the user to that list.
  int Init() override {
    dic::SolicitudGlobal() = 0;
    dic::RespuestaGlobal() = 0;
    archivos_ = ArchivosMantenidos();
    // Asked once: the opens of Info upgrade the files, after which the answer would change.
    actualizacion_completa_ = dic::FullUpgradePending();
    Open();
    Muestra();
    ControlDeCaida();
    PrepareOpenedWindow();
    // Starts the unattended run as a chain of posted button presses: "Marcar Todas" tags every row
    // and posts Info, Info walks the files and posts "Listo", and "Listo" closes the window.
    if (actualizacion_completa_) Post(rt::ev::Accepted, marcar_);
    return rt::kLevelBenign;
  }

  int Kill() override {
    // The response is narrowed to one byte and stored before the base class's Kill runs; the
    // thread's global is how it leaves this window, since RuntimeFileManager returns nothing.
    dic::RespuestaGlobal() = static_cast<std::uint8_t>(Response());
    return services::CommonWindow::Kill();
  }

  int HandleEvent(const rt::Event& e) override {
    // Enter on the list toggles the row, as a double click does.
    if (e.code == rt::ev::AlertKey && e.keycode == rt::key::Enter &&
        GetWindow().Focus() == lista_) {
      Alterna(GetWindow().Control(lista_).selected);
      // Returning here keeps Enter from the base class's own handling of keys.
      return rt::kLevelNotify;
    }
    return services::CommonWindow::HandleEvent(e);
  }

  int OnAccepted(int control) override {
    if (control == lista_) {
      Alterna(GetWindow().Control(lista_).selected);
    } else if (control == marcar_ || control == desmarcar_) {
      // One loop serves both buttons: the comparison gives true for "Marcar Todas" and false for
      // "Desmarcar Todas".
      for (ArchivoMantenido& a : archivos_) a.marcado = control == marcar_;
      Muestra();
      // The flag holds for the window's whole life, so a press by the user starts Info just as the
      // posted one does.
      if (control == marcar_ && actualizacion_completa_) Post(rt::ev::Accepted, botones_[5]);
    } else if (control == listo_) {
      SetResponse(rt::ResponseCompleted);
      Post(rt::ev::CloseWindow);
    } else {
      // The button's position in botones_ is its index in kAcciones. A control found in neither
      // place does nothing.
      auto b = std::find(botones_.begin(), botones_.end(), control);
      if (b != botones_.end()) Ejecuta(kAcciones[b - botones_.begin()].accion);
    }
    return rt::kLevelBenign;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    w.State().wallpaper = "fondowin.jpg";
    lista_ = w.Add(rt::ControlType::List, "?LISTQUEUE");
    w.SetFormat(lista_, kFormato);
    w.Control(lista_).choices = {"~smalltik.ico"};
    Coloca(lista_, 4, 4, kAnchoMantenimiento - 8, kAlto - 48);
    const int fila1 = kAlto - 40, fila2 = kAlto - 22;
    marcar_ = Boton("?TAGALL", "&Marcar Todas", "Tag all the files", 4, fila1, 72);
    w.Control(marcar_).icon = "ADD.ico";
    desmarcar_ = Boton("?UNTAGALL", "&Desmarcar Todas", "Untag all of the files", 80, fila1, 72);
    w.Control(desmarcar_).icon = "REMOVE.ico";
    listo_ = Boton("?DONE", "&Listo", "Close this window", kAnchoMantenimiento - 58, fila1, 54);
    w.Control(listo_).icon = "WAOK.ICO";
    // Seven buttons with six gaps of 2 between margins of 4: (420 - 8 - 12) / 7 = 57. They start
    // every 59 units, so the last runs from 358 to 415 and stays inside the 420.
    const int ancho = (kAnchoMantenimiento - 8 - 6 * 2) / 7;
    for (std::size_t i = 0; i < kAcciones.size(); ++i)
      botones_[i] = Boton(kAcciones[i].nombre, kAcciones[i].texto, kAcciones[i].tip,
                          4 + static_cast<int>(i) * (ancho + 2), fila2, ancho);
    w.State().width = kAnchoMantenimiento;
    w.State().height = kAlto;
  }

  int Boton(const char* nombre, const char* texto, const char* tip, int x, int y, int ancho) {
    int id = GetWindow().Add(rt::ControlType::Button, nombre, texto);
    GetWindow().Control(id).tip = tip;
    Coloca(id, x, y, ancho, 14);
    return id;
  }

  void Coloca(int control, int x, int y, int ancho, int alto) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  // "BadFile": an earlier run died while opening that file. The entry is cleared either way.
  void ControlDeCaida() {
    std::string archivo = dic::FailedFileLastTime();
    // A blank entry means there is no file to ask about, and the window opens without a question.
    if (core::TrimBlanks(archivo).empty()) return;
    unsigned r = rt::Message(
        "Warning : The program may have crashed attempting to open the file " + archivo +
            ". Do you wish to have the program attempt to fix the file ? ",
        "Warning", rt::kIconAsterisk, rt::button::Yes | rt::button::No, rt::button::Yes);
    // Yes starts no repair; it tells the user which row and button to use.
    if (r == rt::button::Yes)
      rt::Message(
          "Select the " + archivo + " file from the list, and then click on the FIX button.",
          "Information", rt::kIconAsterisk, rt::button::Ok);
    dic::ClearFailedFile();
  }

  void Alterna(int fila) {
    // Rows count from 1, the vector from 0: row 3 is archivos_[2]. A selection outside the list,
    // such as 0, is ignored.
    if (fila < 1 || fila > static_cast<int>(archivos_.size())) return;
    archivos_[fila - 1].marcado = !archivos_[fila - 1].marcado;
    Muestra();
  }

  void Ejecuta(Accion accion) {
    // The walk works on archivos_ itself and returns when its progress window closes. It writes
    // record counts, disk names and errors into the entries, so the rows must be rebuilt
    // afterwards to show them.
    detalle::Recorrer(archivos_, accion);
    Muestra();
    if (accion == Accion::kInfo && actualizacion_completa_) Post(rt::ev::Accepted, listo_);
  }

  // The rows and the button states: nothing to run without a tag; no key rebuild while a tagged
  // file is kept by an SQL driver.
  void Muestra() {
    rt::Window& w = GetWindow();
    rt::ControlState& c = w.Control(lista_);
    // The rows are rebuilt whole and in the order of archivos_, which Alterna relies on to find
    // the entry of a selected row.
    c.rows.clear();
    bool alguno = false, sql = false;
    for (const ArchivoMantenido& a : archivos_) {
      rt::ListRow fila = rt::TextRow({"", a.etiqueta, a.registros, a.disco});
      // Icon 1 is the single tick image given to the list in Build; 0 leaves the cell without one.
      fila[0].icon = a.marcado ? 1 : 0;
      c.rows.push_back(std::move(fila));
      alguno = alguno || a.marcado;
      sql = sql || (a.marcado && DriverSql(a.driver));
    }
    for (std::size_t i = 0; i < botones_.size(); ++i)
      w.Control(botones_[i]).enabled = alguno && !(kAcciones[i].accion == Accion::kBuild && sql);
  }

  // The walk's queued steps keep references to these entries, so the vector must not grow, shrink
  // or be sorted while Recorrer runs.
  std::vector<ArchivoMantenido> archivos_;
  bool actualizacion_completa_ = false;
  int lista_ = 0;
  int marcar_ = 0;
  int desmarcar_ = 0;
  int listo_ = 0;
  // Control ids, parallel to kAcciones.
  std::array<int, 7> botones_{};
};

}  // namespace

std::vector<ArchivoMantenido> ArchivosMantenidos() {
  std::vector<ArchivoMantenido> lista;
  for (const dic::DataFileEntry& f : dic::DataFiles()) {
    // A copy shares its data file with another entry, so listing it would run each operation on
    // that file twice.
    if (f.copy_of != nullptr) continue;
    ArchivoMantenido a;
    // The label is more than the shown text: the walk finds the file's table access by it.
    a.etiqueta = f.decl->label;
    a.decl = f.decl;
    a.driver = NombreDriver(f.decl->driver);
    lista.push_back(std::move(a));
  }
  // Plain string comparison, by character code: "Zona" comes before "agenda".
  std::sort(lista.begin(), lista.end(),
            [](const auto& a, const auto& b) { return a.etiqueta < b.etiqueta; });
  return lista;
}

void RuntimeFileManager() {
  VentanaMantenimiento ventana;
  ventana.Run();
}

}  // namespace merix::shell
