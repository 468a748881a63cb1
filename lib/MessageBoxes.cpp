// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's three message boxes, over the application object.
#include "lib/TextUtil.h"
#include "platform/Forms.h"

namespace zq {

int32_t ShowMessageText(const std::string& caption, const std::string& text, int32_t flags) {
  if (!Application) return 0;
  return Application->MessageBox(text, caption.empty() ? Application->Title : caption, flags);
}

bool ShowError(const std::string& text) {
  return ShowMessageText("Virhe!", text, MB_OK + MB_ICONEXCLAMATION) == IDOK;
}

bool AskConfirm(const std::string& caption, const std::string& text) {
  return ShowMessageText(caption, text, MB_OKCANCEL + MB_ICONQUESTION) == IDOK;
}

}  // namespace zq
