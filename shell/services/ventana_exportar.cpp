// Exp_Export_Source_V2, the window through which every browse exports: its controls, its opening
// steps, the column buttons and the output buttons. The writing itself (rows, sort, formats) is
// in exportar_salida.cpp; the saved lists in exportar_listas.cpp.
#include "shell/services/ventana_exportar.h"

#include <filesystem>

#include "dictionary/archivos_sistema.h"
#include "dictionary/globales.h"
#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "runtime/core/text.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "shell/services/common_window.h"
#include "shell/services/exportar_salida.h"

namespace merix::services {
namespace {

namespace fs = std::filesystem;
using rt::ControlType;

constexpr const char* kTituloVentana = "Exportar";

// Output buttons: control, icon, tip, word of entry 8 that offers them ("" always shown).
struct BotonSalida {
  const char* nombre;
  const char* icono;
  const char* tip;
  // Abrir looks for this word as a substring, so its place in the entry and the separators around
  // it do not matter.
  const char* palabra;
  Salida salida;
};
// The order here is the order on screen, since Disponer gives each entry the next slot of the
// output row. OnAccepted goes back from the pressed control's name to its Salida through this same
// table.
constexpr BotonSalida kBotonesSalida[] = {
    {"?IMPRIME", "KVExpPrint.ico", "Imprimir", "PRT", Salida::kImprimir},
    {"?OO", "KVExpOOfice.ico", "Exportar a Excel", "", Salida::kOds},
    {"?EXCEL", "KVExpexcel.ico", "Exportar a Excel", "EXCEL", Salida::kExcel},
    {"?WORD", "KVExpword.ico", "Exportar a Word", "WORD", Salida::kWord},
    {"?ASCII", "KVExptxt.ico", "Exportar a ASCII (Texto)", "ASCII", Salida::kTexto},
    {"?HTML", "KVExphtml.ico", "Exportar a HTML", "HTML", Salida::kHtml},
    {"?XML", "KVExpxml.ico", "Exportar a XML", "XML", Salida::kXml},
};

// The column buttons change the rows in modelo_, and Mostrar then copies them into the list
// controls, so the controls hold no column data of their own. What does live in the controls is
// the highlight, counted from 1 with 0 for none, while the model counts from 0 with -1 for none;
// Resaltada and Resaltar convert between the two.
class VentanaExportar : public CommonWindow {
 public:
  // The request is kept by reference and written to (its parameters and the total marks of its
  // headers), so it must outlive the window. The controls are built here, before Init needs them.
  VentanaExportar(ExportRequest& pedido, std::vector<int> campos)
      : CommonWindow(rt::WindowKind::Dialog, kTituloVentana, kVentanaExportar),
        pedido_(pedido),
        campos_(std::move(campos)) {
    Construir();
  }

  int Init() override {
    // The saved lists' files stay open while the window is, so the chosen header stays read.
    abiertos_ = dictionary::Access(dictionary::ExpSaveCDecl()).Open();
    // Runs before Open so that the title, the hidden output buttons and the column model are
    // settled when the window appears.
    Abrir();
    Open();
    PrepareOpenedWindow();
    Mostrar();
    return rt::kLevelBenign;
  }

  // Dispatches by control name. A branch that changes the model or the window falls through to
  // Mostrar and returns Notify; an output button, or a control with no branch such as the preview
  // check, ends in the last else and returns Benign without refilling the lists.
  int OnAccepted(int control) override {
    rt::Window& w = GetWindow();
    const std::string& n = w.Control(control).name;
    if (n == "?AVAILABLE" || n == "?SELECTSOME") {
      // The argument is read before the move and the result is the new highlight, so repeated
      // presses walk through the list.
      Resaltar(disponibles_, modelo_.Seleccionar(Resaltada(disponibles_)));
    } else if (n == "?SELECTED" || n == "?DESELECTSOME") {
      Resaltar(seleccionadas_, modelo_.Deseleccionar(Resaltada(seleccionadas_)));
    } else if (n == "?SELECTALL") {
      modelo_.SeleccionarTodas();
    } else if (n == "?DESELECTALL") {
      modelo_.DeseleccionarTodas();
    } else if (n == "?MOVEDOWN") {
      Resaltar(seleccionadas_, modelo_.Bajar(Resaltada(seleccionadas_)));
    } else if (n == "?MOVEUP") {
      Resaltar(seleccionadas_, modelo_.Subir(Resaltada(seleccionadas_)));
    } else if (n == "?TOTAL") {
      Totalizar();
    } else if (n == "?MODIFICAR") {
      EditarTitulo();
    } else if (n == "?LOC:ENTRY") {
      GuardarTitulo();
    } else if (n == "?ADDORDER") {
      // The column comes from the highlight of the selected list, but the highlight that moves is
      // the one in the sort list.
      Resaltar(orden_, modelo_.AgregarOrden(Resaltada(seleccionadas_)));
    } else if (n == "?DELORDER") {
      Resaltar(orden_, modelo_.QuitarOrden(Resaltada(orden_)));
    } else if (n == "?ASC_DESC") {
      modelo_.InvertirOrden(Resaltada(orden_));
    } else if (n == "?SALIR") {
      w.Close();
    } else if (n == "?L:SAVEEXP") {
      GrupoSalvar();
    } else if (n == "?SALVAR") {
      Salvar();
    } else if (n == "?BLOAD") {
      Cargar();
    } else {
      // Exporting leaves the three lists as they are, so this path skips Mostrar.
      for (const BotonSalida& b : kBotonesSalida)
        if (n == b.nombre) Exportar(b.salida);
      return rt::kLevelBenign;
    }
    Mostrar();
    return rt::kLevelNotify;
  }

  int OnFieldEvent(const rt::Event& e) override {
    // The popup belongs to the selected list alone and repeats two of its buttons. Any answer
    // other than 1 or 2 changes nothing in the model.
    if (e.control == seleccionadas_ && e.code == rt::ev::MouseDown && e.keycode == 2) {
      int elegido = rt::Popup("[total.ico]Totalizar |[back2.ico]Omitir");
      if (elegido == 1) Totalizar();
      if (elegido == 2) Resaltar(seleccionadas_, modelo_.Deseleccionar(Resaltada(seleccionadas_)));
      Mostrar();
      return rt::kLevelNotify;
    }
    return CommonWindow::OnFieldEvent(e);
  }

 private:
  // Creates the button without a position; Disponer places it later by name. Parent 0 leaves it
  // outside any group.
  int Boton(const char* nombre, const char* icono, const char* tip, int parent = 0) {
    rt::Window& w = GetWindow();
    int b = w.Add(ControlType::Button, nombre, "", parent);
    w.Control(b).icon = icono;
    w.Control(b).tip = tip;
    return b;
  }

  // The window's design, in dialog units.
  void Lugar(const char* nombre, int x, int y, int ancho, int alto) {
    rt::ControlState& c = GetWindow().Control(nombre);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  // Must run after all the controls exist, because Lugar finds each one by its name. A control
  // added to Construir needs a row here too, unless it comes from kBotonesSalida.
  void Disponer() {
    rt::Window& w = GetWindow();
    w.State().width = 514, w.State().height = 232;
    struct L {
      const char* nombre;
      int x, y, ancho, alto;
    };
    const L lugares[] = {{"?GrupoDisponibles", 4, 2, 150, 152},
                         {"?AVAILABLE", 10, 14, 138, 134},
                         {"?SELECTSOME", 158, 34, 20, 18},
                         {"?DESELECTSOME", 158, 56, 20, 18},
                         {"?SELECTALL", 158, 86, 20, 18},
                         {"?DESELECTALL", 158, 108, 20, 18},
                         {"?GrupoSeleccionadas", 182, 2, 150, 152},
                         {"?SELECTED", 188, 14, 138, 134},
                         {"?LOC:ENTRY", 188, 14, 138, 12},
                         {"?MOVEUP", 336, 14, 20, 18},
                         {"?MOVEDOWN", 336, 36, 20, 18},
                         {"?TOTAL", 336, 64, 20, 18},
                         {"?MODIFICAR", 336, 86, 20, 18},
                         {"?ADDORDER", 336, 114, 20, 18},
                         {"?GrupoOrden", 360, 2, 150, 152},
                         {"?LIST_ORDER", 366, 14, 138, 112},
                         {"?DELORDER", 366, 130, 20, 18},
                         {"?ASC_DESC", 390, 130, 20, 18},
                         {"?L:PREVIEW", 4, 186, 126, 10},
                         {"?ENVIARPORMAIL", 136, 186, 80, 10},
                         {"?SALIR", 484, 160, 26, 22},
                         {"?L:SAVEEXP", 4, 208, 40, 10},
                         {"?GrupoSalvar", 48, 200, 250, 26},
                         {"?Prompt:Archivo", 54, 210, 30, 10},
                         {"?L:SAVE", 86, 208, 150, 12},
                         {"?SALVAR", 242, 206, 50, 16},
                         {"?BLOAD", 440, 206, 70, 16}};
    for (const L& l : lugares) Lugar(l.nombre, l.x, l.y, l.ancho, l.alto);
    // The slots are 30 units apart for buttons 26 wide, so the seven start at 4, 34, 64 and so on
    // up to 184. A button hidden later by Abrir keeps its slot and leaves a gap.
    int x = 4;
    for (const BotonSalida& b : kBotonesSalida) {
      Lugar(b.nombre, x, 160, 26, 22);
      x += 30;
    }
  }

  void Construir() {
    rt::Window& w = GetWindow();
    int g1 = w.Add(ControlType::Group, "?GrupoDisponibles", "Columnas &Disponibles");
    disponibles_ = w.Add(ControlType::List, "?AVAILABLE", "", g1);
    w.SetFormat(disponibles_, "20L(2)|M/");
    Boton("?SELECTSOME", "KVExpRight.ico", "");
    Boton("?DESELECTSOME", "KVExpLeft.ico", "");
    Boton("?SELECTALL", "KVExpAll.ico", "");
    Boton("?DESELECTALL", "KVExpNone.ico", "");
    int g2 = w.Add(ControlType::Group, "?GrupoSeleccionadas", "Columnas &Seleccionadas");
    seleccionadas_ = w.Add(ControlType::List, "?SELECTED", "", g2);
    w.SetFormat(seleccionadas_, "20L(2)|MI");
    // The order follows the total mark that Mostrar stores as the row's icon: 1 for no total, 2
    // for total.
    w.Control(seleccionadas_).choices = {"~no.ico", "~total.ico"};
    editor_ = w.Add(ControlType::Entry, "?LOC:ENTRY", "", g2);
    // The entry edits titulo_editado_, not the column itself; GuardarTitulo copies the text over
    // when the entry is accepted. It stays hidden until EditarTitulo lays it over a cell.
    w.Bind(editor_, titulo_editado_, "@s50");
    w.Control(editor_).hidden = true;
    Boton("?MOVEDOWN", "KVExpDown.ico", "Mover Abajo");
    Boton("?MOVEUP", "KVExpUp.ico", "Mover Arriba");
    Boton("?TOTAL", "KVExpTotal.ico", "Totalizar Campo");
    Boton("?MODIFICAR", "KVExpEdit.ico", "Editar Titulo Columna");
    Boton("?ADDORDER", "KVExpRight.ico", "");
    Boton("?DELORDER", "KVExpTrash.ico", "");
    Boton("?ASC_DESC", "KVExpOrder.ico", "");
    int g3 = w.Add(ControlType::Group, "?GrupoOrden", "Ordenamiento");
    orden_ = w.Add(ControlType::List, "?LIST_ORDER", "", g3);
    // Four columns, matching the four texts Mostrar gives each sort row: sign, title, field and a
    // zero. The last two have width 0.
    w.SetFormat(orden_, "10L(2)@s1@53L(2)@s30@0L(2)|M@s100@0L(2)|M@n-7@");
    for (const BotonSalida& b : kBotonesSalida) Boton(b.nombre, b.icono, b.tip);
    int ver = w.Add(ControlType::Check, "?L:PREVIEW", "Visualiza Archivo Exportacion");
    w.Bind(ver, rt::BindCheck(visualizar_));
    int mail = w.Add(ControlType::Check, "?ENVIARPORMAIL", "Enviar Por Mail:");
    w.Control(mail).tip = "Indica que el documento se va a enviar por mail.";
    w.Bind(mail, rt::BindCheck(enviar_));
    Boton("?SALIR", "KVExpExit.ico", "Salir");
    salvar_check_ = w.Add(ControlType::Check, "?L:SAVEEXP", "Salvar");
    w.Bind(salvar_check_, rt::BindCheck(salvar_));
    // The prompt, the name entry and the save button take this group as parent, which is how
    // GrupoSalvar finds them. The Salvar check stays outside it, so it can still be ticked while
    // the group is disabled.
    grupo_salvar_ = w.Add(ControlType::Group, "?GrupoSalvar", "");
    w.Add(ControlType::Prompt, "?Prompt:Archivo", "Archivo:", grupo_salvar_);
    int nombre = w.Add(ControlType::Entry, "?L:SAVE", "", grupo_salvar_);
    w.Bind(nombre, nombre_lista_, "@s50");
    int boton = w.Add(ControlType::Button, "?SALVAR", "Salvar", grupo_salvar_);
    (void)boton;
    int cargar = w.Add(ControlType::Button, "?BLOAD", "&Seleccionar");
    w.Control(cargar).icon = "wizmark.ico";
    Disponer();
  }

  // Opening steps: the folder, entries 6 and 24, the lists, the buttons entry 8 offers.
  void Abrir() {
    rt::Window& w = GetWindow();
    // The folder is created first, so that it exists when its path is resolved below.
    rt::MakeFolder(pedido_.folder);
    while (pedido_.parameters.size() < 23) pedido_.parameters.emplace_back();
    // Leaves exactly 24 entries, dropping extra ones. The fixed indexes 5, 7 and 23 used below
    // rely on this.
    pedido_.parameters.resize(24);
    pedido_.parameters[23] = std::to_string(dictionary::ExportacionODS.load());
    clave_ = core::Clip(pedido_.identity.procedure);
    // Entry 6 of the list is index 5, as the vector counts from 0.
    pedido_.parameters[5] = clave_;
    rt::ResolvedPath carpeta = rt::ResolvePath(pedido_.folder);
    // Folder plus procedure key, still without an extension. If the folder cannot be resolved, its
    // text is used as given.
    base_ = (carpeta ? carpeta.path : fs::path(pedido_.folder)) / clave_;
    modelo_.Abrir(campos_, pedido_.headers);
    // A word that runs past the 30th character is not found and its button stays hidden. All six
    // words with single commas, "PRT,EXCEL,WORD,ASCII,HTML,XML", take 29 characters and fit.
    std::string ofrecidas = pedido_.parameters[7].substr(0, 30);
    for (const BotonSalida& b : kBotonesSalida)
      if (*b.palabra) w.Control(b.nombre).hidden = ofrecidas.find(b.palabra) == std::string::npos;
    w.State().title = pedido_.title;
    w.Control(seleccionadas_).selected = modelo_.seleccionadas.empty() ? 0 : 1;
    visualizar_ = 1;
    // Sets the starting state: with the Salvar check unticked, the name and its button are
    // disabled.
    GrupoSalvar();
  }

  void GrupoSalvar() {
    rt::Window& w = GetWindow();
    // The group is usable while the check is ticked and nothing has been saved yet. After a save
    // both the group and the check stay disabled until the window closes.
    bool activo = salvar_ != 0 && !salvado_;
    for (int id = 1; id <= w.ControlCount(); ++id)
      if (id == grupo_salvar_ || w.Control(id).parent == grupo_salvar_)
        w.Control(id).enabled = activo;
    w.Control(salvar_check_).enabled = !salvado_;
  }

  // A list with no highlight holds 0 and so gives -1, which the model's methods take as no entry.
  static int Resaltada(const rt::Window& w, int lista) { return w.Control(lista).selected - 1; }
  int Resaltada(int lista) const { return Resaltada(GetWindow(), lista); }
  void Resaltar(int lista, int i) { GetWindow().Control(lista).selected = i + 1; }

  // The three lists as the model has them.
  void Mostrar() {
    rt::Window& w = GetWindow();
    auto filas = [&](int lista, std::vector<rt::ListRow> rows) {
      rt::ControlState& c = w.Control(lista);
      c.rows = std::move(rows);
      // Keeps the highlight inside the new rows: 5 with three rows left becomes 3, any value with
      // no rows becomes 0, and 0 with rows present becomes 1. The callers can therefore change the
      // model without correcting the lists they did not touch.
      if (c.selected > static_cast<int>(c.rows.size()))
        c.selected = static_cast<int>(c.rows.size());
      if (c.selected == 0 && !c.rows.empty()) c.selected = 1;
    };
    std::vector<rt::ListRow> rows;
    for (const ColumnaExportada& c : modelo_.disponibles) rows.push_back(rt::TextRow({c.titulo}));
    filas(disponibles_, std::move(rows));
    // The vector was moved from, so it is cleared to a known empty state before it is filled
    // again.
    rows.clear();
    for (const ColumnaExportada& c : modelo_.seleccionadas) {
      rt::ListRow row = rt::TextRow({c.titulo});
      row[0].icon = c.marca;
      rows.push_back(std::move(row));
    }
    filas(seleccionadas_, std::move(rows));
    rows.clear();
    for (const EntradaOrden& o : modelo_.orden)
      rows.push_back(rt::TextRow({o.signo, o.titulo, "Campo " + std::to_string(o.campo), "0"}));
    filas(orden_, std::move(rows));
  }

  // Changes the mark in the model and repeats it in the browse's headers, which count totals from
  // 0: mark 1 is stored as 0 and mark 2 as 1.
  void Totalizar() {
    int i = Resaltada(seleccionadas_);
    int marca = modelo_.Totalizar(i);
    // Mark 0 means no column was changed; leaving here also keeps a -1 from being used as an index
    // below.
    if (marca == 0) return;
    int campo = modelo_.seleccionadas[static_cast<std::size_t>(i)].campo;
    // The headers run parallel to campos_, not to the selected list, which the user may have
    // reordered. The match is therefore by field number, and a field listed twice gets the mark in
    // both headers.
    for (std::size_t k = 0; k < campos_.size() && k < pedido_.headers.size(); ++k)
      if (campos_[k] == campo) pedido_.headers[k].tot = static_cast<std::uint8_t>(marca - 1);
  }

  void EditarTitulo() {
    int i = Resaltada(seleccionadas_);
    if (i < 0) return;
    rt::Window& w = GetWindow();
    // The row is remembered because the highlight can move before the entry is accepted.
    editando_ = i;
    titulo_editado_ = modelo_.seleccionadas[static_cast<std::size_t>(i)].titulo;
    rt::ControlState& e = w.Control(editor_);
    e.hidden = false;
    // Places the entry over the title cell of the highlighted row, in place of the position
    // Disponer gave it.
    e.over_cell = {seleccionadas_, i, 0};
    w.Display();
    w.Select(editor_);
  }

  void GuardarTitulo() {
    rt::Window& w = GetWindow();
    // The selected list may have become shorter while the entry was open, so the remembered row is
    // checked again before the title is stored.
    if (editando_ >= 0 && static_cast<std::size_t>(editando_) < modelo_.seleccionadas.size())
      modelo_.seleccionadas[static_cast<std::size_t>(editando_)].titulo = titulo_editado_;
    editando_ = -1;
    w.Control(editor_).hidden = true;
    w.Select(seleccionadas_);
  }

  void Exportar(Salida salida) {
    // Brings the bound variables up to date before the preview and mail choices are read.
    Update();
    PedidoSalida p{pedido_, campos_, modelo_, base_};
    ResultadoSalida r = EjecutarSalida(salida, p);
    // Printing ends here with at most an error message, as there is no file to open or mail.
    if (salida == Salida::kImprimir) {
      if (!r.error.empty()) rt::Message(r.error, kTituloVentana, rt::kIconHand);
      return;
    }
    exportado_ = r.archivo;
    if (!r.error.empty()) {
      rt::Message(r.error, kTituloVentana, rt::kIconHand);
      return;
    }
    // No error and no file means there is nothing to hand over.
    if (exportado_.empty()) return;
    // Mail wins when both checks are ticked: the file is sent and not opened.
    if (enviar_) {
      EnviarPorMail(exportado_);
    } else if (visualizar_) {
      AbrirArchivo(exportado_);
    }
  }

  int Kill() override {
    // Closes only what Init managed to open, so the opens and closes stay paired.
    if (abiertos_) dictionary::Access(dictionary::ExpSaveCDecl()).Close();
    return CommonWindow::Kill();
  }

  void Salvar();
  void Cargar();

  ExportRequest& pedido_;
  // Row-field numbers in the browse's order, one for each position of pedido_.headers; the user's
  // own order lives in modelo_.
  std::vector<int> campos_;
  ModeloExportacion modelo_;
  std::string clave_;
  fs::path base_, exportado_;
  int disponibles_ = 0, seleccionadas_ = 0, orden_ = 0, editor_ = 0;
  int salvar_check_ = 0, grupo_salvar_ = 0;
  // Bound to entry controls, so they must last as long as the controls do.
  std::string titulo_editado_, nombre_lista_;
  int editando_ = -1;
  int visualizar_ = 1, enviar_ = 0, salvar_ = 0;
  bool salvado_ = false;
  bool abiertos_ = false;
};

// Saving, once per window; a failure leaves the save available.
void VentanaExportar::Salvar() {
  // The name and the check are read from their bound variables, so these are refreshed first.
  Update();
  if (salvado_ || !salvar_) return;
  if (core::Outcome o = GuardarListaExportacion(pedido_.identity, nombre_lista_, modelo_); !o) {
    rt::Message(o.error, kTituloVentana, rt::kIconHand);
    return;
  }
  // Reached only after a successful save. Setting salvado_ before GrupoSalvar is what makes that
  // call disable the group and the check.
  nombre_lista_.clear();
  salvado_ = true;
  GrupoSalvar();
}

void VentanaExportar::Cargar() {
  dictionary::SolicitudGlobal() = rt::RequestSelect;
  // Cleared so that a completed answer left by an earlier window is not taken for a choice made in
  // this one.
  dictionary::RespuestaGlobal() = 0;
  // The order must match the arguments read in RegistrarExportacion: title, application word,
  // procedure key.
  rt::CallProcedure(kSeleccionListas, {pedido_.title, pedido_.identity.app, clave_});
  if (dictionary::RespuestaGlobal() != rt::ResponseCompleted) return;
  rt::Window& w = GetWindow();
  // Flushed at once so the busy state shows while the list is being loaded.
  w.State().busy = true;
  w.Flush();
  // The chosen header is still in this thread's ExpSaveC buffer, and its ID selects the details to
  // load.
  CargarListaExportacion(
      dictionary::Access(dictionary::ExpSaveCDecl()).Buffer<dictionary::ExpSaveCRecord>().ID,
      modelo_);
  w.State().busy = false;
  // The old highlights mean nothing in the rebuilt lists, so both go back to the first row.
  // OnAccepted calls Mostrar afterwards to show the new rows.
  w.Control(seleccionadas_).selected = modelo_.seleccionadas.empty() ? 0 : 1;
  w.Control(orden_).selected = modelo_.orden.empty() ? 0 : 1;
}

}  // namespace

// Does nothing when no export is under way. The field list is checked before the window is built,
// so a refused list costs just the message.
void VentanaExportacion() {
  ExportRequest* pedido = ExportacionEnCurso();
  if (!pedido) return;
  std::vector<int> campos;
  std::string lista = pedido->parameters.empty() ? std::string() : pedido->parameters[0];
  if (core::Outcome o = LeerCamposExportacion(lista, campos); !o) {
    rt::Message(o.error, kTituloVentana, rt::kIconExclamation);
    return;
  }
  VentanaExportar ventana(*pedido, std::move(campos));
  // Written after Run has ended, so it replaces any answer the saved lists window left in the same
  // global.
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(ventana.Run());
}

void RegistrarExportacion() {
  rt::RegisterProcedure(kVentanaExportar, [](const rt::ProcedureArgs&) {
    VentanaExportacion();
    return std::string();
  });
  rt::RegisterProcedure(kSeleccionListas, [](const rt::ProcedureArgs& a) {
    // A missing argument becomes an empty string instead of an access past the end.
    auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
    ExpSelectGeneracion(arg(0), arg(1), arg(2));
    return std::string();
  });
}

}  // namespace merix::services
