// The DLL search of quillet.exe: a DLL named like one the editor delay-loads (msimg32.dll), planted
// beside the program and in its current folder, is never loaded; the system's is. The control case,
// the same program built without the hardening, must load the one planted beside it: otherwise this
// test could not see a planted load at all. (The current folder comes after the system folder in the
// default search, under Wine as on Windows, so without the hardening a file planted only there is not
// loaded for a system DLL's name either: no control case can show it.)
#include "../file_fixture.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

using quillet::Exists;
using quillet::RemoveTree;
using quillet::WinePath;

constexpr DWORD kPlantedExitCode = 0x7A17; // the planted DLL ends the process with it
constexpr wchar_t kPlantedName[] = L"msimg32.dll";

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// A program copied into its own folder, with a current folder beside it; the planted DLL goes into
// either or both.
class Planting {
public:
    Planting(const char* exe, bool besideProgram, bool inCurrentFolder)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"quillet-dll-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter_);
        RemoveTree(root_);
        appFolder_ = root_ + L"\\app";
        here_ = root_ + L"\\data";
        CreateDirectoryW(root_.c_str(), nullptr);
        CreateDirectoryW(appFolder_.c_str(), nullptr);
        CreateDirectoryW(here_.c_str(), nullptr);
        program_ = appFolder_ + L"\\quillet.exe";
        copied_ = CopyFileW(WinePath(exe).c_str(), program_.c_str(), FALSE) != 0;
        const std::wstring planted = WinePath(PLANTED_DLL_PATH);
        if (besideProgram)
            copied_ = copied_ && CopyFileW(planted.c_str(), (appFolder_ + L"\\" + kPlantedName).c_str(), FALSE);
        if (inCurrentFolder)
            copied_ = copied_ && CopyFileW(planted.c_str(), (here_ + L"\\" + kPlantedName).c_str(), FALSE);
    }
    ~Planting() { RemoveTree(root_); }
    Planting(const Planting&) = delete;
    Planting& operator=(const Planting&) = delete;

    bool Ready() const { return copied_; }
    const std::wstring& Program() const { return program_; }
    const std::wstring& CurrentFolder() const { return here_; }
    bool LoadedBesideProgram() const { return Exists(appFolder_ + L"\\" + kPlantedName + L".loaded"); }
    bool LoadedFromCurrentFolder() const { return Exists(here_ + L"\\" + kPlantedName + L".loaded"); }

private:
    static inline int counter_ = 0;
    std::wstring root_, appFolder_, here_, program_;
    bool copied_ = false;
};

// Under Wine, a DLL that Wine implements itself is taken from Wine even when the search finds a file
// of that name first; a per-program override (native first) for quillet.exe makes the search decide,
// as on Windows. The environment's WINEDLLOVERRIDES does not reach a process that a Windows process
// starts, so the override goes where Wine reads it for each program. Windows ignores the key.
class NativeFirst {
public:
    NativeFirst()
    {
        const std::wstring name = kPlantedName;
        const std::wstring value = name.substr(0, name.size() - 4);
        overrideSet_ = RegSetKeyValueW(HKEY_CURRENT_USER, kKey, value.c_str(), REG_SZ, L"native,builtin",
                               sizeof L"native,builtin") == ERROR_SUCCESS;
    }
    ~NativeFirst() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }
    NativeFirst(const NativeFirst&) = delete;
    NativeFirst& operator=(const NativeFirst&) = delete;
    bool Set() const { return overrideSet_; }

private:
    static constexpr wchar_t kAppKey[] = L"Software\\Wine\\AppDefaults\\quillet.exe";
    static constexpr wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\quillet.exe\\DllOverrides";
    bool overrideSet_ = false;
};

// Starts the editor (no arguments) from its folder, in the planting's current folder.
class Editor {
public:
    explicit Editor(const Planting& planting)
    {
        std::wstring line = L"\"" + planting.Program() + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        started_ = CreateProcessW(planting.Program().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  planting.CurrentFolder().c_str(), &si, &process_) != 0;
    }
    ~Editor()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool Started() const { return started_; }

    // The editor's visible main window, or null once the process has ended or after 30 seconds.
    HWND WaitForWindow() const
    {
        for (int i = 0; i < 300; ++i) {
            HWND found = nullptr;
            struct Search {
                DWORD pid;
                HWND* found;
            } search{process_.dwProcessId, &found};
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(p);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    wchar_t title[64] = {};
                    GetWindowTextW(w, title, 64);
                    if (pid == s->pid && IsWindowVisible(w) && std::wstring(title) == L"Quillet") {
                        *s->found = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (found)
                return found;
            if (WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0)
                return nullptr;
        }
        return nullptr;
    }

    // The full paths of the modules loaded in the editor's process, in lower case.
    std::vector<std::wstring> Modules() const
    {
        std::vector<std::wstring> out;
        const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
        if (snap == INVALID_HANDLE_VALUE)
            return out;
        MODULEENTRY32W m = {};
        m.dwSize = sizeof m;
        for (BOOL more = Module32FirstW(snap, &m); more; more = Module32NextW(snap, &m))
            out.push_back(Lower(m.szExePath));
        CloseHandle(snap);
        return out;
    }

    // The exit code after the process has ended within the time given; STILL_ACTIVE otherwise.
    DWORD ExitCode(DWORD milliseconds) const
    {
        WaitForSingleObject(process_.hProcess, milliseconds);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};

std::wstring Named(const std::vector<std::wstring>& modules, const std::wstring& name)
{
    for (const std::wstring& m : modules)
        if (m.size() > name.size() && m.compare(m.size() - name.size(), name.size(), name) == 0 &&
            m[m.size() - name.size() - 1] == L'\\')
            return m;
    return L"";
}

TEST(DllSearch, ControlCaseLoadsTheDllPlantedBesideTheProgram)
{
    Planting planting(UNHARDENED_EXE_PATH, true, false);
    ASSERT_TRUE(planting.Ready());
    NativeFirst nativeFirst;
    ASSERT_TRUE(nativeFirst.Set());
    Editor editor(planting);
    ASSERT_TRUE(editor.Started());
    EXPECT_EQ(editor.ExitCode(30000), kPlantedExitCode);
    EXPECT_TRUE(planting.LoadedBesideProgram());
}

TEST(DllSearch, HardenedProgramLoadsOnlyTheSystemsDlls)
{
    Planting planting(QUILLET_EXE_PATH, true, true);
    ASSERT_TRUE(planting.Ready());
    NativeFirst nativeFirst;
    ASSERT_TRUE(nativeFirst.Set());
    Editor editor(planting);
    ASSERT_TRUE(editor.Started());
    const HWND window = editor.WaitForWindow();
    ASSERT_NE(window, nullptr) << "the editor ended or showed no window, exit code " << editor.ExitCode(0);
    // The DLL is delay-loaded by the first painting, which may come some time after the window shows
    // on a loaded machine: wait for it to be loaded from wherever the search finds it.
    std::vector<std::wstring> modules = editor.Modules();
    for (int i = 0; i < 200 && Named(modules, L"msimg32.dll").empty() && editor.ExitCode(0) == STILL_ACTIVE; ++i) {
        Sleep(100);
        modules = editor.Modules();
    }

    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // The editor did ask for the DLL, and got the system's.
    std::wstring loaded;
    for (const std::wstring& m : modules)
        loaded += m + L"\n";
    EXPECT_EQ(Named(modules, L"msimg32.dll"), Lower(system) + L"\\msimg32.dll") << "loaded:\n" << loaded;
    EXPECT_FALSE(planting.LoadedBesideProgram());
    EXPECT_FALSE(planting.LoadedFromCurrentFolder());
    // The other system DLLs still come as the manifest and the editor want them: the common controls
    // of version 6 from the side-by-side store, the imaging component for the toolbar pictures.
    EXPECT_NE(Named(modules, L"comctl32.dll").find(L"\\winsxs\\"), std::wstring::npos);
    EXPECT_EQ(Named(modules, L"windowscodecs.dll"), Lower(system) + L"\\windowscodecs.dll");

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(editor.ExitCode(20000), 0u);
}

} // namespace
