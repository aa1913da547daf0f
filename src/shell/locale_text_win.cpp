#include "shell/locale_text.h"

#include <shlwapi.h>

namespace quillet {

std::wstring LocalDateTimeText(const FILETIME& utc)
{
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    wchar_t date[128] = {}, time[128] = {};
    if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr) ||
        !GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 128))
        return {};
    return std::wstring(date) + L' ' + time;
}

std::wstring ByteSizeText(std::uint64_t bytes)
{
    // Windows since Vista has the Ex form, which rounds as Explorer does; Wine lacks it and gets
    // the older one.
    using TFormatEx = HRESULT(WINAPI*)(ULONGLONG, SFBS_FLAGS, PWSTR, UINT);
    static const auto formatEx = [] {
        const HMODULE shlwapi = LoadLibraryExW(L"shlwapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shlwapi ? reinterpret_cast<TFormatEx>(
                             reinterpret_cast<void*>(GetProcAddress(shlwapi, "StrFormatByteSizeEx")))
                       : nullptr;
    }();
    wchar_t text[64] = {};
    if (formatEx) {
        if (SUCCEEDED(formatEx(bytes, SFBS_FLAGS_ROUND_TO_NEAREST_DISPLAYED_DIGIT, text, 64)))
            return text;
    } else if (StrFormatByteSizeW(static_cast<LONGLONG>(bytes), text, 64)) {
        return text;
    }
    return std::to_wstring(bytes) + L" bytes";
}

} // namespace quillet
