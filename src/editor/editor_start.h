#pragma once
// The editor start: the main window, which owns the task-bar button, and the message loop until it
// closes. The result is the process's exit code.
#include <windows.h>

#include <string>

namespace quillet {

class TfrmQuillet;

// The editor's thread for the life of form, in a single-threaded apartment: form created and shown,
// then the message loop until it closes.
int RunEditorForm(TfrmQuillet& form);

// link: a shortcut file to open instead of the most recent one (empty: none).
int RunEditor(HINSTANCE instance, const std::wstring& link = {});

} // namespace quillet
