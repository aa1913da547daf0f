#include "shell/locale_text.h"

#include <shlwapi.h>

namespace quillet {

std::wstring LocalDateTimeText(const FILETIME& utc, bool withSeconds)
{
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    wchar_t date[128] = {}, time[128] = {};
    if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr) ||
        !GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, withSeconds ? 0 : TIME_NOSECONDS, &local, nullptr, time, 128))
        return {};
    return std::wstring(date) + L' ' + time;
}

std::wstring ByteSizeText(std::uint64_t bytes)
{
    // Windows since Vista has the Ex form, which rounds as Explorer does; Wine lacks it and gets the
    // older one. Both are looked up when first needed, so that a launch never loads the library.
    using TFormatEx = HRESULT(WINAPI*)(ULONGLONG, SFBS_FLAGS, PWSTR, UINT);
    using TFormat = PWSTR(WINAPI*)(LONGLONG, PWSTR, UINT);
    static const HMODULE shlwapi = LoadLibraryExW(L"shlwapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const auto find = [](const char* name) {
        return shlwapi ? reinterpret_cast<void*>(GetProcAddress(shlwapi, name)) : nullptr;
    };
    static const auto formatEx = reinterpret_cast<TFormatEx>(find("StrFormatByteSizeEx"));
    static const auto format = reinterpret_cast<TFormat>(find("StrFormatByteSizeW"));
    wchar_t text[64] = {};
    if (formatEx && SUCCEEDED(formatEx(bytes, SFBS_FLAGS_ROUND_TO_NEAREST_DISPLAYED_DIGIT, text, 64)))
        return text;
    if (!formatEx && format && format(static_cast<LONGLONG>(bytes), text, 64))
        return text;
    return std::to_wstring(bytes) + L" bytes";
}

} // namespace quillet
