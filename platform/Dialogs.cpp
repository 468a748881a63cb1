#include "platform/Dialogs.h"

#include "platform/Forms.h"

namespace zq {

bool TSaveDialog::Execute() { return Application->Backend().SaveDialog(*this); }

bool TPrintDialog::Execute() { return Application->Backend().PrintDialog(*this); }

}  // namespace zq
