#include "launcher/launch_line.h"
#include "launcher/launch_win.h"
#include "editor/editor_start.h"

#include <windows.h>

// The process's own command line is cut by the program's token rule, not by the C run time's
// argv nor CommandLineToArgvW: those treat a backslash before a quote as an escape, and a
// launch line such as /BD"C:\My Dir\" would be read wrongly.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const auto args = quillet::ArgsOfCommandLine(GetCommandLineW());
    if (!args.empty()) {
        quillet::RunUnattended(args);
        return 0;
    }
    // Without arguments (or only "") the editor opens; both faces end with exit code 0.
    quillet::RunEditor(instance);
    return 0;
}
