#pragma once
// The system's Common Item Dialog (the open and save dialogs of Windows Vista and later, and its
// folder picker) run modally for an owner window: opened on the owner's monitor, with the caller's
// close query asked in IFileDialogEvents::OnFileOk. Windows only.
//
// Every dialog that opens, the older fallbacks included, is described to an observer that tests can
// set: its kind, options, owner, and the file name and folder it shows.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

enum class TDialogKind { Open, Save, Folder };

struct TDialogFilterPair {
    std::wstring description;
    std::wstring patterns; // ';' between patterns
};

struct TItemDialogRequest {
    TDialogKind kind = TDialogKind::Open;
    HWND owner = nullptr;
    std::wstring title;
    std::vector<TDialogFilterPair> filters; // the first one is selected
    // FOS_* options set on top of the dialog's own defaults, and those taken off them.
    DWORD addOptions = 0;
    DWORD removeOptions = 0;
    std::wstring fileName; // the name proposed; empty: none
    std::wstring folder;   // the folder it opens in; empty or missing: the dialog's own choice
    // Where the dialog's top-left corner goes; without one it opens where the system puts it. Either
    // way it ends wholly on the work area of the owner's monitor.
    std::optional<POINT> origin;
    // The close query, asked with the dialog's window and the chosen item's full path when the user
    // confirms: false keeps the dialog open, so that the user can choose again. It may put another
    // path in place of the chosen one (an extension added, say): that one is the dialog's result.
    std::function<bool(HWND dialog, std::wstring& path)> canClose;
};

enum class TDialogOutcome { Chosen, Cancelled, Unavailable };

// Runs the dialog; Chosen puts the chosen item's full path into `chosen`. Unavailable: the dialog
// could not be created (the system has none), and the caller falls back to an older one.
TDialogOutcome RunItemDialog(const TItemDialogRequest& request, std::wstring& chosen);

// What one dialog shows as it opens.
struct TDialogRecord {
    TDialogKind kind = TDialogKind::Open;
    bool itemDialog = true; // false: an older dialog, where the Common Item Dialog cannot be created
    HWND window = nullptr;  // the dialog's window, when known
    HWND owner = nullptr;
    std::wstring title;
    DWORD options = 0; // FOS_* as the dialog has them (the older dialogs: the same meaning, translated)
    std::wstring fileName;
    std::wstring folder; // the folder it shows, without a trailing backslash except at a drive's root
};

// A seam for tests: called once for every dialog as it opens; null (the default) records nothing.
void SetDialogObserver(std::function<void(const TDialogRecord&)> observer);
void ReportDialogShown(const TDialogRecord& record);
// A seam for tests: the Common Item Dialog counts as unavailable, so that the fallbacks run.
void SetItemDialogUnavailable(bool unavailable);
bool ItemDialogUnavailable();
// A seam for tests: the work area the dialogs are kept on, instead of that of the owner's monitor
// (Wine gives one monitor only).
void SetDialogWorkArea(std::optional<RECT> area);
// The work area of the monitor that holds most of the window (the nearest one; the primary one for
// no window), or the one a test set.
RECT DialogWorkArea(HWND owner);

} // namespace quillet
