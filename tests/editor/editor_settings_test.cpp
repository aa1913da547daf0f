// The settings file and the recent list between runs, in process under Wine on real files.
#include "form_fixture.h"

#include "backup/staged_file.h"
#include "backup/temp_name.h"
#include "settings/recent_settings.h"
#include "shell/shell_folders.h"
#include "shortcuts/shell_linker.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillet::test {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::wstring& path)
{
    std::ifstream in(fs::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text in the system's ANSI code page; empty when some character has no exact form there.
std::string InAnsi(const std::wstring& text)
{
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &lossy);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, &lossy);
    return lossy ? std::string() : bytes;
}

std::string Utf8(const std::wstring& text)
{
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

const std::string kUtf8Mark = "\xEF\xBB\xBF";

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { WriteTextFile(Program(), "not really a program"); }
    void TearDown() override
    {
        form_.reset();
        Pump(nullptr);
    }

    std::wstring Program() const { return folder_.Path(L"app.exe"); }
    // The settings file sits in a folder that does not exist yet.
    std::wstring Settings() const { return folder_.Path(L"Quillet\\Config.ini"); }
    void WriteSettings(const std::string& bytes)
    {
        fs::create_directories(fs::path(Settings()).parent_path());
        WriteTextFile(Settings(), bytes);
    }

    std::wstring MakeLink(const std::wstring& path, const std::wstring& arguments = L"")
    {
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(CreateLink(path, Program(), L"", L"", arguments, L"", 0, 0, 0, nullptr)) << path;
        return path;
    }

    // A new window on the settings file, as the editor start makes it.
    TfrmQuillet& Start(const std::optional<std::wstring>& settings = std::nullopt)
    {
        form_ = std::make_unique<TfrmQuillet>(GetModuleHandleW(nullptr));
        form_->SetSettingsFile(settings.value_or(Settings()));
        EXPECT_TRUE(form_->Create());
        return *form_;
    }
    TfrmQuillet& StartWithDefaultSettings()
    {
        form_ = std::make_unique<TfrmQuillet>(GetModuleHandleW(nullptr));
        EXPECT_TRUE(form_->Create());
        return *form_;
    }
    // The user closes the window.
    void Close()
    {
        SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(form_->Handle(), nullptr);
        form_.reset();
        Pump(nullptr);
    }

    std::vector<std::wstring> MenuRecentCaptions() const
    {
        std::vector<std::wstring> captions;
        const HMENU menu = form_->OpenMenu();
        for (int i = kOpenMenuRecentPos; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[1024] = {};
            GetMenuStringW(menu, i, text, 1024, MF_BYPOSITION);
            captions.push_back(text);
        }
        return captions;
    }

    TempFolder folder_;
    std::unique_ptr<TfrmQuillet> form_;
};

TEST_F(SettingsTest, WithoutAFileTheEditorStartsEmptyAndTheCloseCreatesFolderAndFile)
{
    TfrmQuillet& form = Start();
    EXPECT_EQ(GetMenuItemCount(form.OpenMenu()), kOpenMenuRecentPos); // three commands and the separator
    EXPECT_TRUE(form.LinkFile().empty());
    Close();
    ASSERT_TRUE(fs::is_regular_file(fs::path(Settings())));
    EXPECT_EQ(ReadBytes(Settings()), ""); // no list, no section

    // A run that loads a shortcut writes it.
    const std::wstring link = MakeLink(folder_.Path(L"links\\Budget.lnk"));
    Start().LoadLink(link);
    Close();
    EXPECT_EQ(ReadBytes(Settings()), "[Recent]\r\n" + InAnsi(link) + "\r\n\r\n");
}

TEST_F(SettingsTest, AStartTakesTheFirst25ExistingLinesAndLoadsTheFirst)
{
    std::vector<std::wstring> paths;
    std::string file = "[Window]\r\nLeft = 10\r\n\r\n[Recent]\r\n";
    for (int i = 0; i < 30; ++i) {
        const std::wstring path = folder_.Path(L"links\\" + std::to_wstring(i) + L".lnk");
        if (i == 0)
            MakeLink(path, L"-first");
        else
            WriteTextFile(path, "exists"); // existence is what counts; only the first is loaded
        paths.push_back(path);
        file += InAnsi(path) + "\r\n";
    }
    WriteSettings(file + "\r\n");

    TfrmQuillet& form = Start();
    const std::vector<std::wstring> first25(paths.begin(), paths.begin() + 25);
    EXPECT_EQ(form.RecentItems(), first25);
    EXPECT_EQ(MenuRecentCaptions(), first25);
    EXPECT_EQ(form.LinkFile(), paths[0]);
    EXPECT_EQ(form.Text(TCtl::edRTarget), Program() + L" -first");
    Close();

    // The lines the start did not look at stay in the file, below the window's list, for a later start.
    std::string expected = "[Window]\r\nLeft=10\r\n\r\n[Recent]\r\n";
    for (const std::wstring& path : paths)
        expected += InAnsi(path) + "\r\n";
    EXPECT_EQ(ReadBytes(Settings()), expected + "\r\n");
}

TEST_F(SettingsTest, TwentyFiveMissingLinesHideAnExisting26th)
{
    std::string file = "[Recent]\r\n";
    fs::create_directories(fs::path(folder_.Path(L"a folder")));
    for (int i = 0; i < 24; ++i)
        file += InAnsi(folder_.Path(L"gone" + std::to_wstring(i) + L".lnk")) + "\r\n";
    file += InAnsi(folder_.Path(L"a folder")) + "\r\n"; // a folder is no file
    file += InAnsi(MakeLink(folder_.Path(L"late.lnk"))) + "\r\n";
    WriteSettings(file);

    TfrmQuillet& form = Start();
    EXPECT_TRUE(form.RecentItems().empty());
    EXPECT_EQ(GetMenuItemCount(form.OpenMenu()), kOpenMenuRecentPos);
    EXPECT_TRUE(form.LinkFile().empty());
    EXPECT_TRUE(form.Text(TCtl::edRTarget).empty());
}

TEST_F(SettingsTest, AFirstEntryThatIsNoShortcutStaysInTheListOfAnEmptyEditor)
{
    const std::wstring notLink = folder_.Path(L"broken.lnk"), link = MakeLink(folder_.Path(L"good.lnk"));
    WriteTextFile(notLink, "no shortcut");
    WriteSettings("[Recent]\r\n" + InAnsi(notLink) + "\r\n" + InAnsi(link) + "\r\n");
    TfrmQuillet& form = Start();
    EXPECT_EQ(form.RecentItems(), (std::vector<std::wstring>{notLink, link}));
    EXPECT_TRUE(form.LinkFile().empty());
}

TEST_F(SettingsTest, EntriesEqualIgnoringCaseAndEqualLinesAreWrittenOnce)
{
    const std::wstring a = MakeLink(folder_.Path(L"Budget.lnk")), b = MakeLink(folder_.Path(L"other.lnk"));
    // The same file in another letter case: the file system finds it, the list holds it twice.
    std::wstring aOtherCase = a;
    aOtherCase.replace(aOtherCase.size() - 10, 10, L"BUDGET.LNK");
    WriteSettings("[Recent]\r\n" + InAnsi(b) + "\r\n" + InAnsi(b) + "\r\n");

    TfrmQuillet& form = Start();
    EXPECT_EQ(form.RecentItems(), (std::vector<std::wstring>{b, b}));
    form.LoadLink(aOtherCase);
    form.LoadLink(a);
    EXPECT_EQ(form.RecentItems(), (std::vector<std::wstring>{a, aOtherCase, b, b}));
    Close();
    // The upper entry's place, the lower one's spelling; the equal lines as one.
    EXPECT_EQ(ReadBytes(Settings()), "[Recent]\r\n" + InAnsi(aOtherCase) + "\r\n" + InAnsi(b) + "\r\n\r\n");
}

TEST_F(SettingsTest, ARecentPathWithBlanksAroundAnEqualsSignIsReadAndWrittenAsItIs)
{
    const std::wstring spaced = MakeLink(folder_.Path(L"Links\\Sales = 2024.lnk"), L"-spaced");
    MakeLink(folder_.Path(L"Links\\Sales=2024.lnk"), L"-joined"); // what a joined line would name
    WriteSettings("[Recent]\r\n  " + InAnsi(spaced) + " \r\n");

    TfrmQuillet& form = Start();
    EXPECT_EQ(form.RecentItems(), std::vector<std::wstring>{spaced});
    EXPECT_EQ(form.LinkFile(), spaced);
    EXPECT_EQ(form.Text(TCtl::edRTarget), Program() + L" -spaced");
    Close();
    EXPECT_EQ(ReadBytes(Settings()), "[Recent]\r\n" + InAnsi(spaced) + "\r\n\r\n");
}

TEST_F(SettingsTest, TwoEditorsClosingOneAfterTheOtherKeepBothLists)
{
    const std::wstring common = MakeLink(folder_.Path(L"common.lnk"));
    const std::wstring gone = folder_.Path(L"gone.lnk");
    WriteSettings("[Recent]\r\n" + InAnsi(common) + "\r\n" + InAnsi(gone) + "\r\n");
    const std::wstring a = MakeLink(folder_.Path(L"a.lnk")), b = MakeLink(folder_.Path(L"b.lnk"));

    // Two windows, as two processes would be, each started on the same file.
    auto first = std::make_unique<TfrmQuillet>(GetModuleHandleW(nullptr));
    first->SetSettingsFile(Settings());
    ASSERT_TRUE(first->Create());
    Start();
    first->LoadLink(a);
    form_->LoadLink(b);
    // The missing line comes back before the first window closes: it skipped it, the second did too.
    MakeLink(gone);

    SendMessageW(first->Handle(), WM_CLOSE, 0, 0);
    first.reset();
    EXPECT_EQ(ReadBytes(Settings()), "[Recent]\r\n" + InAnsi(a) + "\r\n" + InAnsi(common) + "\r\n\r\n");
    Close();
    EXPECT_EQ(ReadBytes(Settings()),
              "[Recent]\r\n" + InAnsi(b) + "\r\n" + InAnsi(common) + "\r\n" + InAnsi(a) + "\r\n\r\n");
}

TEST_F(SettingsTest, AnEmptyListDropsTheSectionAndKeepsTheOthers)
{
    WriteSettings("; a note\r\n[Other]\r\n  key =  value \r\n[Recent]\r\n" + InAnsi(folder_.Path(L"gone.lnk")) +
                  "\r\n[More]\r\nx\r\n");
    Start();
    Close();
    EXPECT_EQ(ReadBytes(Settings()), "[Other]\r\nkey=value\r\n\r\n[More]\r\nx\r\n\r\n");
}

TEST_F(SettingsTest, AFileWithAByteOrderMarkKeepsItsEncoding)
{
    const std::wstring link = MakeLink(folder_.Path(L"marked.lnk"));
    const std::wstring text = L"[Recent]\r\n" + link + L"\r\n\r\n";
    std::string utf16(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", kUtf8Mark + Utf8(text)},
        {"UTF-16 LE", "\xFF\xFE" + utf16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.bytes);
        TfrmQuillet& form = Start();
        EXPECT_EQ(form.RecentItems(), (std::vector<std::wstring>{link}));
        Close();
        EXPECT_EQ(ReadBytes(Settings()), c.bytes);
    }
}

// A path the ANSI code page cannot hold is not turned into question marks: the file becomes UTF-8
// with its mark, and the entry comes back at the next start.
TEST_F(SettingsTest, APathTheAnsiCodePageCannotHoldSurvivesACloseAndAStart)
{
    const std::wstring folder = L"\u0391\u03b8\u03ae\u03bd\u03b1 \u041c\u043e\u0441\u043a\u0432\u0430 \u6771\u4eac";
    ASSERT_TRUE(InAnsi(folder).empty()) << "the ANSI code page " << GetACP() << " holds the test's folder name";
    const std::wstring link = MakeLink(folder_.Path(folder + L"\\Budget.lnk"), L"-far");
    WriteSettings("[Other]\r\nk=v\r\n");

    Start().LoadLink(link);
    Close();
    EXPECT_EQ(ReadBytes(Settings()), kUtf8Mark + "[Other]\r\nk=v\r\n\r\n[Recent]\r\n" + Utf8(link) + "\r\n\r\n");

    TfrmQuillet& again = Start();
    EXPECT_EQ(again.RecentItems(), (std::vector<std::wstring>{link}));
    EXPECT_EQ(again.LinkFile(), link);
    EXPECT_EQ(again.Text(TCtl::edRTarget), Program() + L" -far");
}

TEST_F(SettingsTest, APathTheAnsiCodePageHoldsKeepsTheFileInAnsi)
{
    const std::wstring folder = L"Caf\u00e9 d\u00e9j\u00e0";
    const std::string ansiFolder = InAnsi(folder);
    if (ansiFolder.empty() || ansiFolder.size() != folder.size())
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no single byte for each letter of the folder";
    const std::wstring link = MakeLink(folder_.Path(folder + L"\\Budget.lnk"));
    Start().LoadLink(link);
    Close();
    const std::string bytes = ReadBytes(Settings());
    EXPECT_EQ(bytes, "[Recent]\r\n" + InAnsi(link) + "\r\n\r\n");
    EXPECT_NE(bytes.find(ansiFolder), std::string::npos);
    EXPECT_EQ(Start().RecentItems(), (std::vector<std::wstring>{link}));
}

TEST_F(SettingsTest, AnUnreadableSettingsFileOpensAnEmptyEditorAndIsNotReplaced)
{
    // A folder where the file should be: it cannot be read as a file, nor replaced by one.
    fs::create_directories(fs::path(Settings()));
    TfrmQuillet& form = Start();
    EXPECT_TRUE(form.RecentItems().empty());
    form.LoadLink(MakeLink(folder_.Path(L"x.lnk")));
    Close();
    EXPECT_TRUE(fs::is_directory(fs::path(Settings())));
    // Nothing of ours is left beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(Settings()).parent_path()))
        EXPECT_EQ(entry.path().filename().wstring(), L"Config.ini");
}

TEST_F(SettingsTest, AFileTooBigToBeSettingsIsNeitherReadNorReplaced)
{
    const std::wstring link = MakeLink(folder_.Path(L"x.lnk"));
    WriteSettings("[Recent]\r\n" + InAnsi(link) + "\r\n");
    const auto size = 17u * 1024 * 1024; // sparse: only the first block is written
    fs::resize_file(fs::path(Settings()), size);
    TfrmQuillet& form = Start();
    EXPECT_TRUE(form.RecentItems().empty());
    form.LoadLink(link);
    Close();
    EXPECT_EQ(fs::file_size(fs::path(Settings())), size);
}

// A read-only settings file is the user's to keep: the close leaves it as it is. A hidden or system one
// is written and keeps its attribute. Nothing is left beside it.
TEST_F(SettingsTest, AReadOnlyFileIsLeftAloneAndAHiddenOrSystemOneKeepsItsAttribute)
{
    constexpr DWORD kWatched = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::wstring link = MakeLink(folder_.Path(L"x.lnk"));
    const std::string old = "[Other]\r\nk=v\r\n\r\n";
    const struct {
        const char* what;
        DWORD attributes;
        bool written;
    } cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
        {"system", FILE_ATTRIBUTE_SYSTEM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFileAttributesW(Settings().c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteSettings(old);
        ASSERT_TRUE(SetFileAttributesW(Settings().c_str(), c.attributes));
        ASSERT_EQ(GetFileAttributesW(Settings().c_str()) & kWatched, c.attributes);
        Start().LoadLink(link);
        Close();
        EXPECT_EQ(ReadBytes(Settings()), c.written ? old + "[Recent]\r\n" + InAnsi(link) + "\r\n\r\n" : old);
        EXPECT_EQ(GetFileAttributesW(Settings().c_str()) & kWatched, c.attributes);
        for (const auto& entry : fs::directory_iterator(fs::path(Settings()).parent_path()))
            EXPECT_EQ(entry.path().filename().wstring(), L"Config.ini");
    }
    SetFileAttributesW(Settings().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(SettingsTest, TheEndOfTheSessionWritesTheListToo)
{
    const std::wstring link = MakeLink(folder_.Path(L"session.lnk"));
    TfrmQuillet& form = Start();
    form.LoadLink(link);
    SendMessageW(form.Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(ReadBytes(Settings()), "[Recent]\r\n" + InAnsi(link) + "\r\n\r\n");
}

TEST_F(SettingsTest, ACloseRemovesTemporaryFilesOfEndedProcessesFromTheSettingsFolder)
{
    WriteSettings("");
    // No process has an id this high on Windows or Wine (ids are multiples of four, far lower).
    const std::wstring stale = folder_.Path(L"Quillet\\") + TemporaryFileName(ThisHostTag(), 0xFFFFFFF0u, 7);
    const std::wstring ours = folder_.Path(L"Quillet\\") + TemporaryFileName(ThisHostTag(), GetCurrentProcessId(), 0xFFFF);
    WriteTextFile(stale, "half a settings file");
    WriteTextFile(ours, "a file this process is still writing");
    Start();
    Close();
    EXPECT_FALSE(fs::exists(fs::path(stale)));
    EXPECT_TRUE(fs::exists(fs::path(ours)));
}

// The settings live in the Quillet folder of the user's application-data folder. The test puts back
// whatever file it found there.
TEST_F(SettingsTest, ByDefaultTheFileIsConfigIniInTheQuilletFolderOfTheApplicationData)
{
    const std::wstring appData = GetAppDataPath();
    ASSERT_FALSE(appData.empty());
    const std::wstring real = appData + L"Quillet\\Config.ini";
    const bool existed = fs::exists(fs::path(real));
    const std::string saved = existed ? ReadBytes(real) : std::string();
    std::error_code ec;
    fs::remove(fs::path(real), ec);

    const std::wstring link = MakeLink(folder_.Path(L"default.lnk"));
    TfrmQuillet& form = StartWithDefaultSettings();
    EXPECT_EQ(form.SettingsFile(), real);
    form.LoadLink(link);
    Close();
    const std::string written = ReadBytes(real);
    EXPECT_EQ(StartWithDefaultSettings().RecentItems(), (std::vector<std::wstring>{link}));
    form_.reset(); // no close: the file stays as written

    if (existed)
        WriteTextFile(real, saved);
    else
        fs::remove(fs::path(real), ec);
    EXPECT_EQ(written, "[Recent]\r\n" + InAnsi(link) + "\r\n\r\n");
}

// A close on a full disk keeps the old file whole, other sections included, and leaves no
// temporary file behind.
TEST_F(SettingsTest, AFullDiskKeepsTheOldFileWhole)
{
    wchar_t tiny[MAX_PATH] = {};
    GetEnvironmentVariableW(L"QUILLET_TINY_DISK", tiny, MAX_PATH);
    ULARGE_INTEGER total{};
    if (!*tiny || !GetDiskFreeSpaceExW(tiny, nullptr, &total, nullptr) || total.QuadPart > 1024 * 1024)
        GTEST_SKIP() << "no small disk mounted at " << fs::path(tiny).string();
    const std::wstring folder = std::wstring(tiny) + L"\\settings-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring settings = folder + L"\\Config.ini";
    const std::wstring filler = std::wstring(tiny) + L"\\filler-" + std::to_wstring(GetCurrentProcessId());
    fs::create_directories(fs::path(folder));

    const std::wstring oldLink = MakeLink(folder_.Path(L"old.lnk"));
    const std::string old = "[Window]\r\nLeft=10\r\n\r\n[Recent]\r\n" + InAnsi(oldLink) + "\r\n\r\n";
    WriteTextFile(settings, old);
    TfrmQuillet& form = Start(settings);
    ASSERT_EQ(form.RecentItems(), (std::vector<std::wstring>{oldLink}));
    // A list far bigger than the old file: writing over the old file in place would free its space and
    // still run out before the end.
    for (int i = 0; i < 100; ++i)
        form.AddRecentItem(folder_.Path(L"new" + std::to_wstring(i) + L"-" + std::wstring(80, L'n') + L".lnk"));

    // Fill the disk to the last byte.
    {
        std::ofstream fill(fs::path(filler), std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), block.size()))
            ;
    }
    {
        std::ofstream fill(fs::path(filler), std::ios::binary | std::ios::app);
        while (fill.put('x'))
            ;
    }
    Close();
    const std::string after = ReadBytes(settings);
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(fs::path(folder)))
        names.push_back(entry.path().filename().wstring());
    fs::remove(fs::path(filler));
    fs::remove_all(fs::path(folder));

    EXPECT_EQ(after, old);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Config.ini"}));
}

} // namespace
} // namespace quillet::test
