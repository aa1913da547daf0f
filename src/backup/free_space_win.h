#pragma once
// The free-space rule on a real volume (Windows only; the rule itself is portable, in free_space.h).
#include <string>

namespace quillet {

// False when a copy of the data file into the folder (or, while it does not exist yet, its nearest
// existing parent) would leave less than the reserve free. True when the space cannot be told: an
// unknown volume is left to the copy itself.
bool RoomForCopy(const std::wstring& dataFile, const std::wstring& receivingFolder);

} // namespace quillet
