// The editor's commands without the window: a recording stand-in for the person answers the questions
// and watches the progress, real files under Wine are backed up, restored, started and saved. Each row
// says which boxes and questions come, in which order, and what the files hold at each of them.
#include "editor/commands.h"

#include "../file_fixture.h"
#include "../link_seam.h"

#include "backup/file_bck_utils.h"
#include "backup/fingerprint_win.h"
#include "shell/locale_text.h"
#include "shell/shell_execute.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillet {
namespace {

std::wstring Widen(const std::string& bytes)
{
    return std::wstring(bytes.begin(), bytes.end());
}

// The restore question without its lines about the two files (their dates, sizes and where the data
// file goes), which the tests of order leave to the test of those lines.
std::wstring QuestionHead(const std::wstring& text)
{
    const std::size_t facts = text.find(L"\r\nStored copy: ");
    return facts == std::wstring::npos ? text : text.substr(0, facts);
}

// The person at the window, as a log: each box, question and progress window in order, each followed
// by what the watched file held at that moment.
class TRecordingUser : public TCommandUser {
public:
    std::vector<std::wstring> log;
    std::wstring watched;           // the file whose content each entry shows; none when empty
    bool answerYes = true;          // the answer to the question
    bool cancelAtFirstStep = false; // the progress window's Cancel, pressed at once
    int steps = 0;                  // progress steps seen, over all copies

    void Tell(const TBoxText& box) override
    {
        Note((box.kind == TBoxKind::Warning ? L"warning: " : L"information: ") + box.text);
    }
    bool Ask(const TBoxText& question) override
    {
        Note((question.kind == TBoxKind::Question ? L"question: " : L"not a question: ") +
             (wholeQuestions ? question.text : QuestionHead(question.text)));
        return answerYes;
    }
    bool wholeQuestions = false; // the restore question with its lines about the two files
    std::unique_ptr<TCommandProgress> StartProgress(const wchar_t* title, const std::wstring& fromLine,
                                                    const std::wstring& toLine) override
    {
        Note(L"progress: " + std::wstring(title) + L" | " + fromLine + L" | " + toLine);
        return std::make_unique<TSteps>(*this);
    }

private:
    class TSteps : public TCommandProgress {
    public:
        explicit TSteps(TRecordingUser& user) : user_(user) {}
        bool Step(ULONGLONG, ULONGLONG) override
        {
            ++user_.steps;
            cancelled_ = cancelled_ || user_.cancelAtFirstStep;
            return !cancelled_;
        }
        bool Cancelled() const override { return cancelled_; }

    private:
        TRecordingUser& user_;
        bool cancelled_ = false;
    };

    void Note(const std::wstring& entry)
    {
        log.push_back(watched.empty() ? entry : entry + L" [" + Widen(ReadAll(watched)) + L"]");
    }
};

// A Warning or Information box as the log shows it.
std::wstring Told(const TBoxText& box)
{
    return (box.kind == TBoxKind::Warning ? L"warning: " : L"information: ") + box.text;
}

std::wstring Asked(const TBoxText& box)
{
    return L"question: " + QuestionHead(box.text);
}

// The restore question as the tests of order see it.
TBoxText RestoreQuestionBox(const std::wstring& copy, const std::wstring& dataFile)
{
    return quillet::RestoreQuestionBox(copy, dataFile, {});
}

// A file's last-write time, minutes before now (local and UTC alike for the order).
void SetMinutesAgo(const std::wstring& path, int minutes)
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<ULONGLONG>(minutes) * 60 * 10000000ULL;
    const FILETIME when{t.LowPart, t.HighPart};
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
}

std::wstring Progress(const wchar_t* title, const std::wstring& from, const std::wstring& to)
{
    return L"progress: " + std::wstring(title) + L" | Copying " + from + L" | to " + to;
}

std::wstring CurrentFolder()
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return folder;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + UniqueName(L"qcmd") + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        data_ = folder_ + L"books.db";
        WriteAll(data_, "current");
        startFolder_ = CurrentFolder();
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(startFolder_.c_str());
        SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveTree(folder_.substr(0, folder_.size() - 1));
    }
    TEditorFields Fields(const std::wstring& source, const std::wstring& dest, bool simple, int count = 8) const
    {
        TEditorFields fields;
        fields.simple = simple;
        fields.count = count;
        fields.source = source;
        fields.dest = dest;
        return fields;
    }

    std::wstring folder_; // with its final backslash
    std::wstring data_;
    std::wstring startFolder_;
};

TEST_F(CommandsTest, BackupNowShowsOneBoxAfterTheCopy)
{
    struct Row {
        const wchar_t* what;
        std::function<TEditorFields()> fields;
        std::function<std::vector<std::wstring>()> log;
        std::vector<std::wstring> present; // files under the folder afterwards, with their content
    };
    const std::wstring missing = folder_ + L"missing.db";
    // A drive letter no volume answers to, as an unplugged stick leaves behind.
    std::wstring unplugged;
    for (int i = 25; i >= 3 && unplugged.empty(); --i)
        if (!(GetLogicalDrives() & (1u << i)))
            unplugged = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\Ledger\\books.db";
    ASSERT_FALSE(unplugged.empty());
    const std::wstring bak = data_ + L".bak";
    const std::wstring history = folder_ + L"__history";
    const std::wstring copies = folder_ + L"copies";
    const Row rows[] = {
        {L"simple copy beside the data file",
         [&] { return Fields(data_, L"", true); },
         [&] {
             return std::vector<std::wstring>{Progress(L"Backup", data_, bak) + L" [current]",
                                              Told(BackupSucceededBox(data_, bak)) + L" [current]"};
         },
         {L"books.db=current", L"books.db.bak=current"}},
        {L"numbered copy into __history, the count from the spinner",
         [&] { return Fields(data_, L"", false, 3); },
         [&] {
             return std::vector<std::wstring>{Progress(L"Backup", data_, history + L"\\") + L" [current]",
                                              Told(BackupSucceededBox(data_, history + L"\\books.db.~1~")) +
                                                  L" [current]"};
         },
         {L"__history\\books.db.~1~=current", L"books.db=current"}},
        {L"simple copy into a destination that is made",
         [&] { return Fields(data_, copies, true, 3); },
         [&] {
             return std::vector<std::wstring>{Progress(L"Backup", data_, copies + L"\\books.db.bak") + L" [current]",
                                              Told(BackupSucceededBox(data_, copies + L"\\books.db.bak")) +
                                                  L" [current]"};
         },
         {L"books.db=current", L"copies\\books.db.bak=current"}},
        {L"no such data file: no progress, the reason is the missing file",
         [&] { return Fields(missing, L"", false, 3); },
         [&] {
             return std::vector<std::wstring>{
                 Told(BackupFailedBox(missing, L"", SysErrorMessage(ERROR_FILE_NOT_FOUND))) + L" [current]"};
         },
         {L"books.db=current"}},
        {L"a data file out of reach (an unplugged stick): the system's reason, not a missing file",
         [&] { return Fields(unplugged, L"", false, 3); },
         [&] {
             return std::vector<std::wstring>{
                 Told(BackupFailedBox(unplugged, L"", SysErrorMessage(ERROR_PATH_NOT_FOUND))) + L" [current]"};
         },
         {L"books.db=current"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TRecordingUser user;
        user.watched = data_;
        // An earlier failure's error must not reach the box.
        SetLastError(ERROR_ACCESS_DENIED);
        BackupNowCommand(row.fields(), user);
        EXPECT_EQ(user.log, row.log());

        std::vector<std::wstring> present;
        for (const std::wstring& name : Names(folder_.substr(0, folder_.size() - 1))) {
            if (name.back() != L'\\') {
                present.push_back(name + L"=" + Widen(ReadAll(folder_ + name)));
                continue;
            }
            for (const std::wstring& inner : Names(folder_ + name.substr(0, name.size() - 1)))
                present.push_back(name + inner + L"=" + Widen(ReadAll(folder_ + name + inner)));
        }
        EXPECT_EQ(present, row.present);
        for (const std::wstring& name : Names(folder_.substr(0, folder_.size() - 1)))
            if (name != L"books.db")
                RemoveTree(folder_ + (name.back() == L'\\' ? name.substr(0, name.size() - 1) : name));
    }
}

// The paths the Restore list's items stand for, in order.
std::vector<std::wstring> PathsOf(const std::vector<TRestoreItem>& items)
{
    std::vector<std::wstring> paths;
    for (const TRestoreItem& item : items)
        paths.push_back(item.path);
    return paths;
}

TEST_F(CommandsTest, TheRestoreListTellsWhenThereIsNothing)
{
    // Nothing to restore: an empty list, which the menu says in its own words.
    TRecordingUser user;
    EXPECT_TRUE(RestoreListCommand(Fields(data_, L"", true), user).empty());
    EXPECT_TRUE(user.log.empty());

    // Copies on a stick that is not plugged in are not "nothing": the box says that they cannot be read.
    std::wstring unplugged;
    for (int i = 25; i >= 3 && unplugged.empty(); --i)
        if (!(GetLogicalDrives() & (1u << i)))
            unplugged = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\Ledger\\History";
    ASSERT_FALSE(unplugged.empty());
    TRecordingUser offline;
    EXPECT_TRUE(RestoreListCommand(Fields(data_, unplugged, false, 3), offline).empty());
    EXPECT_EQ(offline.log, std::vector<std::wstring>{
                               Told(CopiesOutOfReachBox(unplugged + L"\\", SysErrorMessage(ERROR_PATH_NOT_FOUND)))});

    // The list holds every copy whatever the mode: the numbered ones in number order, the simple copy
    // placed by its time among them and marked.
    const std::wstring history = folder_ + L"__history\\";
    CreateDirectoryW(history.c_str(), nullptr);
    WriteAll(history + L"books.db.~1~", "first");
    WriteAll(history + L"books.db.~2~", "second");
    WriteAll(history + L"books.db.~3~", "third");
    WriteAll(data_ + L".bak", "stored");
    SetMinutesAgo(history + L"books.db.~1~", 30);
    SetMinutesAgo(data_ + L".bak", 25);
    SetMinutesAgo(history + L"books.db.~2~", 20);
    SetMinutesAgo(history + L"books.db.~3~", 10);
    const std::vector<std::wstring> every{history + L"books.db.~3~", history + L"books.db.~2~", data_ + L".bak",
                                          history + L"books.db.~1~"};
    for (const bool simpleMode : {true, false}) {
        SCOPED_TRACE(simpleMode ? "simple" : "numbered");
        TRecordingUser listed;
        const std::vector<TRestoreItem> items = RestoreListCommand(Fields(data_, L"", simpleMode, 3), listed);
        EXPECT_EQ(PathsOf(items), every);
        EXPECT_TRUE(listed.log.empty());
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[2].caption.substr(0, items[2].caption.find(L'\t')), L"books.db.bak  (simple copy)");
        EXPECT_EQ(items[1].caption.substr(0, items[1].caption.find(L'\t')), L"books.db.~2~");
    }
    // The newest of all may be the simple copy; a copy in a destination folder is found there.
    SetMinutesAgo(data_ + L".bak", 1);
    TRecordingUser newest;
    EXPECT_EQ(PathsOf(RestoreListCommand(Fields(data_, L"", false, 3), newest)).front(), data_ + L".bak");
    const std::wstring dest = folder_ + L"copies";
    CreateDirectoryW(dest.c_str(), nullptr);
    WriteAll(dest + L"\\books.db.bak", "elsewhere");
    TRecordingUser destined;
    EXPECT_EQ(PathsOf(RestoreListCommand(Fields(data_, dest, true), destined)),
              std::vector<std::wstring>{dest + L"\\books.db.bak"});
}

// A data file that is gone (deleted, or lost by a program while saving) is when its copies are needed:
// the list shows them, and the one chosen becomes the data file again.
TEST_F(CommandsTest, ADataFileThatIsGoneIsRestoredFromTheList)
{
    CreateDirectoryW((folder_ + L"__history").c_str(), nullptr);
    WriteAll(folder_ + L"__history\\books.db.~1~", "first");
    WriteAll(folder_ + L"__history\\books.db.~2~", "second");
    WriteAll(data_ + L".bak", "simple");
    ASSERT_TRUE(DeleteFileW(data_.c_str()));

    SetMinutesAgo(data_ + L".bak", 30);
    TRecordingUser simple;
    EXPECT_EQ(PathsOf(RestoreListCommand(Fields(data_, L"", true), simple)),
              (std::vector<std::wstring>{folder_ + L"__history\\books.db.~2~", folder_ + L"__history\\books.db.~1~",
                                         data_ + L".bak"}));
    EXPECT_TRUE(simple.log.empty());

    TRecordingUser user;
    user.watched = data_;
    const std::vector<TRestoreItem> items = RestoreListCommand(Fields(data_, L"", false, 3), user);
    ASSERT_EQ(PathsOf(items),
              (std::vector<std::wstring>{folder_ + L"__history\\books.db.~2~", folder_ + L"__history\\books.db.~1~",
                                         data_ + L".bak"}));
    EXPECT_TRUE(user.log.empty());
    RestoreCopyCommand(Fields(data_, L"", false, 3), items[0].path, user);
    EXPECT_EQ(user.log, (std::vector<std::wstring>{
                            Asked(RestoreQuestionBox(items[0].path, data_)) + L" [<missing>]",
                            Progress(L"Restore", items[0].path, data_) + L" [<missing>]",
                            Told(RestoreSucceededBox(items[0].path, data_, TPreviousFile::None)) + L" [second]"}));
    EXPECT_EQ(ReadAll(data_), "second");
    EXPECT_EQ(ReadAll(folder_ + L"__history\\books.db.~2~"), "second");
}

TEST_F(CommandsTest, TheRestoreAsksOnceThenCopiesThenTells)
{
    const std::wstring copy = data_ + L".bak";
    const std::wstring gone = folder_ + L"gone.bak";
    struct Row {
        const wchar_t* what;
        std::wstring source;
        std::wstring copy;
        bool yes;
        bool readOnly;
        std::vector<std::wstring> log;
        std::string dataAfter;
        bool link = false; // the copy is a symbolic link, as Windows would report it
    };
    const std::wstring accessDenied = SysErrorMessage(ERROR_ACCESS_DENIED);
    const Row rows[] = {
        {L"no data file named: no question",
         L"",
         copy,
         true,
         false,
         {Told(RestoreWithoutSourceBox()) + L" [current]"},
         "current"},
        {L"the chosen copy is gone: no question",
         data_,
         gone,
         true,
         false,
         {Told(StoredCopyMissingBox(gone)) + L" [current]"},
         "current"},
        {L"the chosen copy is a symbolic link: no copy, no question",
         data_,
         copy,
         true,
         false,
         {Told(StoredCopyMissingBox(copy)) + L" [current]"},
         "current",
         true},
        {L"answered No: nothing is copied",
         data_,
         copy,
         false,
         false,
         {Asked(RestoreQuestionBox(copy, data_)) + L" [current]"},
         "current"},
        {L"answered Yes: copied, then told",
         data_,
         copy,
         true,
         false,
         {Asked(RestoreQuestionBox(copy, data_)) + L" [current]", Progress(L"Restore", copy, data_) + L" [current]",
          Told(RestoreSucceededBox(copy, data_, TPreviousFile::InBin)) + L" [stored]"},
         "stored"},
        {L"a read-only data file is refused",
         data_,
         copy,
         true,
         true,
         {Asked(RestoreQuestionBox(copy, data_)) + L" [current]", Progress(L"Restore", copy, data_) + L" [current]",
          Told(RestoreFailedBox(copy, data_, accessDenied, TPreviousFile::None)) + L" [current]"},
         "current"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteAll(data_, "current");
        WriteAll(copy, "stored");
        if (row.readOnly)
            SetFileAttributesW(data_.c_str(), FILE_ATTRIBUTE_READONLY);
        TLinkSeam seam;
        ASSERT_TRUE(seam.Active());
        if (row.link)
            seam.Mark(copy, FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK);
        TRecordingUser user;
        user.watched = data_;
        user.answerYes = row.yes;
        RestoreCopyCommand(Fields(row.source, L"", true), row.copy, user);
        EXPECT_EQ(user.log, row.log);
        EXPECT_EQ(ReadAll(data_), row.dataAfter);
        EXPECT_EQ(ReadAll(copy), "stored") << "the stored copy stays as it was";
        EXPECT_EQ(row.readOnly, (GetFileAttributesW(data_.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    }
}

// Backup now keeps the copy's fingerprint within the command, under its progress (Wine's CopyFileExW
// reports no steps: the steps seen are the fingerprint's), so that the next start reads the data file
// alone.
// An empty data file would take the place of copies that hold data: Backup now asks first, No being the
// default; No changes nothing and shows nothing more, Yes copies it as a launch never would.
TEST_F(CommandsTest, BackupNowAsksBeforeAnEmptyDataFileTakesACopysPlace)
{
    const std::wstring history = folder_ + L"__history\\";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        RemoveTree(history.substr(0, history.size() - 1));
        ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
        WriteAll(history + L"books.db.~1~", "state 1");
        WriteAll(history + L"books.db.~2~", "state 2");
        Sleep(20);
        WriteAll(data_, "");
        TBoxKind asked = TBoxKind::Information;
        struct TKindOfQuestion : TRecordingUser {
            TBoxKind* kind = nullptr;
            bool Ask(const TBoxText& question) override
            {
                *kind = question.kind;
                return TRecordingUser::Ask(question);
            }
        } watching;
        watching.answerYes = yes;
        watching.kind = &asked;
        BackupNowCommand(Fields(data_, L"", false, 2), watching);
        EXPECT_EQ(asked, TBoxKind::RiskyQuestion);
        const std::wstring question =
            L"not a question: " + BackupEmptyQuestionBox(data_, history + L"books.db.~2~").text;
        const std::wstring progress = Progress(L"Backup", data_, history);
        if (yes) {
            EXPECT_EQ(watching.log,
                      (std::vector<std::wstring>{progress, question, progress,
                                                 Told(BackupSucceededBox(data_, history + L"books.db.~3~"))}));
            EXPECT_EQ(Names(history.substr(0, history.size() - 1)),
                      (std::vector<std::wstring>{L"books.db.~2~", L"books.db.~3~"}));
        } else {
            EXPECT_EQ(watching.log, (std::vector<std::wstring>{progress, question}));
            EXPECT_EQ(Names(history.substr(0, history.size() - 1)),
                      (std::vector<std::wstring>{L"books.db.~1~", L"books.db.~2~"}));
        }
    }
}

TEST_F(CommandsTest, BackupNowKeepsTheCopysFingerprintWithinItsProgress)
{
    const std::wstring local = folder_ + L"local";
    ASSERT_TRUE(CreateDirectoryW(local.c_str(), nullptr));
    wchar_t before[MAX_PATH] = {};
    const DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", before, MAX_PATH);
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    TRecordingUser user;
    BackupNowCommand(Fields(data_, L"", false, 3), user);
    SetEnvironmentVariableW(L"LOCALAPPDATA", had ? before : nullptr);

    const std::wstring copy = folder_ + L"__history\\books.db.~1~";
    EXPECT_EQ(user.log, (std::vector<std::wstring>{Progress(L"Backup", data_, folder_ + L"__history\\"),
                                                   Told(BackupSucceededBox(data_, copy))}));
    EXPECT_GE(user.steps, 1);
    const std::vector<TFingerprint> kept = TFingerprintFile(local + L"\\Quillet\\fingerprints.txt").Load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(lstrcmpiW(kept[0].path.c_str(), copy.c_str()), 0) << kept[0].path;
}

// Cancel in the progress window ends either copy with its own box and no file changed (where the
// system's copy reports progress: Wine 8's CopyFileExW never calls the routine).
TEST_F(CommandsTest, CancelEndsTheCopyWithItsOwnBox)
{
    const std::wstring bak = data_ + L".bak";
    TRecordingUser backup;
    backup.watched = data_;
    backup.cancelAtFirstStep = true;
    BackupNowCommand(Fields(data_, L"", true), backup);
    // The copy's fingerprint reports its steps too, after the copy: a copy made although Cancel was
    // pressed at the first step never saw the routine.
    if (backup.steps == 0 || Exists(bak))
        GTEST_SKIP() << "this system's CopyFileExW does not call the progress routine";
    EXPECT_EQ(backup.log, (std::vector<std::wstring>{Progress(L"Backup", data_, bak) + L" [current]",
                                                     Told(BackupCancelledBox(data_, bak)) + L" [current]"}));
    EXPECT_FALSE(Exists(bak));

    WriteAll(bak, "stored");
    TRecordingUser restore;
    restore.watched = data_;
    restore.cancelAtFirstStep = true;
    RestoreCopyCommand(Fields(data_, L"", true), bak, restore);
    EXPECT_EQ(restore.log, (std::vector<std::wstring>{Asked(RestoreQuestionBox(bak, data_)) + L" [current]",
                                                      Progress(L"Restore", bak, data_) + L" [current]",
                                                      Told(RestoreCancelledBox(bak, data_)) + L" [current]"}));
    EXPECT_EQ(ReadAll(data_), "current");
}

TEST_F(CommandsTest, RunChecksTheProgramAndLeavesTheCurrentFolderAlone)
{
    const std::wstring notProgram = folder_ + L"bad.exe";
    WriteAll(notProgram, "not a program");
    const std::wstring work = folder_ + L"work";
    CreateDirectoryW(work.c_str(), nullptr);
    struct Row {
        const wchar_t* what;
        std::wstring target;
        std::wstring startupFolder;
        std::wstring box;
    };
    const Row rows[] = {
        {L"no target: the short box has no reason", L"", work, Told(RunCannotExecuteBox(L"", L""))},
        {L"no such program, not looked up on the search path", L"notepad.exe -a", work,
         Told(RunCannotExecuteBox(L"notepad.exe", L"-a", SysErrorMessage(ERROR_FILE_NOT_FOUND)))},
        {L"a program in a folder that is not there", L"\"" + folder_ + L"gone\\x.exe\"", work,
         Told(RunCannotExecuteBox(folder_ + L"gone\\x.exe", L"", SysErrorMessage(ERROR_PATH_NOT_FOUND)))},
        {L"a folder for a program", work + L" -a", L"", Told(RunCannotExecuteBox(work, L"-a", kRunProgramIsFolder))},
        // The startup folder goes to the shell as the program's; the editor's own folder stays.
        {L"the shell refuses the file, with a startup folder", notProgram + L" -x", work,
         Told(RunFailedBox(notProgram, L"-x", SysErrorMessage(ERROR_BAD_EXE_FORMAT)))},
        {L"no startup folder: the program's own", L"\"" + notProgram + L"\"", L"",
         Told(RunFailedBox(notProgram, L"", SysErrorMessage(ERROR_BAD_EXE_FORMAT)))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetCurrentDirectoryW(startFolder_.c_str());
        TEditorFields fields = Fields(L"", L"", true);
        fields.target = row.target;
        fields.startupFolder = row.startupFolder;
        TRecordingUser user;
        RunCommand(fields, user);
        EXPECT_EQ(user.log, std::vector<std::wstring>{row.box});
        EXPECT_EQ(CurrentFolder(), startFolder_);
    }
}

TEST_F(CommandsTest, SaveWritesTheFieldsAsAShortcutToTheProgram)
{
    const std::wstring program = L"C:\\Tools\\quillet.exe";
    struct Row {
        const wchar_t* what;
        std::wstring chosen;   // relative to the folder
        std::wstring iconPath; // the link's icon before the save
        bool simple;
        std::wstring startupFolder;
        std::wstring saved; // relative to the folder
        std::wstring arguments;
        std::wstring iconAfter;
    };
    const std::wstring source = L"/BS" + data_ + L" /BD";
    const Row rows[] = {
        {L"numbered, the icon taken from the program", L"Ledger.lnk", L"", false, L"D:\\Work", L"Ledger.lnk",
         L"/OC5 " + source + L" /ADD:\\Work \"C:\\My Apps\\ledger.exe\" -x", L"C:\\My Apps\\ledger.exe"},
        {L"simple, another extension becomes .lnk, the icon kept", L"Ledger.txt", L"C:\\icons\\own.ico", true, L"",
         L"Ledger.lnk", L"/OS " + source + L" \"C:\\My Apps\\ledger.exe\" -x", L"C:\\icons\\own.ico"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TEditorFields fields = Fields(data_, L"", row.simple, 5);
        fields.target = L"\"C:\\My Apps\\ledger.exe\" -x";
        fields.startupFolder = row.startupFolder;
        TLinkInfo link;
        link.IconPath = row.iconPath;
        link.IconIndex = 3;
        TRecordingUser user; // the data file is there: nothing is asked or told
        const std::optional<std::wstring> result = SaveCommand(fields, program, folder_ + row.chosen, link, user);
        ASSERT_TRUE(result);
        EXPECT_TRUE(user.log.empty());
        const std::wstring saved = *result;
        EXPECT_EQ(saved, folder_ + row.saved);
        EXPECT_EQ(link.Arguments, row.arguments);
        EXPECT_EQ(link.Path, program);

        TLinkInfo written;
        ASSERT_TRUE(GetLinkInfo(saved, written));
        EXPECT_EQ(written.Path, program);
        EXPECT_EQ(written.Arguments, row.arguments);
        EXPECT_EQ(written.WorkDir, row.startupFolder);
        EXPECT_EQ(written.IconPath, row.iconAfter);
        EXPECT_EQ(written.IconIndex, row.iconPath.empty() ? 0 : 3);
        DeleteFileW(saved.c_str());
    }
}

// A drive letter that names no drive here.
std::wstring DriveNotThere()
{
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
        if (!(drives & (1u << (letter - L'A'))))
            return std::wstring(1, letter) + L":";
    return {};
}

TEST_F(CommandsTest, SaveAsksFirstWhenTheDataFileIsMissingOrAFolder)
{
    const std::wstring work = folder_ + L"work";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
    const std::wstring app = L"\"" + folder_ + L"app.exe\" -x"; // its folder holds books.db
    WriteAll(folder_ + L"app.exe", "not really a program");
    const std::wstring offline = DriveNotThere();
    ASSERT_FALSE(offline.empty());
    enum class Asked { No, Missing, Folder };
    struct Row {
        const wchar_t* what;
        std::wstring source, startupFolder, target;
        Asked asked;
        std::wstring shown; // the path the question names
        bool yes;
        std::wstring current = {}; // the editor's current folder; empty: the folder that holds books.db
    };
    const Row rows[] = {
        {L"a data file that is there", data_, L"", app, Asked::No, L"", true},
        {L"a missing file, No: nothing written", folder_ + L"ledger.db", L"", app, Asked::Missing,
         folder_ + L"ledger.db", false},
        {L"a missing file, Yes: written", folder_ + L"ledger.db", L"", app, Asked::Missing, folder_ + L"ledger.db",
         true},
        {L"a folder that is not there, on a drive that is", folder_ + L"gone\\books.db", L"", app, Asked::Missing,
         folder_ + L"gone\\books.db", false},
        // (In a folder: Wine says "file not found" for a file in the root of a drive that is not there.)
        {L"a drive that is not there may be there at the launch", offline + L"\\Ledger\\books.db", L"", app, Asked::No,
         L"", true},
        // A folder is no data file: the launch makes no copy of it.
        {L"a folder, No: nothing written", work, L"", app, Asked::Folder, work, false},
        {L"a folder, Yes: written", work + L"\\", L"", app, Asked::Folder, work + L"\\", true},
        // A relative path is taken from the folder the launch starts in, not from the editor's own, and the
        // question names the path judged.
        {L"relative, from the startup folder that holds it", L"books.db", folder_, app, Asked::No, L"", true, work},
        {L"relative, from the target's folder that holds it", L"books.db", L"", app, Asked::No, L"", true, work},
        {L"relative, from a startup folder without it", L"books.db", work, app, Asked::Missing, work + L"\\books.db",
         false},
        {L"relative, missing from the target's folder", L"ledger.db", L"", app, Asked::Missing, folder_ + L"ledger.db",
         false},
        {L"relative, a folder from the startup folder", L"work", folder_, app, Asked::Folder, folder_ + L"work", false,
         work},
    };
    const std::wstring shortcut = folder_ + L"Ledger.lnk";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetCurrentDirectoryW((row.current.empty() ? folder_ : row.current).c_str());
        TEditorFields fields = Fields(row.source, L"", false, 5);
        fields.startupFolder = row.startupFolder;
        fields.target = row.target;
        TRecordingUser user;
        user.answerYes = row.yes;
        TLinkInfo link;
        const bool goOn = SaveMayGoAhead(fields, user);
        std::vector<std::wstring> asked;
        if (row.asked != Asked::No) {
            const TBoxText question =
                row.asked == Asked::Missing ? SaveMissingSourceBox(row.shown) : SaveSourceIsFolderBox(row.shown);
            EXPECT_EQ(question.kind, TBoxKind::RiskyQuestion); // No is the default
            asked.push_back(L"not a question: " + question.text);
        }
        EXPECT_EQ(user.log, asked);
        const bool written = row.asked == Asked::No || row.yes;
        EXPECT_EQ(goOn, written);
        // The save itself asks nothing more.
        if (goOn) {
            TRecordingUser quiet;
            EXPECT_TRUE(SaveCommand(fields, L"C:\\q.exe", shortcut, link, quiet).has_value());
            EXPECT_TRUE(quiet.log.empty());
        }
        EXPECT_EQ(Exists(shortcut), written);
        DeleteFileW(shortcut.c_str());
    }
}

TEST_F(CommandsTest, AFailedSaveIsToldWithTheSystemsReason)
{
    TEditorFields fields = Fields(data_, L"", false, 5);
    fields.target = L"C:\\app.exe";
    // A shortcut that cannot be written over (another program holds it open: under Wine run as root a
    // read-only attribute stops no write), and a folder that is not there.
    const std::wstring held = folder_ + L"Ledger.lnk";
    {
        TLinkInfo old;
        old.Path = L"C:\\old.exe";
        old.Arguments = L"/old";
        ASSERT_TRUE(SaveLinkInfo(L"Ledger", folder_, old));
    }
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::wstring gone = folder_ + L"gone\\Ledger.lnk";
    struct Row {
        std::wstring chosen;
        DWORD reason;
    } const rows[] = {{held, ERROR_SHARING_VIOLATION}, {gone, ERROR_PATH_NOT_FOUND}};
    // The record of the shortcut being edited: a new one, with no icon of its own yet.
    TLinkInfo link;
    link.Description = L"the ledger";
    link.HotKey = 0x0241;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chosen);
        TRecordingUser user;
        EXPECT_EQ(SaveCommand(fields, L"C:\\Tools\\quillet.exe", row.chosen, link, user), std::nullopt);
        EXPECT_EQ(user.log, std::vector<std::wstring>{Told(SaveFailedBox(row.chosen, SysErrorMessage(row.reason)))});
        EXPECT_FALSE(SysErrorMessage(row.reason).empty());
        // Nothing written, nothing kept: the record is as it was.
        EXPECT_EQ(link.Path, L"");
        EXPECT_EQ(link.Arguments, L"");
        EXPECT_EQ(link.WorkDir, L"");
        EXPECT_EQ(link.IconPath, L"");
        EXPECT_EQ(link.Description, L"the ledger");
    }
    CloseHandle(holder);
    TLinkInfo kept;
    ASSERT_TRUE(GetLinkInfo(held, kept));
    EXPECT_EQ(kept.Arguments, L"/old");

    // Saved elsewhere for another program: the icon is that program's, not the first one's.
    fields.target = L"C:\\Other\\books.exe";
    fields.startupFolder = L"C:\\Other";
    const std::wstring elsewhere = folder_ + L"Books.lnk";
    TRecordingUser user;
    ASSERT_TRUE(SaveCommand(fields, L"C:\\Tools\\quillet.exe", elsewhere, link, user));
    TLinkInfo written;
    ASSERT_TRUE(GetLinkInfo(elsewhere, written));
    EXPECT_EQ(written.IconPath, L"C:\\Other\\books.exe");
    EXPECT_EQ(written.WorkDir, L"C:\\Other");
    EXPECT_EQ(written.Description, L"the ledger");
    EXPECT_EQ(written.HotKey, 0x0241);
    // The record follows what was written.
    EXPECT_EQ(link.IconPath, L"C:\\Other\\books.exe");
    EXPECT_EQ(link.Arguments, written.Arguments);
}

// The Restore list's times show seconds where two copies share a minute.
TEST_F(CommandsTest, TheRestoreListShowsSecondsOnlyForCopiesOfOneMinute)
{
    const std::wstring history = folder_ + L"__history\\";
    ASSERT_TRUE(CreateDirectoryW(history.c_str(), nullptr));
    // Local times: two copies 20 seconds apart within one minute, one a minute later.
    const struct {
        const wchar_t* name;
        WORD minute, second;
    } copies[] = {{L"books.db.~1~", 5, 10}, {L"books.db.~2~", 5, 30}, {L"books.db.~3~", 6, 30}};
    std::map<std::wstring, SYSTEMTIME> times;
    for (const auto& c : copies) {
        const std::wstring path = history + c.name;
        WriteAll(path, "stored");
        SYSTEMTIME local{2026, 3, 0, 14, 9, c.minute, c.second, 0}, universal{};
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&universal, &ft));
        const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, nullptr, nullptr, &ft);
        CloseHandle(file);
        times[path] = local;
    }
    TRecordingUser user;
    const std::vector<TRestoreItem> items = RestoreListCommand(Fields(data_, L"", false, 8), user);
    ASSERT_EQ(items.size(), 3u);
    for (const TRestoreItem& item : items) {
        SCOPED_TRACE(item.caption);
        const SYSTEMTIME& local = times.at(item.path);
        const bool shared = local.wMinute == 5;
        wchar_t time[64] = {};
        ASSERT_TRUE(GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, shared ? 0 : TIME_NOSECONDS, &local, nullptr, time, 64));
        EXPECT_NE(item.caption.find(std::wstring(L" ") + time + L"   "), std::wstring::npos);
        // The seconds are really there: 10 and 30 tell the two apart.
        EXPECT_EQ(item.caption.find(std::to_wstring(local.wSecond)) != std::wstring::npos, shared);
    }
}

TEST_F(CommandsTest, SaveAsksOnlyAboutTheFileItWillWrite)
{
    struct Row {
        const wchar_t* typed;
        std::vector<std::wstring> present; // files there before the save
        std::wstring askedAbout;           // empty: no question
    };
    const Row rows[] = {
        {L"Ledger", {L"Ledger.lnk"}, L"Ledger.lnk"},
        {L"Ledger", {L"Ledger"}, L""},
        {L"Ledger.lnk", {L"Ledger.lnk"}, L"Ledger.lnk"},
        {L"Ledger.lnk", {}, L""},
        {L"Ledger 2.0", {L"Ledger 2.lnk"}, L"Ledger 2.lnk"},
        {L"Ledger 2.0", {L"Ledger 2.0"}, L""},
        {L"my.books.lnk", {L"my.books.lnk", L"my.lnk"}, L"my.books.lnk"},
        {L"my.books.lnk", {L"my.lnk"}, L""},
        {L"Books.txt", {L"Books.txt", L"Books.lnk"}, L"Books.lnk"},
        {L"Books.txt", {L"Books.txt"}, L""},
    };
    for (const Row& row : rows) {
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(std::wstring(row.typed) + (yes ? L", Yes" : L", No"));
            for (const std::wstring& name : row.present)
                WriteAll(folder_ + name, "there");
            TRecordingUser user;
            user.answerYes = yes;
            const bool goOn = SaveMayReplace(folder_ + row.typed, user);
            if (row.askedAbout.empty()) {
                EXPECT_TRUE(user.log.empty());
                EXPECT_TRUE(goOn);
            } else {
                // The system's own replace question (its look is checked on the real box).
                const TBoxText question = ReplaceShortcutBox(folder_ + row.askedAbout);
                EXPECT_EQ(question.text, folder_ + row.askedAbout + L" already exists.\r\nDo you want to replace it?");
                EXPECT_EQ(user.log, std::vector<std::wstring>{L"not a question: " + question.text});
                EXPECT_EQ(goOn, yes);
            }
            for (const std::wstring& name : row.present)
                DeleteFileW((folder_ + name).c_str());
        }
    }
}

// A bin that keeps or does not keep, as told; the restore question says which.
class TToldBin final : public TRecycleBin {
public:
    explicit TToldBin(bool keeps) : keeps_(keeps) {}
    TBinOutcome Recycle(const std::wstring&) override { return TBinOutcome::NotTaken; }
    bool Keeps(const std::wstring&) const override { return keeps_; }

private:
    bool keeps_;
};

TEST_F(CommandsTest, TheRestoreQuestionSaysWhatItReplacesAndWhereItGoes)
{
    const std::wstring copy = data_ + L".bak";
    WriteAll(copy, "stored");
    SetMinutesAgo(copy, 90);
    SetMinutesAgo(data_, 5);
    const auto when = [](const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return LocalDateTimeText(data.ftLastWriteTime, true);
    };
    const std::wstring head = L"Do you really want to restore selected file?\r\n\r\n" + copy + L"\r\n-> " + data_ +
                              L"\r\nStored copy: " + when(copy) + L", " + ByteSizeText(6) + L"\r\nData file: ";
    struct Row {
        const wchar_t* what;
        bool dataThere, keeps;
        std::wstring dataLine;
    };
    const Row rows[] = {
        {L"to the bin", true, true, when(data_) + L", " + ByteSizeText(7) + L", goes to the Recycle Bin"},
        {L"no bin", true, false, when(data_) + L", " + ByteSizeText(7) + L", is replaced for good (no Recycle Bin here)"},
        {L"no data file", false, true, L"does not exist now"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.dataThere)
            DeleteFileW(data_.c_str());
        TToldBin bin(row.keeps);
        TRecordingUser user;
        user.wholeQuestions = true;
        user.answerYes = false;
        RestoreCopyCommand(Fields(data_, L"", true), copy, user, bin);
        EXPECT_EQ(user.log, std::vector<std::wstring>{L"question: " + head + row.dataLine});
    }
    // A data file past MAX_PATH has no bin: the shell cannot take it.
    std::wstring deep = folder_.substr(0, folder_.size() - 1);
    while (deep.size() < MAX_PATH + 20) {
        deep += L"\\" + std::wstring(60, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
    }
    const std::wstring farData = L"\\\\?\\" + deep + L"\\books.db";
    WriteAll(farData, "current");
    EXPECT_FALSE(RestoreFactsOf(copy, farData, *ShellRecycleBin(nullptr)).dataToBin);
    EXPECT_TRUE(RestoreFactsOf(copy, data_ + L".bak", *ShellRecycleBin(nullptr)).dataToBin) << "a bin here";
    DeleteFileW(farData.c_str());
    for (std::wstring folder = deep; folder.size() > folder_.size(); folder = folder.substr(0, folder.rfind(L'\\')))
        RemoveDirectoryW((L"\\\\?\\" + folder).c_str());
}

TEST_F(CommandsTest, SaveAsksAboutAProgramThatIsNotThere)
{
    const std::wstring work = folder_ + L"work";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
    WriteAll(folder_ + L"app.exe", "not really a program");
    enum class Asked { No, Missing, Folder };
    struct Row {
        const wchar_t* what;
        std::wstring target, startupFolder;
        Asked asked;
        std::wstring shown;
    };
    const Row rows[] = {
        {L"a program that is there", L"\"" + folder_ + L"app.exe\" -x", L"", Asked::No, L""},
        {L"a program in a folder that is not there", folder_ + L"gone\\app.exe -x", L"", Asked::Missing,
         folder_ + L"gone\\app.exe"},
        {L"a program misspelt", folder_ + L"appp.exe", L"", Asked::Missing, folder_ + L"appp.exe"},
        {L"a folder for a program", L"\"" + work + L"\"", L"", Asked::Folder, work},
        // The shell finds a bare name on its own (the search path, App Paths).
        {L"a bare name", L"notepad.exe /x", L"", Asked::No, L""},
        {L"a bare name not found here either", L"no-such-program.exe", L"", Asked::No, L""},
        // The launch expands references, and takes a relative path from its startup folder.
        {L"an environment reference", L"%QUILLET_TEST_TOOLS%\\app.exe", L"", Asked::No, L""},
        {L"relative to the startup folder", L"..\\app.exe", work, Asked::No, L""},
        {L"relative, missing from the startup folder", L"tools\\app.exe", work, Asked::Missing,
         work + L"\\tools\\app.exe"},
    };
    SetEnvironmentVariableW(L"QUILLET_TEST_TOOLS", folder_.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TEditorFields fields = Fields(data_, L"", false, 5);
        fields.target = row.target;
        fields.startupFolder = row.startupFolder;
        for (const bool yes : {false, true}) {
            TRecordingUser user;
            user.wholeQuestions = true;
            user.answerYes = yes;
            const bool goOn = SaveMayGoAhead(fields, user);
            if (row.asked == Asked::No) {
                EXPECT_TRUE(goOn);
                EXPECT_TRUE(user.log.empty());
                continue;
            }
            const TBoxText question =
                row.asked == Asked::Missing ? SaveMissingProgramBox(row.shown) : SaveProgramIsFolderBox(row.shown);
            EXPECT_EQ(question.kind, TBoxKind::RiskyQuestion); // No is the default
            EXPECT_EQ(goOn, yes);
            EXPECT_EQ(user.log, std::vector<std::wstring>{L"not a question: " + question.text});
        }
    }
    SetEnvironmentVariableW(L"QUILLET_TEST_TOOLS", nullptr);
}

} // namespace
} // namespace quillet
