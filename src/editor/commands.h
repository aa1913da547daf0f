#pragma once
// The editor's commands as functions over the fields (Backup now, the Restore list and the restore of
// one copy, Run, Save). Each decides which file it touches, which box it shows and in which order; what
// it needs from the person at the window comes through TCommandUser, so a test can stand in for the
// window. Windows only.
#include "editor/editor_texts.h"
#include "backup/restore_file.h"
#include "launcher/launch_line.h"
#include "shortcuts/shell_linker.h"
#include "widgets/copy_progress.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

// The fields the commands read: TLaunchFields as the window shows them (simple: "Simple backup" is
// chosen; count: the spinner's position; startupFolder: the Startup folder field).
using TEditorFields = TLaunchFields;

// The backup count the store takes: 0 for the simple copy, otherwise the spinner's position.
int BackupCountOf(const TEditorFields& fields);

// The progress of one copy while it runs: Step answers false once the person has pressed Cancel.
using TCommandProgress = TCopySteps;

// What a command asks of the person at the window.
class TCommandUser {
public:
    virtual ~TCommandUser() = default;
    // A box of information or a warning, with OK.
    virtual void Tell(const TBoxText& box) = 0;
    // The question box: true when the answer is Yes.
    virtual bool Ask(const TBoxText& question) = 0;
    // The progress of a copy, shown with Cancel while the object lives: its title and the two lines
    // that name the files.
    virtual std::unique_ptr<TCommandProgress> StartProgress(const wchar_t* title, const std::wstring& fromLine,
                                                            const std::wstring& toLine) = 0;
    // The window that owns what the shell shows on the person's behalf (its warning before a file is
    // deleted for good); none by default.
    virtual HWND Owner() const { return nullptr; }
};

// Backup now: the data file copied into the store as a launch would, then one box with the outcome.
void BackupNowCommand(const TEditorFields& fields, TCommandUser& user);

// One item of the Restore list: the stored copy it stands for, and its caption (the copy's name, a
// tab, its local date and time and its size).
struct TRestoreItem {
    std::wstring path;
    std::wstring caption;
};

// The Restore list: every stored copy of the data file, whatever the mode (the numbered copies of its
// history folder and the simple copy, marked as such), newest first. When the copies' folder does not
// answer, the person is told so; an empty list without a box means there is nothing to restore.
std::vector<TRestoreItem> RestoreListCommand(const TEditorFields& fields, TCommandUser& user);

// The restore of one listed copy over the data file, after the one question (which names the copy's
// date and size, and the data file's, or that there is none, and where it goes); a second question
// only where the Recycle Bin would not keep the data file it replaces. bin: where the data file goes.
void RestoreCopyCommand(const TEditorFields& fields, const std::wstring& storedCopy, TCommandUser& user);
// What the question before that restore says of the copy and the data file.
TRestoreFacts RestoreFactsOf(const std::wstring& storedCopy, const std::wstring& dataFile, const TRecycleBin& bin);
void RestoreCopyCommand(const TEditorFields& fields, const std::wstring& storedCopy, TCommandUser& user,
                        TRecycleBin& bin);

// Run: the Target field's program started through the shell in the startup folder, handed to the shell
// as the program's folder; the editor's own current folder stays as it was. A box only when it cannot
// start.
void RunCommand(const TEditorFields& fields, TCommandUser& user);

// Before a save, while the Save dialog is open with a confirmed name: the file the save will write is
// the chosen name with ".lnk" for its last extension, whatever the name typed. When that file exists
// the person is asked whether to replace it; false (No) keeps the dialog open, nothing written.
bool SaveMayReplace(const std::wstring& chosen, TCommandUser& user);

// Before a save, ahead of the Save dialog: a data file that is missing (not merely out of reach) or a
// folder is asked about, by the path the launch will look at, and so is a program named by a path with
// a folder that is missing or a folder (a bare name the shell finds on its own is not asked about);
// false (No) ends the save with nothing written and no dialog shown.
bool SaveMayGoAhead(const TEditorFields& fields, TCommandUser& user);

// Save: the fields written as a shortcut to the launching program (programPath) under the chosen file
// name, with ".lnk" as its extension; its other values (icon, show command, hot key, comment) taken
// from link, which is updated to what was written only when the write succeeds; a write that fails is
// told with the system's reason. The result is the shortcut's path, or nothing when nothing was written.
std::optional<std::wstring> SaveCommand(const TEditorFields& fields, const std::wstring& programPath,
                                        const std::wstring& chosen, TLinkInfo& link, TCommandUser& user);

// The data file a launch of the saved shortcut will look for: a relative Source taken from the folder
// the launch starts in (the startup folder, or the target program's folder when that is empty).
std::wstring DataFileAtLaunch(const TEditorFields& fields);
// The program a launch of the saved shortcut will hand to the shell, when it is named by a path with a
// folder: environment references expanded, a relative one taken from the folder the launch starts in.
// Empty for a bare name (which the shell looks for on its own) and an empty Target.
std::wstring ProgramPathAtLaunch(const TEditorFields& fields);

} // namespace quillet
