#pragma once

namespace quillet {

// Restricts the process's DLL search to the system folder, for every later load, delay-loaded DLLs
// included: a DLL of a system name planted beside the program or in the current folder (a downloads
// folder, a shared data folder) is never loaded. Where the system lacks SetDefaultDllDirectories
// (Windows 7 without its 2011 loader update) the current folder is at least taken out of the search.
// True when the search is restricted to the system folder. Calls only kernel32: safe before the
// run time has started.
bool HardenDllSearch();

} // namespace quillet
