#pragma once
// The launch line: the argument text of the program's own shortcuts. Portable.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct TLaunchArgs {
    std::int32_t BackupCount = 0;
    std::wstring BackupSource;
    std::wstring BackupDest;
    std::wstring StartupFolder;
    std::wstring Target;
    std::wstring TargetParams;
};

// The arguments of a process command line: the program's own path dropped, the list ending at
// the first empty token, no bound on a token's length.
std::vector<std::wstring> ArgsOfCommandLine(std::wstring_view commandLine);

// Never fails: unknown arguments are the target or its parameters. An argument that begins with a
// switch prefix is that switch wherever it stands, except after a lone "--" standing before the target:
// that ends the switches, and everything after it is the program and its parameters.
TLaunchArgs ParseLaunchArgs(const std::vector<std::wstring>& args);

// The editor's values. simple selects "Simple backup"; otherwise count is the spinner's position.
struct TLaunchFields {
    bool simple = false;
    int count = 8;
    std::wstring source;
    std::wstring dest;
    std::wstring startupFolder;
    std::wstring target; // the program, quoted when needed, followed by its parameters
};

// Writes "--" before the target only when the launcher would otherwise take a token of it for a switch.
std::wstring ComposeLaunchLine(const TLaunchFields& fields);

// The loader's reading of a shortcut (the editor): switches are read only for an own shortcut.
struct TLoadedFields {
    bool simple = false;
    int count = 8; // the last numbered "/O", kept when a later "/OS" selects the simple copy; not raised to 1
    std::wstring source;
    std::wstring dest;
    std::wstring startupFolder;
    std::wstring target;
};
// command: the shortcut's target (quoted when needed), one space and its arguments, trimmed.
TLoadedFields ReadLaunchLineForEditor(const std::wstring& command);

// The target's folder with one final backslash removed; the launcher's default startup folder.
std::wstring DefaultStartupFolder(const std::wstring& target);

} // namespace quillet
