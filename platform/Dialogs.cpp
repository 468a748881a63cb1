#include "platform/Dialogs.h"

#include "platform/Forms.h"

namespace zq {

bool TSaveDialog::Execute() { return Application->Backend().SaveDialog(*this); }

bool TPrintDialog::Execute() { return Application->Backend().PrintDialog(*this); }

void TPrintDialog::KeepSelection() {
  if (SelectionStart <= 0 || SelectionStart > Lines.Count()) return;
  std::vector<std::string> selected;
  selected.reserve(static_cast<size_t>(Lines.Count() - SelectionStart));
  for (int i = SelectionStart; i < Lines.Count(); ++i) selected.emplace_back(Lines.View(i));
  Lines.Assign(selected);
  SelectionStart = 0;
}

}  // namespace zq
