// The handlers of Backup now, the Restore list, the restore of a chosen copy, Run and Properties: each
// reads the fields and hands them to its command; the window answers the command's questions.
#include "editor/frm_quillet.h"
#include "editor/frm_user.h"

#include "editor/commands.h"
#include "editor/editor_texts.h"
#include "launcher/launch_journal_win.h"
#include "shell/file_exists.h"
#include "shell/com_ptr.h"
#include "shell/shell_execute.h"
#include "widgets/copy_progress.h"

namespace quillet {

// The hourglass while a copy runs on the window's thread; the default cursor comes back however
// the copy ends. The form keeps showing it while the copy lets messages through.
class TBusyCursor {
public:
    explicit TBusyCursor(TfrmQuillet& form) : form_(form)
    {
        form_.busy_ = true;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    }
    ~TBusyCursor()
    {
        form_.busy_ = false;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TfrmQuillet& form_;
};

namespace {

// A copy's progress at the window: the hourglass from the start, the progress window once the copy
// has run a while.
class TWindowProgress : public TCommandProgress {
public:
    TWindowProgress(TfrmQuillet& form, const wchar_t* title, const std::wstring& fromLine, const std::wstring& toLine)
        : busy_(form), window_(form.Handle(), title, fromLine, toLine, kProgressCancel)
    {
    }
    bool Step(ULONGLONG total, ULONGLONG done) override { return window_.Step(total, done); }
    bool Cancelled() const override { return window_.Cancelled(); }
    void Close() override { window_.Close(); }

private:
    TBusyCursor busy_;
    TCopyProgress window_;
};

} // namespace

void TWindowUser::Tell(const TBoxText& box)
{
    told = true;
    form_.ShowBox(box, boxOwner_);
}

bool TWindowUser::Ask(const TBoxText& question)
{
    return form_.ShowBox(question, boxOwner_) == IDYES;
}

std::unique_ptr<TCommandProgress> TWindowUser::StartProgress(const wchar_t* title, const std::wstring& fromLine,
                                                             const std::wstring& toLine)
{
    return std::make_unique<TWindowProgress>(form_, title, fromLine, toLine);
}

TEditorFields TfrmQuillet::Fields() const
{
    TEditorFields fields;
    fields.simple = Checked(TCtl::rbBOne);
    fields.count = CountPosition();
    fields.source = Text(TCtl::edBSrc);
    fields.dest = Text(TCtl::edBDest);
    fields.startupFolder = Text(TCtl::edRWorkDir);
    fields.target = Text(TCtl::edRTarget);
    return fields;
}

int TfrmQuillet::ShowBox(const TBoxText& box, HWND owner)
{
    UINT flags = MB_OK | MB_ICONINFORMATION;
    if (box.kind == TBoxKind::Warning)
        flags = MB_OK | MB_ICONWARNING;
    else if (box.kind == TBoxKind::Question)
        flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON1;
    else if (box.kind == TBoxKind::RiskyQuestion)
        flags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    else if (box.kind == TBoxKind::SaveQuestion)
        flags = MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON1;
    // A box right after a file dialog (the question before a save replaces a file) takes the mouse:
    // the double-click guard ends first, or the box's buttons would not hear a click. The editor under
    // the pointer takes no input while the box is up.
    if (guardActive_)
        TimerDMouseTimer();
    return MessageBoxW(owner ? owner : Handle(), box.text.c_str(), kAppTitle, flags);
}

void TfrmQuillet::acBackupExecute()
{
    SettleCount();
    TWindowUser user(*this);
    BackupNowCommand(Fields(), user);
}

void TfrmQuillet::acRestoreExecute()
{
    const HMENU menu = pumRestore_.Get();
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    restoreItems_.clear();

    SettleCount();
    // Copies only with a data file to restore; the journal in every case, also after the box that
    // says the copies' folder does not answer.
    std::vector<TRestoreItem> list;
    const std::wstring source = Text(TCtl::edBSrc), target = Text(TCtl::edRTarget);
    if (ActionAvailable(TActionId::acRestore, {source, target, !FLinkFile.empty()})) {
        TWindowUser user(*this);
        list = RestoreListCommand(Fields(), user);
    }
    const std::size_t most = kCommandRestoreLast - kCommandRestoreFirst + 1;
    if (list.size() > most)
        list.resize(most);
    for (std::size_t i = 0; i < list.size(); ++i) {
        AppendMenuW(menu, MF_STRING, kCommandRestoreFirst + static_cast<UINT_PTR>(i),
                    MenuText(list[i].caption).c_str());
        restoreItems_.push_back(list[i].path);
    }
    // No copy: the menu says so, and still offers the journal, which tells what the launches did.
    if (list.empty())
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, kMenuNothingToRestore);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCommandLaunchJournal, kMenuLaunchJournal);
    // The menu opens at the button's lower-left corner while the button looks pressed; the chosen
    // item's command arrives after it has closed.
    Glow(TCtl::agbRestore)->DropDown();
}

void TfrmQuillet::miRestoreClick(int restoreIndex)
{
    if (restoreIndex < 0 || restoreIndex >= static_cast<int>(restoreItems_.size()))
        return;
    // A copy: the boxes let messages through, which may list the copies again.
    const std::wstring copy = restoreItems_[static_cast<std::size_t>(restoreIndex)];
    TWindowUser user(*this);
    RestoreCopyCommand(Fields(), copy, user);
}

void TfrmQuillet::acRunExecute()
{
    TWindowUser user(*this);
    RunCommand(Fields(), user);
}

void TfrmQuillet::acSEditExecute()
{
    // The sheet runs on its own; what its OK writes shows at the next activation after it, however
    // often the editor is activated while the sheet is open. Its failure is not reported.
    const ComScope com;
    ShowFileProperties(FLinkFile, Handle());
}

std::wstring TfrmQuillet::JournalFile() const
{
    return journalFile_ ? *journalFile_ : JournalPath();
}

void TfrmQuillet::miLaunchJournalClick()
{
    const std::wstring journal = JournalFile();
    if (journal.empty() || !IsFile(journal)) {
        ShowBox(JournalMissingBox(journal));
        return;
    }
    const ComScope com; // some shell handlers need COM on the calling thread
    const bool opened = textOpener_ ? textOpener_(journal) : OpenTextFile(journal);
    if (!opened) {
        const DWORD error = GetLastError();
        ShowBox(JournalFailedBox(journal, SysErrorMessage(error)));
    }
}

namespace {

struct TShellWindowLook {
    DWORD process;
    DWORD thread;
    bool found;
};

BOOL CALLBACK LookForShellWindow(HWND wnd, LPARAM param)
{
    auto& look = *reinterpret_cast<TShellWindowLook*>(param);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(wnd, &process);
    if (process != look.process || thread == look.thread || !IsWindowVisible(wnd))
        return TRUE;
    look.found = true;
    return FALSE;
}

} // namespace

bool TfrmQuillet::ShellWindowOpen() const
{
    // The editor makes every window of its own on this thread (its boxes and dialogs too); a visible
    // top-level window of the process on another thread is the shell's: a property sheet.
    TShellWindowLook look{GetCurrentProcessId(), GetCurrentThreadId(), false};
    EnumWindows(&LookForShellWindow, reinterpret_cast<LPARAM>(&look));
    return look.found;
}

void TfrmQuillet::WaitForShellWindows()
{
    if (!ShellWindowOpen())
        return;
    // The sheet lives on a thread of this process: it would go with the process, and its edits with
    // it. The editor leaves the screen and the process stays until the sheet is closed.
    ShowWindow(Handle(), SW_HIDE);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!ShellWindowOpen())
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kShellWindowPollMs, QS_ALLINPUT);
    }
}

} // namespace quillet
