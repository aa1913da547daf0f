#pragma once
// The unattended launch: backup, startup folder, program start (Windows only).
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// Runs the launch for the given arguments. An exception ends it in one message box; failures
// that come back as results (copy, folder change, start) are not reported.
void RunUnattended(const std::vector<std::wstring>& args);

// The launcher's one exception handler: a std::exception from steps ends them in a message box
// with no owner, the exception's text, the caption "Quillet" and style 0. Other exceptions pass.
void RunGuarded(const std::function<void()>& steps);

// The text of an exception message for the box: UTF-8 when it is valid UTF-8, else ANSI.
std::wstring WideFromExceptionText(const char* text);

} // namespace quillet
