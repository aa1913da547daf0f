#pragma once
// Names of the program's temporary files: short, owned by one process of one machine, and never a
// copy's name. Portable.
#include "backup/fingerprint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// Who wrote a temporary file: the machine (its host tag) and the process on it, told by its id and its
// creation time (100-ns ticks, UTC): ids are given again at once after a restart, creation times never.
// Names of version 1.2.0 carry no creation time.
struct TTemporaryOwner {
    std::uint32_t host;
    std::uint32_t processId;
    std::optional<std::uint64_t> started;
    bool operator==(const TTemporaryOwner&) const = default;
};

// What a launch's capture carries in its name so that it can become the copy it is after the launch
// was ended before putting it in place: the hash of its bytes and the key of the data file it holds.
struct TCaptureSeal {
    TDigest content;
    std::uint64_t dataFileKey = 0;
    bool operator==(const TCaptureSeal&) const = default;
};

// The key of a data file's full path: 64 bits of XXH3-128 over its UTF-16 code units in upper case
// (low byte first), so that the spellings of one path in letter case give one key.
std::uint64_t DataFileKey(std::wstring_view fullPath);

// The tag of a machine: a 32-bit hash (FNV-1a) of its computer name in upper case. A history folder
// shared by several machines (a synced or network folder) holds temporary files of each; a process
// id tells only this machine's ones apart.
std::uint32_t HostTag(std::wstring_view computerName);

// "~qt" + the host tag as 8 lower-case hex digits + the process id in lower-case hex + "-" + the
// process's creation time in hex + "-" + the serial in hex (taken modulo 0x10000): at most 41
// characters. It holds no dot, so the "<name>.*" search for a data file's copies does not list it.
std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint64_t started,
                               std::uint32_t serial);
// The name of version 1.2.0, without the creation time: "~qt" + host + process id + "-" + serial.
std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint32_t serial);

// A capture's name: its temporary name + "-" + the content hash (32 hex digits, high half first) + the
// data file's key (16 hex digits).
std::wstring CaptureFileName(std::wstring_view temporaryName, const TCaptureSeal& seal);

// The owner of a temporary file name (a capture's too); none when the name is not one of ours.
std::optional<TTemporaryOwner> TemporaryFileOwner(std::wstring_view name);
// The seal of a capture's name; none for any other name.
std::optional<TCaptureSeal> CaptureSealOf(std::wstring_view name);

// Matches every temporary file name (and possibly others: check each with TemporaryFileOwner).
inline constexpr wchar_t kTemporaryFilePattern[] = L"~qt*";

} // namespace quillet
