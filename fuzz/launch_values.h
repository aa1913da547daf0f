#pragma once
// Which launches the launch line can carry. A launch is what the launcher holds after reading a
// line (TLaunchArgs); the editor writes it from its fields, the Target field being the program
// followed by one blank and the parameters. This is written from the line's grammar, not from
// the reader: it is the fuzz targets' statement of what must come back equal.
#include "fuzz_support.h"

#include "launcher/launch_line.h"
#include "shell/text_utils.h"
#include "shell/cmdline.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet::fuzz {

inline bool IsLineSeparator(wchar_t c)
{
    return static_cast<std::uint32_t>(c) >= 1 && static_cast<std::uint32_t>(c) <= 32;
}

// The eight switch prefixes, in any letter case: "/O", "/BS", "/BD", "/AD" and their "-" forms.
// Upper-cased, so a letter that only upper-cases to a switch letter (the long s) counts as it.
inline bool BeginsWithSwitch(std::wstring_view text)
{
    const std::wstring head = UpperCaseText(text.substr(0, 3));
    if (head.size() < 2 || (head[0] != L'/' && head[0] != L'-'))
        return false;
    const std::wstring_view rest = std::wstring_view(head).substr(1);
    return rest[0] == L'O' || rest == L"BS" || rest == L"BD" || rest == L"AD";
}

// One item of the program part as the launcher gives it back: a bare word (no separator, no
// quote, no zero), or a text holding a blank, enclosed in one pair of quotes and holding no other
// quote or zero. An item that begins with a switch prefix, or a program "--", is carried too: the
// line then has a lone "--" before the program.
inline std::string WhyNotItem(std::wstring_view item)
{
    if (item.empty())
        return "an empty item";
    std::wstring_view inner = item;
    const bool enclosed = item.size() >= 2 && item.front() == L'"' && item.back() == L'"';
    if (enclosed)
        inner = item.substr(1, item.size() - 2);
    if (inner.find(L'\0') != std::wstring_view::npos)
        return "a zero character (the text ends there)";
    if (inner.find(L'"') != std::wstring_view::npos)
        return "a double quote (the reader drops every quote)";
    if (enclosed) {
        if (inner.find(L' ') == std::wstring_view::npos)
            return "quotes around a text without a blank (the launcher gives it back bare)";
    } else {
        for (wchar_t c : inner)
            if (IsLineSeparator(c))
                return c == L' ' ? "a blank outside quotes (it is two items)" : "a separator (it cuts the item)";
    }
    return {};
}

// A value written right after its switch: quoted exactly when it holds a blank.
inline std::string WhyNotSwitchValue(std::wstring_view value)
{
    if (value.find(L'\0') != std::wstring_view::npos)
        return "a zero character (the text ends there)";
    if (value.find(L'"') != std::wstring_view::npos)
        return "a double quote (the reader drops every quote)";
    if (value.find(L' ') == std::wstring_view::npos)
        for (wchar_t c : value)
            if (IsLineSeparator(c))
                return "a separator other than the blank, without a blank (written unquoted, it cuts the value)";
    return {};
}

inline std::wstring FolderPartOf(std::wstring_view path)
{
    const auto cut = path.find_last_of(L"\\:");
    return cut == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, cut + 1));
}

// The editor's Target field for a launch: the program, then one blank and the parameters.
inline std::wstring TargetTextOf(const TLaunchArgs& launch)
{
    return launch.TargetParams.empty() ? launch.Target : launch.Target + L' ' + launch.TargetParams;
}

// The fields the editor would hold for a launch.
inline TLaunchFields EditorFieldsOf(const TLaunchArgs& launch)
{
    TLaunchFields fields;
    fields.simple = launch.BackupCount == 0;
    fields.count = launch.BackupCount;
    fields.source = launch.BackupSource;
    fields.dest = launch.BackupDest;
    fields.startupFolder = launch.StartupFolder;
    fields.target = TargetTextOf(launch);
    return fields;
}

// Empty when the line carries the launch; otherwise which value it cannot carry, and why.
inline std::string WhyNotRepresentable(const TLaunchArgs& launch)
{
    if (launch.BackupCount < 0)
        return "BackupCount below 0: the line says 0 (\"/OS\") or 1 and more";
    const struct {
        const char* name;
        const std::wstring& value;
    } values[] = {
        {"BackupSource", launch.BackupSource},
        {"BackupDest", launch.BackupDest},
        {"StartupFolder", launch.StartupFolder},
    };
    for (const auto& v : values)
        if (auto why = WhyNotSwitchValue(v.value); !why.empty())
            return std::string(v.name) + ": " + why;

    if (launch.Target.empty()) {
        if (!launch.TargetParams.empty())
            return "TargetParams without a Target: the first parameter would become the program";
        return {};
    }
    if (auto why = WhyNotItem(launch.Target); !why.empty())
        return "Target: " + why;

    // The parameters come back as their items joined by single blanks.
    const std::wstring_view params = launch.TargetParams;
    std::size_t i = 0;
    while (i < params.size()) {
        std::size_t end;
        if (params[i] == L'"') {
            const auto close = params.find(L'"', i + 1);
            if (close == std::wstring_view::npos)
                return "TargetParams: a quote that is never closed";
            end = close + 1;
        } else {
            end = std::min(params.size(), params.find(L' ', i));
        }
        if (auto why = WhyNotItem(params.substr(i, end - i)); !why.empty())
            return "TargetParams: " + why;
        if (end == params.size())
            break;
        if (params[end] != L' ' || end + 1 == params.size())
            return "TargetParams: items not joined by single blanks";
        i = end + 1;
    }
    return {};
}

// What the launcher reads back from the line of a launch the line can carry: the launch itself,
// except a startup folder that equals, ignoring case, the folder part of the Target text (the
// program and its parameters): the line leaves that one out, and the launcher's own default, the
// program's folder, stands in for it.
inline TLaunchArgs ExpectedBack(const TLaunchArgs& launch)
{
    TLaunchArgs back = launch;
    if (LowerCaseText(launch.StartupFolder) == LowerCaseText(FolderPartOf(TargetTextOf(launch))))
        back.StartupFolder.clear();
    return back;
}

inline std::string Shown(const TLaunchArgs& a)
{
    return "{" + std::to_string(a.BackupCount) + ", " + Shown(a.BackupSource) + ", " + Shown(a.BackupDest) + ", " +
           Shown(a.StartupFolder) + ", " + Shown(a.Target) + ", " + Shown(a.TargetParams) + "}";
}

inline bool Same(const TLaunchArgs& a, const TLaunchArgs& b)
{
    return a.BackupCount == b.BackupCount && a.BackupSource == b.BackupSource && a.BackupDest == b.BackupDest &&
           a.StartupFolder == b.StartupFolder && a.Target == b.Target && a.TargetParams == b.TargetParams;
}

// Composes the line for a launch the line can carry, reads it back as the launcher does (its
// own command line: the program's path, one blank, the line) and checks what comes back.
inline void CheckRoundTrip(const TLaunchArgs& launch)
{
    const std::wstring line = ComposeLaunchLine(EditorFieldsOf(launch));
    const TLaunchArgs back = ParseLaunchArgs(ArgsOfCommandLine(L"quillet.exe " + line));
    const TLaunchArgs want = ExpectedBack(launch);
    FUZZ_CHECK(Same(back, want), "launch " + Shown(launch) + "\nline " + Shown(line) + "\nread back " + Shown(back) +
                                     "\nexpected " + Shown(want));
}

// The items of a Target text the launcher can carry: split at blanks outside quotes.
inline std::vector<std::wstring_view> ItemsOf(std::wstring_view text)
{
    std::vector<std::wstring_view> items;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == L'"')
            quoted = !quoted;
        if (i == text.size() || (text[i] == L' ' && !quoted)) {
            if (i > start)
                items.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return items;
}

// The editor's loader reads a shortcut's command with the bounded reader: outside quotes a token
// ends after kCmdTokenBound characters. Empty when the editor gets the launch's fields back from
// the line (beside what the launcher can carry); otherwise which value it cannot carry.
inline std::string WhyNotForEditor(const TLaunchArgs& launch)
{
    for (const std::wstring* value : {&launch.BackupSource, &launch.BackupDest, &launch.StartupFolder})
        if (value->find(L' ') == std::wstring::npos && 3 + value->size() > kCmdTokenBound)
            return "a value without a blank whose switch and value pass the bound (written bare, read as two)";
    const std::wstring targetText = TargetTextOf(launch);
    for (const auto item : ItemsOf(targetText))
        if (item.front() != L'"' && item.size() > kCmdTokenBound)
            return "an item without quotes longer than the bound (read as two)";
    return {};
}

// Composes the line and reads it back as the editor's loader does (the shortcut's target, this
// program, one blank and the line, trimmed): the fields come back, except the count of a simple
// backup, which the line does not carry (the editor shows its default 8), and a startup folder the
// line leaves out (see ExpectedBack), which comes back empty.
inline void CheckEditorRoundTrip(const TLaunchArgs& launch)
{
    const TLaunchFields fields = EditorFieldsOf(launch);
    const std::wstring line = ComposeLaunchLine(fields);
    std::wstring command = L"quillet.exe " + line;
    while (!command.empty() && IsLineSeparator(command.back()))
        command.pop_back();
    const TLoadedFields back = ReadLaunchLineForEditor(command);
    const std::wstring wantFolder = ExpectedBack(launch).StartupFolder;
    const int wantCount = fields.simple ? 8 : fields.count;
    FUZZ_CHECK(back.simple == fields.simple && back.count == wantCount && back.source == fields.source &&
                   back.dest == fields.dest && back.startupFolder == wantFolder && back.target == fields.target,
               "launch " + Shown(launch) + "\nline " + Shown(line) + "\neditor reads " + std::to_string(back.simple) +
                   " " + std::to_string(back.count) + " " + Shown(back.source) + " " + Shown(back.dest) + " " +
                   Shown(back.startupFolder) + " " + Shown(back.target));
}

} // namespace quillet::fuzz
