#pragma once
// The unattended launch: backup, startup folder, program start, then its journal line and, when
// something went wrong, a notice (Windows only).
#include "backup/file_bck_utils.h"
#include "backup/free_space_win.h"
#include "launcher/launch_report.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

// Where a launch's notice goes: the notification area, or a record in a test build.
using TNoticeSink = std::function<void(const TNotice&)>;

// The store's two steps that reach the copies' place before the start: the capture of the copy, and,
// when there is no room for one, whether the newest copy holds the data file already.
bool CaptureCopy(TBackupInProgress& backup, const std::wstring& dataFile, int backupCount, const std::wstring& dest);
bool NewestCopyHoldsDataFile(const std::wstring& dataFile, int backupCount, const std::wstring& dest);

// Every call that reaches the copies' place before the program starts: the system's, or a test's that
// counts the calls made to a place that does not answer.
struct TPreStartCalls {
    TRoomCalls room;
    bool (*capture)(TBackupInProgress& backup, const std::wstring& dataFile, int backupCount,
                    const std::wstring& dest) = CaptureCopy;
    bool (*holdsDataFile)(const std::wstring& dataFile, int backupCount,
                          const std::wstring& dest) = NewestCopyHoldsDataFile;
    // Called right after the start request, before the copy is finished: a test build ends the launch
    // there, as a logoff or a crash would.
    void (*afterStart)() = nullptr;
};

// Runs the launch for the given arguments. An exception ends it in one message box. Failures that come
// back as results (copy, folder change, start) go to the journal and, after the start, to one notice.
void RunUnattended(const std::vector<std::wstring>& args);
void RunUnattended(const std::vector<std::wstring>& args, const TNoticeSink& notify);
// The same with the calls before the start given.
void RunUnattended(const std::vector<std::wstring>& args, const TNoticeSink& notify, const TPreStartCalls& calls);

// The shortcut that started this process, when Windows names it (STARTF_TITLEISLINKNAME); else empty.
std::wstring LinkThatStartedLaunch();

// The newest stored copy of a data file, by the launch's count and destination; none when there is none.
std::optional<TNewestCopy> NewestCopy(const std::wstring& dataFile, int backupCount, const std::wstring& dest);

// The launcher's one exception handler: a std::exception from steps ends them in a message box
// with no owner, the exception's text, the caption "Quillet" and style 0. Other exceptions pass.
void RunGuarded(const std::function<void()>& steps);

// The text of an exception message for the box: UTF-8 when it is valid UTF-8, else ANSI.
std::wstring WideFromExceptionText(const char* text);

} // namespace quillet
