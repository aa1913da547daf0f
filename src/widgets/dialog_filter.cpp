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

} // namespace quillet
