#pragma once
// Path rules of loading, saving and dropping shortcuts, and the recent list's order. Portable.
#include <string>
#include <vector>

namespace quillet {

// The label of a shortcut file: its file name without the last extension (a.b.lnk shows a.b).
std::wstring LinkLabel(const std::wstring& linkFile);
// Its location: the folder part without the trailing backslash (a root shows as "D:").
std::wstring LinkLocation(const std::wstring& linkFile);

// The drop filter: the extension, with A to Z lower-cased and nothing else, is exactly ".lnk".
bool IsLinkFileName(const std::wstring& path);

// Where a save writes: the chosen file name's folder part (ending in its separator) and the chosen
// name without its last extension; the file is folder + name + ".lnk".
struct TSaveTarget {
    std::wstring folder;
    std::wstring name;
    std::wstring File() const { return folder + name + L".lnk"; }
};
TSaveTarget SaveTargetFor(const std::wstring& chosen);

// A successful load puts the file first: an entry spelled exactly like it (letter case counts) moves
// to the top, otherwise a new one is inserted there. Nothing is removed.
void PutRecentFirst(std::vector<std::wstring>& recent, const std::wstring& linkFile);

} // namespace quillet
