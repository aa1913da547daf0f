#include "launcher/launch_line.h"
#include "launcher/launch_win.h"

#include <windows.h>

// The process's own command line is cut by the program's token rule, not by the C run time's
// argv nor CommandLineToArgvW: those treat a backslash before a quote as an escape, and a
// launch line such as /BD"C:\My Dir\" would be read wrongly.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    const auto args = quillet::ArgsOfCommandLine(GetCommandLineW());
    if (!args.empty()) {
        quillet::RunUnattended(args);
        return 0;
    }
    // Without arguments the editor starts here; the window and its message loop are not part
    // of this build yet.
    return 0;
}
