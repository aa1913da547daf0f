// The round trip of the launch line: a launch is composed into a line as the editor saves it,
// and read back as the launcher reads its own command line, and as the editor's loader reads a
// shortcut. Every launch the line can carry must come back equal (launch_values.h states which it
// cannot, and why); those it cannot are skipped, and only those.
//
// Input: six fields cut at the byte 0xFF: the backup count in decimal, BackupSource, BackupDest,
// StartupFolder, Target, TargetParams. Missing fields are empty.
#include "fuzz_support.h"
#include "launch_values.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// How many inputs the run checked and skipped, told when the run ends (scripts/fuzz reports it).
struct Tally {
    unsigned long long launcher = 0, editor = 0, skipped = 0;
    Tally()
    {
        std::atexit([] {
            std::fprintf(stderr, "round trips: %llu through the launcher, %llu through the editor, %llu skipped\n",
                         tally().launcher, tally().editor, tally().skipped);
        });
    }
    static Tally& tally();
};
Tally& Tally::tally()
{
    static Tally t;
    return t;
}

// Digits in any order with other characters between them; a leading minus sign negates. Wraps
// at 32 bits, so every count can be reached.
std::int32_t CountOf(const std::wstring& text)
{
    std::uint32_t value = 0;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9')
            value = value * 10 + static_cast<std::uint32_t>(c - L'0');
    if (!text.empty() && text.front() == L'-')
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    auto fields = FieldsOf(data, size);
    fields.resize(6);

    TLaunchArgs launch;
    launch.BackupCount = CountOf(fields[0]);
    launch.BackupSource = fields[1];
    launch.BackupDest = fields[2];
    launch.StartupFolder = fields[3];
    launch.Target = fields[4];
    launch.TargetParams = fields[5];

    // Skipped: a launch holding a value the line cannot carry (see WhyNotRepresentable).
    Tally& tally = Tally::tally();
    if (!WhyNotRepresentable(launch).empty()) {
        ++tally.skipped;
        return -1;
    }
    CheckRoundTrip(launch);
    ++tally.launcher;
    // The editor's loader reads the same line back into the window's fields.
    if (WhyNotForEditor(launch).empty()) {
        CheckEditorRoundTrip(launch);
        ++tally.editor;
    }
    return 0;
}
