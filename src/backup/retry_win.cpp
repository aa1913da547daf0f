/*
 * Runs a step again while its failure says another process holds the file, pausing between runs
 * until patienceMs have passed; the two public entry points differ only in whether
 * ERROR_ACCESS_DENIED counts as held.
 */
#include "backup/retry_win.h"

#include <windows.h>

namespace quillet {

namespace {

bool Retry(const std::function<bool()>& step, unsigned long patienceMs, bool accessDeniedToo)
{
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 20;
    for (;;) {
        if (step())
            return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (accessDeniedToo && error == ERROR_ACCESS_DENIED);
        if (!held)
            return false;
        const ULONGLONG spent = GetTickCount64() - start;
        if (spent >= patienceMs)
            return false;
        const ULONGLONG left = patienceMs - spent;
        // The last pause is cut to the time left, so the total stays within patienceMs.
        Sleep(static_cast<DWORD>(pause < left ? pause : left));
        // Pauses run 20, 40, 80, 160, 320, then 500 ms each.
        pause = pause * 2 > 500 ? 500 : pause * 2;
        SetLastError(error);
    }
}

} // namespace

bool RetryWhileShared(const std::function<bool()>& step, unsigned long patienceMs)
{
    return Retry(step, patienceMs, false);
}

bool RetryWhileHeld(const std::function<bool()>& step, unsigned long patienceMs)
{
    return Retry(step, patienceMs, true);
}

} // namespace quillet
