// What the update form does with the controls its declaration adds beyond the field rows, and
// with a lookup's own check: a declared button runs its routine after the screen's values went
// into the record, an entry on the form's variables runs its routine as it is; a lookup's check
// by the file's rule speaks with the rule's message, with the form's own, or not at all; a child
// window opens at its layout's size.
#include <algorithm>

#include "runtime/ui/message.h"
#include "shell/services/update_form.h"

namespace merix::services {

int UpdateForm::PressDeclared(int control) {
  for (auto [id, d] : declared_) {
    if (id != control) continue;
    if (d->kind == FormControlKind::kButton) Update();
    return d->routine(*this, control);
  }
  return rt::kLevelBenign;
}

bool UpdateForm::LookupChecked(const FormLookup& l) {
  const bool rule_speaks = l.message == LookupMessage::kRule;
  if (Access().ValidateField(decl_.file->FieldIndex(l.field), rule_speaks)) return true;
  if (l.message == LookupMessage::kOwn)
    rt::Message(l.message_text, l.message_title, rt::kIconExclamation);
  return false;
}

// A child window comes back where it was, as the frame's windows do, but at the size of its
// layout: a size kept from an earlier layout, or from a smaller screen, would hide its buttons.
void UpdateForm::OpenAtDesignSize() {
  rt::WindowState& s = GetWindow().State();
  const int width = s.width, height = s.height;
  Open();
  if (!s.resizable) s.width = width, s.height = height;
}

bool UpdateForm::Displayed(const rt::FileDecl& file) const {
  return std::find(displayed_.begin(), displayed_.end(), &file) != displayed_.end();
}

}  // namespace merix::services
