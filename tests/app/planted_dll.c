/* A stand-in for a DLL planted under a system DLL's name. When a process loads it, it records the
 * load in a file beside itself (<its own path>.loaded) and ends that process at once with exit code
 * 0x7A17, so that the process never gets to call into a DLL that lacks the real one's functions. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH + 8];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        lstrcatW(path, L".loaded");
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    TerminateProcess(GetCurrentProcess(), 0x7A17);
    return FALSE;
}
