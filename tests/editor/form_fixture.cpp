/*
 * Supplies the helpers the editor's window tests run on. A DialogScript, while it lives, hooks
 * activation on the current thread and records each newly active dialog. From a one-shot timer it
 * reads the dialog's file name box, icon and buttons, then posts the next queued answer. Answers
 * are used in the order Answer queued them. The script and its static callbacks share state only
 * through the thread-local tCurrentScript, so a second script built on the same thread takes over
 * the callbacks. The rest pump messages through the form, make and remove a temporary folder, move
 * a file's write time, draw windows into pixels and post file drops.
 */
#include "form_fixture.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <utility>

namespace quillet::test {

namespace {

// Reached by the static Hook and AnswerLater, which get no object pointer; the constructor sets it
// and the destructor clears it.
thread_local DialogScript* tCurrentScript = nullptr;

constexpr int kFileNameCombo = 0x047C; // cmb13, the file name box of the system's file dialogs
constexpr int kFileNameEdit = 0x0480;  // edt1, the file name box of Wine's Common Item Dialog
constexpr int kMessageText = 0xFFFF;   // the text of a message box

std::wstring ClassName(HWND wnd)
{
    // Class names longer than 63 characters are cut; here they are only compared with short names.
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    return name;
}

} // namespace

std::wstring WindowText(HWND wnd)
{
    // Sized from GetWindowTextLengthW plus one for the terminator, then cut to the count
    // GetWindowTextW copied, so no trailing zeros remain; a window without text gives an empty
    // string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

HWND FileNameBox(HWND dlg)
{
    // The combo id is tried first; a dialog with neither control gives null, which AnswerLater
    // takes as no file dialog.
    if (const HWND combo = GetDlgItem(dlg, kFileNameCombo))
        return combo;
    return GetDlgItem(dlg, kFileNameEdit);
}

DialogScript::DialogScript()
{
    // Set before the hook is installed, so an activation right after installing already finds the
    // script.
    tCurrentScript = this;
    SetDialogObserver([this](const TDialogRecord& record) { records_.push_back(record); });
    // A CBT hook for this thread only: windows activated on other threads never reach Hook.
    hook_ = SetWindowsHookExW(WH_CBT, &DialogScript::Hook, nullptr, GetCurrentThreadId());
}

DialogScript::~DialogScript()
{
    // The hook goes before the pointer is cleared; a timer still pending afterwards finds
    // tCurrentScript null and returns.
    UnhookWindowsHookEx(hook_);
    SetDialogObserver(nullptr);
    tCurrentScript = nullptr;
}

LRESULT CALLBACK DialogScript::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    // Only windows of the standard dialog class go on to OnActivate; every code is still passed
    // down the chain.
    if (code == HCBT_ACTIVATE && tCurrentScript) {
        const HWND wnd = reinterpret_cast<HWND>(wParam);
        if (ClassName(wnd) == L"#32770")
            tCurrentScript->OnActivate(wnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogScript::OnActivate(HWND dlg)
{
    // A dialog is activated again when a box it opened closes: answer each one once.
    if (!answered_.insert(dlg).second)
        return;
    // Caption, owner and message text are read now; file name, icon and buttons wait for
    // AnswerLater.
    TSeenDialog seen;
    seen.window = dlg;
    seen.owner = GetWindow(dlg, GW_OWNER);
    seen.caption = WindowText(dlg);
    if (const HWND text = GetDlgItem(dlg, kMessageText))
        seen.text = WindowText(text);

    seen_.push_back(seen);
    // With the queue empty the dialog gets a default TAnswer, which presses IDCANCEL.
    pending_ = TAnswer{};
    if (!answers_.empty()) {
        pending_ = answers_.front();
        answers_.pop_front();
    }
    // One dialog waits at a time: a second activation before the timer fires replaces pending_ and
    // pendingDialog_.
    pendingDialog_ = dlg;
    // Answered from a timer, once the activation is over: changes made while it runs (the mouse
    // capture above all) would not last.
    SetTimer(nullptr, 0, 1, &DialogScript::AnswerLater);
}

void CALLBACK DialogScript::AnswerLater(HWND, UINT, UINT_PTR id, DWORD)
{
    // A thread timer without a window repeats until killed; killing it first makes each SetTimer
    // one answer.
    KillTimer(nullptr, id);
    DialogScript* self = tCurrentScript;
    // The script may be gone, or the dialog already answered on an earlier tick.
    if (!self || !self->pendingDialog_)
        return;
    // Cleared at once so that a later tick cannot answer the same dialog twice.
    const HWND dlg = std::exchange(self->pendingDialog_, nullptr);
    // What a file dialog proposes, read once it has settled in its folder; the folder as it said.
    const HWND nameBox = FileNameBox(dlg);
    if (nameBox) {
        // Written into the last seen entry, the one OnActivate added for this dialog unless
        // another dialog was activated since.
        TSeenDialog& seen = self->seen_.back();
        seen.fileName = WindowText(nameBox);
    }
    // Every record for this window is copied in turn, so when several match the last one stays.
    for (const TDialogRecord& record : self->records_)
        if (record.window == dlg) {
            TSeenDialog& seen = self->seen_.back();
            seen.recorded = true;
            seen.record = record;
            seen.folder = record.folder;
        }
    // A message box's look, once it has set itself up.
    if (const HWND text = GetDlgItem(dlg, kMessageText)) {
        TSeenDialog& seen = self->seen_.back();
        // The icon's control: a static of the icon kind (its id differs between Windows and Wine).
        for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (ClassName(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                seen.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        // Only visible buttons count, listed in this fixed id order rather than their order on
        // screen.
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
            if (const HWND button = GetDlgItem(dlg, id); button && (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE)) {
                seen.buttons.push_back(id);
                // The default button is drawn as one (DM_GETDEFID does not follow it under Wine).
                if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    seen.defaultButton = id;
            }
    }
    // The steps run in a fixed order: before, then capture, then re-arming the owner, then the
    // posted click.
    const TAnswer& answer = self->pending_;
    if (answer.before)
        answer.before(dlg);
    if (answer.captureTo)
        SetCapture(answer.captureTo);
    if (answer.ownerAgain)
        self->answered_.erase(GetWindow(dlg, GW_OWNER));
    if (!answer.fileName.empty()) {
        SetWindowTextW(nameBox, answer.fileName.c_str());
        // Posted rather than sent, so the click is handled by the dialog's own loop after this
        // callback returns.
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
    }
}

void Pump(TfrmQuillet* form)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message PreTranslateMessage takes is neither translated nor dispatched; with a null
        // form or no window, everything is dispatched.
        if (form && form->Handle() && form->PreTranslateMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool PumpUntil(TfrmQuillet* form, const std::function<bool()>& pred, DWORD limitMs)
{
    // The elapsed time is an unsigned difference, so it stays right when GetTickCount wraps.
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > limitMs)
            return pred();
        // Waits up to 50 ms or until input arrives, so the loop neither spins nor misses new
        // messages for long.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump(form);
    }
    return true;
}

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // Process id, tick count and the object's address make the name differ between processes,
    // between runs and between folders alive at once.
    path_ = std::wstring(temp) + L"quillet-editor-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(reinterpret_cast<std::uintptr_t>(this)) + L"\\";
    // This overload throws on failure, which fails the test that made the folder.
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload keeps a folder that cannot be removed from throwing out of a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

void WriteTextFile(const std::wstring& path, const std::string& content)
{
    // Binary mode writes the bytes as given, with no line-end translation.
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << content;
}

void TouchLater(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // ASSERT_NE returns from this void function on failure, so the calls below never get an
    // invalid handle.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot open " << std::filesystem::path(path).string();
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER t{{written.dwLowDateTime, written.dwHighDateTime}};
    // FILETIME counts 100 ns units: 60 × 10,000,000 moves the write time on by exactly one minute.
    t.QuadPart += 60ULL * 10000000ULL;
    written = {t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
}

void FormTest::SetUp()
{
    // The program the tests' Target fields name is there: Save asks about a program that is not.
    if (GetFileAttributesW(kTestProgram) == INVALID_FILE_ATTRIBUTES)
        WriteTextFile(kTestProgram, "not really a program");
    form_ = std::make_unique<TfrmQuillet>(GetModuleHandleW(nullptr));
    settingsFolder_ = std::make_unique<TempFolder>();
    // Set before Create, so the form's settings come from the fresh folder.
    form_->SetSettingsFile(settingsFolder_->Path(L"Config.ini"));
    ASSERT_TRUE(form_->Create());
}

void FormTest::TearDown()
{
    // The form goes first and its leftover messages are pumped without it; only then is its
    // settings folder removed.
    form_.reset();
    Pump(nullptr);
    settingsFolder_.reset();
}

std::vector<COLORREF> Snapshot(HWND wnd, int& width, int& height, UINT printFlags)
{
    RECT r{};
    GetClientRect(wnd, &r);
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    width = r.right;
    height = r.bottom;
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen rather than the memory DC, which would give a one-bit
    // bitmap.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), printFlags);
    std::vector<COLORREF> pixels;
    // Row by row: the pixel at x,y is pixels[y * width + x].
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    // The old bitmap goes back in before the bitmap is deleted, since a selected bitmap cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

void PostDrop(HWND wnd, const std::vector<std::wstring>& paths)
{
    std::wstring list;
    for (const std::wstring& p : paths)
        list += p + L'\0';
    // Each path ends with its own zero and one more ends the list; for {a, bc} the list is
    // a\0bc\0\0.
    list += L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // Zero-filled, so the drop point is the client origin and fNC is false.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // Nothing here frees the memory; it is left to whoever handles WM_DROPFILES.
    PostMessageW(wnd, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

} // namespace quillet::test
