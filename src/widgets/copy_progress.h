#pragma once
// The progress window of a long copy on the window's thread: it appears once a copy has run for about
// half a second, shows the two file names, a progress bar and Cancel, mirrors the progress on the
// taskbar button, and keeps the window's messages flowing between chunks. The owner is disabled while
// it shows, so no command can start twice. Short copies never show it.
#include <windows.h>

#include <shobjidl.h>

#include "shell/com_ptr.h"

#include <string>

namespace quillet {

// A copy's progress as the system's copy reports it. Step gets the bytes in all and done, and answers
// false once the copy is to stop.
class TCopySteps {
public:
    virtual ~TCopySteps() = default;
    virtual bool Step(ULONGLONG total, ULONGLONG done) = 0;
    virtual bool Cancelled() const = 0;
    // Takes the progress off the screen before the copy's owner asks something; a later Step may show it again.
    virtual void Close() {}

    // CopyFileExW's progress routine; its data is a TCopySteps (a derived object passed through this
    // base). It answers PROGRESS_CANCEL once Step says so.
    static DWORD CALLBACK Routine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER streamSize,
                                  LARGE_INTEGER streamTransferred, DWORD stream, DWORD reason, HANDLE source,
                                  HANDLE destination, LPVOID data);
};

class TCopyProgress : public TCopySteps {
public:
    // The window's texts come from the caller: its title, the two lines that name the files, and
    // the caption of its one button.
    TCopyProgress(HWND owner, const wchar_t* title, std::wstring fromLine, std::wstring toLine,
                  const wchar_t* cancelCaption);
    ~TCopyProgress() override;
    TCopyProgress(const TCopyProgress&) = delete;
    TCopyProgress& operator=(const TCopyProgress&) = delete;

    // One step of the copy: total and done in bytes. Shows the window when the time has come, moves
    // the bars, handles pending messages; false once Cancel was pressed.
    bool Step(ULONGLONG total, ULONGLONG done) override;

    bool Cancelled() const override { return cancelled_; }
    // The progress window; null while it is not shown.
    HWND Window() const { return dialog_; }
    // Closes the window and gives the owner back its input (also done by the destructor).
    void Close() override;

    // How long a copy runs before the window appears (500 ms); tests shorten it.
    static void SetShowDelay(DWORD milliseconds);

private:
    static INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void Show();
    void Pump();

    HWND owner_;
    const wchar_t* title_;
    std::wstring fromLine_, toLine_;
    const wchar_t* cancelCaption_;
    ULONGLONG start_;
    HWND dialog_ = nullptr;
    bool ownerDisabled_ = false;
    bool cancelled_ = false;
    ComScope com_;
    ComPtr<ITaskbarList3> taskbar_;
};

} // namespace quillet
