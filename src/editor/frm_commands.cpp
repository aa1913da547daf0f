// Commands whose behaviour is not wired yet: the controls exist and the handlers do nothing.
#include "editor/frm_quillet.h"

namespace quillet {

// Not wired yet: the property sheet of the shortcut.
void TfrmQuillet::acSEditExecute() {}

// Not wired yet: backup now, and the list of stored copies.
void TfrmQuillet::acBackupExecute() {}
void TfrmQuillet::acRestoreExecute() {}
void TfrmQuillet::miRestoreClick(int) {}

// Not wired yet: starting the target.
void TfrmQuillet::acRunExecute() {}

} // namespace quillet
