#include "launcher/launch_line.h"

#include "shell/cmdline.h"
#include "shell/int_text.h"
#include "shell/path_parts.h"
#include "shell/text_utils.h"

#include <cstdint>
#include <utility>

namespace quillet {
namespace {

enum class Switch { None, Count, Source, Dest, StartupFolder };

// The first matching prefix decides: the count option, then source, destination, startup folder.
// Upper-cased, as "/OS" is read: a letter that only upper-cases to a switch letter (the long s) is that letter.
Switch SwitchOf(const std::wstring& arg)
{
    const std::wstring head = UpperCaseText(std::wstring_view(arg).substr(0, 3));
    if (head.size() >= 2 && (head[0] == L'/' || head[0] == L'-')) {
        if (head[1] == L'O')
            return Switch::Count;
        if (head.size() == 3 && head[1] == L'B' && head[2] == L'S')
            return Switch::Source;
        if (head.size() == 3 && head[1] == L'B' && head[2] == L'D')
            return Switch::Dest;
        if (head.size() == 3 && head[1] == L'A' && head[2] == L'D')
            return Switch::StartupFolder;
    }
    return Switch::None;
}

// A lone "--" standing before the target ends the switches: every argument after it is the program
// and its parameters, so a program's own "-o" or "/open" can reach it.
bool EndsSwitches(const std::wstring& arg)
{
    return arg == L"--";
}

// Whether the launcher would read a token of the Target text as a switch, or its program as the end
// of the switches: then the line needs "--" before the Target text.
bool TargetNeedsEndOfSwitches(const std::wstring& target)
{
    std::size_t pos = 0;
    bool program = true;
    for (std::wstring token = ReadCmdTokenUnbounded(target, pos); !token.empty();
         token = ReadCmdTokenUnbounded(target, pos)) {
        if (SwitchOf(token) != Switch::None || (program && EndsSwitches(token)))
            return true;
        program = false;
    }
    return false;
}

std::wstring SwitchValue(const std::wstring& arg)
{
    return arg.size() > 3 ? arg.substr(3) : std::wstring();
}

// "/OS" selects the simple copy; otherwise the third character is skipped whatever it is and
// the rest is the number, 1 when it does not convert.
bool CountIsSimple(const std::wstring& arg)
{
    return UpperCaseText(std::wstring_view(arg).substr(2)) == L"S";
}

std::int32_t CountNumber(const std::wstring& arg)
{
    return ParseInt32(SwitchValue(arg)).value_or(1);
}

// The one walk over the arguments for both readers; each reader keeps its own rules for the values.
// Every switch goes to onSwitch with its kind; every other argument to onOther, with whether it is the
// first (the program). A lone "--" before the program ends the switches and is itself dropped.
template <class OnSwitch, class OnOther>
void ReadLaunchArgs(const std::vector<std::wstring>& args, OnSwitch onSwitch, OnOther onOther)
{
    bool programSeen = false;
    bool switchesEnded = false;
    for (const auto& arg : args) {
        if (!programSeen && !switchesEnded && EndsSwitches(arg)) {
            switchesEnded = true;
            continue;
        }
        const Switch kind = switchesEnded ? Switch::None : SwitchOf(arg);
        if (kind != Switch::None) {
            onSwitch(kind, arg);
            continue;
        }
        onOther(arg, !programSeen);
        programSeen = true;
    }
}

} // namespace

std::vector<std::wstring> ArgsOfCommandLine(std::wstring_view commandLine)
{
    std::vector<std::wstring> args;
    std::size_t pos = 0;
    ReadCmdTokenUnbounded(commandLine, pos);
    for (std::wstring arg = ReadCmdTokenUnbounded(commandLine, pos); !arg.empty();
         arg = ReadCmdTokenUnbounded(commandLine, pos))
        args.push_back(std::move(arg));
    return args;
}

TLaunchArgs ParseLaunchArgs(const std::vector<std::wstring>& args)
{
    TLaunchArgs result;
    ReadLaunchArgs(
        args,
        [&](Switch kind, const std::wstring& arg) {
            switch (kind) {
            case Switch::Count:
                if (CountIsSimple(arg)) {
                    result.BackupCount = 0;
                } else {
                    const std::int32_t n = CountNumber(arg);
                    result.BackupCount = n < 1 ? 1 : n;
                }
                break;
            case Switch::Source:
                result.BackupSource = SwitchValue(arg);
                break;
            case Switch::Dest:
                result.BackupDest = SwitchValue(arg);
                break;
            case Switch::StartupFolder:
                result.StartupFolder = SwitchValue(arg);
                break;
            case Switch::None:
                break;
            }
        },
        [&](const std::wstring& arg, bool first) {
            // Quoted again when it holds a blank: the splitting took its quotes away.
            if (first)
                result.Target = QuoteIfBlank(arg);
            else
                result.TargetParams += QuoteIfBlank(arg) + L' ';
        });
    result.TargetParams = Trim(result.TargetParams);
    return result;
}

std::wstring ComposeLaunchLine(const TLaunchFields& fields)
{
    std::wstring line = L"/O";
    line += fields.simple ? L"S" : L"C" + std::to_wstring(fields.count);
    line += L" /BS" + QuoteIfBlank(fields.source);
    line += L" /BD" + QuoteIfBlank(fields.dest);
    // A startup folder that is the target's own folder is left out: the launcher defaults to it.
    const bool sameAsTarget = SameTextIgnoringCase(fields.startupFolder, ExtractFilePath(fields.target));
    if (!sameAsTarget && !fields.startupFolder.empty())
        line += L" /AD" + QuoteIfBlank(fields.startupFolder);
    // Only a Target text that the launcher would otherwise misread gets "--": every other line stays
    // as it always was written.
    if (TargetNeedsEndOfSwitches(fields.target))
        line += L" --";
    line += L' ';
    line += fields.target;
    return line;
}

TLoadedFields ReadLaunchLineForEditor(const std::wstring& command)
{
    // The editor splits as the shell's shortcut text is split (a word outside quotes ends after 4,096
    // characters), not as the process's command line is: the words are its own, the reading is shared.
    std::vector<std::wstring> args;
    const int count = CmdParamCount(command);
    for (int i = 1; i <= count; ++i)
        args.push_back(CmdParamStr(command, i));

    TLoadedFields fields;
    std::wstring target;
    ReadLaunchArgs(
        args,
        [&](Switch kind, const std::wstring& arg) {
            switch (kind) {
            case Switch::Count:
                // The spinner gets the number as read; its own range decides what it shows.
                fields.simple = CountIsSimple(arg);
                if (!fields.simple)
                    fields.count = CountNumber(arg);
                break;
            case Switch::Source:
                fields.source = SwitchValue(arg);
                break;
            case Switch::Dest:
                fields.dest = SwitchValue(arg);
                break;
            case Switch::StartupFolder:
                fields.startupFolder = SwitchValue(arg);
                break;
            case Switch::None:
                break;
            }
        },
        [&](const std::wstring& arg, bool) { target += QuoteIfBlank(arg) + L' '; });
    fields.target = Trim(target);
    return fields;
}

std::wstring DefaultStartupFolder(const std::wstring& target)
{
    // The launch line's reading puts quotes around a target with a blank; the folder is taken
    // from the path as received.
    std::wstring path = target;
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return ParentFolder(path);
}

} // namespace quillet
