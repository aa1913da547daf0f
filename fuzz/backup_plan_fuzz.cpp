// The numbering plan's name reader and the plan itself. The input is a list of history entry
// names (fields cut at the byte 0xFF); the first field doubles as the data file's path and the
// backup count is taken from the input's length.
//
// Checked: the number read from a name against a reader written another way; the plan's lowest
// number, new number and rotation against the numbers and the count of the names fed to it; and that a
// copy named for any number reads back as that number. Beside it the store's other name reader,
// the owner of a temporary file (a leftover of an ended owner is deleted, so it must accept our
// own names only): every name it accepts is the one name written for that owner and a serial, and
// every name written reads back as its owner.
#include "fuzz_support.h"

#include "backup/backup_plan.h"
#include "backup/temp_name.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>

namespace quillet::fuzz {
namespace {

// The extension from the last full stop; its first two characters and its last one dropped; what
// is left is a number when it is an optional sign and decimal digits within the 32-bit range.
std::int32_t ExpectedNumber(std::wstring_view name)
{
    const auto dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return 0;
    const std::wstring_view ext = name.substr(dot);
    if (ext.size() < 3)
        return 0;
    std::wstring_view digits = ext.substr(2, ext.size() - 3);
    long long sign = 1;
    if (!digits.empty() && (digits[0] == L'+' || digits[0] == L'-')) {
        sign = digits[0] == L'-' ? -1 : 1;
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return 0;
    // Leading zeros carry no value; past ten significant digits the number is out of range.
    while (digits.size() > 1 && digits[0] == L'0')
        digits.remove_prefix(1);
    if (digits.size() > 10)
        return 0;
    long long value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + (c - L'0');
    }
    value *= sign;
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<std::int32_t>(value);
}

} // namespace
} // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    const auto names = FieldsOf(data, size);

    TNumberingPlan plan;
    std::int32_t highest = 0;
    std::int32_t lowest = INT32_MAX;
    for (const auto& name : names) {
        const std::int32_t n = CopyNumberOfEntry(name);
        FUZZ_CHECK(n == ExpectedNumber(name), "number " + std::to_string(n) + " read from " + Shown(name) +
                                                  ", expected " + std::to_string(ExpectedNumber(name)));
        plan.AddEntry(name);
        highest = std::max(highest, n);
        lowest = std::min(lowest, n);
    }
    for (const auto& name : names) {
        const auto owner = TemporaryFileOwner(name);
        if (!owner)
            continue;
        const auto dash = name.find(L'-');
        FUZZ_CHECK(name.compare(0, 3, L"~qt") == 0 && dash != std::wstring::npos, "owner read from " + Shown(name));
        const auto serial = static_cast<std::uint32_t>(std::wcstoul(name.c_str() + dash + 1, nullptr, 16));
        FUZZ_CHECK(TemporaryFileName(*owner, serial) == name,
                   "owner " + std::to_string(*owner) + " read from " + Shown(name) + ", which is not its name");
    }

    // The count of entries shows in the rotation, the highest number in the new number.
    FUZZ_CHECK(plan.Lowest() == lowest, "lowest " + std::to_string(plan.Lowest()));
    const auto next = plan.NewNumber();
    if (highest == INT32_MAX) {
        FUZZ_CHECK(!next.has_value(), "a new number above the largest");
    } else {
        FUZZ_CHECK(next.has_value() && *next == highest + 1, "new number");
        // The new copy never lands on a number found, and rotation never gives up the new one.
        for (const auto& name : names)
            FUZZ_CHECK(CopyNumberOfEntry(name) < *next, "new number not above " + Shown(name));
    }
    const auto entries = static_cast<std::int32_t>(names.size());
    for (const std::int32_t backupCount : {entries - 1, entries, entries + 1, static_cast<std::int32_t>(size % 7) - 1})
        FUZZ_CHECK(plan.RotationDue(backupCount) == (entries >= backupCount),
                   "rotation for " + std::to_string(backupCount) + " with " + std::to_string(entries) + " entries");

    // A copy named for a number reads back as that number, whatever the data file's name holds.
    const std::wstring& dataFile = names.front();
    const std::int32_t number = static_cast<std::int32_t>(
        size >= 4 ? static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24
                  : size);
    const auto serial = static_cast<std::uint32_t>(size >= 8 ? data[4] | data[5] << 8 | data[6] << 16 | data[7] << 24 : size);
    const std::wstring temp = TemporaryFileName(static_cast<std::uint32_t>(number), serial);
    FUZZ_CHECK(TemporaryFileOwner(temp) == static_cast<std::uint32_t>(number) && temp.size() <= 16 &&
                   temp.find(L'.') == std::wstring::npos,
               "temporary name " + Shown(temp));
    for (const std::wstring& dest : {std::wstring(), names.back()}) {
        const std::wstring folder = HistoryFolder(dataFile, dest);
        FUZZ_CHECK(!folder.empty() && folder.back() == L'\\', "history folder " + Shown(folder));
        const std::wstring copy = NumberedCopyPath(folder, dataFile, number);
        FUZZ_CHECK(copy.compare(0, folder.size(), folder) == 0, "copy outside its folder: " + Shown(copy));
        const std::wstring entry = copy.substr(folder.size());
        FUZZ_CHECK(CopyNumberOfEntry(entry) == number,
                   "copy " + Shown(entry) + " reads as " + std::to_string(CopyNumberOfEntry(entry)));
        const std::wstring pattern = HistorySearchPattern(folder, dataFile);
        FUZZ_CHECK(pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0 &&
                       copy.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0,
                   "the search pattern " + Shown(pattern) + " misses " + Shown(copy));
        const std::wstring simple = SimpleCopyPath(dataFile, dest);
        FUZZ_CHECK(simple.size() >= 4 && simple.compare(simple.size() - 4, 4, L".bak") == 0, "simple copy");
    }
    return 0;
}
