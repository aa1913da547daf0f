/*
 * Builds and reads back temporary-file and capture names. A name is "~qt", an 8-digit hex host tag
 * and the process id, then dash-parted hex fields: an optional creation time, the serial and, for
 * a capture, a 48-digit seal. HostTag and DataFileKey hash the upper-cased UTF-16 units low byte
 * first, so letter case never changes them. ParseName checks every field with ParseHex, and
 * TemporaryFileOwner and CaptureSealOf each rerun it.
 */
#include "backup/temp_name.h"

#include "shell/text_utils.h"

#include <vector>

namespace quillet {
namespace {

constexpr std::wstring_view kPrefix = L"~qt";
constexpr std::size_t kHostDigits = 8;

// Digits are collected least significant first, then copied back reversed and zero-padded to
// minDigits: 0x1f with minDigits 4 gives "001f".
void AppendHex(std::wstring& text, std::uint64_t value, int minDigits = 1)
{
    constexpr wchar_t digits[] = L"0123456789abcdef";
    wchar_t buffer[16];
    int n = 0;
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < minDigits);
    while (n > 0)
        text += buffer[--n];
}

// Lower-case hex of 1 to maxDigits digits; without leading zeros unless fixed (the writer never
// makes them), so that each owner has exactly one name.
std::optional<std::uint64_t> ParseHex(std::wstring_view text, std::size_t maxDigits, bool fixed = false)
{
    // With maxDigits 4, "0" and "ff" pass while "00ff" and "12345" fail. Every caller allows at
    // most 16 digits, so the shifts below lose no bit.
    if (text.empty() || text.size() > maxDigits || (fixed && text.size() != maxDigits) ||
        (!fixed && text.size() > 1 && text.front() == L'0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        std::uint32_t digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace

std::uint32_t HostTag(std::wstring_view computerName)
{
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : UpperCaseText(computerName)) {
        // Only the low 16 bits of a character count, fed low octet first: 'a' becomes 'A' and
        // hashes 0x41, then 0x00.
        const auto unit = static_cast<std::uint32_t>(c) & 0xFFFF;
        for (std::uint32_t octet : {unit & 0xFF, unit >> 8}) {
            hash ^= octet;
            hash *= 16777619u;
        }
    }
    return hash;
}

std::uint64_t DataFileKey(std::wstring_view fullPath)
{
    TContentHasher hasher;
    for (wchar_t c : UpperCaseText(fullPath)) {
        const auto unit = static_cast<std::uint32_t>(c) & 0xFFFF;
        const unsigned char octets[2] = {static_cast<unsigned char>(unit & 0xFF),
                                         static_cast<unsigned char>(unit >> 8)};
        hasher.Add(octets, 2);
    }
    return hasher.Digest().low;
}

std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint64_t started,
                               std::uint32_t serial)
{
    std::wstring name(kPrefix);
    // The tag is padded to 8 digits because the process id follows with no separator: tag
    // 0x1234abcd, process 0x1f4, started 1 and serial 0x10003 give "~qt1234abcd1f4-1-3".
    AppendHex(name, hostTag, kHostDigits);
    AppendHex(name, processId);
    name += L'-';
    AppendHex(name, started);
    name += L'-';
    AppendHex(name, serial & 0xFFFF);
    return name;
}

std::wstring TemporaryFileName(std::uint32_t hostTag, std::uint32_t processId, std::uint32_t serial)
{
    std::wstring name(kPrefix);
    AppendHex(name, hostTag, kHostDigits);
    AppendHex(name, processId);
    name += L'-';
    AppendHex(name, serial & 0xFFFF);
    return name;
}

std::wstring CaptureFileName(std::wstring_view temporaryName, const TCaptureSeal& seal)
{
    std::wstring name(temporaryName);
    name += L'-';
    // All three parts are padded to 16 digits, so ParseName can cut the seal at fixed places.
    AppendHex(name, seal.content.high, 16);
    AppendHex(name, seal.content.low, 16);
    AppendHex(name, seal.dataFileKey, 16);
    return name;
}

namespace {

// The fields of a name after the host tag, parted by "-": process id, [creation time,] serial[, seal].
struct TNameParts {
    TTemporaryOwner owner;
    std::optional<TCaptureSeal> seal;
};

std::optional<TNameParts> ParseName(std::wstring_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    const auto host = ParseHex(name.substr(0, kHostDigits), kHostDigits, true);
    if (!host)
        return std::nullopt;
    name.remove_prefix(kHostDigits);
    std::vector<std::wstring_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t dash = name.find(L'-', start);
        // The last field runs to the end; a doubled or final dash makes an empty field, which
        // ParseHex rejects.
        fields.push_back(name.substr(start, dash == std::wstring_view::npos ? dash : dash - start));
        if (dash == std::wstring_view::npos)
            break;
        start = dash + 1;
    }
    if (fields.size() < 2 || fields.size() > 4)
        return std::nullopt;
    const auto process = ParseHex(fields[0], 8);
    // Two fields are process and serial, three put the creation time between them, and four add
    // the seal; the serial is checked, not kept.
    if (!process || !ParseHex(fields[fields.size() == 2 ? 1 : 2], 4))
        return std::nullopt;
    TNameParts parts{{static_cast<std::uint32_t>(*host), static_cast<std::uint32_t>(*process), std::nullopt},
                     std::nullopt};
    if (fields.size() >= 3) {
        parts.owner.started = ParseHex(fields[1], 16);
        if (!parts.owner.started)
            return std::nullopt;
    }
    if (fields.size() == 4) {
        const std::wstring_view seal = fields[3];
        const auto high = ParseHex(seal.substr(0, 16), 16, true);
        // Any seal length but 48 leaves the low half or the key unread, and the name is refused.
        const auto low = seal.size() >= 32 ? ParseHex(seal.substr(16, 16), 16, true) : std::nullopt;
        const auto key = seal.size() == 48 ? ParseHex(seal.substr(32), 16, true) : std::nullopt;
        if (!high || !low || !key)
            return std::nullopt;
        // The name carries the high half first, as CaptureFileName writes it.
        parts.seal = TCaptureSeal{TDigest{*low, *high}, *key};
    }
    return parts;
}

} // namespace

std::optional<TTemporaryOwner> TemporaryFileOwner(std::wstring_view name)
{
    const auto parts = ParseName(name);
    if (!parts)
        return std::nullopt;
    return parts->owner;
}

// A valid name without a fourth field gives no seal, the same answer as a foreign name.
std::optional<TCaptureSeal> CaptureSealOf(std::wstring_view name)
{
    const auto parts = ParseName(name);
    if (!parts)
        return std::nullopt;
    return parts->seal;
}

} // namespace quillet
