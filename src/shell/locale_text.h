#pragma once
// Dates, times and sizes as the user's locale writes them (Windows only).
#include <windows.h>

#include <cstdint>
#include <string>

namespace quillet {

// A file time (UTC) as the local date in the user's short format, a blank, and the local time in the
// user's format, without seconds unless asked for; empty when the time cannot be converted.
std::wstring LocalDateTimeText(const FILETIME& utc, bool withSeconds = false);
// A size in bytes the way Explorer writes it ("12.4 KB").
std::wstring ByteSizeText(std::uint64_t bytes);

} // namespace quillet
