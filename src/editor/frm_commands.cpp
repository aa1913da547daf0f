// Commands whose behaviour is not wired yet: the controls exist and the handlers do nothing.
#include "editor/frm_quillet.h"

namespace quillet {

// Not wired yet: the recent list is not written to a settings file.
void TfrmQuillet::FormClose() {}

// Not wired yet: the field pickers.
void TfrmQuillet::sbBSrcClick() {}
void TfrmQuillet::sbBDestClick() {}
void TfrmQuillet::sbRTargetClick() {}
void TfrmQuillet::sbRWorkDirClick() {}

} // namespace quillet
