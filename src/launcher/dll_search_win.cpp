#include "launcher/dll_search.h"

#include <windows.h>

namespace quillet {

bool HardenDllSearch()
{
    // Named here: the headers declare it only for Windows 8 and later, and the process may run where
    // it is missing, so it is taken through GetProcAddress.
    constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC proc = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (proc) {
        const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void (*)()>(proc));
        if (setDefault(kSearchSystem32))
            return true;
    }
    SetDllDirectoryW(L"");
    return false;
}

} // namespace quillet
