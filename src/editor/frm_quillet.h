#pragma once
// TfrmQuillet: the editor's one window. Its controls come from the control table, its commands from
// the action table; handlers are named after the action or the control and event.
#include "editor/actions.h"
#include "editor/commands.h"
#include "editor/editor_texts.h"
#include "editor/form_layout.h"
#include "shortcuts/shell_linker.h"
#include "widgets/file_dialog.h"
#include "widgets/glow_button.h"
#include "widgets/picture_list.h"
#include "widgets/win_handles.h"
#include "widgets/window_base.h"

#include <shellapi.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillet {

// Command identifiers: controls, actions and menu items.
inline constexpr int kCommandControlFirst = 1000; // + TCtl
inline constexpr int kCommandActionFirst = 2000;  // + TActionId
inline constexpr int kCommandStartmenu1 = 3001;
inline constexpr int kCommandStartmenuallusers1 = 3002;
inline constexpr int kCommandLaunchJournal = 3003; // the Restore menu's last item
inline constexpr int kCommandRecentFirst = 4000; // + index in the recent list
inline constexpr int kCommandRecentLast = 4999;
inline constexpr int kCommandRestoreFirst = 5000; // + index in the restore menu
inline constexpr int kCommandRestoreLast = 64999; // command ids are 16 bits: room for any history folder

inline constexpr int ControlCommand(TCtl id)
{
    return kCommandControlFirst + static_cast<int>(id);
}
inline constexpr int ActionCommand(TActionId id)
{
    return kCommandActionFirst + static_cast<int>(id);
}

// Posted at creation: the first shortcut lies on a network share and is loaded once the window shows.
inline constexpr UINT kMsgLoadDeferredLink = WM_APP + 1;

// The double-click guard's timer.
inline constexpr UINT_PTR kTimerDMouseId = 1;
inline constexpr UINT kTimerDMouseInterval = 500;
// How often a close that waits for a property sheet looks again.
inline constexpr DWORD kShellWindowPollMs = 200;

// Positions in pumOpen: Selectfile1, Startmenu1, Startmenuallusers1, N1, then the recent list.
inline constexpr int kOpenMenuRecentPos = 4;

class TfrmQuillet : public TWindow {
public:
    // resources: the module that holds the pictures and the icon (the executable itself).
    explicit TfrmQuillet(HINSTANCE resources);
    ~TfrmQuillet() override;

    // Creates the window, not yet shown, and runs FormCreate.
    bool Create();
    // Centred on the desktop and shown.
    void Show();
    // The editor start sets this: the message loop ends when the window is gone.
    void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }

    // The message loop's two hooks: keys before dispatch (accelerators, dialog navigation), and
    // the update handlers when the queue has gone idle.
    bool PreTranslateMessage(MSG& msg);
    void UpdateActions();
    // Runs an action's execute handler when the action is available.
    void Execute(TActionId id);
    // Whether a command may start: not while a box, a dialog, a picker or a copy's progress holds the
    // window (it is disabled then), nor while a copy runs or a save is under way.
    bool TakesCommands() const { return IsWindowEnabled(Handle()) && !busy_ && !saving_ && !closing_; }

    HWND Ctl(TCtl id) const { return controls_[static_cast<int>(id)]; }
    TGlowButton* Glow(TCtl id) const;
    std::wstring Text(TCtl id) const;
    void SetText(TCtl id, const std::wstring& text);
    bool Checked(TCtl id) const;
    int CountPosition() const;
    // The count field made to show the count that will be used (when it leaves the focus, and before
    // Save, Backup and Restore read it): a text that is not a whole number in the spinner's range
    // gives way to the nearest bound, or to the spinner's position when it is no number at all.
    void SettleCount();
    void SetCountPosition(int count);
    bool Composition() const { return composition_; }
    bool HighContrast() const { return highContrast_; }
    int Dpi() const { return dpi_; }
    const LOGFONTW& FormFont() const { return fontSpec_; }
    HMENU OpenMenu() const { return pumOpen_.Get(); }
    HMENU RestoreMenu() const { return pumRestore_.Get(); }
    HWND HiddenWindow() const { return hidden_.Get(); }
    HWND Tooltip() const { return tooltip_; }
    HICON ShownIcon() const { return icon_.get(); }
    bool GuardActive() const { return guardActive_; }

    const std::wstring& LinkFile() const { return FLinkFile; }
    const TLinkInfo& LinkInfo() const { return FLinkInfo; }
    const std::vector<std::wstring>& RecentItems() const { return recent_; }
    // Appends an entry below the present ones (the settings file's reading).
    void AddRecentItem(const std::wstring& path);

    // The settings file read at creation and written at close: Config.ini in Quillet's roaming folder
    // (the Quillet folder of the application-data folder, or "Quillet data" beside a portable program),
    // unless another path is set before Create (tests do).
    void SetSettingsFile(const std::wstring& path) { settingsFile_ = path; }
    std::wstring SettingsFile() const;

    // The shortcut the window loads at creation instead of the most recent one (the command line's).
    void SetStartLink(const std::wstring& path) { startLink_ = path; }
    // Whether a path lies on a network share (UNC or a mapped network drive); tests stand in for the
    // drive type.
    void SetDriveTypeOf(std::function<UINT(const std::wstring& root)> driveType) { driveType_ = std::move(driveType); }
    bool OnNetwork(const std::wstring& path) const;

    // The four file dialogs; they keep their file name and initial folder between runs.
    TFileDialog odLink;
    TFileDialog odApp;
    TFileDialog odData;
    TFileDialog sdLink;

    // Window and actions.
    void FormCreate();
    void FormClose();
    void acNewExecute();
    void acOpenExecute();
    void acSaveExecute();
    void acExitExecute();
    void acAboutExecute();
    void acSEditExecute();
    void acBackupExecute();
    void acRestoreExecute();
    void acRunExecute();
    // Loading: true when the file was read as a shortcut; otherwise nothing changes and nothing is
    // shown.
    bool LoadLink(const std::wstring& fileName);
    // A shortcut the person asked to open (a dialog, a recent entry, a drop, the command line): as
    // LoadLink, and a box naming the file and the reason when it cannot be read.
    bool OpenLink(const std::wstring& fileName);
    // Why a file could not be read as a shortcut: the system's reason, or that it is not a shortcut.
    static std::wstring WhyNotALink(const std::wstring& fileName);
    // The application became the active one: the shortcut file is read again when it changed since
    // the editor last loaded or saved it. Under a command or a box the check waits for OnIdle.
    void DoAppActivate();
    // The message loop's idle pass, once no command or box of the editor runs: the actions' update,
    // then a check that an activation left waiting.
    void OnIdle();
    void miOpenLink(int recentIndex);
    // Opening.
    void Startmenu1Click();
    void Startmenuallusers1Click();
    void dfMainFileFilter(const std::wstring& fileName, bool& accept);
    void dfMainDropFiles(const std::wstring& fileName);
    void odLinkCanClose();
    void TimerDMouseTimer();
    // Field pickers and the restore menu.
    void sbBSrcClick();
    void sbBDestClick();
    void sbRTargetClick();
    void sbRWorkDirClick();
    void miRestoreClick(int restoreIndex);
    // The Restore menu's journal command: the launch journal opened with the program for text files.
    void miLaunchJournalClick();
    // The journal that command opens (JournalPath(), unless another path is set: tests do), and the way
    // it opens a text file (OpenTextFile, unless tests stand in for it).
    void SetJournalFile(const std::wstring& path) { journalFile_ = path; }
    std::wstring JournalFile() const;
    void SetTextOpener(std::function<bool(const std::wstring&)> opener) { textOpener_ = std::move(opener); }
    // Whether a window of the shell's (a property sheet) is open in this process, and the wait at close
    // until none is, with the editor hidden.
    bool ShellWindowOpen() const;
    void WaitForShellWindows();

    // Typed edits: whether the fields differ from what was last loaded, saved or cleared, and the
    // question before they would be dropped. QuerySaveChanges is true when the caller may go on:
    // nothing changed, the user saved, or the user chose not to.
    bool FieldsChanged() const;
    bool QuerySaveChanges();

    // Backup, Restore, Run and Properties.
    // The fields the commands read, as the window shows them now.
    TEditorFields Fields() const;
    // What the last Restore command put into pumRestore, in menu order.
    const std::vector<std::wstring>& RestoreItems() const { return restoreItems_; }
    // The window's one way to show a message box: owned by the window (or by owner, a dialog of the
    // window's that asks), captioned "Quillet"; the button pressed.
    int ShowBox(const TBoxText& box, HWND owner = nullptr);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void CreateMenus();
    void CreateTooltips();
    void ServeAccessibleNames();
    // The look for the system's colours: with high contrast the system's colours only, no glass.
    void ApplyLook();
    void OnSystemLookChanged(UINT msg, WPARAM wParam, LPARAM lParam);
    void NextDialogControl(WPARAM wParam, LPARAM lParam);
    // The focus as a dialog keeps it: remembered when the window goes inactive, given back when it
    // comes back (to the next enabled tab stop when that control can no longer take it).
    void RememberFocus();
    bool RestoreFocus();
    void ApplyFonts();
    void Layout();
    void PaintBackground(HDC dc);
    void OnCommand(int id, int code);
    void OnDropFiles(HDROP drop);
    void OnDpiChanged(int dpi, const RECT* suggested);
    void RebuildRecentMenu();
    void SetIcon(UniqueIcon icon);
    void SetSimpleBackup(bool simple);
    void UpdateRadioTabStop();
    void OpenFromStartMenu(int csidl);
    // Settings and pickers.
    void ReadRecentList();
    void LoadFirstLink();
    void LoadDeferredLink();
    void WriteRecentList();
    POINT PickerOrigin(TCtl button) const;
    // The fields as they stand become the ones last loaded or saved.
    void MarkFieldsUnchanged();
    SIZE WindowSizeFor(int dpi) const;
    // The title bar's and the task bar's icons, in the sizes of the window's DPI.
    void LoadWindowIcons();
    void FitClientArea(const RECT* at);

    HINSTANCE resources_;
    std::array<HWND, kControlCount> controls_{};
    std::array<std::unique_ptr<TGlowButton>, kControlCount> glows_{};
    UniqueWindow hidden_;
    HWND tooltip_ = nullptr;
    UniqueMenu pumOpen_;
    UniqueMenu pumRestore_;
    UniqueAccel accelerators_;
    UniqueFont font_;
    LOGFONTW fontSpec_{};
    UniqueBrush background_;
    PictureList pilActionsHot_;
    UniqueIcon icon_;
    // The window's own icons, for the title bar and the task bar: the window only borrows them.
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    std::vector<std::wstring> recent_;
    std::vector<std::wstring> skippedAtStart_; // lines of the settings file whose files were missing at start
    std::optional<std::wstring> settingsFile_;
    std::wstring startLink_;
    std::wstring deferredLink_; // the first shortcut, on a network share: loaded once the window shows
    bool deferredAsked_ = false; // that shortcut came from the command line
    std::function<UINT(const std::wstring& root)> driveType_;
    bool composition_ = false;
    bool highContrast_ = false;
    int dpi_ = 96;
    bool quitOnClose_ = false;
    bool swallowKeyMenu_ = false;
    bool guardActive_ = false;
    HWND focusBeforeDeactivate_ = nullptr;

    // The shortcut being edited.
    HWND FSavedCapture = nullptr;
    std::wstring FLinkFile;
    TLinkInfo FLinkInfo;
    // The shortcut file's last-write time and size at its last load or save: an activation that
    // finds them changed (the property sheet, another program) reads the file again.
    struct TFileStamp {
        ULONGLONG lastWrite = 0;
        ULONGLONG size = 0;
        friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
    };
    static std::optional<TFileStamp> StampOf(const std::wstring& file);
    std::optional<TFileStamp> FLinkStamp;
    bool checkLinkPending_ = false; // an activation came while a command or box held the window
    // A shortcut on a share whose stamp could not be read: activations look no more until the next
    // load or save (a share out of reach can take long to say so, each time).
    bool linkCheckOff_ = false;
    void RecordLinkStamp();
    // When the file has changed since the last load or save: the values the property sheet owns
    // (icon, hot key, description, window state) read again into FLinkInfo, the new stamp recorded,
    // and true. The fields stay as typed.
    bool ReadChangedLinkValues();
    bool saving_ = false; // a save writes and lets the waiting messages through
    // The editable fields as last loaded, saved or cleared.
    struct TFieldValues {
        std::wstring source, dest, target, workDir;
        bool simple = false;
        int count = 0;
        friend bool operator==(const TFieldValues&, const TFieldValues&) = default;
    };
    TFieldValues CurrentFields() const;
    TFieldValues FSavedFields;
    bool asking_ = false; // the save question (or the save after it) is up

    // Backup, Restore and Run.
    std::vector<std::wstring> restoreItems_;
    bool busy_ = false; // a copy runs: the window shows the hourglass
    bool closing_ = false; // the window closes, and waits for a property sheet
    std::optional<std::wstring> journalFile_;
    std::function<bool(const std::wstring&)> textOpener_;
    friend class TBusyCursor;
};

// The full path of the running program file.
std::wstring RunningProgramPath();
// The shortcut a name confirmed in the Open dialog stands for: the name with ".lnk" added when the
// name as typed names no file and that shortcut is there.
std::wstring OpenedLinkName(const std::wstring& chosen);
// A menu caption that shows the text as it stands: each '&' doubled, so none becomes a mnemonic.
std::wstring MenuText(const std::wstring& caption);

} // namespace quillet
