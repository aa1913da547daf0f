#pragma once
// The notice of a launch that went wrong: a balloon from the notification area (a toast on Windows 10
// and 11), raised by a hidden message-only window (Windows only).
#include "launcher/launch_report.h"

#include <string>

namespace quillet {

// The longest the notice keeps the process: the shell's own end of the balloon (timed out, closed or
// clicked) usually comes first.
constexpr unsigned long kNoticeMs = 10000;

// Shows the notice with the warning icon, then waits until the shell is done with it or timeoutMs
// have passed, and removes the icon. A click on it opens the journal (when journalPath is not empty);
// a notice with the way back (a data file to restore) opens the shortcut that started the launch in the
// editor instead, when Windows named it (link). False when the shell took no icon (no notification
// area): then nothing waits.
bool ShowNotice(const TNotice& notice, const std::wstring& journalPath, const std::wstring& link = {},
                unsigned long timeoutMs = kNoticeMs);

} // namespace quillet
