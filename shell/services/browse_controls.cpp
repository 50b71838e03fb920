// The browse's controls of the procedure's own, under or beside the list: a counter that the
// procedure computes after each load, and text boxes that show a field of the highlighted
// record, one bound to the record buffer (typing changes the record in memory) and one whose
// typed text is never stored. Also the names computed from the row that the find and the
// filters read.
#include <algorithm>
#include <stdexcept>

#include "runtime/core/text.h"
#include "runtime/data/expression_bindings.h"
#include "runtime/ui/metrics.h"
#include "shell/services/browse.h"
#include "shell/services/form_fields.h"

namespace merix::services {
namespace {

constexpr int kCounterWidth = 60, kTextHeight = 40, kBesideWidth = 120, kPromptHeight = 10;

bool IsTextBox(const BrowseControl& c) {
  return c.kind != BrowseControlKind::kCounter;
}

}  // namespace

void BrowseWindow::BuildControls() {
  rt::Window& w = GetWindow();
  free_texts_.resize(decl_.controls.size());
  for (std::size_t i = 0; i < decl_.controls.size(); ++i) {
    const BrowseControl& c = decl_.controls[i];
    int group = 0, id = 0;
    if (!IsTextBox(c)) {
      if (!c.prompt.empty()) {
        group = w.Add(rt::ControlType::Prompt, c.control + "Prompt", c.prompt);
        w.Control(group).auto_size = true;
        w.Control(group).width =
            static_cast<int>(core::ToU32(c.prompt).size()) * rt::kFixedCharWidth;
        w.Control(group).height = kPromptHeight;
      }
      id = w.Add(rt::ControlType::String, c.control);
      w.Control(id).width = c.width ? c.width : kCounterWidth;
      w.Control(id).height = kPromptHeight;
    } else {
      if (!c.prompt.empty() && !c.beside)
        group = w.Add(rt::ControlType::Group, c.control + "Group", c.prompt);
      id = w.Add(rt::ControlType::Text, c.control);
      w.Control(id).width = c.width ? c.width : kBesideWidth;
      w.Control(id).height = c.height ? c.height : kTextHeight;
      int index = decl_.file->FieldIndex(c.field);
      if (index < 0) throw std::logic_error(decl_.procedure + " no tiene el campo " + c.field);
      const rt::FieldDecl* f = &decl_.file->fields[static_cast<std::size_t>(index)];
      if (c.kind == BrowseControlKind::kRecordText) {
        w.Bind(id, BindField(*f, Access().Record(), ""));
      } else {
        w.Bind(id, rt::BindWith([this, i] { return free_texts_[i]; },
                                [this, i](std::string_view text, std::string&) {
                                  free_texts_[i] = std::string(text);
                                  return true;
                                }));
      }
    }
    controls_.push_back(id);
    groups_.push_back(group);
  }
}

// The list's row with what stands beside it, then the rows under it; the list's row index.
int BrowseWindow::LayControls(int min_height) {
  std::vector<int> beside;
  for (std::size_t i = 0; i < decl_.controls.size(); ++i)
    if (decl_.controls[i].beside) {
      if (groups_[i]) beside.push_back(groups_[i]);
      beside.push_back(controls_[i]);
    }
  int row = layout_->Fill(list_control_, min_height, beside);
  for (std::size_t i = 0; i < decl_.controls.size(); ++i) {
    const BrowseControl& c = decl_.controls[i];
    if (c.beside) continue;
    if (!IsTextBox(c)) {
      layout_->Row(groups_[i] ? std::vector<int>{groups_[i], controls_[i]}
                              : std::vector<int>{controls_[i]});
    } else {
      int r = layout_->Span(controls_[i]);
      if (groups_[i]) layout_->Enclose(groups_[i], r, r, kPromptHeight);
    }
  }
  return row;
}

// After a load or a move of the highlight: the counters' texts, and the text boxes on the
// highlighted record.
void BrowseWindow::ShowControls(bool loaded) {
  if (decl_.controls.empty() || !list_) return;
  rt::Window& w = GetWindow();
  for (std::size_t i = 0; i < decl_.controls.size(); ++i) {
    const BrowseControl& c = decl_.controls[i];
    if (!IsTextBox(c) && loaded && c.text) w.Control(controls_[i]).text = c.text(*this);
  }
  // Only the text boxes show the highlighted record: a counter alone reads nothing more.
  if (std::none_of(decl_.controls.begin(), decl_.controls.end(), IsTextBox)) return;
  const BrowseRow* current = list_->Current();
  std::int64_t record = current ? current->record : 0;
  if (!loaded && record == shown_record_) return;
  shown_record_ = record;
  bool fetched = record != 0 && FetchCurrent();
  for (std::size_t i = 0; i < decl_.controls.size(); ++i) {
    const BrowseControl& c = decl_.controls[i];
    if (!IsTextBox(c)) continue;
    const rt::FieldDecl& f =
        decl_.file->fields[static_cast<std::size_t>(decl_.file->FieldIndex(c.field))];
    if (c.kind == BrowseControlKind::kFreeText)
      free_texts_[i] = fetched ? PlainField(f, Access().Record()) : std::string();
    else if (!fetched)
      WriteField(f, Access().Record(), std::string());
  }
}

// The computed names, for the view's filters and (`bind`) for the find on this thread.
void BrowseWindow::BindComputed(bool bind) {
  for (std::size_t i = 0; i < decl_.computed.size(); ++i) {
    auto read = [this, i](rt::ExprValue& out) { out.SetText(decl_.computed[i].text(*this)); };
    if (!bind) {
      rt::Unbind(decl_.computed[i].name);
    } else if (view_) {
      view_->Compute(decl_.computed[i].name, rt::ExprKind::Text, read);
      rt::Bind(decl_.computed[i].name, rt::ExprAccessor::Computed(rt::ExprKind::Text, read));
    }
  }
}

}  // namespace merix::services
