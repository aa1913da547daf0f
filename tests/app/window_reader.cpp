// Reads and drives another program's dialog from outside, as the packaging check needs it for the
// installer and the uninstaller:
//   window_reader show TITLE BUTTON    prints the texts of the window's visible controls, one a line
//   window_reader press TITLE BUTTON   clicks that button
// Both wait (up to 60 s) for the visible, enabled top-level window captioned TITLE that has a button
// captioned BUTTON (an '&' in a caption and blanks that end a title are ignored): the enabled one, so that a message box is found
// rather than the window it disables. "show" prints once the texts have held still for a moment, so that
// a page still being built is not read half-way. Exit code 0, or 1 when no such window came.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// NSIS ends the uninstaller's caption with a blank.
std::wstring Trimmed(std::wstring text)
{
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

std::wstring WithoutMnemonic(std::wstring text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&')
            out += c;
    return out;
}

// WM_GETTEXT is marshalled between processes for the system's controls.
std::wstring TextOf(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 2000, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::vector<HWND> VisibleChildren(HWND top)
{
    std::vector<HWND> children;
    EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (IsWindowVisible(hwnd))
                reinterpret_cast<std::vector<HWND> *>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

struct Search {
    std::wstring title;
    std::wstring button;
    HWND window = nullptr;
    HWND buttonWindow = nullptr;
};

HWND ButtonIn(HWND top, const std::wstring &caption)
{
    for (HWND child : VisibleChildren(top)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (lstrcmpiW(className, L"Button") == 0 && WithoutMnemonic(TextOf(child)) == caption)
            return child;
    }
    return nullptr;
}

bool Find(Search &search)
{
    search.window = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto &s = *reinterpret_cast<Search *>(param);
            if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd) || Trimmed(TextOf(hwnd)) != s.title)
                return TRUE;
            if (HWND button = ButtonIn(hwnd, s.button)) {
                s.window = hwnd;
                s.buttonWindow = button;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.window != nullptr;
}

std::wstring AllTexts(HWND top)
{
    std::wstring all;
    for (HWND child : VisibleChildren(top)) {
        std::wstring text = TextOf(child);
        if (text.empty())
            continue;
        for (wchar_t &c : text)
            if (c == L'\r')
                c = L' ';
        all += text + L"\n";
    }
    return all;
}

void PrintUtf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4) {
        fputs("usage: window_reader show|press TITLE BUTTON\n", stderr);
        return 2;
    }
    const std::wstring command = argv[1];
    Search search{Trimmed(argv[2]), WithoutMnemonic(argv[3])};
    std::wstring last;
    int steady = 0;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(100)) {
        if (!Find(search)) {
            steady = 0;
            continue;
        }
        if (command == L"press") {
            PostMessageW(GetParent(search.buttonWindow), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(search.buttonWindow), BN_CLICKED),
                         reinterpret_cast<LPARAM>(search.buttonWindow));
            return 0;
        }
        const std::wstring texts = AllTexts(search.window);
        steady = texts == last ? steady + 1 : 0;
        last = texts;
        if (steady == 3) {
            PrintUtf8(texts);
            return 0;
        }
    }
    fwprintf(stderr, L"window_reader: no window \"%ls\" with a button \"%ls\"\n", search.title.c_str(),
             search.button.c_str());
    return 1;
}
