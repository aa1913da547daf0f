/*
 * Holds the fixed table of action definitions, looked up by TActionId. Decides from the field
 * texts and the editing state which actions may be used; the static_assert keeps the row count
 * equal to TActionId::Count.
 */
#include "editor/actions.h"

#include <iterator>

namespace quillet {

namespace {

constexpr unsigned kVkEscape = 0x1B;

// clang-format off
constexpr TActionDef kActions[] = {
    {TActionId::acNew,     L"New",        L"New shortcut",                       {'N', kModCtrl}, 0},
    {TActionId::acOpen,    L"Open",       L"Open shortcut",                      {'O', kModCtrl}, 1},
    {TActionId::acSave,    L"Save",       L"Save current shortcut",              {'S', kModCtrl}, 2},
    {TActionId::acExit,    L"Exit",       L"Exit",                               {kVkEscape, kModNone}, 3},
    {TActionId::acSEdit,   L"&Properties", L"",                                   {'P', kModAlt}, -1},
    {TActionId::acBackup,  L"Backup",     L"Backup now",                         {}, 4},
    {TActionId::acRestore, L"Restore",    L"Select history archive and restore", {}, 5},
    {TActionId::acAbout,   L"About",      L"",                                   {}, 6},
    {TActionId::acRun,     L"&Run",       L"Run target application now",         {}, -1},
};
// clang-format on
static_assert(std::size(kActions) == static_cast<std::size_t>(TActionId::Count));

} // namespace

std::span<const TActionDef> ActionTable()
{
    return kActions;
}

const TActionDef& ActionDef(TActionId id)
{
    // Indexing by the enum's value needs the rows in TActionId order; the static_assert checks
    // only their number.
    return kActions[static_cast<int>(id)];
}

bool ActionAvailable(TActionId id, const TAvailabilityInputs& in)
{
    // Save needs Source and Target, Properties a file being edited, Backup and Restore a Source,
    // Run a Target; the rest are always available.
    switch (id) {
    case TActionId::acSave:
        return !in.source.empty() && !in.target.empty();
    case TActionId::acSEdit:
        return in.editingFile;
    case TActionId::acBackup:
    case TActionId::acRestore:
        return !in.source.empty();
    case TActionId::acRun:
        return !in.target.empty();
    default:
        return true;
    }
}

} // namespace quillet
