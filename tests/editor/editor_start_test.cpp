// The shortcut the window shows when it opens, under Wine: entries of the recent list on a network
// share are kept without a look at the share, and one at the top is loaded once the window shows.
#include "form_fixture.h"

#include "shortcuts/shell_linker.h"

namespace quillet::test {
namespace {

class StartTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        form_.reset();
        Pump(nullptr);
    }
    std::wstring MakeLink(const std::wstring& name)
    {
        const std::wstring file = folder_.Path(name);
        EXPECT_TRUE(CreateLink(file, folder_.Path(L"app.exe"), L"", L"", L"-x", L"", 0, 0, 0, nullptr)) << file;
        return file;
    }
    // The form over a settings file with these recent lines; remote: the drive letters that count
    // as mapped network drives (the stand-in for the drive type).
    void CreateForm(const std::vector<std::wstring>& lines, const std::wstring& remote,
                    const std::wstring& startLink = L"")
    {
        std::wstring text = L"[Recent]\r\n";
        for (const std::wstring& line : lines)
            text += line + L"\r\n";
        const std::wstring settings = folder_.Path(L"Config.ini");
        // Little-endian UTF-16 with its mark, so that any path reads back as written.
        std::string bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        WriteTextFile(settings, bytes);
        form_ = std::make_unique<TfrmQuillet>(GetModuleHandleW(nullptr));
        form_->SetSettingsFile(settings);
        form_->SetStartLink(startLink);
        form_->SetDriveTypeOf([remote](const std::wstring& root) {
            return remote.find(root[0]) != std::wstring::npos ? UINT(DRIVE_REMOTE) : UINT(DRIVE_FIXED);
        });
        ASSERT_TRUE(form_->Create());
    }
    TempFolder folder_;
    std::unique_ptr<TfrmQuillet> form_;
};

TEST_F(StartTest, NetworkEntriesAreKeptUncheckedAndLocalOnesChecked)
{
    const std::wstring local = MakeLink(L"Local.lnk");
    const std::wstring unc = L"\\\\server\\share\\Gone.lnk";
    const std::wstring longUnc = L"\\\\?\\UNC\\server\\share\\Gone.lnk";
    const std::wstring mapped = L"N:\\links\\Gone.lnk";
    const std::wstring localGone = L"Q:\\links\\Gone.lnk";
    CreateForm({local, unc, longUnc, mapped, localGone}, L"N");
    EXPECT_EQ(form_->RecentItems(), (std::vector<std::wstring>{local, unc, longUnc, mapped}));
    // The first entry is local: loaded at creation as before.
    EXPECT_EQ(form_->LinkFile(), local);
}

TEST_F(StartTest, AFirstEntryOnTheNetworkIsLoadedOnceTheWindowShows)
{
    const std::wstring link = MakeLink(L"Shared.lnk");
    // The temporary folder's drive stands for a mapped network drive here.
    CreateForm({link}, std::wstring(1, link[0]));
    EXPECT_EQ(form_->RecentItems(), (std::vector<std::wstring>{link}));
    EXPECT_TRUE(form_->LinkFile().empty()) << "loaded before the window could show";
    form_->Show();
    EXPECT_TRUE(PumpUntil(
        form_.get(), [&] { return form_->LinkFile() == link; }, 3000));
    EXPECT_EQ(form_->Text(TCtl::edSLabel), L"Shared");
}

TEST_F(StartTest, TheCommandLinesShortcutIsLoadedInsteadOfTheMostRecentOne)
{
    const std::wstring recent = MakeLink(L"Recent.lnk");
    const std::wstring given = MakeLink(L"Given.lnk");
    CreateForm({recent}, L"", given);
    EXPECT_EQ(form_->LinkFile(), given);
    EXPECT_EQ(form_->RecentItems(), (std::vector<std::wstring>{given, recent}));
}

// The command line's shortcut (also "Edit with Quillet") was asked for: one that cannot be read is told
// once the window shows, and the editor stays empty rather than show another shortcut.
TEST_F(StartTest, ACommandLineShortcutThatCannotBeReadIsTold)
{
    const std::wstring recent = MakeLink(L"Recent.lnk");
    const std::wstring damaged = folder_.Path(L"Damaged.lnk");
    WriteTextFile(damaged, "not a shortcut");
    DialogScript script;
    script.Answer({L"", IDOK});
    CreateForm({recent}, L"", damaged);
    EXPECT_TRUE(script.Seen().empty()) << "no box before the window shows";
    form_->Show();
    EXPECT_TRUE(PumpUntil(form_.get(), [&] { return !script.Seen().empty(); }, 3000));
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].text, OpenFailedBox(damaged, kNotAShortcut).text);
    EXPECT_TRUE(form_->LinkFile().empty());
    EXPECT_EQ(form_->RecentItems(), (std::vector<std::wstring>{recent}));
}

TEST_F(StartTest, ForwardSlashesCountAsBackslashesInANetworkPath)
{
    const std::wstring unc = L"//server/share/Gone.lnk";
    const std::wstring longUnc = L"\\\\?\\UNC/server/share/Gone.lnk";
    const std::wstring mapped = L"N:/links/Gone.lnk";
    CreateForm({unc, longUnc, mapped}, L"N");
    EXPECT_EQ(form_->RecentItems(), (std::vector<std::wstring>{unc, longUnc, mapped}));
}

} // namespace
} // namespace quillet::test
