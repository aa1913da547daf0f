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

// The filter as the system's file dialogs take it: each '|' becomes a zero, and the list ends in two.
std::wstring DialogFilter(const wchar_t* filter);

// The About box's eleven lines, joined by CR LF.
std::wstring AboutText();

} // namespace quillet
