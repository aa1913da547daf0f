#include "editor/editor_start.h"
#include "launcher/dll_search.h"
#include "launcher/launch_line.h"
#include "launcher/launch_win.h"
#include "launcher/start_mode.h"
#include "shell/file_exists.h"
#ifdef QUILLET_FORCE_HIGH_CONTRAST
#include "widgets/system_look.h"
#endif

#include <windows.h>

#include <string>

// The DLL search is narrowed to the system folder before any code of the program or of its run time
// runs: the loader calls the process's TLS callbacks right after the static imports are in place and
// before the entry point, and this one sorts before the run time's own (.CRT$XLC). Every DLL loaded
// later, the delay-loaded ones of the editor included, then comes from the system folder only.
// QUILLET_KEEP_DLL_SEARCH builds the program without it, for the test that shows a planted DLL would
// otherwise be loaded.
#ifndef QUILLET_KEEP_DLL_SEARCH
namespace {
void NTAPI HardenOnAttach(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        quillet::HardenDllSearch();
}
} // namespace
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK quilletHardenDllSearch = HardenOnAttach;
#endif

#ifdef QUILLET_RECORD_NOTICES
// A test build: a launch's notice is appended to the file named by QUILLET_NOTICE_RECORD (UTF-16, the
// title and the text, then a line of its own holding "."), instead of going to the notification area.
namespace {
void RecordNotice(const quillet::TNotice& notice)
{
    wchar_t record[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"QUILLET_NOTICE_RECORD", record, MAX_PATH))
        return;
    const std::wstring text = notice.title + L"\n" + notice.text + L"\n.\n";
    const HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

// A test build ends the launch right after the program's start when QUILLET_END_AFTER_START is set:
// what a logoff or a crash at that moment leaves behind.
void EndAbruptly()
{
    TerminateProcess(GetCurrentProcess(), 0);
}
} // namespace
#endif

// The process's own command line is cut by the program's token rule, not by the C run time's
// argv nor CommandLineToArgvW: those treat a backslash before a quote as an escape, and a
// launch line such as /BD"C:\My Dir\" would be read wrongly.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
#ifdef QUILLET_FORCE_HIGH_CONTRAST
    // The picture of the high-contrast look: Wine never reports a high-contrast theme.
    quillet::ForceHighContrast(true);
#endif
    const auto args = quillet::ArgsOfCommandLine(GetCommandLineW());
    // One argument naming an existing shortcut file opens it in the editor.
    const std::wstring link = quillet::ShortcutToEdit(args, &quillet::IsFile);
    if (!args.empty() && link.empty()) {
#ifdef QUILLET_RECORD_NOTICES
        quillet::TPreStartCalls calls;
        if (GetEnvironmentVariableW(L"QUILLET_END_AFTER_START", nullptr, 0) != 0)
            calls.afterStart = EndAbruptly;
        quillet::RunUnattended(args, RecordNotice, calls);
#else
        quillet::RunUnattended(args);
#endif
        return 0;
    }
    // Without arguments (or only "") the editor opens; both faces end with exit code 0.
    quillet::RunEditor(instance, link);
    return 0;
}
