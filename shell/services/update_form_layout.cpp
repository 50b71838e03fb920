// The update form's window built from its declaration: a sheet with one tab per FormTab, the
// field rows with their calendar and lookup buttons, descriptions and e-mail link, then the
// tab's own controls (buttons, groups, entries on the form's variables, displays), and the OK and
// Cancel buttons below. Where each goes is form_layout's business; what each is bound to, this
// file's.
#include <algorithm>
#include <stdexcept>

#include "dictionary/table_access.h"
#include "runtime/core/cp1252.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/ui/backend.h"
#include "shell/services/form_fields.h"
#include "shell/services/form_layout.h"
#include "shell/services/update_form.h"

namespace merix::services {

using namespace medidas;

namespace {

// The width of `text` at the window's font, in dialog units, as the back end measures it.
int TextUnits(const rt::Window& w, std::string_view text) {
  // The answer depends on a current back end and on the window's id, so every width below that
  // calls this can only be worked out while the form is being built on a real window.
  rt::UiRequest r;
  r.kind = rt::RequestKind::TextExtent;
  r.window = w.Id();
  r.text = std::string(text);
  return rt::CurrentBackend()->Ask(r).width;
}

// How wide an entry is for its picture: four units a character (the font's average) and room
// for the frame, within bounds; a date or a time as wide as its longest form. A picture of digits
// is measured at the window's font, so that its whole text shows.
int WidthFor(const rt::Window& w, std::string_view picture) {
  constexpr int kFrame = 8;
  int least = 24;
  // The size check comes first because a picture may be empty or a single character, and index 1
  // would then be out of range.
  if (picture.size() > 1 && (picture[1] == 'd' || picture[1] == 'D')) least = 48;
  if (picture.size() > 1 && (picture[1] == 't' || picture[1] == 'T')) least = 40;
  int chars = 10;
  std::size_t i = 0;
  while (i < picture.size() && !(picture[i] >= '0' && picture[i] <= '9')) ++i;
  // The first run of digits is taken as the character count, since atoi stops at the first other
  // character: "@n10.2" gives 10 and so 10 * 4 + 8 = 48 units. A picture without digits keeps the
  // 10 set above. A date or time ignores the count and starts from its own least width.
  if (i < picture.size()) chars = std::atoi(std::string(picture.substr(i)).c_str());
  int width = least > 24 ? least : chars * 4 + kFrame;
  if (std::string widest = core::WidestPictureText(picture); !widest.empty())
    width = std::max(width, TextUnits(w, widest) + kFrame);
  // The lower bound is never under 24, which AddControl relies on when it clamps a display between
  // 24 and this width. A picture of 60 characters comes to 248 and is cut to 200.
  return std::clamp(width, least, 200);
}

// A drop list's width: its field's, or its longest choice at the window's font with the frame and
// the arrow beside it when that is more ("Text|#value|..." holds the choices).
int DropListWidth(const rt::Window& w, const FormField& f) {
  constexpr int kFrameAndArrow = 20;
  int width = WidthFor(w, f.picture);
  std::string_view rest = f.choices;
  while (!rest.empty()) {
    std::size_t bar = rest.find('|');
    std::string_view item = rest.substr(0, bar);
    // Items that start with "#" are the stored values, which the list does not show, so they must
    // not widen it.
    if (!item.empty() && item.front() != '#')
      width = std::max(width, TextUnits(w, item) + kFrameAndArrow);
    // The last item has no bar after it; emptying the rest there is what ends the loop.
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return std::min(width, 200);
}

// A prompt's width beside its entry: four units a character and a margin.
int CaptionWidth(std::string_view text, int least) {
  int chars = static_cast<int>(core::CharCount(text));
  // Ten characters give 52 units; forty would give 172 and are held to 140.
  return std::clamp(chars * 4 + 12, least, 140);
}

// A button's width: its caption at the window's font (an "&" marks the mnemonic), its icon and
// the frame around them.
int ButtonWidth(const rt::Window& w, std::string_view text, bool icon, int least) {
  constexpr int kFrame = 12, kIcon = 12;
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The "&" is dropped and the character after it kept, so "&OK" is measured as "OK" and "&&" as
    // one "&". An "&" at the very end has nothing to mark and is measured as it stands.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  // An empty caption is not sent to the back end: a button with only an icon comes to 12 + 12 = 24
  // units, before the caller's least width applies.
  int width = (shown.empty() ? 0 : TextUnits(w, shown)) + kFrame + (icon ? kIcon : 0);
  return std::clamp(width, least, 140);
}

rt::ControlType TypeOf(FieldKind k) {
  switch (k) {
    case FieldKind::kText:
      return rt::ControlType::Text;
    case FieldKind::kCheck:
      return rt::ControlType::Check;
    case FieldKind::kSpin:
      return rt::ControlType::Spin;
    case FieldKind::kDropList:
      return rt::ControlType::DropList;
    default:
      return rt::ControlType::Entry;
  }
}

// An unknown label stops the form while it is being built, before the index -1 could reach the
// field list. The reference points into the file's declaration, and the check box binding keeps
// its address, so the declaration must outlive the window.
const rt::FieldDecl& LayoutFieldOf(const rt::FileDecl& decl, std::string_view label) {
  int i = decl.FieldIndex(label);
  if (i < 0)
    throw std::logic_error("El archivo " + decl.label + " no tiene el campo " + std::string(label));
  return decl.fields[i];
}

void Place(rt::ControlState& c, int x, int y, int width, int height) {
  c.x = x, c.y = y, c.width = width, c.height = height;
}

}  // namespace

// Only the kind, name and caption are set here; the declaration adds the rest. Without a routine
// the button is drawn but not entered in declared_, so PressDeclared finds nothing to run for it.
FormControl FormControl::Button(std::string name, std::string text) {
  FormControl c;
  c.kind = FormControlKind::kButton;
  c.name = std::move(name);
  c.text = std::move(text);
  return c;
}

// AddControl lays out the group's fields first and its controls after them, whatever order the
// declaration had in mind.
FormControl FormControl::Group(std::string name, std::string text, std::vector<FormField> fields,
                               std::vector<FormControl> controls) {
  FormControl c;
  c.kind = FormControlKind::kGroup;
  c.name = std::move(name);
  c.text = std::move(text);
  c.fields = std::move(fields);
  c.controls = std::move(controls);
  return c;
}

FormControl FormControl::Variable(std::string prompt, std::string field, std::string picture,
                                  std::string tip) {
  FormControl c;
  c.kind = FormControlKind::kVariable;
  // The name is made from the field before the field is moved away below; swapping the two would
  // leave the control named just "?".
  c.name = "?" + field;
  c.text = std::move(prompt);
  c.field = std::move(field);
  c.picture = std::move(picture);
  c.tip = std::move(tip);
  return c;
}

FormControl FormControl::Display(std::string prompt, std::string field, std::string picture) {
  FormControl c;
  c.kind = FormControlKind::kDisplay;
  c.name = "?" + field;
  c.text = std::move(prompt);
  c.field = std::move(field);
  c.picture = std::move(picture);
  return c;
}

void UpdateForm::Build() {
  rt::Window& w = GetWindow();
  // The record of the form's variables must exist before any tab is built, because AddControl
  // binds entries to its address.
  if (decl_.locals) locals_ = decl_.locals->make_record();
  int sheet = w.Add(rt::ControlType::Sheet, "?CurrentTab");
  int columns = 1, lowest = kFirstRow;
  for (std::size_t t = 0; t < decl_.tabs.size(); ++t) {
    const FormTab& tab = decl_.tabs[t];
    int tab_id = w.Add(rt::ControlType::Tab, "?Tab" + std::to_string(t + 1), tab.caption, sheet);
    // Each tab lays out its own rows, since the tabs share the same area of the sheet. The sheet
    // is then sized for the widest and the deepest of them.
    Filas filas(w);
    for (const FormField& f : tab.fields) AddFieldRow(filas, f, tab_id);
    // Tells AddControl whether the control just before was a button, so that a run of buttons
    // shares a row. It starts again on each tab.
    bool after_button = false;
    for (const FormControl& c : tab.controls) {
      AddControl(filas, c, tab_id, after_button);
      after_button = c.kind == FormControlKind::kButton;
    }
    columns = std::max(columns, filas.Columns());
    lowest = std::max(lowest, filas.Lowest());
  }
  const int width = columns * kColumn;
  // A form too wide is an error in its declaration and stops the build, rather than opening with
  // controls off the screen.
  if (width > kFormMaxWidth)
    throw std::logic_error("El formulario " + decl_.procedure + " no cabe en la pantalla");
  rt::ControlState& s = w.Control(sheet);
  // The lowest row is measured from the window's top, so the sheet's own top is taken off to get
  // its height. Its bottom edge thus falls at lowest + kRowGap + 4, and the OK and Cancel buttons
  // start 6 units under it.
  Place(s, 4, kSheetY, width - 8, lowest + kRowGap + 4 - kSheetY);
  int buttons_y = s.y + s.height + 6;
  ok_ = w.Add(rt::ControlType::Button, "?OK", "&OK");
  rt::ControlState& ok = w.Control(ok_);
  ok.icon = "WAOK.ICO";
  ok.tip = "Acepta y cierra.";
  ok.message = "Graba todas las modificaciones y cierra la ventana";
  ok.is_default = true;
  // Both buttons are placed from the right edge: in a window 300 wide, OK covers 176 to 228 and
  // Cancel 236 to 288.
  Place(ok, width - 2 * 56 - 12, buttons_y, 52, kButtonHeight);
  cancel_ = w.Add(rt::ControlType::Button, "?CANCEL", "&Cancelar");
  rt::ControlState& cancel = w.Control(cancel_);
  cancel.icon = "WAcancel.ICO";
  cancel.tip = cancel.message = "Cancela las acciones y cierra la ventana";
  Place(cancel, width - 56 - 8, buttons_y, 52, kButtonHeight);
  // Applied once the rows and both buttons exist, so that a text can be given for any of them. The
  // widths above were measured from the declared captions and are not worked out again here.
  ApplyControlTexts(w, decl_.texts);
  w.State().width = width;
  w.State().height = buttons_y + 20;
}

// Adds one field with everything that follows it on its row. The bindings keep the address of the
// file's record, so that record must stay in place for as long as the window is in use.
void UpdateForm::AddFieldRow(Filas& filas, const FormField& f, int parent) {
  rt::Window& w = GetWindow();
  void* record = Access().Record();
  const rt::FieldDecl& fd = LayoutFieldOf(*decl_.file, f.field);
  const Franja& banda = filas.Banda();
  const int prompt_width = !f.beside          ? kPromptWidth
                           : f.prompt.empty() ? 0
                                              : CaptionWidth(f.prompt, 12);
  const int field_width = f.kind == FieldKind::kText       ? banda.FieldRight() - banda.FieldX()
                          : f.kind == FieldKind::kDropList ? DropListWidth(w, f)
                                                           : WidthFor(w, f.picture);
  // A field joins the row before only if it asks to and fits; otherwise it gets a row of its own.
  // With the row ending at 150, a prompt of 40 and a field of 60, the end is 254, so the band must
  // reach 258. A text box always takes its own row.
  const bool beside = f.beside && f.kind != FieldKind::kText &&
                      filas.RowRight() + 4 + prompt_width + field_width <= banda.right - 4;
  const int y = beside ? filas.RowTop() : filas.Y();
  const int prompt_x = beside ? filas.RowRight() + 4 : banda.PromptX();
  if (!beside) filas.Open();
  if (!f.prompt.empty()) {
    int p = w.Add(rt::ControlType::Prompt, "?" + f.field + ":Prompt", f.prompt, parent);
    Place(w.Control(p), prompt_x, y + 2, prompt_width - (beside ? 2 : 0), 10);
  }
  int id = w.Add(TypeOf(f.kind), "?" + f.field, "", parent);
  rt::ControlState& c = w.Control(id);
  Place(c, beside ? prompt_x + (f.prompt.empty() ? 0 : prompt_width) : banda.FieldX(), y,
        field_width, f.kind == FieldKind::kText ? kTextHeight : kRowHeight);
  c.picture = f.picture;
  c.tip = f.tip;
  c.message = f.message.empty() ? f.tip : f.message;
  c.required = f.required;
  c.read_only = f.read_only;
  const int height = c.height;
  if (!f.choices.empty()) w.SetChoices(id, f.choices);
  // A check box is bound by hand, not through a picture: any value other than zero shows as
  // checked, and what is written back is 1 or 0, so another nonzero value becomes 1 when the box
  // is stored.
  if (f.kind == FieldKind::kCheck) {
    const rt::FieldDecl* fp = &fd;
    w.Bind(id, rt::BindWith([fp, record] { return std::string(IsZero(*fp, record) ? "0" : "1"); },
                            [fp, record](std::string_view text, std::string&) {
                              WriteField(*fp, record, std::int64_t{text == "1" ? 1 : 0});
                              return true;
                            }));
  } else {
    w.Bind(id, BindField(fd, record, f.picture));
  }
  // From here x is the next free place on the row, moved on by each button and description in
  // turn. The order of these blocks is therefore the order on the screen.
  int x = c.x + c.width + 2;
  if (!f.calendar.empty()) {
    int b = w.Add(rt::ControlType::Button, "?Calendario" + fd.column, "", parent);
    rt::ControlState& bs = w.Control(b);
    Place(bs, x, y, ButtonWidth(w, "", true, kSmallButton), kRowHeight);
    bs.icon = "datepop.ico";
    bs.tip = bs.message = "Elija Fecha";
    // Keeps a pointer to the declared field, so the declaration's field lists must not be changed
    // or moved after the build.
    calendar_buttons_.emplace_back(b, &f);
    x += bs.width + 4;
  }
  for (std::size_t l = 0; l < decl_.lookups.size(); ++l) {
    const FormLookup& look = decl_.lookups[l];
    if (!core::SameCaseFree(look.field, f.field)) continue;
    // The entry is tied to its lookup even when no button is declared, as a typed code still has
    // to be checked. The index is kept from zero, while RunUpdate counts lookups from one.
    lookup_entries_.emplace_back(id, l);
    if (!look.button.empty()) {
      int b = w.Add(rt::ControlType::Button, look.button, look.button_text, parent);
      rt::ControlState& bs = w.Control(b);
      Place(bs, x, y, ButtonWidth(w, look.button_text, true, kSmallButton), kRowHeight);
      bs.key = look.key;
      bs.icon = "WIZFIND.ICO";
      lookup_buttons_.emplace_back(b, l);
      x += bs.width + 4;
    }
    // Descriptions are bound straight to the related file's own record. ShowDescriptions fills or
    // clears that record, and the controls show the result without any copying.
    void* related = dictionary::Access(*look.related).Record();
    for (const FormDescription& d : look.descriptions) {
      int s = w.Add(rt::ControlType::String, d.control, "", parent);
      // Within its column: what does not fit is cut short on the screen, never over the next.
      int width = std::clamp(banda.FieldRight() - x, 24, kDescriptionWidth);
      Place(w.Control(s), x, y + 2, width, 10);
      w.Bind(s, BindField(LayoutFieldOf(*look.related, d.field), related, d.picture));
      x += width + 4;
    }
  }
  if (!decl_.email_field.empty() && core::SameCaseFree(decl_.email_field, f.field)) {
    int icon = w.Add(rt::ControlType::Image, "?EmailIcono", "", parent);
    rt::ControlState& is = w.Control(icon);
    is.icon = "EMAIL.ICO";
    Place(is, x, y, 12, 12);
    // The region lies exactly over the icon and carries the hand cursor; its id is the one kept,
    // so the link belongs to the region and not to the image.
    email_region_ = w.Add(rt::ControlType::Region, "?EmailEnlace", "", parent);
    rt::ControlState& rs = w.Control(email_region_);
    Place(rs, is.x, is.y, is.width, is.height);
    rs.cursor = "~hand.cur";
  }
  // A field placed beside another only moves the right edge of a row already open. One that opened
  // its row must close it with its height, so each Open above is matched by one Close.
  if (beside)
    filas.Extend(x);
  else
    filas.Close(height);
}

// The file a display's field belongs to: the form's variables, a looked-up file or one chained
// to it.
const rt::FileDecl* UpdateForm::ShownFile(std::string_view field) const {
  // The order settles a label found in several files: the form's variables win, then each lookup's
  // file followed by its chain, and the form's own file comes last. A label found nowhere stops
  // the build.
  if (decl_.locals && HasField(*decl_.locals, field)) return decl_.locals;
  for (const FormLookup& l : decl_.lookups) {
    if (HasField(*l.related, field)) return l.related;
    for (const FormChain& c : l.chained)
      if (HasField(*c.related, field)) return c.related;
  }
  if (HasField(*decl_.file, field)) return decl_.file;
  throw std::logic_error("El formulario " + decl_.procedure + " no muestra el campo " +
                         std::string(field));
}

// Adds one declared control, calling itself for the contents of a group. The control must stay
// where it is in the declaration, because declared_ keeps its address.
void UpdateForm::AddControl(Filas& filas, const FormControl& d, int parent, bool after_button) {
  rt::Window& w = GetWindow();
  const Franja& banda = filas.Banda();
  if (d.kind == FormControlKind::kGroup) {
    filas.Open();
    int g = w.Add(rt::ControlType::Group, d.name, d.text, parent);
    // Only the frame takes the group's hidden flag here; the controls inside are given their own.
    w.Control(g).hidden = d.hidden;
    filas.EnterGroup(g);
    for (const FormField& f : d.fields) AddFieldRow(filas, f, g);
    bool inner_after_button = false;
    for (const FormControl& c : d.controls) {
      AddControl(filas, c, g, inner_after_button);
      inner_after_button = c.kind == FormControlKind::kButton;
    }
    filas.LeaveGroup();
    return;
  }
  const bool button = d.kind == FormControlKind::kButton;
  const int prompt_width =
      d.text.empty() || button ? 0 : (d.beside ? CaptionWidth(d.text, 12) : kPromptWidth);
  int width = button ? ButtonWidth(w, d.text, !d.icon.empty(), 40) : WidthFor(w, d.picture);
  const int height = button ? kButtonHeight : kRowHeight;
  // Beside the row before: asked for, or a button after a button while the band has room.
  bool beside = d.beside || (button && after_button);
  // Without room, a button drops to a new row, while any other control that asked to be beside
  // stays there. With the row ending at 150 and a button of 60, the end is 214, so a band ending
  // at 210 sends it down.
  if (beside && filas.RowRight() + 4 + prompt_width + width > banda.right - 4) beside = !button;
  int x = beside ? filas.RowRight() + 4 : banda.PromptX();
  const int y = beside ? filas.RowTop() : filas.Y();
  if (!beside) filas.Open();

  if (prompt_width > 0) {
    int p = w.Add(rt::ControlType::Prompt, d.name + ":Prompt", d.text, parent);
    Place(w.Control(p), x, y + 2, prompt_width - 2, 10);
    w.Control(p).hidden = d.hidden;
    x = beside ? x + prompt_width : banda.FieldX();
  } else if (!beside && !button) {
    x = banda.FieldX();
  }
  // A display is cut to what is left of the column but keeps at least 24 units: 80 wanted at x 150
  // with the column ending at 200 becomes 50.
  if (d.kind == FormControlKind::kDisplay) width = std::clamp(banda.FieldRight() - x, 24, width);
  rt::ControlType type = button                                 ? rt::ControlType::Button
                         : d.kind == FormControlKind::kVariable ? rt::ControlType::Entry
                                                                : rt::ControlType::String;
  int id = w.Add(type, d.name, button ? d.text : "", parent);
  rt::ControlState& c = w.Control(id);
  Place(c, x, type == rt::ControlType::String ? y + 2 : y, width,
        type == rt::ControlType::String ? 10 : height);
  c.icon = d.icon;
  c.key = d.key;
  c.tip = c.message = d.tip;
  c.picture = d.picture;
  c.hidden = d.hidden;
  if (!button) {
    // An entry on a variable goes directly to the form's variables when there are any, so a wrong
    // label fails in LayoutFieldOf instead of matching a field of another file. Displays search
    // all the files.
    const rt::FileDecl& file =
        d.kind == FormControlKind::kVariable && decl_.locals ? *decl_.locals : *ShownFile(d.field);
    void* record = &file == decl_.locals ? locals_.get()
                   : &file == decl_.file ? Access().Record()
                                         : dictionary::Access(file).Record();
    w.Bind(id, BindField(LayoutFieldOf(file, d.field), record, d.picture));
    // Remembers files shown only through displays. ShowDescriptions asks for them through
    // Displayed, and would otherwise skip a lookup that has no descriptions or chain, leaving the
    // display unfilled. A file listed twice does no harm, as the list is only searched.
    if (record != locals_.get() && record != Access().Record()) displayed_.push_back(&file);
  }
  // PressDeclared finds the control here by its id and calls the routine without testing it, so
  // only controls that have one may be entered.
  if (d.routine) declared_.emplace_back(id, &d);
  if (beside)
    filas.Extend(x + width);
  else
    filas.Close(height);
}

}  // namespace merix::services
