#pragma once
// Whether a file is there, missing, or out of reach. A failed look at a path says "missing" only
// when the system says so and the place that would hold the file answers: an offline share, a drive
// without its medium, an unplugged stick or a refused look is "unreachable", never "missing", so a
// copy that could not be made is never taken for a data file that is simply not there.
#include <cstdint>
#include <string>

namespace quillet {

enum class TPresence { File, Folder, Missing, Unreachable };

struct TPresenceResult {
    TPresence presence = TPresence::Missing;
    std::uint32_t error = 0; // the system's error code of the failed look (0 when it succeeded)
};

// The rule, portable: "file not found" and "path not found" are missing while the drive or share root
// holding the path is there (an unplugged stick or an unmapped letter has no root); every other error
// is unreachable.
TPresence PresenceOfError(std::uint32_t error, bool rootThere);

// The root the rule asks about, from a full path: "C:\" for "C:\a\b", "\\srv\share\" for
// "\\srv\share\a" (also in the "\\?\" forms); empty when the path names none.
std::wstring PresenceRoot(const std::wstring& fullPath);

// Whether a failed call's error says that the place does not answer at all (a network path or share
// that is gone, unreachable or busy, a mapped drive whose connection is down, a device that is not
// ready, unplugged or without its medium, a timeout): a further call there would wait out the same
// timeout again.
bool IsOfflineError(std::uint32_t error);

#ifdef _WIN32
// Looks at a path as a file call takes it (relative paths from the current folder, long paths in
// their "\\?\" form). The error is the system's code of the failed look. The root is asked about after
// "path not found", and after "file not found" for a file in a drive's root (Wine answers so for a
// drive that is not there, where Windows says "path not found").
TPresenceResult ProbePath(const std::wstring& path);
#endif

} // namespace quillet
