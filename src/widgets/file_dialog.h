#pragma once
// One of the editor's file dialogs: the system's open or save dialog with a title, a filter and
// options, keeping its file name and initial folder from one run to the next, and raising a close
// query when the user confirms a file.
#include <windows.h>

#include <functional>
#include <string>

namespace quillet {

class TFileDialog {
public:
    enum class TKind { Open, Save };
    // flags: OFN_* options on top of the explorer style and the hook this class needs.
    TFileDialog(TKind kind, const wchar_t* title, const wchar_t* filter, DWORD flags);

    // Runs the dialog modally; true when the user confirmed a file, whose full path is FileName().
    bool Execute(HWND owner);

    const std::wstring& FileName() const { return fileName_; }
    void SetFileName(const std::wstring& name) { fileName_ = name; }
    const std::wstring& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::wstring& dir) { initialDir_ = dir; }
    const std::wstring& Title() const { return title_; }
    DWORD Flags() const { return flags_; }

    // Raised when the user confirms a file, before the dialog closes. It cannot refuse.
    std::function<void()> onCanClose;

private:
    static UINT_PTR CALLBACK HookProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    TKind kind_;
    std::wstring title_;
    std::wstring filter_;
    DWORD flags_;
    std::wstring fileName_;
    std::wstring initialDir_;
};

} // namespace quillet
