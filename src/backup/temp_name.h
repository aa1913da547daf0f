#pragma once
// Names of the program's temporary files: short, owned by one process of one machine, and never a
// copy's name. Portable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// Who wrote a temporary file: the machine (its host tag) and the process on it.
struct TTemporaryOwner {
    std::uint32_t host;
    std::uint32_t processId;
    bool operator==(const TTemporaryOwner&) const = default;
};

// The tag of a machine: a 32-bit hash (FNV-1a) of its computer name in upper case. A history folder
// shared by several machines (a synced or network folder) holds temporary files of each; a process
// id tells only this machine's ones apart.
std::uint32_t HostTag(std::wstring_view computerName);

// "~qt" + the host tag as 8 lower-case hex digits + the process id in lower-case hex + "-" + the
// serial in hex (taken modulo 0x10000): at most 24 characters. It holds no dot, so the "<name>.*"
// search for a data file's copies does not list it.
std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint32_t serial);

// The owner of a temporary file name; none when the name is not one of ours.
std::optional<TTemporaryOwner> TemporaryFileOwner(std::wstring_view name);

// Matches every temporary file name (and possibly others: check each with TemporaryFileOwner).
inline constexpr wchar_t kTemporaryFilePattern[] = L"~qt*";

} // namespace quillet
