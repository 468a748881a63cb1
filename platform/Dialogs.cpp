// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Dialogs.h"

#include "platform/Forms.h"

namespace zq {

// Each dialog passes itself to the application's backend, which shows it and returns the user's
// answer.
bool TSaveDialog::Execute() { return Application->Backend().SaveDialog(*this); }

bool TPrintDialog::Execute() { return Application->Backend().PrintDialog(*this); }

void TPrintDialog::KeepSelection() {
  if (SelectionStart <= 0 || SelectionStart > Lines.Count()) return;
  Lines = Lines.From(SelectionStart);
  // Counted in the old Lines; at 0 a second call returns early instead of cutting again.
  SelectionStart = 0;
}

}  // namespace zq
