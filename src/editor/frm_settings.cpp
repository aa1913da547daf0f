// Settings: the recent list is read from the settings file when the window is created and written
// back whole when it closes. Nothing here is reported, and nothing stops the window opening or closing.
#include "editor/frm_quillet.h"

#include "settings/recent_settings.h"
#include "settings/settings_file.h"
#include "shell/file_exists.h"
#include "shell/shell_folders.h"

namespace quillet {

std::wstring TfrmQuillet::SettingsFile() const
{
    return settingsFile_ ? *settingsFile_ : SettingsFileIn(GetAppDataPath());
}

void TfrmQuillet::ReadRecentList()
{
    try {
        // Without an application-data folder there is no settings file to read (nor one to write).
        const std::wstring path = SettingsFile();
        TIniDocument document;
        if (path.empty() || !ReadSettingsFile(path, document))
            return;
        // An entry on a network share is kept unchecked: an offline server would hold the check for
        // many seconds before the window shows. A click on one that is gone changes nothing.
        for (const std::wstring& line : RecentLinesToExamine(document)) {
            if (OnNetwork(line) || IsFile(line))
                recent_.push_back(line);
            else
                skippedAtStart_.push_back(line); // not kept from the file at close either
        }
    } catch (...) {
        // What was read so far stays.
    }
    RebuildRecentMenu();
}

void TfrmQuillet::WriteRecentList()
{
    const std::wstring path = SettingsFile();
    if (path.empty())
        return;
    // The file is read again at close: other sections are written back in their read form, and in
    // the encoding the file has now; the entries another editor wrote meanwhile stay below this
    // window's. A file that cannot be read is not replaced.
    TIniDocument document;
    if (!ReadSettingsFile(path, document))
        return;
    StoreRecentList(document, recent_, skippedAtStart_);
    WriteSettingsFile(path, document);
}

void TfrmQuillet::FormClose()
{
    try {
        WriteRecentList();
    } catch (...) {
        // The window closes in any case.
    }
}

} // namespace quillet
