#pragma once
// What the window's command tests share: the form with a data file in a fresh folder, the Restore
// menu driven while it is open, and small file helpers.
#include "form_fixture.h"

#include "backup/file_bck_utils.h"
#include "backup/restore_file.h"
#include "editor/editor_texts.h"
#include "shell/shell_execute.h"
#include "shortcuts/shell_linker.h"
#include "widgets/copy_progress.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

// Allocations on this thread fail while set (editor_commands_test.cpp replaces operator new): the
// progress routine meets a full heap.
extern thread_local bool tFailAllocations;

namespace quillet::test {

inline std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in a folder that are no folders themselves.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), ec))
        if (!entry.is_directory())
            names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::wstring Env(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(value) : std::wstring();
}

inline std::wstring CurrentFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

// What happened while the Restore menu was open.
struct TMenuSeen {
    bool shown = false;
    std::vector<std::wstring> captions; // as the menu holds them
    bool buttonDown = false;            // the Restore button looked pressed
    POINT menuAt{};                     // the menu window's top-left corner
};

struct TMenuChoice {
    TfrmQuillet* form;
    int choose;
    TMenuSeen* seen;
};
inline TMenuChoice* gMenuChoice = nullptr;

inline void CALLBACK ChooseFromMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    const HWND popup = FindWindowW(L"#32768", nullptr);
    if (!gMenuChoice || !popup || !IsWindowVisible(popup))
        return; // not open yet: the timer comes again
    KillTimer(nullptr, id);
    TMenuSeen& seen = *gMenuChoice->seen;
    seen.shown = true;
    const HMENU menu = gMenuChoice->form->RestoreMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[1024] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
        seen.captions.push_back(text);
    }
    seen.buttonDown = gMenuChoice->form->Glow(TCtl::agbRestore)->State() == TGlowState::Down;
    RECT r{};
    GetWindowRect(popup, &r);
    seen.menuAt = {r.left, r.top};
    // Down to the wanted item and Enter, as a user would with the keyboard; Esc closes it unused.
    if (gMenuChoice->choose < 0) {
        PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    for (int i = 0; i <= gMenuChoice->choose; ++i)
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
}

class CommandTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        data_ = folder_.Path(L"books.db");
        WriteTextFile(data_, "version 1");
    }

    // Runs the Restore command; while its menu is open, records it and picks an item (-1: none).
    TMenuSeen DropRestore(int choose)
    {
        TMenuSeen seen;
        TMenuChoice choice{&Form(), choose, &seen};
        gMenuChoice = &choice;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &ChooseFromMenu);
        Form().Execute(TActionId::acRestore);
        KillTimer(nullptr, timer);
        // The chosen item's command follows the menu.
        Pump(&Form());
        gMenuChoice = nullptr;
        return seen;
    }

    // The same through a click on the Restore button, as the person at the window does it: nothing
    // (shown false) when the button is disabled.
    TMenuSeen ClickRestore(int choose)
    {
        TMenuSeen seen;
        Form().UpdateActions();
        const HWND button = Form().Ctl(TCtl::agbRestore);
        if (!IsWindowEnabled(button))
            return seen;
        TMenuChoice choice{&Form(), choose, &seen};
        gMenuChoice = &choice;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &ChooseFromMenu);
        RECT r{};
        GetClientRect(button, &r);
        const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageW(button, WM_LBUTTONUP, 0, middle);
        KillTimer(nullptr, timer);
        Pump(&Form());
        gMenuChoice = nullptr;
        return seen;
    }

    // Runs an action with the boxes it opens answered in order; returns what was seen.
    std::vector<TSeenDialog> Run(TActionId id, std::initializer_list<int> buttons = {IDOK})
    {
        DialogScript script;
        for (int b : buttons)
            script.Answer({L"", b});
        Form().UpdateActions();
        Form().Execute(id);
        Pump(&Form());
        return script.Seen();
    }

    void Source(const std::wstring& source, const std::wstring& dest, int count)
    {
        Form().SetText(TCtl::edBSrc, source);
        Form().SetText(TCtl::edBDest, dest);
        SendMessageW(Form().Ctl(count ? TCtl::rbBCount : TCtl::rbBOne), BM_CLICK, 0, 0);
        if (count)
            Form().SetCountPosition(count);
    }

    TempFolder folder_;
    std::wstring data_;
};

inline HICON Icon(LPCWSTR which)
{
    return LoadIconW(nullptr, which);
}


} // namespace quillet::test
