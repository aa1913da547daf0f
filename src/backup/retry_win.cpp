#include "backup/retry_win.h"

#include <windows.h>

namespace quillet {

bool RetryWhileShared(const std::function<bool()>& step, unsigned long patienceMs)
{
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 20;
    for (;;) {
        if (step())
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            return false;
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent >= patienceMs)
            return false;
        const ULONGLONG left = patienceMs - spent;
        Sleep(static_cast<DWORD>(pause < left ? pause : left));
        pause = pause * 2 > 500 ? 500 : pause * 2;
        SetLastError(error);
    }
}

} // namespace quillet
