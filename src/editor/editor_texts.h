#pragma once
// Every text the editor shows the user, in one place. Portable.
#include <string>

namespace quillet {

inline constexpr wchar_t kAppTitle[] = L"Quillet";

// The three fixed items of the Open button's menu.
inline constexpr wchar_t kMenuStartMenuUser[] = L"Start menu (user)";
inline constexpr wchar_t kMenuStartMenuAllUsers[] = L"Start menu (all users)";

// The file dialogs: title, and the filter as description/pattern pairs joined by '|'.
struct TDialogTexts {
    const wchar_t* title;
    const wchar_t* filter;
};
inline constexpr TDialogTexts kOdLinkTexts{L"Open shortcut", L"Shortcut files (*.lnk)|*.lnk|All files (*.*)|*.*"};
inline constexpr TDialogTexts kOdAppTexts{
    L"Select target to run", L"Executable files (*.exe, *.bat, *.com)|*.exe;*.bat;*.com|All files (*.*)|*.*"};
inline constexpr TDialogTexts kOdDataTexts{L"Select source to backup", L"All files (*.*)|*.*"};
inline constexpr TDialogTexts kSdLinkTexts{L"Save shortcut", L"Shortcut files (*.lnk)|*.lnk|All files (*.*)|*.*"};

// What the four "..." buttons are called for a screen reader; their captions stay "...".
inline constexpr wchar_t kBrowseDataFileName[] = L"Browse for the data file";
inline constexpr wchar_t kBrowseCopiesFolderName[] = L"Browse for the folder for the copies";
inline constexpr wchar_t kBrowseTargetName[] = L"Browse for the program to run";
inline constexpr wchar_t kBrowseStartupFolderName[] = L"Browse for the startup folder";
// The count field follows its radio button, not a label: it is named after the choice it belongs to.
inline constexpr wchar_t kCountFieldName[] = L"Defined backups number";

// The count field's range, which its tooltip and its accessible description state.
inline constexpr int kCountLowest = 1;
inline constexpr int kCountHighest = 1024;
inline constexpr wchar_t kCountFieldHint[] = L"How many numbered copies to keep: 1 to 1024";

// The About box's eleven lines, joined by CR LF; version: the release, as "1.2.3".
std::wstring AboutText(const std::wstring& version);
// The release this build is.
std::wstring ProgramVersion();

// The question before typed edits would be dropped: "Save changes to <name>?", or "to a new shortcut"
// when the fields belong to no shortcut file yet.
std::wstring SaveChangesText(const std::wstring& shortcutName);

} // namespace quillet

// ---- The message boxes of Backup, Restore and Run ----
namespace quillet {

// How a box looks: information (OK), warning (OK), the question before a restore (warning, Yes and
// No, Yes default), a question whose Yes the person may regret, such as one that loses a file for good
// (warning, Yes and No, No default), or the question before typed edits are dropped (warning, Yes, No
// and Cancel, Yes default).
enum class TBoxKind { Information, Warning, Question, RiskyQuestion, SaveQuestion };
struct TBoxText {
    std::wstring text;
    TBoxKind kind;
};

// Backup: the copy's path is "?" when none was named.
TBoxText BackupSucceededBox(const std::wstring& source, const std::wstring& copy);
TBoxText BackupFailedBox(const std::wstring& source, const std::wstring& copy, const std::wstring& reason);
TBoxText BackupCancelledBox(const std::wstring& source, const std::wstring& copy);
// The data file has not changed since its newest copy, which is named.
TBoxText BackupUnchangedBox(const std::wstring& source, const std::wstring& newestCopy);
// The data file is empty and its newest copy (named) is not: copy it all the same? No is the default.
TBoxText BackupEmptyQuestionBox(const std::wstring& source, const std::wstring& newestCopy);
// Restore.
TBoxText NothingToRestoreBox();
// The Restore list found nothing because the folder of the copies does not answer (a share that is
// offline, a stick that is not plugged in): not the same as having no copies.
TBoxText CopiesOutOfReachBox(const std::wstring& folder, const std::wstring& reason);
TBoxText RestoreWithoutSourceBox();
TBoxText StoredCopyMissingBox(const std::wstring& copy);
// What the question before a restore says of the two files: the copy's date, time and size, the data
// file's (or that it does not exist now), and whether the Recycle Bin will keep the data file.
struct TRestoreFacts {
    std::wstring copyTime, copySize;
    bool dataExists = false;
    std::wstring dataTime, dataSize;
    bool dataToBin = true;
};
TBoxText RestoreQuestionBox(const std::wstring& copy, const std::wstring& dataFile, const TRestoreFacts& facts);
// Where the data file that a restore replaced is now.
enum class TPreviousFile { None, InBin, DeletedForGood };
TBoxText RestoreSucceededBox(const std::wstring& copy, const std::wstring& dataFile,
                             TPreviousFile previous = TPreviousFile::None);
// previousInBin: the data file went to the Recycle Bin before the last step failed.
TBoxText RestoreFailedBox(const std::wstring& copy, const std::wstring& dataFile, const std::wstring& reason,
                          bool previousInBin);
TBoxText RestoreFailedBox(const std::wstring& copy, const std::wstring& dataFile, const std::wstring& reason,
                          TPreviousFile previous);
// Asked when the Recycle Bin cannot keep the data file that a restore would replace.
TBoxText RestoreReplaceForGoodBox(const std::wstring& copy, const std::wstring& dataFile);

// An item of the Restore list: the copy's name (marked when it is the simple copy), then a tab, its
// last-write date and time and its size (a menu shows the text after the tab right-aligned).
std::wstring RestoreItemText(const std::wstring& copyName, const std::wstring& dateTime, const std::wstring& size,
                             bool simpleCopy = false);
// The Restore menu's item when there is no copy (shown greyed), and its command that opens the launch
// journal, which follows the copies after a separator.
inline constexpr wchar_t kMenuNothingToRestore[] = L"Nothing to restore";
inline constexpr wchar_t kMenuLaunchJournal[] = L"Open launch &journal";
// The journal has not been written yet (no launch since it was set up, or it was deleted).
TBoxText JournalMissingBox(const std::wstring& journal);
// The journal could not be opened, with the system's reason.
TBoxText JournalFailedBox(const std::wstring& journal, const std::wstring& reason);
TBoxText RestoreCancelledBox(const std::wstring& copy, const std::wstring& dataFile);
// Run: the short box when nothing was started (with why, when the program names something: reason
// empty for an empty program), the long one with the shell's reason.
TBoxText RunCannotExecuteBox(const std::wstring& program, const std::wstring& params, const std::wstring& reason = {});
// Why a program that is a folder was not started.
inline constexpr wchar_t kRunProgramIsFolder[] = L"This is a folder, not a program";
TBoxText RunFailedBox(const std::wstring& program, const std::wstring& params, const std::wstring& reason);

// Save: the questions before a shortcut is saved whose data file is not there or is a folder (the
// path the launch will look at), and the box when the shortcut could not be written (its file, the
// system's reason).
TBoxText SaveMissingSourceBox(const std::wstring& source);
// The program of the Target field is named by a path that is not there, or is a folder.
TBoxText SaveMissingProgramBox(const std::wstring& program);
TBoxText SaveProgramIsFolderBox(const std::wstring& program);
TBoxText SaveSourceIsFolderBox(const std::wstring& source);
TBoxText SaveFailedBox(const std::wstring& shortcutFile, const std::wstring& reason);
// The reason for a failure the system has no text for: its code, as "Error 0x80004005".
std::wstring ErrorCodeText(unsigned long code);

// The progress window of a long copy.
inline constexpr wchar_t kProgressBackupTitle[] = L"Backup";
inline constexpr wchar_t kProgressRestoreTitle[] = L"Restore";
inline constexpr wchar_t kProgressCancel[] = L"Cancel";
// "Copying <from>" and "to <to>".
std::wstring ProgressFromLine(const std::wstring& from);
std::wstring ProgressToLine(const std::wstring& to);

} // namespace quillet

// ---- Save ----
namespace quillet {

// Asked when the file a save will write exists already, in the words of the system's own replace
// question (warning, Yes and No, No default).
TBoxText ReplaceShortcutBox(const std::wstring& file);

} // namespace quillet

// ---- Open ----
namespace quillet {

// A shortcut the person asked to open could not be read: its file and the reason (the system's, or
// kNotAShortcut).
TBoxText OpenFailedBox(const std::wstring& file, const std::wstring& reason);
inline constexpr wchar_t kNotAShortcut[] = L"It is not a shortcut";
// A recent entry whose file is gone (Yes: it leaves the list).
TBoxText RecentGoneBox(const std::wstring& file);

} // namespace quillet
