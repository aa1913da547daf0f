/*
 * Accepts exactly one argument, and only when its extension is ".lnk" in any case and isFile
 * confirms that it exists.
 */
#include "launcher/start_mode.h"

#include "shell/path_parts.h"

namespace quillet {

std::wstring ShortcutToEdit(const std::vector<std::wstring>& args,
                            const std::function<bool(const std::wstring&)>& isFile)
{
    if (args.size() != 1)
        return {};
    std::wstring extension = FileExtension(args[0]);
    // Only A to Z are lowered, so ".LNK" and ".Lnk" both match.
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    if (extension != L".lnk" || !isFile(args[0]))
        return {};
    return args[0];
}

} // namespace quillet
