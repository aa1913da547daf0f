/*
 * Hashes file contents with xxHash's 128-bit XXH3 and reads and writes a text file of
 * fingerprints, each line pairing a digest with a file's stamp (size, times, volume, file id) and
 * its path. TContentHasher takes bytes through Add and gives the hash through Digest. StampTrusted
 * decides whether a stamp may stand for unchanged content. FormatFingerprints and
 * ParseFingerprints turn a list into CRLF text under a fixed first line and back, using strict
 * UTF-8 both ways so a path comes back exactly. FindFingerprint looks an entry up; KeepFingerprint
 * keeps at most one per data file, under a limit that drops the oldest.
 */
#include "backup/fingerprint.h"

#include "shell/path_parts.h"
#include "shell/text_utils.h"

// The whole of xxHash lives in this one file; on x86-64 it takes its SSE2 path (the baseline of that
// architecture), elsewhere its scalar one.
#define XXH_INLINE_ALL
#define XXH_STATIC_LINKING_ONLY
#include "xxhash.h"

#include <algorithm>
#include <cstdio>

namespace quillet {

// The xxHash state sits behind a pointer so its header is included in this file only.
struct TContentHasher::TState {
    XXH3_state_t xxh;
};

TContentHasher::TContentHasher() : state_(std::make_unique<TState>())
{
    // Reset before any Add, so a hasher given no bytes yields the hash of empty input.
    XXH3_128bits_reset(&state_->xxh);
}

TContentHasher::~TContentHasher() = default;

void TContentHasher::Add(const void* bytes, std::size_t size)
{
    // Zero-length input is skipped and never passes its pointer to the update.
    if (size > 0)
        XXH3_128bits_update(&state_->xxh, bytes, size);
}

TDigest TContentHasher::Digest() const
{
    const XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh);
    // TDigest holds low then high; FormatFingerprints writes high first.
    return TDigest{hash.low64, hash.high64};
}

bool StampTrusted(std::wstring_view fileSystem, const TFileStamp& stamp)
{
    // Only NTFS and ReFS, compared ignoring ASCII case; any other file system name gives false.
    const bool keepsAll =
        SameTextIgnoringAsciiCase(fileSystem, L"NTFS") || SameTextIgnoringAsciiCase(fileSystem, L"ReFS");
    // Each part must be nonzero except the size; the file id needs either half. An empty file can
    // still be trusted.
    return keepsAll && stamp.volumeSerial != 0 && (stamp.fileIndex != 0 || stamp.fileIdHigh != 0) &&
           stamp.changeTime != 0 && stamp.lastWrite != 0;
}

namespace {

// The first line must match exactly, or ParseFingerprints rejects the whole text.
constexpr std::string_view kFirstLine = "Quillet fingerprints 1";
constexpr std::string_view kLineEnd = "\r\n";

// Exact UTF-8 of wide text (UTF-16 on Windows); none for text that is no valid Unicode (a lone surrogate).
std::optional<std::string> Utf8Exact(const std::wstring& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(text[i]);
        if (c > 0x10FFFF)
            return std::nullopt;
        // With a 4-byte wchar_t this branch is skipped and any surrogate value is refused by the
        // next one.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return std::nullopt;
            // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i moves
            // past the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// UTF-16 of strict UTF-8 (shortest forms only, no surrogates); none for anything else.
std::optional<std::wstring> WideExact(std::string_view text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t c = 0, least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // The continuation bytes must all lie before the end: a lead needing 2 more at i = 0 in 2
        // bytes fails, since 0 + 2 >= 2.
        if (i + extra >= text.size() && extra > 0)
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses overlong forms: C0 80 decodes to 0, under its least of 0x80.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        if (c >= 0x10000 && sizeof(wchar_t) == 2) {
            // Example: 0x1F600 becomes D83D then DE00, the inverse of Utf8Exact's joining.
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += 1 + extra;
    }
    return out;
}

std::string Hex(std::uint64_t value, int digits)
{
    // Zero-padded to a fixed width, with higher digits dropped: Hex(0xAB, 4) gives "00ab".
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
    return text;
}

std::optional<std::uint64_t> ReadHex(std::string_view text)
{
    // Lowercase only, as Hex writes; at most 16 digits, so the shifts cannot overflow.
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::uint64_t> ReadDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10, so 20 digits
        // past the maximum are refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// One fingerprint line, without its line end: digest, size, last-write time, volume, index, change
// time and the path, separated by single blanks; the path is the rest of the line.
std::optional<TFingerprint> ParseLine(std::string_view line)
{
    // Six fields each end at a blank; what is left is the path, which may itself hold blanks.
    std::string_view fields[6];
    for (auto& field : fields) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return std::nullopt;
        field = line.substr(0, blank);
        line.remove_prefix(blank + 1);
    }
    // Digest 32 hex digits, volume 8, file index 16 or 32.
    if (fields[0].size() != 32 || fields[3].size() != 8 || (fields[4].size() != 16 && fields[4].size() != 32))
        return std::nullopt;
    const bool wideId = fields[4].size() == 32;
    // Of 32 index digits, the first 16 are the high half and the last 16 the index; 16 digits give
    // a high half of 0.
    const auto idHigh = wideId ? ReadHex(fields[4].substr(0, 16)) : std::optional<std::uint64_t>(0);
    if (wideId)
        fields[4].remove_prefix(16);
    const auto high = ReadHex(fields[0].substr(0, 16)), low = ReadHex(fields[0].substr(16));
    const auto size = ReadDecimal(fields[1]), lastWrite = ReadDecimal(fields[2]);
    const auto serial = ReadHex(fields[3]), index = ReadHex(fields[4]);
    const auto change = ReadDecimal(fields[5]);
    auto path = WideExact(line);
    if (!high || !low || !size || !lastWrite || !serial || !index || !idHigh || !change || !path || path->empty())
        return std::nullopt;
    TFingerprint print;
    print.path = std::move(*path);
    // The volume has 8 hex digits, so it always fits 32 bits.
    print.stamp = {*size, *lastWrite, static_cast<std::uint32_t>(*serial), *index, *change, *idHigh};
    print.digest = {*low, *high};
    return print;
}

std::wstring NameStem(const std::wstring& path)
{
    const std::wstring name = ExtractFileName(path);
    const std::size_t dot = name.rfind(L'.');
    // Keeps the name up to and including its last dot: "notes.txt.2" gives "notes.txt."; a name
    // without a dot is kept whole.
    return dot == std::wstring::npos ? name : name.substr(0, dot + 1);
}

} // namespace

std::string FormatFingerprints(const std::vector<TFingerprint>& prints)
{
    // The first line is written even for an empty list, so the text always parses back.
    std::string text(kFirstLine);
    text += kLineEnd;
    for (const TFingerprint& print : prints) {
        const auto path = Utf8Exact(print.path);
        // A path that is no valid Unicode, is empty or holds CR or LF would break the line format,
        // so its fingerprint is left out.
        if (!path || path->empty() || path->find_first_of("\r\n") != std::string::npos)
            continue;
        text += Hex(print.digest.high, 16) + Hex(print.digest.low, 16) + ' ' + std::to_string(print.stamp.size) + ' ' +
                std::to_string(print.stamp.lastWrite) + ' ' + Hex(print.stamp.volumeSerial, 8) + ' ' +
                // A 128-bit id takes 32 digits; a 64-bit one keeps its 16, as files written before read.
                (print.stamp.fileIdHigh != 0 ? Hex(print.stamp.fileIdHigh, 16) : std::string()) +
                Hex(print.stamp.fileIndex, 16) + ' ' + std::to_string(print.stamp.changeTime) + ' ' + *path;
        text += kLineEnd;
    }
    return text;
}

std::optional<std::vector<TFingerprint>> ParseFingerprints(std::string_view text)
{
    std::vector<TFingerprint> prints;
    bool first = true;
    while (!text.empty()) {
        // Every line, the last included, must end in CRLF; text without it is refused whole.
        const std::size_t end = text.find(kLineEnd);
        if (end == std::string_view::npos)
            return std::nullopt; // a line cut short
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + kLineEnd.size());
        if (first) {
            // One bad line refuses the whole text rather than keeping the lines before it.
            if (line != kFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        auto print = ParseLine(line);
        if (!print)
            return std::nullopt;
        prints.push_back(std::move(*print));
    }
    // Empty text has no first line and is refused.
    if (first)
        return std::nullopt;
    return prints;
}

const TFingerprint* FindFingerprint(const std::vector<TFingerprint>& prints, const std::wstring& path,
                                    const TFileStamp& stamp)
{
    // Both the stamp and the path, ignoring case, must match; the first match is returned as a
    // pointer into prints, which any change to the vector can invalidate.
    for (const TFingerprint& print : prints)
        if (print.stamp == stamp && SameTextIgnoringCase(print.path, path))
            return &print;
    return nullptr;
}

bool CopiesOfOneDataFile(const std::wstring& a, const std::wstring& b)
{
    // Same folder and same stem: "notes.txt.1", "notes.txt.2" and "notes.txt.bak" in one folder
    // all count as copies of one data file.
    return SameTextIgnoringCase(ExtractFilePath(a), ExtractFilePath(b)) &&
           SameTextIgnoringCase(NameStem(a), NameStem(b));
}

void KeepFingerprint(std::vector<TFingerprint>& prints, TFingerprint print, std::size_t limit)
{
    // The new print replaces any for the same path or for another copy of the same data file.
    prints.erase(std::remove_if(prints.begin(), prints.end(),
                                [&print](const TFingerprint& old) {
                                    return SameTextIgnoringCase(old.path, print.path) ||
                                           CopiesOfOneDataFile(old.path, print.path);
                                }),
                 prints.end());
    prints.push_back(std::move(print));
    // Over the limit, the oldest at the front go: limit 3 with 4 entries drops the first; a limit
    // of 0 empties the list, the new print included.
    if (prints.size() > limit)
        prints.erase(prints.begin(), prints.begin() + static_cast<std::ptrdiff_t>(prints.size() - limit));
}

} // namespace quillet
