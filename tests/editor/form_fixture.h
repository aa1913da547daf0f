#pragma once
// What the editor's window tests share: the form created in this process, a thread CBT hook that
// answers the dialogs and message boxes the form opens, message pumping, and a temporary folder.
#include "editor/frm_quillet.h"
#include "shell/item_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quillet::test {

// One dialog the form opened: its caption, its message text (message boxes) and what was done.
struct TSeenDialog {
    std::wstring caption;
    std::wstring text;     // a message box's text
    std::wstring fileName; // the name a file dialog proposed
    std::wstring folder;   // and the folder it showed
    // A message box's look: the icon shown, the buttons present (IDOK, IDYES, ...) and the default.
    HICON icon = nullptr;
    std::vector<int> buttons;
    int defaultButton = 0;
    // The dialog's window and its owner.
    HWND window = nullptr;
    HWND owner = nullptr;
    // A file dialog or folder picker as it described itself when it opened (recorded: it did).
    bool recorded = false;
    TDialogRecord record;
};

// The program the tests' Target fields name; FormTest makes sure it is there.
inline constexpr wchar_t kTestProgram[] = L"C:\\app.exe";

// Answers, in order, the dialogs (class #32770) that become active on this thread. An answer is
// either a file name typed into a file dialog (or folder picker) and confirmed, or a button pressed.
struct TAnswer {
    std::wstring fileName;    // non-empty: type this and press Open/Save
    int button = IDCANCEL;    // otherwise: this button
    HWND captureTo = nullptr; // non-null: this window takes the mouse capture first
    std::function<void(HWND dlg)> before = nullptr; // when set: runs on the shown dialog before the answer
    // The dialog that owns this box, active again once the box has closed, is answered again (with
    // the next answer) rather than left alone: a dialog that stays open after its question.
    bool ownerAgain = false;
};

class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void Answer(TAnswer answer) { answers_.push_back(std::move(answer)); }
    const std::vector<TSeenDialog>& Seen() const { return seen_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK AnswerLater(HWND, UINT, UINT_PTR id, DWORD);
    void OnActivate(HWND dlg);
    HHOOK hook_ = nullptr;
    std::deque<TAnswer> answers_;
    std::vector<TSeenDialog> seen_;
    std::set<HWND> answered_;
    std::vector<TDialogRecord> records_; // what the file dialogs and pickers said of themselves
    TAnswer pending_;
    HWND pendingDialog_ = nullptr;
};

// The file name box of a file dialog or folder picker: the Common Item Dialog's and the older
// dialog's (cmb13), or the one of Wine's Common Item Dialog (edt1); null for other dialogs.
HWND FileNameBox(HWND dlg);

// Dispatches what waits in the queue, keys through the form as the editor's loop does.
void Pump(TfrmQuillet* form);
// Pumps until pred holds or the limit passes; the result is pred's last value.
bool PumpUntil(TfrmQuillet* form, const std::function<bool()>& pred, DWORD limitMs = 5000);

std::wstring WindowText(HWND wnd);

// A window as it draws itself (WM_PRINTCLIENT with printFlags) into a 32-bit bitmap, row by row.
std::vector<COLORREF> Snapshot(HWND wnd, int& width, int& height, UINT printFlags = PRF_CLIENT);

// A drop as the shell posts it: DROPFILES with wide paths, each ended by a zero, then one more.
void PostDrop(HWND wnd, const std::vector<std::wstring>& paths);

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder's path with a trailing backslash, plus name.
    std::wstring Path(const std::wstring& name = L"") const { return path_ + name; }

private:
    std::wstring path_;
};

void WriteTextFile(const std::wstring& path, const std::string& content);

// The file changed behind the editor, as the property sheet's OK or another program would leave it:
// its last-write time moves on by a minute.
void TouchLater(const std::wstring& path);

// The form, created hidden from this executable's resources, destroyed after each test. Its settings
// file is one in a fresh folder, so no test reads what another left in the application-data folder.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TfrmQuillet& Form() { return *form_; }
    std::unique_ptr<TfrmQuillet> form_;
    std::unique_ptr<TempFolder> settingsFolder_;
};

} // namespace quillet::test
