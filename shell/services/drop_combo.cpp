/*
 * Offers the rows of a table in a drop list beside a check box that means "all", and turns the
 * pick into a value that a filter expression can read by name. Open opens the table and binds that
 * name, Fill reads the rows when the list is first needed, Take checks and stores a pick, and
 * FilterText gives the condition to filter by. The pick is held in chosen_ and again in text_ or
 * number_, which the bound name reads, so these change together. Close undoes Open, and the
 * destructor calls it.
 */
#include "shell/services/drop_combo.h"

#include <charconv>
#include <stdexcept>

#include "dictionary/table_access.h"
#include "runtime/core/text.h"
#include "runtime/data/expression_bindings.h"
#include "runtime/ui/listformat.h"
#include "shell/services/form_fields.h"

namespace merix::services {
namespace {

constexpr int kBoxWidth = 100, kComboWidth = 100, kHeight = 10;

// A label the table lacks is a fault of the declaration and stops the construction.
const rt::FieldDecl& FieldOf(const DropComboDecl& d, const std::string& label) {
  int i = d.file->FieldIndex(label);
  if (i < 0) throw std::logic_error("El combo " + d.control + " no tiene el campo " + label);
  return d.file->fields[static_cast<std::size_t>(i)];
}

}  // namespace

DropCombo::DropCombo(rt::Window& window, const DropComboDecl& decl) : window_(window), decl_(decl) {
  shown_ = &FieldOf(decl_, decl_.shown);
  carried_ = &FieldOf(decl_, decl_.carried);
  // The carried field's type fixes which alternative chosen_ holds, text or integer. Open and Take
  // test that alternative to choose between text_ and number_, so it must not change later.
  switch (carried_->type) {
    case rt::FieldType::kString:
    case rt::FieldType::kCString:
      chosen_ = std::string();
      break;
    case rt::FieldType::kReal:
    case rt::FieldType::kDecimal:
    case rt::FieldType::kMemo:
      throw std::logic_error("El combo " + decl.control + " lleva " + decl.carried +
                             ", que no es un código entero ni un texto");
    default:
      chosen_ = std::int64_t{0};
  }
  box_ = window_.Add(rt::ControlType::Check, decl_.all_control, decl_.all_text);
  combo_ = window_.Add(rt::ControlType::DropList, decl_.control);
  for (auto [id, width] : {std::pair{box_, kBoxWidth}, std::pair{combo_, kComboWidth}}) {
    window_.Control(id).width = width;
    window_.Control(id).height = kHeight;
  }
  window_.Control(box_).tip = decl_.all_tip;
  window_.Control(box_).checked = decl_.all_ticked_at_open;
  rt::ControlState& c = window_.Control(combo_);
  c.tip = decl_.tip;
  c.picture = decl_.picture;
  window_.SetFormat(combo_, decl_.format);
  window_.Bind(combo_, rt::BindWith(
                           [this] {
                             // An empty entry until something is picked; otherwise the initial 0
                             // would look like a chosen code.
                             if (!picked_) return std::string();
                             if (const auto* t = std::get_if<std::string>(&chosen_)) return *t;
                             return std::to_string(number_);
                           },
                           [this](std::string_view value, std::string& error) {
                             return Take(value, error);
                           }));
  Reset();
}

DropCombo::~DropCombo() {
  Close();
}

bool DropCombo::Open() {
  dictionary::TableAccess& access = dictionary::Access(*decl_.file);
  // On failure nothing is bound and opened_ is not set, so Close has nothing to undo.
  if (!access.Open()) return false;
  opened_ = true;
  filled_ = false;
  rt::ControlState& c = window_.Control(combo_);
  c.choices.clear();
  c.choice_values.clear();
  // Nothing is chosen yet: the local is 0 or blank, and the entry is empty.
  picked_ = false;
  number_ = 0;
  text_.clear();
  if (std::holds_alternative<std::string>(chosen_))
    chosen_ = std::string();
  else
    chosen_ = std::int64_t{0};
  // The name is bound to the address of a member, so it must be unbound before the object goes.
  if (std::holds_alternative<std::string>(chosen_))
    rt::Bind(decl_.local, rt::ExprAccessor::Of(&text_));
  else
    rt::Bind(decl_.local, rt::ExprAccessor::Of(&number_));
  Reset();
  return true;
}

void DropCombo::Fill() {
  filled_ = true;
  dictionary::TableAccess& access = dictionary::Access(*decl_.file);
  const rt::ListFormat& format = window_.Format(combo_);
  rt::ListColumn column = format.columns.empty() ? rt::ListColumn() : format.columns.front();
  rt::ControlState& c = window_.Control(combo_);
  c.choices.clear();
  c.choice_values.clear();
  // Reading by the declared key lists the rows in that key's order.
  access.File().Set(decl_.file->KeyIndex(decl_.key));
  while (access.File().Next()) {
    // The two lists run in parallel: choice n is what the user sees and choice_values n the code
    // it carries, so each row must add to both.
    c.choices.emplace_back(
        core::TrimBlanks(rt::FormatCell(column, FieldValue(*shown_, access.Record()))));
    c.choice_values.push_back(PlainField(*carried_, access.Record()));
  }
}

void DropCombo::Close() {
  // Makes a second call harmless, as when the destructor follows an explicit Close.
  if (!opened_) return;
  opened_ = false;
  rt::Unbind(decl_.local);
  dictionary::Access(*decl_.file).Close();
}

std::string DropCombo::FilterText() const {
  // With the box unticked and nothing picked the condition still applies, with the local at 0 or
  // blank.
  return window_.Control(box_).checked ? std::string() : decl_.condition;
}

void DropCombo::Reset() {
  const bool enabled = !window_.Control(box_).checked;
  window_.Control(combo_).enabled = enabled;
  // With "all" ticked the table is not read; the rows are loaded once, when the list is first
  // enabled after Open.
  if (enabled && opened_ && !filled_) Fill();
}

// A refused value sets the error and leaves the earlier pick as it was, since the members change
// only after the checks.
bool DropCombo::Take(std::string_view value, std::string& error) {
  if (opened_ && !filled_) Fill();
  const rt::ControlState& c = window_.Control(combo_);
  bool listed = false;
  for (const std::string& v : c.choice_values) listed = listed || v == value;
  if (!listed) {
    error = "El valor elegido no figura en la lista.";
    return false;
  }
  if (std::holds_alternative<std::string>(chosen_)) {
    text_ = std::string(value);
    chosen_ = text_;
  } else {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole text must be a number: "12a" would stop at the "a" and be refused.
    if (ec != std::errc() || end != value.data() + value.size()) {
      error = "El valor elegido no es un número.";
      return false;
    }
    number_ = n;
    chosen_ = n;
  }
  picked_ = true;
  return true;
}

}  // namespace merix::services
