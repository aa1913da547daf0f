#pragma once
// Names of the program's temporary files: short, owned by one process, and never a copy's name.
// Portable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// "~qt" + the process id in lower-case hex + "-" + the serial in hex (taken modulo 0x10000): at
// most 16 characters, so a temporary file is never much longer than the copy it stands for. It
// holds no dot, so the "<name>.*" search for a data file's copies does not list it.
std::wstring TemporaryFileName(std::uint32_t processId, std::uint32_t serial);

// The owning process of a temporary file name; none when the name is not one of ours.
std::optional<std::uint32_t> TemporaryFileOwner(std::wstring_view name);

// Matches every temporary file name (and possibly others: check each with TemporaryFileOwner).
inline constexpr wchar_t kTemporaryFilePattern[] = L"~qt*";

} // namespace quillet
