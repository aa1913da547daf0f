#pragma once
// Which action each toolbar and field button shows: the window creates, labels, enables and routes
// those buttons by this table.
#include "editor/actions.h"
#include "editor/form_layout.h"

namespace quillet {

// Which action a control shows.
struct TActionLink {
    TCtl control;
    TActionId action;
};
inline constexpr TActionLink kActionLinks[] = {
    {TCtl::agbNew, TActionId::acNew},         {TCtl::agbOpen, TActionId::acOpen},
    {TCtl::agbSave, TActionId::acSave},       {TCtl::agbBackup, TActionId::acBackup},
    {TCtl::agbRestore, TActionId::acRestore}, {TCtl::agbAbout, TActionId::acAbout},
    {TCtl::sbRun, TActionId::acRun},          {TCtl::sbProps, TActionId::acSEdit},
};

} // namespace quillet
