// Native builds: the C library's Unicode character mapping stands in for the platform's. The
// process locale is left alone; a UTF-8 character-type locale is asked for by name.
#include "shell/text_utils.h"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace quillet {
namespace {

locale_t UnicodeLocale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

wchar_t Lower(wchar_t c)
{
    const locale_t loc = UnicodeLocale();
    return static_cast<wchar_t>(loc ? towlower_l(static_cast<wint_t>(c), loc) : std::towlower(static_cast<wint_t>(c)));
}

wchar_t Upper(wchar_t c)
{
    const locale_t loc = UnicodeLocale();
    return static_cast<wchar_t>(loc ? towupper_l(static_cast<wint_t>(c), loc) : std::towupper(static_cast<wint_t>(c)));
}

} // namespace

std::wstring LowerCaseText(std::wstring_view text)
{
    std::wstring result(text);
    for (auto& c : result)
        c = Lower(c);
    return result;
}

std::wstring UpperCaseText(std::wstring_view text)
{
    std::wstring result(text);
    for (auto& c : result)
        c = Upper(c);
    return result;
}

} // namespace quillet
