// The browse frame: its window laid out from the declaration, its life (Init, Kill), its modes
// and buttons, the sort orders, the locator and the check-box filters. The form calls and the
// toolbar live in browse_update.cpp, the find in browse_find.cpp, the declared buttons and the
// popup in browse_actions.cpp, the declared controls in browse_controls.cpp.
#include "shell/services/browse.h"

#include <stdexcept>

#include "dictionary/error_reporter.h"
#include "dictionary/por_hilo.h"
#include "runtime/core/text.h"
#include "runtime/threads/event_queue.h"
#include "runtime/ui/message.h"
#include "runtime/ui/metrics.h"
#include "shell/services/browse_toolbox.h"
#include "shell/services/form_fields.h"
#include "shell/services/record_query.h"

namespace merix::services {
namespace {

constexpr int kButtonWidth = 52, kButtonHeight = 14;
constexpr rt::Color kGridColor = 0xD3D3D3;

struct ButtonDecl {
  const char* name;
  const char* text;
  const char* icon;
  const char* tip;
  const char* message;
};
// The pattern's buttons, in window order.
constexpr ButtonDecl kExport{"?EXPEXPORTAR", "E&xportar", "export.ico", "", ""};
constexpr ButtonDecl kQuery{
    "?QUERY", "&Consulta", "WIZfind.ICO", "Acceso al Subsistema de Consultas",
    "Edita las condiciones de Filtro para realizar consultas sobre la vista de base de datos "
    "actual"};
constexpr ButtonDecl kInsert{
    "?INSERT", "&Agregar", "WIZins.ICO", "Agregar un registro",
    "Agrega un registro a la base de datos a traves del acceso al formulario correspondiente."};
constexpr ButtonDecl kChange{
    "?CHANGE", "&Modificar", "WIZedit.ICO", "Modifica el registro",
    "Accede a la ventana de Modificación con el registro actualmente resaltado"};
constexpr ButtonDecl kDelete{
    "?DELETE", "&Borrar", "WIZdel.ICO", "Borra el registro seleccionado",
    "Accede a la ventana de Eliminación con el registro actualmente resaltado"};
constexpr ButtonDecl kSelect{"?SELECT", "&Seleccionar", "WIZmark.ICO", "Selecciona el ítem",
                             "Selecciona el ítem actualmente resaltado"};
constexpr ButtonDecl kClose{"?CLOSE", "&Cerrar", "", "Cierra la ventana", "Cierra la ventana"};

const rt::FieldDecl* FieldIn(const rt::FileDecl& d, std::string_view label) {
  int i = d.FieldIndex(label);
  return i < 0 ? nullptr : &d.fields[static_cast<std::size_t>(i)];
}

}  // namespace

BrowseWindow::BrowseWindow(const BrowseDecl& decl)
    : CommonWindow(rt::WindowKind::MdiChild, decl.title, decl.procedure,
                   {SizeRule::kHeightAtLeast9, false, false}),
      decl_(decl),
      relations_(dictionary::Relations(*decl.file)),
      toolbox_(std::make_unique<BrowseToolbox>()) {
  Build();
}

BrowseWindow::~BrowseWindow() = default;

void BrowseWindow::Build() {
  rt::Window& w = GetWindow();
  w.State().resizable = true;
  auto sized = [&](int id, int width, int height) {
    w.Control(id).width = width;
    w.Control(id).height = height;
    return id;
  };
  hint_ = sized(w.Add(rt::ControlType::Prompt, "?Ayuda", kHintBusqueda), 140, 10);
  sheet_ = w.Add(rt::ControlType::Sheet, "?CurrentTab");
  for (std::size_t i = 0; i < decl_.orders.size(); ++i)
    tabs_.push_back(
        w.Add(rt::ControlType::Tab, "?Tab" + std::to_string(i + 1), decl_.orders[i].tab, sheet_));
  prompt_ = sized(w.Add(rt::ControlType::Prompt, "?LocatorPrompt"), 60, 10);
  locator_control_ = sized(w.Add(rt::ControlType::String, "?Locator"), 160, 10);
  w.Bind(locator_control_, rt::BindWith([this] { return locator_; },
                                        [](std::string_view, std::string&) { return true; }));
  list_control_ = w.Add(rt::ControlType::List, "?List");
  w.SetFormat(list_control_, decl_.format);
  w.Control(list_control_).grid = kGridColor;
  for (const CheckFilter& f : decl_.filters) {
    int id = sized(w.Add(rt::ControlType::Check, f.control, f.text), 100, 10);
    w.Control(id).tip = f.tip;
    checks_.push_back(id);
  }
  std::vector<int> filter_row = checks_;
  for (const DropComboDecl& c : decl_.combos) {
    combos_.push_back(std::make_unique<DropCombo>(w, c));
    filter_row.insert(filter_row.end(), {combos_.back()->Box(), combos_.back()->Combo()});
  }
  auto button = [&](const ButtonDecl& b) {
    int id = sized(w.Add(rt::ControlType::Button, b.name, b.text), kButtonWidth, kButtonHeight);
    rt::ControlState& c = w.Control(id);
    c.icon = b.icon;
    c.tip = b.tip;
    c.message = *b.message ? b.message : b.tip;
    return id;
  };
  if (!decl_.list_report.empty()) {
    int bar = w.Add(rt::ControlType::Menubar, "?Menu");
    int menu = w.Add(rt::ControlType::Menu, "?Listados", "Listados...", bar);
    report_item_ = w.Add(rt::ControlType::Item, "?Listado", decl_.list_report_item, menu);
  }
  export_ = button(kExport);
  query_ = button(kQuery);
  std::vector<int> top{hint_}, declared;
  BuildActions(top, declared);
  insert_ = button(kInsert);
  change_ = button(kChange);
  delete_ = button(kDelete);
  select_ = button(kSelect);
  close_ = button(kClose);
  w.Control(close_).icon = decl_.options.close_icon;
  if (!decl_.options.exports) w.Control(export_).hidden = true;
  if (!decl_.options.query) w.Control(query_).hidden = true;
  BuildControls();
  ApplyControlTexts(w, decl_.texts);

  layout_ = std::make_unique<rt::Layout>();
  layout_->Row(top);
  int first = layout_->Row({prompt_, locator_control_});
  int last = LayControls(12 * rt::kFixedLineHeight);
  layout_->Enclose(sheet_, first, last);
  if (!filter_row.empty()) layout_->Row(filter_row);
  std::vector<int> buttons{export_, query_};
  buttons.insert(buttons.end(), declared.begin(), declared.end());
  if (decl_.options.own_buttons_row) {
    layout_->Buttons(buttons);
    buttons.clear();
  }
  buttons.insert(buttons.end(), {insert_, change_, delete_, select_, close_});
  layout_->Buttons(buttons);
  w.State().width = 400;
  w.State().height = 0;
  Lay();
}

// Places the controls and fits the page to the rows the list shows.
void BrowseWindow::Lay(int width, int height) {
  layout_->Apply(GetWindow(), width, height);
  FitPage();
}

void BrowseWindow::FitPage() {
  if (!list_ || decl_.options.page_rows != 0) return;
  // As many rows as the list shows: as the back end last counted them on the screen, or, before
  // it has, as it measures them at the list's height and font.
  int rows = shown_rows_;
  if (rows <= 0) {
    const rt::ControlState& list = GetWindow().Control(list_control_);
    rt::UiRequest ask;
    ask.kind = rt::RequestKind::ListRows;
    ask.window = GetWindow().Id();
    ask.text = list.name;
    ask.font = GetWindow().State().font;
    ask.height = list.height;
    rows = rt::CurrentBackend()->Ask(ask).number;
    if (rows <= 0) rows = list.height / rt::kFixedLineHeight - 1;  // not shown yet: the fixed lines
  }
  list_->SetPageRows(rows);
}

// The list grew or shrank on the screen (the window resized or maximised, restored to a stored
// size, given another font): the page takes the rows it shows now, the highlighted record still
// highlighted and in sight.
void BrowseWindow::ShowRows(int rows) {
  if (rows <= 0) return;
  shown_rows_ = rows;
  if (!list_ || decl_.options.page_rows != 0 || rows == list_->PageRows()) return;
  const BrowseRow* current = list_->Current();
  const bool past_page = current && list_->Selected() > rows;
  const std::int64_t record = current ? current->record : 0;
  list_->SetPageRows(rows);
  if (past_page)
    list_->ReloadAtRecord(record);
  else
    list_->Reload();
  AfterLoad();
}

void BrowseWindow::BuildView() {
  dictionary::TableAccess& a = Access();
  view_ = std::make_unique<rt::View>(a.File(), a.Record());
  std::vector<const rt::FileDecl*> files{decl_.file};
  std::vector<const void*> records{a.Record()};
  for (const BrowseJoin& j : decl_.joins) {
    dictionary::TableAccess& ja = dictionary::Access(*j.file);
    if (!view_->Join(ja.File(), ja.Record(), j.file->KeyIndex(j.key), j.links))
      throw std::logic_error("Unión inválida en " + decl_.procedure + ": " + j.key);
    files.push_back(j.file);
    records.push_back(ja.Record());
  }
  if (!decl_.projection.empty() && !view_->Project(decl_.projection))
    throw std::logic_error("Proyección inválida en " + decl_.procedure);
  auto cell = [&](const std::string& label) {
    BrowseCell c;
    for (std::size_t i = 0; i < files.size() && !label.empty(); ++i)
      if (const rt::FieldDecl* f = FieldIn(*files[i], label)) {
        c.field = f;
        c.record = records[i];
        return c;
      }
    if (!label.empty()) throw std::logic_error(decl_.procedure + " no tiene el campo " + label);
    return c;
  };
  std::vector<BrowseCell> cells, hidden;
  for (const std::string& c : decl_.columns) cells.push_back(cell(c));
  for (const std::string& h : decl_.hidden) hidden.push_back(cell(h));
  list_ = std::make_unique<RecordBrowse>(GetWindow(), list_control_, *view_, std::move(cells),
                                         std::move(hidden), [this](BrowseRow& r) { FillRow(r); });
  if (decl_.options.page_rows > 0) list_->SetPageRows(decl_.options.page_rows);
  list_->SetFillByLine(decl_.options.fill_by_line);

  // The query offers the fields the browse declares, or the list's columns that show a field.
  std::vector<QueryField> fields = decl_.query_fields;
  if (fields.empty()) {
    const rt::ListFormat& format = GetWindow().Format(list_control_);
    for (std::size_t i = 0; i < decl_.columns.size() && i < format.columns.size(); ++i)
      if (!decl_.columns[i].empty())
        fields.push_back({format.columns[i].header, decl_.columns[i], format.columns[i].picture});
  }
  consulta_ = std::make_unique<RecordQuery>(
      decl_.query_name.empty() ? decl_.procedure : decl_.query_name, std::move(fields));
}

void BrowseWindow::Consultar() {
  if (!consulta_->Ask()) return;
  view_->SetFilter(kFiltroConsulta, consulta_->Filter());
  ApplyAndReload();
  GetWindow().Select(list_control_);
}

int BrowseWindow::Run() {
  int response = CommonWindow::Run();
  dictionary::RespuestaGlobal() = static_cast<std::uint8_t>(response);
  return response;
}

int BrowseWindow::Init() {
  SetRequest(dictionary::SolicitudGlobal());
  if (int rv = CommonWindow::Init(); rv != rt::kLevelBenign) return rv;
  dictionary::SolicitudGlobal() = 0;
  dictionary::RespuestaGlobal() = 0;
  AddButtonResponse(close_, Selecting() ? rt::ResponseCancelled : rt::ResponseCompleted);

  if (!relations_.ForceOpen()) return rt::kLevelProgram;
  if (!relations_.OpenAll()) {
    relations_.CloseAll();
    return rt::kLevelProgram;
  }
  files_opened_ = true;
  for (const BrowseJoin& j : decl_.joins) {
    dictionary::TableAccess& ja = dictionary::Access(*j.file);
    if (!ja.Open()) return rt::kLevelProgram;
    joined_.push_back(&ja);
  }
  for (auto& c : combos_) {
    if (!c->Open()) return rt::kLevelProgram;
    AddComponent(*c);
  }
  BuildView();
  BindComputed(true);

  rt::Window& w = GetWindow();
  w.Control(select_).hidden = !Selecting();
  edit_linked_ = Request() != rt::RequestView && !decl_.form.empty();
  if (Request() == rt::RequestView &&
      decl_.options.edit_buttons_in_view == EditButtonsInView::kAbsent)
    for (int b : {insert_, change_, delete_}) w.Control(b).hidden = true;
  if (decl_.form.empty() && !decl_.options.edits_in_place)
    for (int b : {insert_, change_, delete_}) w.Control(b).hidden = true;
  for (std::size_t i = 0; i < checks_.size(); ++i)
    w.Control(checks_[i]).checked = decl_.filters[i].ticked_at_open;
  if (decl_.find_spec.empty() || !decl_.options.find) w.Control(hint_).hidden = true;

  Open();
  Lay();
  PrepareOpenedWindow();
  FitPage();  // at the program's font, which the window takes now
  ChangeOrder(0);
  w.Select(list_control_);
  return rt::kLevelBenign;
}

void BrowseWindow::OwnInitSteps() {
  rt::Window& w = GetWindow();
  if (decl_.options.find && !decl_.find_spec.empty()) {
    w.Alert(list_control_, rt::key::CtrlB);
    w.Alert(list_control_, rt::key::F3);
    if (decl_.options.narrow) w.Alert(list_control_, rt::key::F4);
  }
  OwnSteps();
}

int BrowseWindow::Kill() {
  toolbox_->Close();
  int rv = CommonWindow::Kill();
  BindComputed(false);
  list_.reset();
  view_.reset();
  for (auto& c : combos_) c->Close();
  for (dictionary::TableAccess* a : joined_) a->Close();
  joined_.clear();
  if (files_opened_) {
    relations_.CloseAll();
    files_opened_ = false;
  }
  return rv;
}

// ---- orders, filters and the locator --------------------------------------------------------

void BrowseWindow::ChangeOrder(int order) {
  if (order < 0 || order >= static_cast<int>(decl_.orders.size())) return;
  order_ = order;
  const BrowseOrder& o = decl_.orders[static_cast<std::size_t>(order)];
  std::int64_t current = list_->Current() ? list_->Current()->record : 0;
  if (!view_->SetOrder(decl_.file->KeyIndex(o.key), o.extra))
    throw std::logic_error("Orden inválido en " + decl_.procedure + ": " + o.key);
  if (o.range) {
    BrowseRange r = o.range(*this);
    if (!view_->SetRange(std::move(r.equal), std::move(r.low), std::move(r.high)))
      throw std::logic_error("Rango inválido en " + decl_.procedure + ": " + o.key);
  }
  rt::Window& w = GetWindow();
  w.Control(prompt_).text = o.locator_prompt;
  w.Control(prompt_).hidden = w.Control(locator_control_).hidden = o.locator_field.empty();
  w.Control(sheet_).selected = order + 1;
  locator_.clear();
  locator_field_ = o.locator_field.empty() ? nullptr : FieldIn(*decl_.file, o.locator_field);
  // Changing the tab applies the filters again, in the new order, on the same record.
  SetFilters();
  if (!view_->ApplyFilter())
    rt::Message("El filtro de la vista no es válido: " + view_->FilterError().message, "Error",
                rt::kIconHand);
  if (current)
    list_->ReloadAtRecord(current);
  else if (first_load_ && decl_.options.open_at_end)
    list_->Last();
  else
    list_->First();
  first_load_ = false;
  AfterLoad();
}

void BrowseWindow::AplicarFiltros() {
  SetFilters();
  ApplyAndReload();
}

// The named filters of the check boxes and the drop combos, as their controls stand.
void BrowseWindow::SetFilters() {
  rt::Window& w = GetWindow();
  for (std::size_t i = 0; i < checks_.size(); ++i)
    view_->SetFilter(decl_.filters[i].id,
                     w.Control(checks_[i]).checked ? decl_.filters[i].condition : "");
  for (auto& c : combos_) view_->SetFilter(c->Decl().id, c->FilterText());
}

// The filters in force again, the list reloaded keeping the current row where it still passes.
void BrowseWindow::ApplyAndReload() {
  std::string position = list_->Current() ? list_->Current()->position : std::string();
  if (!view_->ApplyFilter())
    rt::Message("El filtro de la vista no es válido: " + view_->FilterError().message, "Error",
                rt::kIconHand);
  list_->ReloadAt(position);
  AfterLoad();
}

void BrowseWindow::AfterLoad() {
  ShowControls(true);
  Reloaded();
}

void BrowseWindow::ClearLocator() {
  locator_.clear();
}

void BrowseWindow::Locate(const rt::Event& e) {
  const BrowseOrder& o = decl_.orders[static_cast<std::size_t>(order_)];
  if (o.locator_field.empty()) return;
  std::u32string text = core::ToU32(locator_);
  if (e.keycode == rt::key::Backspace) {
    if (!text.empty()) text.pop_back();
  } else if (e.value) {
    for (char32_t c : core::ToU32(*e.value))
      if (text.size() < static_cast<std::size_t>(o.locator_chars)) text.push_back(c);
  }
  locator_ = core::ToUtf8(text);
  // A key typed ahead on the list locates in its turn, from the text this one leaves: the window
  // shows nothing between the two keys, so the page this one would read could never be seen.
  if (rt::ThreadQueue().NextIs(GetWindow().Id(), rt::ev::Typed, list_control_)) return;
  const rt::FieldDecl* f = locator_field_;
  if (!f) return;
  rt::Value kind = ReadField(*f, Access().Record());
  if (std::holds_alternative<std::string>(kind)) {
    list_->SeekTo(locator_);
  } else {
    std::int64_t n = 0;
    for (char32_t c : text)
      if (c >= U'0' && c <= U'9') n = n * 10 + (c - U'0');
    list_->SeekTo(n);
  }
  AfterLoad();
}

// ---- events -----------------------------------------------------------------------------------

int BrowseWindow::OnAccepted(int control) {
  int rv = CommonWindow::OnAccepted(control);
  if (rv == rt::kLevelNotify) return rv;
  BrowseToolbox::Pause pause(*toolbox_);  // a window this opens has the browse's attention
  if (control == select_) {
    Choose();
  } else if (control == query_) {
    if (decl_.options.query) Consultar();
  } else if (control == export_) {
    if (decl_.options.exports && !list_->Empty()) ExportarLista();
  } else if (control == report_item_ && report_item_ != 0) {
    IniciarListado();
  } else if (control == insert_) {
    if (edit_linked_) Ask(rt::RequestInsert);
  } else if (control == change_) {
    if (edit_linked_ && !list_->Empty()) Ask(rt::RequestChange);
  } else if (control == delete_) {
    if (edit_linked_ && !list_->Empty()) Ask(rt::RequestDelete);
  } else if (control == list_control_) {
    // A double click: chooses the row when selecting, changes it otherwise.
    if (Selecting())
      Choose();
    else if (edit_linked_ && !list_->Empty())
      Ask(rt::RequestChange);
  } else if (!RunAction(control)) {
    for (int c : checks_)
      if (c == control) AplicarFiltros();
    for (auto& c : combos_) {
      if (!c->Feeds(control)) continue;
      if (control == c->Box()) Refresh();  // the combo follows its box
      AplicarFiltros();
    }
  }
  return rv;
}

int BrowseWindow::OnNewSelection(int control) {
  if (control == sheet_) ChangeOrder(GetWindow().Control(sheet_).selected - 1);
  return CommonWindow::OnNewSelection(control);
}

int BrowseWindow::OnFieldEvent(const rt::Event& e) {
  if (e.control == list_control_) {
    switch (e.code) {
      case rt::ev::Typed:
        Locate(e);
        return rt::kLevelNotify;
      case rt::ev::ScrollUp:
      case rt::ev::ScrollDown:
      case rt::ev::PageUp:
      case rt::ev::PageDown:
      case rt::ev::ScrollTop:
      case rt::ev::ScrollBottom:
        ClearLocator();
        list_->Scroll(e.code);
        AfterLoad();
        return rt::kLevelNotify;
      case rt::ev::RowsShown:
        ShowRows(e.row);
        return rt::kLevelNotify;
      case rt::ev::MouseDown:
        if (e.keycode == 2) PopupMenu();
        return rt::kLevelBenign;
      case rt::ev::AlertKey:
        if (e.keycode == rt::key::CtrlB || e.keycode == rt::key::F3 || e.keycode == rt::key::F4) {
          BrowseToolbox::Pause pause(*toolbox_);
          TeclaBusqueda(e.keycode);
          return rt::kLevelNotify;
        }
        break;
      default:
        break;
    }
  }
  return CommonWindow::OnFieldEvent(e);
}

int BrowseWindow::OnWindowEvent(const rt::Event& e) {
  int rv = CommonWindow::OnWindowEvent(e);
  if (e.code == kEventoAccion) PressFromBox(e.control);
  // A key that moved the list's row within the page scrolled it, as a page change does.
  if (e.code == rt::ev::NewSelection && e.control == list_control_ && e.keycode) ClearLocator();
  if (e.code == rt::ev::Sized) {
    Lay(e.x, e.y);
    list_->Reload();
    AfterLoad();
  }
  return rv;
}

void BrowseWindow::Refresh() {
  // While every control is accepted in one pass nothing is refreshed; the pass ends in one.
  if (AcceptingAll()) return;
  rt::Window& w = GetWindow();
  bool rows = list_ && !list_->Empty();
  w.Control(export_).enabled = rows && decl_.options.exports;
  if (edit_linked_) w.Control(change_).enabled = w.Control(delete_).enabled = rows;
  w.Control(select_).enabled = rows;
  w.Control(select_).is_default = rows && Selecting();
  RefreshActions();
  ShowControls(false);
  CommonWindow::Refresh();
}

// ?SELECT: the record and its joined records stay in the thread's buffers for the caller.
void BrowseWindow::Choose() {
  if (!Selecting() || !FetchCurrent()) return;
  SetResponse(rt::ResponseCompleted);
  Post(rt::ev::CloseWindow);
}

// The highlighted row's record, whole, as the file's current record (the form and the delete
// write over it), with its joined records beside it.
bool BrowseWindow::FetchCurrent() {
  if (!list_->FetchCurrent()) return false;
  rt::FilePosition place;
  place.position = list_->Current()->record;
  return Access().File().Reget(place);
}

}  // namespace merix::services
