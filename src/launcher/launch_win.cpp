#include "launcher/launch_win.h"

#include "backup/file_bck_utils.h"
#include "launcher/launch_line.h"
#include "shell/file_exists.h"
#include "shell/path_parts.h"
#include "shell/shell_execute.h"

#include <windows.h>

#include <exception>
#include <string>

namespace quillet {
namespace {

// How long a launch with a copy to finish waits for the started program to be ready for input.
constexpr unsigned long kStartSettleMs = 5000;

} // namespace

std::wstring WideFromExceptionText(const char* text)
{
    const int length = static_cast<int>(std::char_traits<char>::length(text));
    if (length == 0)
        return {};
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int size = MultiByteToWideChar(codePage, flags, text, length, nullptr, 0);
        if (size <= 0)
            continue;
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(codePage, flags, text, length, wide.data(), size);
        return wide;
    }
    return {};
}

void RunGuarded(const std::function<void()>& steps)
{
    try {
        steps();
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, WideFromExceptionText(e.what()).c_str(), L"Quillet", 0);
    }
}

void RunUnattended(const std::vector<std::wstring>& args)
{
    RunGuarded([&args] {
        TLaunchArgs launch = ParseLaunchArgs(args);
        if (launch.StartupFolder.empty())
            launch.StartupFolder = DefaultStartupFolder(launch.Target);

        // The copy is captured whole under its temporary name before the folder changes, so relative
        // data and destination paths are taken from the folder the process was started in; from
        // then on the backup holds absolute paths.
        TBackupInProgress backup;
        const bool captured = backup.Capture(launch.BackupSource, launch.BackupCount, launch.BackupDest);

        // A bare drive is its root: "C:" alone would keep the folder last current on that drive.
        const std::wstring startIn = FolderToMakeCurrent(launch.StartupFolder);
        if (IsFolder(startIn))
            SetCurrentDirectoryW(startIn.c_str());

        // The data file's state is safe once captured: the program need not wait for the flush, the
        // move into place and the rotation. No folder is passed: the program inherits the current
        // folder set above. The flush waits until the program is up (for a few seconds at most): a
        // flush of a large copy stalls other processes' file work meanwhile (under Wine on ext4 the
        // program's start waited for the whole flush).
        if (captured)
            ShellExecuteFileAndAwaitStart(launch.Target, launch.TargetParams, L"", SW_SHOW, kStartSettleMs);
        else
            ShellExecuteFile(launch.Target, launch.TargetParams, L"", SW_SHOW);

        if (captured)
            backup.Finish();
    });
}

} // namespace quillet
