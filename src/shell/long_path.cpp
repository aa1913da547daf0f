/*
 * Turns absolute drive and UNC paths into the "\\?\" form and back, working on the text alone.
 * LongPathForm tells a path's kind by its first characters and keeps the root it finds: the drive,
 * or the server and share. It hands everything after that root to NormalisedRest, which rebuilds
 * it with backslashes only. ShortPathForm strips the prefix again, but only from the drive and UNC
 * shapes that LongPathForm produces.
 */
#include "shell/long_path.h"

#include <vector>

namespace quillet {
namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The components after the root, "." and ".." resolved (".." never climbs above the root).
std::wstring NormalisedRest(const std::wstring& rest)
{
    // Each part is closed at a separator, so doubled separators give empty parts, which are
    // dropped like "."; ".." pops, and at the root it is ignored.
    std::vector<std::wstring> parts;
    std::wstring part;
    const auto close = [&] {
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (const wchar_t c : rest) {
        if (IsSeparator(c))
            close();
        else
            part += c;
    }
    close();
    std::wstring out;
    for (const auto& p : parts)
        out += (out.empty() ? L"" : L"\\") + p;
    // A trailing separator survives, as in "a\.\b\..\c\" giving "a\c\", unless nothing is left.
    if (!out.empty() && !rest.empty() && IsSeparator(rest.back()))
        out += L'\\';
    return out;
}

} // namespace

std::wstring LongPathForm(const std::wstring& path)
{
    const bool twoSeparators = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (twoSeparators) {
        // "\\?\" and "\\.\" paths are returned as they stand.
        if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]))
            return path;
        // \\server\share\rest: the server and the share are the root.
        std::size_t at = 2;
        std::wstring server, share;
        while (at < path.size() && !IsSeparator(path[at]))
            server += path[at++];
        // Any run of separators between server and share is skipped, so "\\srv\\sh" still finds
        // the share.
        while (at < path.size() && IsSeparator(path[at]))
            ++at;
        while (at < path.size() && !IsSeparator(path[at]))
            share += path[at++];
        // A bare "\\srv" or "\\\sh" has no complete root and comes back unchanged.
        if (server.empty() || share.empty())
            return path;
        const std::wstring rest = path.substr(at);
        const std::wstring tail = NormalisedRest(rest);
        // The rest begins at a separator, which NormalisedRest drops, so "\\srv\sh\a\..\b" gives
        // "\\?\UNC\srv\sh\b".
        return L"\\\\?\\UNC\\" + server + L"\\" + share + (tail.empty() ? L"" : L"\\" + tail);
    }
    // "C:/x/./y" gives "\\?\C:\x\y", and a bare "C:\" gives "\\?\C:\".
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]))
        return L"\\\\?\\" + path.substr(0, 2) + L"\\" + NormalisedRest(path.substr(3));
    return path;
}

std::wstring ShortPathForm(const std::wstring& path)
{
    const std::wstring prefix = L"\\\\?\\";
    // The prefix is matched exactly, so "\\.\" device paths never get past this point.
    if (path.compare(0, prefix.size(), prefix) != 0)
        return path;
    const std::wstring rest = path.substr(prefix.size());
    // "UNC" is matched in any letter case; "\\?\UNC\srv\sh" gives "\\srv\sh".
    if (rest.size() >= 4 && (rest[0] == L'U' || rest[0] == L'u') && (rest[1] == L'N' || rest[1] == L'n') &&
        (rest[2] == L'C' || rest[2] == L'c') && rest[3] == L'\\')
        return L"\\\\" + rest.substr(4);
    if (rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\')
        return rest;
    return path;
}

} // namespace quillet
