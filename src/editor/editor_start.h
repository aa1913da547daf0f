#pragma once
// The editor start: the main window, which owns the task-bar button, and the message loop until it
// closes. The result is the process's exit code.
#include <windows.h>

namespace quillet {

int RunEditor(HINSTANCE instance);

} // namespace quillet
