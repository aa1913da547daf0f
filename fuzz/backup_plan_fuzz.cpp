// The history folder's name rules. The input is a list of history entry names (fields cut at the
// byte 0xFF); the data file's path is the first field with any ".~" tail cut off, so that the other
// names can be its copies; the backup count and a copy number come from the input's bytes.
//
// Checked: which entries are copies and their numbers, against a reader written another way; that the
// copies come sorted newest first and nothing else is listed; the new number and the rotation's victim
// against their rules; that a copy named for any number reads back as that number. Beside it the
// store's other name reader, the owner of a temporary file (a leftover of an ended owner is deleted,
// so it must accept our own names only): every name it accepts is the one name written for that
// owner and a serial, and every name written reads back as its owner.
#include "fuzz_support.h"

#include "backup/backup_plan.h"
#include "backup/temp_name.h"
#include "shell/path_parts.h"
#include "shell/text_utils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

namespace quillet::fuzz {
namespace {

// A copy's name is the data file's name (any letter case), ".~", a decimal number from 1 to
// 2147483647 written without sign or leading zero, and "~".
std::optional<std::int32_t> ExpectedNumber(std::wstring_view name, std::wstring_view base)
{
    if (base.empty() || name.size() <= base.size())
        return std::nullopt;
    if (LowerCaseText(name.substr(0, base.size())) != LowerCaseText(base))
        return std::nullopt;
    std::wstring_view tail = name.substr(base.size());
    if (tail.size() < 4 || tail.substr(0, 2) != L".~" || tail.back() != L'~')
        return std::nullopt;
    const std::wstring digits(tail.substr(2, tail.size() - 3));
    if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) ||
        digits[0] == L'0' || digits.size() > 10)
        return std::nullopt;
    const long long value = std::stoll(std::string(digits.begin(), digits.end()));
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace
} // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    const auto names = FieldsOf(data, size);
    std::wstring dataFile = names.front();
    if (const auto tail = dataFile.rfind(L".~"); tail != std::wstring::npos)
        dataFile.resize(tail);
    const std::wstring base = ExtractFileName(dataFile);

    std::vector<TCopyEntry> found;
    std::vector<std::int32_t> expected;
    for (const auto& name : names) {
        const auto n = CopyNumberOf(name, base);
        const auto want = ExpectedNumber(name, base);
        FUZZ_CHECK(n == want, "number read from " + Shown(name) + " for " + Shown(base));
        if (want)
            expected.push_back(*want);
        found.push_back({name, 0, name.size(), 0});
    }

    // Only the copies, newest first, with their numbers.
    const std::vector<TCopyEntry> copies = NumberedCopies(found, base);
    std::sort(expected.begin(), expected.end(), std::greater<>());
    FUZZ_CHECK(copies.size() == expected.size(), "copies listed: " + std::to_string(copies.size()));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        FUZZ_CHECK(copies[i].number == expected[i], "copy " + Shown(copies[i].name) + " out of order");
        FUZZ_CHECK(CopyNumberOf(copies[i].name, base) == copies[i].number, "copy " + Shown(copies[i].name));
    }

    // The new number: above every copy and at least the one asked for; none past the largest.
    const std::int32_t highest = expected.empty() ? 0 : expected.front();
    const std::int32_t atLeast = size >= 9 ? static_cast<std::int32_t>(data[8] % 40) : 1;
    const auto next = NextCopyNumber(copies, atLeast);
    if (highest == INT32_MAX)
        FUZZ_CHECK(!next.has_value(), "a new number above the largest");
    else
        FUZZ_CHECK(next.has_value() && *next == std::max(highest + 1, atLeast), "new number");

    // Rotation: one copy at most, the lowest of the others, never one newer than the new copy, and only
    // once the others number at least the count.
    const std::int32_t own = next.value_or(highest);
    for (const std::int32_t backupCount : {1, static_cast<std::int32_t>(expected.size()),
                                           static_cast<std::int32_t>(size % 9) + 1}) {
        std::vector<std::int32_t> others;
        for (std::int32_t n : expected)
            if (n != own)
                others.push_back(n);
        const auto victim = RotationVictim(copies, own, backupCount);
        const bool due = !others.empty() && static_cast<std::int32_t>(others.size()) >= backupCount &&
                         others.back() <= own;
        FUZZ_CHECK(victim.has_value() == due, "rotation for " + std::to_string(backupCount));
        if (victim)
            FUZZ_CHECK(victim->number == others.back() && victim->number != own, "rotation victim");
    }

    // Temporary names: what is read as ours is exactly the name written for that owner.
    for (const auto& name : names) {
        const auto owner = TemporaryFileOwner(name);
        if (!owner)
            continue;
        // The serial follows the process id, or the creation time when the name has one; a capture's
        // seal comes last.
        auto dash = name.find(L'-');
        FUZZ_CHECK(name.compare(0, 3, L"~qt") == 0 && dash != std::wstring::npos, "owner read from " + Shown(name));
        if (owner->started)
            dash = name.find(L'-', dash + 1);
        FUZZ_CHECK(dash != std::wstring::npos, "owner read from " + Shown(name));
        const auto serial = static_cast<std::uint32_t>(std::wcstoul(name.c_str() + dash + 1, nullptr, 16));
        const std::wstring plain = owner->started
                                       ? TemporaryFileName(owner->host, owner->processId, *owner->started, serial)
                                       : TemporaryFileName(owner->host, owner->processId, serial);
        const auto seal = CaptureSealOf(name);
        FUZZ_CHECK((seal ? CaptureFileName(plain, *seal) : plain) == name,
                   "owner read from " + Shown(name) + ", which is not its name");
    }

    // A copy named for a number reads back as that number, whatever the data file's name holds.
    const std::int32_t number = static_cast<std::int32_t>(
        size >= 4 ? static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24
                  : size);
    const auto serial = static_cast<std::uint32_t>(size >= 8 ? data[4] | data[5] << 8 | data[6] << 16 | data[7] << 24 : size);
    const auto host = static_cast<std::uint32_t>(number) * 2654435761u;
    const std::wstring temp = TemporaryFileName(host, static_cast<std::uint32_t>(number), serial);
    FUZZ_CHECK(TemporaryFileOwner(temp) == (TTemporaryOwner{host, static_cast<std::uint32_t>(number)}) &&
                   temp.size() <= 24 && temp.find(L'.') == std::wstring::npos,
               "temporary name " + Shown(temp));
    for (const std::wstring& dest : {std::wstring(), names.back()}) {
        const std::wstring folder = HistoryFolder(dataFile, dest);
        FUZZ_CHECK(!folder.empty() && folder.back() == L'\\', "history folder " + Shown(folder));
        const std::wstring copy = NumberedCopyPath(folder, dataFile, number);
        FUZZ_CHECK(copy.compare(0, folder.size(), folder) == 0, "copy outside its folder: " + Shown(copy));
        const std::wstring entry = copy.substr(folder.size());
        const std::wstring name = ExtractFileName(dataFile);
        if (number >= 1 && !name.empty())
            FUZZ_CHECK(CopyNumberOf(entry, name) == number, "copy " + Shown(entry) + " does not read back");
        const std::wstring pattern = HistorySearchPattern(folder, dataFile);
        FUZZ_CHECK(pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0 &&
                       copy.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0,
                   "the search pattern " + Shown(pattern) + " misses " + Shown(copy));
        const std::wstring simple = SimpleCopyPath(dataFile, dest);
        FUZZ_CHECK(simple.size() >= 4 && simple.compare(simple.size() - 4, 4, L".bak") == 0, "simple copy");
    }
    return 0;
}
