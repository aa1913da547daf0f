// The launcher's reading of its own command line (ArgsOfCommandLine, ParseLaunchArgs), and the
// editor's reading of the same text as a shortcut's command (ReadLaunchLineForEditor).
//
// Input: the command line, program first. Checked: what the launch record can hold at all; the
// editor's reading against the launcher's where they must agree; and, for every launch read
// whose values the line can carry, that composing it and reading it back gives it again.
#include "fuzz_support.h"
#include "launch_values.h"

#include "shell/cmdline.h"

#include <algorithm>

namespace {

std::wstring Trimmed(std::wstring_view text)
{
    while (!text.empty() && quillet::fuzz::IsLineSeparator(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && quillet::fuzz::IsLineSeparator(text.back()))
        text.remove_suffix(1);
    return std::wstring(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    const std::wstring text = WideFromBytes(data, size);

    const std::vector<std::wstring> args = ArgsOfCommandLine(text);
    for (const auto& arg : args)
        FUZZ_CHECK(!arg.empty(), "an empty argument in the list of " + Shown(text));
    const TLaunchArgs launch = ParseLaunchArgs(args);

    FUZZ_CHECK(launch.BackupCount >= 0, "count " + std::to_string(launch.BackupCount));
    FUZZ_CHECK(!launch.Target.empty() || launch.TargetParams.empty(), "parameters without a target: " + Shown(launch));
    FUZZ_CHECK(launch.TargetParams.empty() || (!IsLineSeparator(launch.TargetParams.front()) &&
                                               !IsLineSeparator(launch.TargetParams.back())),
               "untrimmed parameters: " + Shown(launch));
    // A program that looks like a switch comes only after a lone "--", which is no argument itself.
    if (BeginsWithSwitch(launch.Target) || launch.Target == L"--")
        FUZZ_CHECK(std::find(args.begin(), args.end(), L"--") != args.end(), "a switch as the target: " + Shown(launch));
    for (const auto* value : {&launch.BackupSource, &launch.BackupDest, &launch.StartupFolder})
        FUZZ_CHECK(value->find(L'"') == std::wstring::npos, "a quote in a value: " + Shown(launch));

    // The editor reads the same switches; its program part is the launcher's program and
    // parameters in one. Its tokens are bounded, so it agrees only while no token reaches the bound.
    bool belowBound = true;
    std::size_t pos = 0;
    for (std::wstring t = ReadCmdToken(text, pos); !t.empty(); t = ReadCmdToken(text, pos))
        belowBound = belowBound && t.size() < kCmdTokenBound;
    if (belowBound) {
        const TLoadedFields editor = ReadLaunchLineForEditor(text);
        const std::string both = "\nlauncher " + Shown(launch) + "\neditor target " + Shown(editor.target);
        FUZZ_CHECK(editor.source == launch.BackupSource && editor.dest == launch.BackupDest &&
                       editor.startupFolder == launch.StartupFolder,
                   "the editor reads other switch values" + both);
        // The editor trims its whole Target field once; the launcher trims the parameters on
        // their own, so an argument with separators at an end (no blank, so not quoted again)
        // can lose them in one reading and keep them in the other.
        const bool edgeSeparators = std::any_of(args.begin(), args.end(), [](const std::wstring& a) {
            return a.find(L' ') == std::wstring::npos &&
                   (IsLineSeparator(a.front()) || IsLineSeparator(a.back()));
        });
        if (!edgeSeparators)
            FUZZ_CHECK(editor.target == Trimmed(TargetTextOf(launch)), "the editor reads another program part" + both);
        if (editor.simple)
            FUZZ_CHECK(launch.BackupCount == 0, "simple in the editor, not in the launcher" + both);
        else if (launch.BackupCount != 0)
            FUZZ_CHECK(launch.BackupCount == std::max(1, editor.count), "other counts" + both);
    }

    // Only launches the line can carry are composed and read back (see WhyNotRepresentable).
    if (WhyNotRepresentable(launch).empty())
        CheckRoundTrip(launch);
    return 0;
}
