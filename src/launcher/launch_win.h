#pragma once
// The unattended launch: backup, startup folder, program start (Windows only).
#include <string>
#include <vector>

namespace quillet {

// Runs the launch for the given arguments. An exception ends it in one message box; failures
// that come back as results (copy, folder change, start) are not reported.
void RunUnattended(const std::vector<std::wstring>& args);

} // namespace quillet
