#pragma once
// The editor's named actions and the one rule that decides which of them are available. Portable.
#include <span>
#include <string_view>

namespace quillet {

enum class TActionId { acNew, acOpen, acSave, acExit, acSEdit, acBackup, acRestore, acAbout, acRun, Count };
inline constexpr int kActionCount = static_cast<int>(TActionId::Count);

enum TShortcutMods : unsigned { kModNone = 0, kModCtrl = 1, kModAlt = 2, kModShift = 4 };

struct TShortcut {
    unsigned key = 0; // a virtual-key code (letters are their upper-case character); 0: none
    unsigned mods = kModNone;
};

// caption (with its access key where a push button shows it), hint (empty: none), shortcut, picture
// index (-1: none).
struct TActionDef {
    TActionId id;
    const wchar_t* caption;
    const wchar_t* hint;
    TShortcut shortcut;
    int picture;
};

std::span<const TActionDef> ActionTable();
const TActionDef& ActionDef(TActionId id);

// What availability depends on: the texts of the source and target fields and whether a shortcut
// file is being edited. Nothing is trimmed: blanks count as text.
struct TAvailabilityInputs {
    std::wstring_view source;
    std::wstring_view target;
    bool editingFile = false;
};

bool ActionAvailable(TActionId id, const TAvailabilityInputs& in);

} // namespace quillet
