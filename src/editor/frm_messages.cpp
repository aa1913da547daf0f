// The editor window's messages: keys before dispatch, the idle update of the actions, the routing of
// commands to their handlers, the window procedure; New, Exit and About.
#include "editor/frm_quillet.h"

#include "editor/action_links.h"
#include "editor/editor_texts.h"
#include "widgets/system_look.h"

#include <windowsx.h>

namespace quillet {

namespace {

// The execute handler of each action, in the action table's order.
using TExecute = void (TfrmQuillet::*)();
constexpr TExecute kExecute[] = {
    &TfrmQuillet::acNewExecute,     &TfrmQuillet::acOpenExecute,  &TfrmQuillet::acSaveExecute,
    &TfrmQuillet::acExitExecute,    &TfrmQuillet::acSEditExecute, &TfrmQuillet::acBackupExecute,
    &TfrmQuillet::acRestoreExecute, &TfrmQuillet::acAboutExecute, &TfrmQuillet::acRunExecute,
};
static_assert(std::size(kExecute) == static_cast<std::size_t>(kActionCount));

// Click handlers of the controls that show no action.
struct TClickHandler {
    TCtl control;
    TExecute click;
};
constexpr TClickHandler kClicks[] = {
    {TCtl::sbBSrc, &TfrmQuillet::sbBSrcClick},
    {TCtl::sbBDest, &TfrmQuillet::sbBDestClick},
    {TCtl::sbRTarget, &TfrmQuillet::sbRTargetClick},
    {TCtl::sbRWorkDir, &TfrmQuillet::sbRWorkDirClick},
};

} // namespace

bool TfrmQuillet::PreTranslateMessage(MSG& msg)
{
    const HWND wnd = Handle();
    if (!wnd || (msg.hwnd != wnd && !IsChild(wnd, msg.hwnd)))
        return false;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        swallowKeyMenu_ = false;
    if (accelerators_ && TranslateAcceleratorW(wnd, accelerators_.Get(), &msg)) {
        // Wine follows an Alt accelerator with SC_KEYMENU on the Alt release, which would start an
        // invisible menu loop; the form lets that one message pass by.
        if (msg.message == WM_SYSKEYDOWN)
            swallowKeyMenu_ = true;
        return true;
    }
    return IsDialogMessageW(wnd, &msg) != FALSE;
}

void TfrmQuillet::UpdateActions()
{
    if (!Handle())
        return;
    const std::wstring source = Text(TCtl::edBSrc), target = Text(TCtl::edRTarget);
    const TAvailabilityInputs in{source, target, !FLinkFile.empty()};
    for (const TActionLink& link : kActionLinks) {
        // The Restore button drops its menu whatever the fields: the menu ends with the journal, which
        // needs no data file. Only its copies follow Restore's availability.
        const bool available = link.control == TCtl::agbRestore || ActionAvailable(link.action, in);
        const HWND control = Ctl(link.control);
        if ((IsWindowEnabled(control) != FALSE) != available)
            EnableWindow(control, available);
    }
    Glow(TCtl::agbRestore)->SetArrowVisible(true);
}

void TfrmQuillet::Execute(TActionId id)
{
    const std::wstring source = Text(TCtl::edBSrc), target = Text(TCtl::edRTarget);
    if (!ActionAvailable(id, {source, target, !FLinkFile.empty()}))
        return;
    (this->*kExecute[static_cast<int>(id)])();
}

void TfrmQuillet::OnCommand(int id, int code)
{
    const bool fromControl = id >= kCommandControlFirst && id < kCommandControlFirst + kControlCount;
    // Text put into a field by another program (WM_SETTEXT from an automation tool) posts
    // nothing, so the idle update would not see it until the next input: update at once.
    if (fromControl && code == EN_CHANGE) {
        UpdateActions();
        return;
    }
    if (fromControl && code == EN_KILLFOCUS) {
        if (id == ControlCommand(TCtl::edBCount))
            SettleCount();
        return;
    }
    const TCtl control = static_cast<TCtl>(id - kCommandControlFirst);
    if (fromControl && code == BN_CLICKED && (control == TCtl::rbBOne || control == TCtl::rbBCount)) {
        UpdateRadioTabStop();
        return;
    }
    // The fields' own notifications pass; no command starts on top of a box, a dialog, a picker or a
    // copy, whether it comes from a key, a menu, a screen reader or a posted click.
    if (!TakesCommands())
        return;
    if (id >= kCommandActionFirst && id < kCommandActionFirst + kActionCount) {
        Execute(static_cast<TActionId>(id - kCommandActionFirst));
        return;
    }
    if (id >= kCommandRecentFirst && id <= kCommandRecentLast) {
        miOpenLink(id - kCommandRecentFirst);
        return;
    }
    if (id >= kCommandRestoreFirst && id <= kCommandRestoreLast) {
        miRestoreClick(id - kCommandRestoreFirst);
        return;
    }
    if (id == kCommandStartmenu1) {
        Startmenu1Click();
        return;
    }
    if (id == kCommandStartmenuallusers1) {
        Startmenuallusers1Click();
        return;
    }
    if (id == kCommandLaunchJournal) {
        miLaunchJournalClick();
        return;
    }
    if (!fromControl || code != BN_CLICKED)
        return;
    // The Restore button's menu, with or without copies to offer.
    if (control == TCtl::agbRestore) {
        acRestoreExecute();
        return;
    }
    for (const TActionLink& link : kActionLinks)
        if (link.control == control)
            Execute(link.action);
    for (const TClickHandler& handler : kClicks)
        if (handler.control == control)
            (this->*handler.click)();
}

LRESULT TfrmQuillet::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND wnd = Handle();
    switch (msg) {
    case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (!composition_) {
            PaintBackground(dc);
            return 1;
        }
        // With composition the window paints through a back buffer.
        RECT client{};
        GetClientRect(wnd, &client);
        BackBuffer buffer(dc, client.right, client.bottom);
        PaintBackground(buffer.Dc());
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Dc(), 0, 0, SRCCOPY);
        return 1;
    }
    case WM_NCHITTEST: {
        // The glass strip moves the window like the title bar it belongs to.
        const LRESULT hit = TWindow::HandleMessage(msg, wParam, lParam);
        if (hit == HTCLIENT && composition_) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(wnd, &p);
            if (p.y < ScaleToDpi(kGlassDepth, dpi_))
                return HTCAPTION;
        }
        return hit;
    }
    case WM_PRINTCLIENT:
        // The glow buttons draw what lies behind them through this.
        PaintBackground(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_CTLCOLORSTATIC: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(highContrast_ ? COLOR_BTNFACE : COLOR_BTNHIGHLIGHT));
        SetTextColor(dc, GetSysColor(highContrast_ ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(background_.Get());
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(background_.Get());
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == static_cast<UINT>(ControlCommand(TCtl::imgSIcon))) {
            FillRect(item->hDC, &item->rcItem, background_.Get());
            if (icon_) {
                const int size = SystemMetricForDpi(SM_CXICON, dpi_);
                const int x = (item->rcItem.left + item->rcItem.right - size) / 2;
                const int y = (item->rcItem.top + item->rcItem.bottom - size) / 2;
                DrawIconEx(item->hDC, x, y, icon_.get(), size, size, 0, nullptr, DI_NORMAL);
            }
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SETCURSOR:
        // A copy lets messages through while it runs; the window keeps the hourglass meanwhile.
        if (busy_) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0 && swallowKeyMenu_) {
            swallowKeyMenu_ = false;
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        if (wParam)
            DoAppActivate();
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            RememberFocus();
            break;
        }
        // Not minimised: the control that had the focus gets it back instead of the form itself.
        if (!HIWORD(wParam) && RestoreFocus())
            return 0;
        break;
    case WM_SETFOCUS:
        // Restored from the task bar no second activation comes, only the focus to the form itself:
        // as a dialog does, it passes it on to the control that had it.
        if (RestoreFocus())
            return 0;
        break;
    case WM_TIMER:
        if (wParam == kTimerDMouseId) {
            TimerDMouseTimer();
            return 0;
        }
        break;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        NextDialogControl(wParam, lParam);
        return 0;
    case kMsgLoadDeferredLink:
        LoadDeferredLink();
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
        // The look follows the system's colours and its high-contrast setting.
        OnSystemLookChanged(msg, wParam, lParam);
        break;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // Esc, the close box, Alt+F4 and the task bar all come here: typed edits are never dropped unasked.
        if (closing_ || !QuerySaveChanges())
            return 0;
        closing_ = true;
        FormClose();
        // An open property sheet keeps the process until it is closed, so that no edit in it is lost.
        WaitForShellWindows();
        DestroyWindow(wnd);
        return 0;
    case WM_QUERYENDSESSION:
        // Logging off or shutting down asks about typed edits as a close does; Cancel holds the session.
        return QuerySaveChanges() ? TRUE : FALSE;
    case WM_ENDSESSION:
        // The session ends without a close: the recent list is written all the same.
        if (wParam)
            FormClose();
        return 0;
    case WM_DESTROY:
        KillTimer(wnd, kTimerDMouseId);
        if (quitOnClose_)
            PostQuitMessage(0);
        break;
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}

void TfrmQuillet::acNewExecute()
{
    if (!QuerySaveChanges())
        return;
    FLinkFile.clear();
    SetText(TCtl::edSLabel, L"");
    SetText(TCtl::edSPath, L"");
    FLinkInfo = TLinkInfo{};
    SetIcon(nullptr);
    for (TCtl field : {TCtl::edRTarget, TCtl::edRWorkDir, TCtl::edBSrc, TCtl::edBDest})
        SetText(field, L"");
    MarkFieldsUnchanged();
}

void TfrmQuillet::acExitExecute()
{
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TfrmQuillet::acAboutExecute()
{
    ShowBox({AboutText(ProgramVersion()), TBoxKind::Information});
}

} // namespace quillet
