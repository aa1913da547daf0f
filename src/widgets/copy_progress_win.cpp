#include "widgets/copy_progress.h"

#include "widgets/message_pump.h"

#include <commctrl.h>

#include <cstdint>
#include <vector>

namespace quillet {

namespace {

DWORD gShowDelay = 500;

constexpr int kIdFrom = 101;
constexpr int kIdTo = 102;
constexpr int kIdBar = 103;
constexpr int kBarRange = 1000;

// An in-memory dialog template: the window is a plain dialog, so the dialog manager handles its
// keys (Esc and Enter press Cancel) and its font.
class TDialogTemplate {
public:
    void Header(DWORD style, short items, short cx, short cy, const wchar_t* title)
    {
        Align(4);
        Put<DWORD>(style);
        Put<DWORD>(0);
        Put<WORD>(static_cast<WORD>(items));
        Put<short>(0);
        Put<short>(0);
        Put<short>(cx);
        Put<short>(cy);
        Put<WORD>(0); // no menu
        Put<WORD>(0); // the dialog class
        Text(title);
        Put<WORD>(8);
        Text(L"MS Shell Dlg");
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* cls, const wchar_t* text)
    {
        Align(4);
        Put<DWORD>(style | WS_CHILD | WS_VISIBLE);
        Put<DWORD>(0);
        Put<short>(x);
        Put<short>(y);
        Put<short>(cx);
        Put<short>(cy);
        Put<WORD>(id);
        Text(cls);
        Text(text);
        Put<WORD>(0); // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    template <class T> void Put(T value)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    void Text(const wchar_t* text)
    {
        do
            Put<wchar_t>(*text);
        while (*text++);
    }
    void Align(std::size_t to)
    {
        while (bytes_.size() % to)
            bytes_.push_back(0);
    }
    std::vector<std::uint8_t> bytes_;
};

} // namespace

void TCopyProgress::SetShowDelay(DWORD milliseconds)
{
    gShowDelay = milliseconds;
}

TCopyProgress::TCopyProgress(HWND owner, const wchar_t* title, std::wstring fromLine, std::wstring toLine,
                             const wchar_t* cancelCaption)
    : owner_(owner), title_(title), fromLine_(std::move(fromLine)), toLine_(std::move(toLine)),
      cancelCaption_(cancelCaption), start_(GetTickCount64())
{
}

TCopyProgress::~TCopyProgress()
{
    Close();
}

DWORD CALLBACK TCopySteps::Routine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                   DWORD, HANDLE, HANDLE, LPVOID data)
{
    auto* self = static_cast<TCopySteps*>(data);
    // Called from inside the system's copy, which no exception may pass through (a 32-bit build
    // cannot unwind those frames). A window that could not be made leaves the copy running unseen.
    try {
        return self->Step(static_cast<ULONGLONG>(total.QuadPart), static_cast<ULONGLONG>(transferred.QuadPart))
                   ? PROGRESS_CONTINUE
                   : PROGRESS_CANCEL;
    } catch (...) {
        return self->Cancelled() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
    }
}

bool TCopyProgress::Step(ULONGLONG total, ULONGLONG done)
{
    if (cancelled_)
        return false;
    if (!dialog_ && GetTickCount64() - start_ >= gShowDelay && done < total)
        Show();
    if (dialog_) {
        const int position = total ? static_cast<int>(done * kBarRange / total) : 0;
        SendDlgItemMessageW(dialog_, kIdBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        if (taskbar_)
            taskbar_->SetProgressValue(owner_, done, total ? total : 1);
        Pump();
    }
    return !cancelled_;
}

void TCopyProgress::Show()
{
    TDialogTemplate t;
    t.Header(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 4, 280, 74,
             title_);
    t.Item(SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX, 8, 8, 264, 9, kIdFrom, L"STATIC", fromLine_.c_str());
    t.Item(SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX, 8, 20, 264, 9, kIdTo, L"STATIC", toLine_.c_str());
    t.Item(0, 8, 34, 264, 10, kIdBar, PROGRESS_CLASSW, L"");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 222, 52, 50, 14, IDCANCEL, L"BUTTON", cancelCaption_);
    dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner_, &TCopyProgress::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
    if (!dialog_)
        return;
    SendDlgItemMessageW(dialog_, kIdBar, PBM_SETRANGE32, 0, kBarRange);
    // The owner takes no input while the copy runs: no command can start a second time.
    if (owner_ && IsWindowEnabled(owner_)) {
        EnableWindow(owner_, FALSE);
        ownerDisabled_ = true;
    }
    if (com_.Usable() && SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                                    taskbar_.PutVoid()))) {
        if (FAILED(taskbar_->HrInit()))
            taskbar_.Reset();
        else
            taskbar_->SetProgressState(owner_, TBPF_NORMAL);
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void TCopyProgress::Pump()
{
    // The loop that owns a quit gets it back once the copy has stopped.
    if (!PumpWaitingMessages([this](MSG& msg) { return IsDialogMessageW(dialog_, &msg) != FALSE; },
                             [this] { return dialog_ != nullptr; }))
        cancelled_ = true;
}

INT_PTR CALLBACK TCopyProgress::DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<TCopyProgress*>(GetWindowLongPtrW(dlg, DWLP_USER));
    if (!self)
        return FALSE;
    if ((msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || msg == WM_CLOSE) {
        // The copy stops at its next chunk; the window stays until then.
        self->cancelled_ = true;
        EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
        return TRUE;
    }
    return FALSE;
}

void TCopyProgress::Close()
{
    if (taskbar_) {
        taskbar_->SetProgressState(owner_, TBPF_NOPROGRESS);
        taskbar_.Reset();
    }
    // The owner gets its input back before the window goes, so activation returns to it.
    if (ownerDisabled_) {
        EnableWindow(owner_, TRUE);
        ownerDisabled_ = false;
    }
    if (dialog_) {
        DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
}

} // namespace quillet
