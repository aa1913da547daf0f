/*
 * Turns a filter written as '|'-joined description/pattern parts into two shapes: the
 * zero-separated string that the older system dialogs take, and an ordered list of
 * description/pattern pairs.
 */
#include "widgets/dialog_filter.h"

namespace quillet {

std::wstring DialogFilter(const wchar_t* filter)
{
    std::wstring out(filter);
    for (wchar_t& c : out)
        if (c == L'|')
            c = L'\0';
    out.push_back(L'\0');
    out.push_back(L'\0');
    return out;
}

std::vector<std::pair<std::wstring, std::wstring>> DialogFilterPairs(const wchar_t* filter)
{
    std::vector<std::wstring> parts(1);
    for (const wchar_t* c = filter; *c; ++c) {
        if (*c == L'|')
            parts.emplace_back();
        else
            parts.back() += *c;
    }
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    // An odd count of parts leaves the last one without a partner, so it is dropped:
    // "Text|*.txt|Other" gives one pair.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

} // namespace quillet
