#pragma once
// Which face the program shows for its arguments. Portable.
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// The one case in which arguments open the editor: exactly one, naming an existing shortcut file (a
// shortcut dropped on the program, "Open with", the "Edit with Quillet" verb). Every launch line that
// makes a copy has switches, so no working shortcut is read this way. The result is that file; empty
// when the arguments are a launch line (or there are none).
std::wstring ShortcutToEdit(const std::vector<std::wstring>& args,
                            const std::function<bool(const std::wstring&)>& isFile);

} // namespace quillet
