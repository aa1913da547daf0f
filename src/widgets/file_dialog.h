#pragma once
// One of the editor's file dialogs: the system's open or save dialog (the Common Item Dialog, or the
// older explorer-style one where that cannot be created) with a title, a filter and options, keeping
// its file name and initial folder from one run to the next, and raising a close query when the user
// confirms a file.
#include <windows.h>

#include <functional>
#include <string>

namespace quillet {

class TFileDialog {
public:
    enum class TKind { Open, Save };
    // options: FOS_* options on top of the dialog's defaults; of these FOS_NODEREFERENCELINKS (a
    // chosen shortcut is returned as itself) has a meaning here. The dialogs never ask before
    // overwriting and let a name of a file that is not there through: their callers judge the file.
    TFileDialog(TKind kind, const wchar_t* title, const wchar_t* filter, DWORD options);

    // Runs the dialog modally for owner; true when the user confirmed a file, whose full path is FileName().
    bool Execute(HWND owner);

    const std::wstring& FileName() const { return fileName_; }
    void SetFileName(const std::wstring& name) { fileName_ = name; }
    const std::wstring& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::wstring& dir) { initialDir_ = dir; }
    const std::wstring& Title() const { return title_; }
    DWORD Options() const { return options_; }

    // The caller's own check of the file the user confirmed, asked before the dialog may close, with
    // the dialog's window (to own a question) and the file's full path: false keeps the dialog open,
    // so that the user can choose again. It may put another path in place of the chosen one (an
    // extension added, say), which becomes FileName().
    std::function<bool(HWND dialog, std::wstring& fileName)> onCheckFile;
    // The close query: raised when the dialog closes with a confirmed file, after onCheckFile let it.
    std::function<void()> onCanClose;

private:
    bool ExecuteExplorer(HWND owner);
    // The check and the close query together: whether the dialog may close with this file.
    bool MayClose(HWND dialog, std::wstring& fileName);
    static UINT_PTR CALLBACK HookProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    TKind kind_;
    std::wstring title_;
    std::wstring filter_;
    DWORD options_;
    std::wstring fileName_;
    std::wstring initialDir_;
    std::wstring checkedName_; // the older dialog: the name the check let through
};

} // namespace quillet
