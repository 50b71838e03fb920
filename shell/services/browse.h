// The browse frame: a window that lists the records of one data file a page at a time, declared
// as data. A procedure describes its browse in a BrowseDecl (title, file, joins, projection, sort
// orders with their locators, list format and the field of each column, hidden fields, check-box
// filters, find spec, export columns, query fields, update form, list report) and runs it; the
// frame does the rest the same way for every browse: takes the request from SolicitudGlobal
// (menu, select or view mode), opens the file with its related files, pages through the view,
// moves with the locator, filters with its check boxes, finds (Ctrl-B, F3, F4), queries by form,
// calls the form to insert, change and delete (with the toolbar's navigation loop), exports and
// starts its list report, and answers in RespuestaGlobal. A procedure may also declare buttons of
// its own (with their popup items, keys and rules, and the floating "Browse Actions" box),
// controls under or beside the list, names computed from the row for its find and filters, a
// range per order, and that the list opens at the end of its order. A browse that departs
// from the pattern derives from BrowseWindow and overrides the hooks only.
//
//   const BrowseDecl& Provincias() { static const BrowseDecl b = {...}; return b; }
//   void ExaminarProvincia() { BrowseWindow browse(Provincias()); browse.Run(); }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/table_relations.h"
#include "runtime/data/view.h"
#include "runtime/ui/layout.h"
#include "shell/services/common_window.h"
#include "shell/services/drop_combo.h"
#include "shell/services/file_join.h"
#include "shell/services/record_browse.h"
#include "shell/services/record_query.h"
#include "shell/services/vs_find.h"

namespace merix::services {

class BrowseWindow;

// Range limits on an order's key: its leading components equal to `equal`, then optionally the
// next one between `low` and `high` (stored values, as rt::View::SetRange takes them).
struct BrowseRange {
  std::vector<rt::Value> equal;
  std::optional<rt::Value> low, high;
};

// One tab of the sheet: a sort order with its locator.
struct BrowseOrder {
  std::string tab;             // "Por Nombre"
  std::string key;             // "PRV:PRV02"
  std::string extra;           // further components, "+VEN:Hora"; "" for none
  std::string locator_prompt;  // "Provincia:"
  std::string locator_picture;
  std::string locator_field;  // the key's first field; "" for no locator
  int locator_chars = 39;     // the most characters the locator takes
  // The rows the order shows, asked each time the order is set (the first load included);
  // empty: the whole order.
  std::function<BrowseRange(BrowseWindow&)> range = {};
};

// Where a button of the procedure's own stands: in the row of buttons, before "&Agregar", or
// at the top beside the find hint.
enum class ActionPlace { kButtons, kTop };

// A button of the procedure's own, with its item in the list's popup after the frame's items.
// It runs a routine of the procedure's (`run`) or else a procedure by name (`procedure`), called
// on the browse's thread or started on a thread of its own; after a procedure the list is
// reloaded. It may be pressed while the list has rows (when `needs_row`) and `enabled` says so.
struct BrowseAction {
  std::string control;  // "?BUTTON9"
  std::string text;     // "Cargar Cpte. Anulado"
  int key = 0;          // its own key, which presses it from anywhere in the window; 0 none
  std::string tip, message, icon;
  std::function<void(BrowseWindow&)> run;
  std::string procedure;
  bool own_thread = false;
  bool needs_row = false;
  std::function<bool(BrowseWindow&)> enabled;
  bool in_popup = true;
  ActionPlace place = ActionPlace::kButtons;
};

// The tool button that opens the floating "Browse Actions" box ("Bo&tonera", "&Toolbox").
BrowseAction BotonBotonera(std::string control, std::string text,
                           ActionPlace place = ActionPlace::kTop);

// Controls of the procedure's own under (or beside) the list, laid out with the window.
enum class BrowseControlKind {
  kCounter,     // a prompt and a text the procedure computes after each load
  kRecordText,  // a text box bound to a field of the highlighted record: typing changes it
  kFreeText,    // a text box showing a field of the highlighted record; typing is never stored
};
struct BrowseControl {
  BrowseControlKind kind = BrowseControlKind::kCounter;
  std::string control;  // "?Cantidad", "?TEX:NOTA"
  std::string prompt;   // a counter's prompt; a text box's group ("" for none)
  std::string field;    // text boxes: the field of the primary file they show
  std::function<std::string(BrowseWindow&)> text = {};  // counters
  int width = 0;        // 0: a counter's text 60, a text box the list's width (beside: 120)
  int height = 0;       // text boxes; 0: 40
  bool beside = false;  // at the list's right instead of under it
};

// A name the find and the filters may read whose value is computed from the row's records (the
// sales browse's customer column): the row and its joined records are in their buffers when it is
// asked.
struct BrowseComputed {
  std::string name;  // "NombreCliente"
  std::function<std::string(BrowseWindow&)> text;
};

// A check box that sets a named filter of the view while it is ticked.
struct CheckFilter {
  std::string control;  // "?SoloActivos"
  std::string text;     // "Solo Activos"
  std::string tip;
  std::string id;         // "Filtro_1"
  std::string condition;  // "SOC:Inactivo = 0"
  bool ticked_at_open = true;
};

struct ExportColumn {
  std::string header, picture;
  bool total = false;
};

// Where a browse's edit buttons are while it is opened to view only.
enum class EditButtonsInView { kIdle, kAbsent };

struct BrowseOptions {
  EditButtonsInView edit_buttons_in_view = EditButtonsInView::kIdle;
  FindStart find_start = FindStart::kEmpty;  // the voucher browses reopen it with their last text
  bool find = true;
  bool narrow = true;  // F4
  bool exports = true;
  bool query = true;  // the "?QUERY" button and its query window
  std::string close_icon = "WAcancel.ICO";
  int page_rows = 0;            // 0: as many as the list shows
  bool edits_in_place = false;  // no form: the edit buttons stay for the browse's own editor
  bool open_at_end = false;  // the list opens on the last rows of its order, the last highlighted
  // The popup ends with a line and "&Herramientas", which opens the "Browse Actions" box.
  bool toolbox = false;
  // The procedure's own buttons, with "E&xportar" and "&Consulta", in a row of their own above
  // the frame's edit and close buttons: a browse with many of its own still fits the frame.
  bool own_buttons_row = false;
  // FillRow is told each row's line in the page (BrowseRow::line): a row that moves to another
  // line is read and filled again.
  bool fill_by_line = false;
};

struct BrowseDecl {
  std::string procedure;  // "ExaminarProvincia"
  std::string title;
  const rt::FileDecl* file = nullptr;
  std::vector<BrowseJoin> joins;
  std::vector<std::string> projection;  // empty: every field
  std::vector<BrowseOrder> orders;
  std::string format;                // the list's format
  std::vector<std::string> columns;  // per list column its field; "" for the row hook's
  std::vector<std::string> hidden;   // hidden fields of each row
  std::vector<CheckFilter> filters;
  std::vector<DropComboDecl> combos;  // drop combos fed from a file, each with its "all" box
  std::string find_spec;
  std::string end_of_find = "No hay más ocurrencias";
  std::string export_fields;  // "1,2,"
  std::vector<ExportColumn> export_columns;
  int export_number = 0;
  std::vector<QueryField> query_fields;  // empty: the list's columns
  std::string query_name;                // "": the procedure's name
  std::string form;                      // the update form procedure, called by name
  std::string list_report;               // the list report procedure; "" for none
  std::string list_report_item;          // its menu item
  bool list_report_takes_order = false;  // the view's order passed once more as its argument
  std::vector<BrowseAction> actions;     // buttons of the procedure's own, in window order
  std::vector<BrowseControl> controls;   // controls under or beside the list
  std::vector<BrowseComputed> computed;  // names computed from the row
  // The browse's own wording of the frame's buttons and of the list ("?List"), over the frame's.
  std::vector<ControlTexts> texts;
  BrowseOptions options;
};

// The messages of the find.
inline constexpr const char* kSinCriterio = "No se ha definido el criterio de busqueda.";
inline constexpr const char* kFiltroConsulta = "9 Consulta";  // the query's named filter
inline constexpr const char* kHintBusqueda = "Ctrl-B: Buscar - F3: Próximo...";

class RecordQuery;
class BrowseToolbox;

class BrowseWindow : public CommonWindow {
 public:
  explicit BrowseWindow(const BrowseDecl& decl);
  ~BrowseWindow() override;

  // Runs the browse and leaves its answer in RespuestaGlobal.
  int Run() override;

  int Init() override;
  int Kill() override;
  int OnAccepted(int control) override;
  int OnNewSelection(int control) override;
  int OnFieldEvent(const rt::Event& e) override;
  int OnWindowEvent(const rt::Event& e) override;
  void Refresh() override;
  int RunUpdate(int number, int request) override;

  const BrowseDecl& Decl() const { return decl_; }
  dictionary::TableRelations& Relations() { return relations_; }
  dictionary::TableAccess& Access() { return relations_.Access(); }
  rt::View& View() { return *view_; }
  RecordBrowse& List() { return *list_; }
  DropCombo& Combo(std::size_t i) { return *combos_[i]; }
  bool Selecting() const { return Request() == rt::RequestSelect; }

  // ---- the routines of the pattern ----
  void AplicarFiltros();
  void TeclaBusqueda(int keycode);
  void PedirCriterio();
  void BuscarSiguiente();
  void MostrarEncontrado();
  void AvisoSinOcurrencias();
  void ExportarLista();
  // The query by form: its conditions become the view's query filter, in every sort order.
  void Consultar();
  RecordQuery& Query() { return *consulta_; }
  // The list report on this thread, with the view's filter and order in FiltroListado and
  // OrdenListado.
  void IniciarListado();
  // Insert, change or delete through the form, with the toolbar's navigation loop after it.
  void Ask(int request);
  const std::string& CriterioBusqueda() const { return criterio_; }
  // The highlighted row's record, whole, as the file's current record, with its joined records.
  bool FetchCurrent();
  // Opens the floating "Browse Actions" box (one is open at a time): a button for each action of
  // the popup, each pressing the browse's own.
  void AbrirAcciones();
  // The control of a declared action or control by its name in the declaration.
  int ControlOf(std::string_view name) const;

 protected:
  // ---- hooks where a browse departs from the pattern ----
  // Completes a row from the record buffers: computed columns, colours, icons, tips. With
  // options.fill_by_line, row.line is the line it stands on in the page shown (banded rows).
  virtual void FillRow(BrowseRow&) {}
  // After each load of the list (a counter beside it).
  virtual void Reloaded() {}
  // Whether a button may act now (a browse that guards its buttons says why not itself).
  virtual bool MayAct(int /*request*/) { return true; }
  // The browse's own controls and steps at the end of Init.
  virtual void OwnSteps() {}

  int ToolbarButton(int button) override;
  void OwnInitSteps() override;

 private:
  void Build();
  void Lay(int width = 0, int height = 0);
  // Fits the page to the rows the list shows at the window's font.
  void FitPage();
  // The back end's count of the rows the list shows whole, after its size or font changed.
  void ShowRows(int rows);
  void BuildView();
  void ChangeOrder(int order);
  void SetFilters();
  void ApplyAndReload();
  void Locate(const rt::Event& e);
  void ClearLocator();
  void PopupMenu();
  // The popup's items with the control each presses (0: the "Browse Actions" box).
  std::vector<std::pair<std::string, int>> PopupItems() const;
  void Choose();
  // Declared actions and controls (browse_actions.cpp, browse_controls.cpp).
  void BuildActions(std::vector<int>& top, std::vector<int>& buttons);
  void RefreshActions();
  bool RunAction(int control);
  void PressFromBox(int control);
  void BuildControls();
  int LayControls(int min_height);
  void ShowControls(bool loaded);
  void BindComputed(bool bind);
  void AfterLoad();
  bool PositionAfterCurrent();
  void MoveForNavigation(int button);

  const BrowseDecl& decl_;
  dictionary::TableRelations& relations_;
  std::unique_ptr<rt::View> view_;
  std::unique_ptr<RecordBrowse> list_;
  int shown_rows_ = 0;  // the rows the back end last said the list shows whole (0: not yet)
  std::vector<dictionary::TableAccess*> joined_;
  bool files_opened_ = false;
  bool edit_linked_ = false;
  int order_ = 0;
  std::string locator_;
  const rt::FieldDecl* locator_field_ = nullptr;  // the order's, found when the order is set
  // The find state, kept while the window lives.
  std::string criterio_;
  std::string campo_;
  std::string texto_;
  std::uint8_t confirmada_ = 0;
  std::string filtro_busqueda_;
  // Controls.
  int hint_ = 0, sheet_ = 0, prompt_ = 0, locator_control_ = 0, list_control_ = 0;
  int report_item_ = 0;
  int export_ = 0, query_ = 0, insert_ = 0, change_ = 0, delete_ = 0, select_ = 0, close_ = 0;
  std::vector<int> tabs_;
  std::vector<int> checks_;
  std::vector<std::unique_ptr<DropCombo>> combos_;
  std::unique_ptr<rt::Layout> layout_;
  std::unique_ptr<RecordQuery> consulta_;
  std::vector<int> actions_;             // by declared action
  std::vector<int> controls_;            // by declared control: its control
  std::vector<int> groups_;              // by declared control: its prompt or group, 0 for none
  std::vector<std::string> free_texts_;  // by declared control: a free text box's text
  std::int64_t shown_record_ = -1;       // the record the text boxes show
  std::unique_ptr<BrowseToolbox> toolbox_;
  bool first_load_ = true;
};

}  // namespace merix::services
