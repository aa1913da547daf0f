// Shortcut files written and read back through the shell's shortcut object, on real files.
#include "shortcuts/shell_linker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quillet;

namespace {

// Greek, Cyrillic and CJK: none of them survives an ANSI code page as a whole.
const std::wstring kMixed = L"Ελληνικά-Кириллица-漢字かな";

// A uniquely named folder under the temporary folder for one test, created at construction and
// removed with all its contents at destruction; the process id, the tick count and a per-process
// counter in the name keep two instances apart, within one run and across runs that overlap.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        path_ = fs::path(temp) / (L"quillet-links-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter_++));
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is simply left behind.
        fs::remove_all(path_, ec);
    }
    std::wstring Path() const { return path_.wstring(); }
    // A file of that name inside the folder, created with the given contents; its full path.
    std::wstring MakeFile(const std::wstring& name, const std::string& contents = "x") const
    {
        // Parent folders are created first so that names with a backslash, such as a target inside
        // a subfolder, work in one call.
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed back and the file is opened by the code under test.
        std::ofstream(file, std::ios::binary) << contents;
        return file.wstring();
    }
    // Only joins the name to the folder and creates nothing, which suits link paths that the test
    // expects CreateLink to make.
    std::wstring operator/(const std::wstring& name) const { return (path_ / name).wstring(); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

// The whole file as bytes; a missing or unreadable file gives an empty vector because the stream
// fails at once.
std::vector<unsigned char> ReadBytes(const std::wstring& file)
{
    std::ifstream in(fs::path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value of size bytes; bytes past the end of the file count as zero. For
// example, bytes 07 00 00 00 at 0x3C with size 4 give 7.
std::uint32_t HeaderValue(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size && offset + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

// The shell keeps the show command at 0x3C (4 bytes) and the hot key at 0x40 (2 bytes) of the header.
constexpr std::size_t kShowCmdOffset = 0x3C;
constexpr std::size_t kHotKeyOffset = 0x40;

// Appends whole units until the length is reached, then cuts to the exact length, so Repeat(L"ab",
// 5) gives "ababa"; a length of 0 gives the empty text.
std::wstring Repeat(const std::wstring& unit, std::size_t length)
{
    std::wstring text;
    while (text.size() < length)
        text += unit;
    text.resize(length);
    return text;
}

// Equality of two texts that reports where they part instead of printing them whole.
testing::AssertionResult Same(const std::wstring& actual, const std::wstring& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    // at ends as the first index where the texts differ, or as the shorter length when one is a
    // prefix of the other.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << "texts of " << actual.size() << " and " << expected.size()
                                       << " characters differ from index " << at;
}

// What GetLinkInfo must leave after a failed read: every field back at its empty or zero value,
// whatever the record held before.
void ExpectEmpty(const TLinkInfo& info)
{
    EXPECT_EQ(info.Path, L"");
    EXPECT_EQ(info.IDList, nullptr);
    EXPECT_EQ(info.WorkDir, L"");
    EXPECT_EQ(info.Arguments, L"");
    EXPECT_EQ(info.Description, L"");
    EXPECT_EQ(info.IconPath, L"");
    EXPECT_EQ(info.IconIndex, 0);
    EXPECT_EQ(info.HotKey, 0);
    EXPECT_EQ(info.WindowState, 0);
}

// Every field set to a value the tests never write, so a read that leaves a field alone instead of
// replacing or clearing it shows up as a mismatch.
TLinkInfo FilledRecord()
{
    TLinkInfo info;
    info.Path = L"stale";
    info.WorkDir = L"stale";
    info.Arguments = L"stale";
    info.Description = L"stale";
    info.IconPath = L"stale";
    info.IconIndex = 9;
    info.HotKey = 0x241;
    info.WindowState = 2;
    // An identifier list holding only its terminator (a zero cb), allocated with CoTaskMemAlloc,
    // enough to make IDList non-null.
    info.IDList.reset(static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(USHORT))));
    info.IDList->mkid.cb = 0;
    return info;
}

struct RoundTripCase {
    const char* name;
    std::wstring targetName; // created inside the test folder
    std::wstring description;
    std::wstring workDirName; // inside the test folder; empty for none
    std::wstring arguments;
    std::wstring iconName; // inside the test folder; empty for none
    std::int32_t iconIndex;
    std::uint16_t hotKey;
    std::uint8_t windowState;
    // The show command expected in the file's header, from windowState: 1 gives
    // SW_SHOWMINNOACTIVE, 2 gives SW_SHOWMAXIMIZED, any other value SW_SHOWNORMAL.
    std::uint32_t showCmdInFile;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryFieldReadsBackAsWritten)
{
    const RoundTripCase& c = GetParam();
    TempFolder folder;
    const std::wstring target = folder.MakeFile(c.targetName);
    const std::wstring workDir = c.workDirName.empty() ? L"" : folder / c.workDirName;
    if (!workDir.empty())
        fs::create_directories(workDir);
    const std::wstring icon = c.iconName.empty() ? L"" : folder.MakeFile(c.iconName);
    const std::wstring link = folder / (kMixed + L".lnk");

    ASSERT_TRUE(CreateLink(link, target, c.description, workDir, c.arguments, icon, c.iconIndex, c.hotKey,
                           c.windowState, nullptr));

    // Starting from a filled record proves that each field comes from the file and not from what
    // the record held.
    TLinkInfo info = FilledRecord();
    ASSERT_TRUE(GetLinkInfo(link, info));
    EXPECT_NE(info.IDList, nullptr);
    EXPECT_EQ(info.Path, target);
    EXPECT_TRUE(Same(info.Description, c.description));
    EXPECT_EQ(info.WorkDir, workDir);
    EXPECT_TRUE(Same(info.Arguments, c.arguments));
    // A shortcut without an icon location reads with the target as its icon file.
    EXPECT_EQ(info.IconPath, icon.empty() ? target : icon);
    EXPECT_EQ(info.IconIndex, c.iconIndex);
    EXPECT_EQ(info.HotKey, c.hotKey);

    // Wine's GetShowCmd answers 1 whatever the file holds: the file itself tells.
    const auto bytes = ReadBytes(link);
    // The header is read straight from the file because the shell object's own answer cannot be
    // relied on, as the comment above says.
    EXPECT_EQ(HeaderValue(bytes, kShowCmdOffset, 4), c.showCmdInFile);
    EXPECT_EQ(HeaderValue(bytes, kHotKeyOffset, 2), c.hotKey);
}

// The lambda names each instance after its case; the names use underscores because gtest only
// takes identifier characters there.
INSTANTIATE_TEST_SUITE_P(
    ShellLinker, RoundTrip,
    testing::Values(RoundTripCase{"mixed_scripts", L"Πρόγραμμα\\Программа.exe", L"Описание περιγραφή 説明",
                                  L"Рабочая-φάκελος-作業", L"/BS \"Данные δεδομένα.txt\" /BD 履歴 -x",
                                  L"Εικόνες\\значок.ico", 3, 0x0641, 2, SW_SHOWMAXIMIZED},
                    RoundTripCase{"long_texts", L"app.exe", Repeat(L"δ説ж ", 1023), L"work",
                                  Repeat(L"αβγ \"漢\" Жж ", 2000), L"", 0, 0x0270, 1, SW_SHOWMINNOACTIVE},
                    RoundTripCase{"very_long_arguments", L"app.exe", L"", L"", Repeat(L"/x 漢字 Ω ", 32000), L"", 0, 0,
                                  0, SW_SHOWNORMAL},
                    RoundTripCase{"no_optional_fields", L"plain.exe", L"", L"", L"", L"", 0, 0, 5, SW_SHOWNORMAL}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(ShellLinker, UnreadableFilesGiveFalseAndTheEmptyRecord)
{
    TempFolder folder;
    const std::wstring textFile = folder.MakeFile(L"x.lnk", "not a shortcut, just text\r\n");
    const std::wstring emptyFile = folder.MakeFile(L"empty.lnk", "");
    // A missing file, a text file, an empty file, a folder and a name longer than MAX_PATH: each
    // must fail and leave the record empty.
    const std::wstring files[] = {folder / L"missing.lnk", textFile, emptyFile, folder.Path(),
                                  folder / (Repeat(L"n", 300) + L".lnk")};
    for (const auto& file : files) {
        SCOPED_TRACE(testing::Message() << "file of " << file.size() << " characters");
        TLinkInfo info = FilledRecord();
        EXPECT_FALSE(GetLinkInfo(file, info));
        ExpectEmpty(info);
    }
}

// A shortcut file as the format describes it, with arguments and description but no target.
std::string ShortcutWithoutTarget(const std::wstring& arguments, const std::wstring& description)
{
    // The fixed 0x4C-byte header; put writes each value little-endian, one byte at a time.
    std::string bytes(0x4C, '\0');
    auto put = [&bytes](std::size_t at, std::uint32_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0, 0x4C, 4);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    bytes.replace(4, 16, reinterpret_cast<const char*>(clsid), 16);
    // Without the flag for a target identifier list, nothing follows the header but the string
    // data.
    put(0x14, 0x04 | 0x20 | 0x80, 4); // HasName, HasArguments, IsUnicode
    put(kShowCmdOffset, SW_SHOWNORMAL, 4);
    // Each string is a two-byte character count followed by UTF-16LE code units, as the IsUnicode
    // flag requires.
    auto text = [&bytes](const std::wstring& value) {
        bytes += static_cast<char>(value.size() & 0xFF);
        bytes += static_cast<char>(value.size() >> 8);
        for (wchar_t c : value) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>((c >> 8) & 0xFF);
        }
    };
    // The format keeps its strings in a fixed order with the name before the arguments; swapping
    // these calls would make a reader swap the two fields.
    text(description);
    text(arguments);
    // A zero four-byte block size ends the list of extra data blocks.
    bytes.append(4, '\0'); // no extra data
    return bytes;
}

TEST(ShellLinker, ShortcutWithoutIdentifierListReadsItsFieldsButGivesFalse)
{
    TempFolder folder;
    const std::wstring link = folder.MakeFile(L"no-target.lnk", ShortcutWithoutTarget(L"/BS Данные.txt", L"Без цели"));
    TLinkInfo info = FilledRecord();
    // The read reports false for a shortcut without a target, yet the description and arguments it
    // could read are still filled in and the stale path and list are cleared.
    EXPECT_FALSE(GetLinkInfo(link, info));
    EXPECT_EQ(info.IDList, nullptr);
    EXPECT_EQ(info.Arguments, L"/BS Данные.txt");
    EXPECT_EQ(info.Description, L"Без цели");
    EXPECT_EQ(info.Path, L"");
}

TEST(ShellLinker, EnvironmentReferenceStaysUnexpandedInPath)
{
    TempFolder folder;
    const std::wstring link = folder / L"notepad.lnk";
    ASSERT_TRUE(CreateLink(link, L"%windir%\\notepad.exe", L"", L"", L"", L"", 0, 0, 0, nullptr));
    TLinkInfo info;
    GetLinkInfo(link, info);
    // Windows gives the text back as written; Wine stores it as a relative path and puts the
    // current folder in front. Either way the reference itself is not expanded.
    const std::wstring reference = L"%windir%\\notepad.exe";
    // Only the ending is compared, since Wine may put the current folder in front of the stored
    // text.
    ASSERT_GE(info.Path.size(), reference.size());
    EXPECT_EQ(info.Path.substr(info.Path.size() - reference.size()), reference);
    wchar_t windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(windows, MAX_PATH + 1);
    // The Windows folder appearing anywhere in the path would mean %windir% had been expanded.
    EXPECT_EQ(info.Path.find(windows), std::wstring::npos);
}

TEST(ShellLinker, GivenIdentifierListDecidesTheTargetOverThePath)
{
    TempFolder folder;
    const std::wstring first = folder.MakeFile(L"first.exe");
    const std::wstring second = folder.MakeFile(L"second.exe");
    ASSERT_TRUE(CreateLink(folder / L"first.lnk", first, L"", L"", L"", L"", 0, 0, 0, nullptr));
    TLinkInfo firstInfo;
    ASSERT_TRUE(GetLinkInfo(folder / L"first.lnk", firstInfo));

    // The second shortcut is given the path of second.exe but the identifier list read from the
    // first, and the list must win.
    ASSERT_TRUE(CreateLink(folder / L"both.lnk", second, L"", L"", L"", L"", 0, 0, 0, firstInfo.IDList.get()));
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(folder / L"both.lnk", info));
    EXPECT_EQ(info.Path, first);
}

TEST(ShellLinker, WritingOverAnExistingShortcutReplacesIt)
{
    TempFolder folder;
    const std::wstring target = folder.MakeFile(L"app.exe");
    const std::wstring link = folder / L"app.lnk";
    ASSERT_TRUE(CreateLink(link, target, L"first", L"", L"/one", L"", 0, 0x0231, 2, nullptr));
    // The second write has hot key 0 and window state 0, so the header checks below prove the old
    // file was replaced, not merged.
    ASSERT_TRUE(CreateLink(link, target, L"second", L"", L"/two", L"", 0, 0, 0, nullptr));
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(link, info));
    EXPECT_EQ(info.Description, L"second");
    EXPECT_EQ(info.Arguments, L"/two");
    const auto bytes = ReadBytes(link);
    EXPECT_EQ(HeaderValue(bytes, kHotKeyOffset, 2), 0u);
    EXPECT_EQ(HeaderValue(bytes, kShowCmdOffset, 4), static_cast<std::uint32_t>(SW_SHOWNORMAL));
}

TEST(ShellLinker, SaveLinkInfoAppendsTheExtensionToTheWholeName)
{
    TempFolder folder;
    TLinkInfo info;
    info.Path = folder.MakeFile(L"notes.exe");
    info.Arguments = L"/BS Notes.txt";
    info.Description = L"Заметки";

    // "Notes.old" keeps its ".old" and gains ".lnk"; the last extension is not swapped for ".lnk".
    ASSERT_TRUE(SaveLinkInfo(L"Notes.old", folder.Path(), info));
    EXPECT_TRUE(fs::exists(fs::path(folder / L"Notes.old.lnk")));
    EXPECT_FALSE(fs::exists(fs::path(folder / L"Notes.lnk")));

    // A folder that already ends in a backslash still names the same folder.
    ASSERT_TRUE(SaveLinkInfo(L"Σημειώσεις", folder.Path() + L"\\", info));
    TLinkInfo read;
    ASSERT_TRUE(GetLinkInfo(folder / L"Σημειώσεις.lnk", read));
    EXPECT_EQ(read.Path, info.Path);
    EXPECT_EQ(read.Arguments, info.Arguments);
    EXPECT_EQ(read.Description, info.Description);
}

TEST(ShellLinker, AFailedWriteHandsOutTheFailingCallsCode)
{
    TempFolder folder;
    TLinkInfo info;
    info.Path = folder.MakeFile(L"app.exe");
    info.Arguments = L"/new";
    // A shortcut that cannot be written over. (A read-only attribute does not stop a write under Wine
    // run as root, so another program holds the file open for reading only instead.)
    const std::wstring held = folder / L"Held.lnk";
    ASSERT_TRUE(CreateLink(held, info.Path, L"", L"", L"/old", L"", 0, 0, 0, nullptr));
    // Sharing for reading only makes any attempt to open the file for writing fail with a sharing
    // violation while this handle stays open.
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    struct Row {
        const char* what;
        std::wstring name, folder;
        HRESULT expected;
    } const rows[] = {
        {"written", L"Fine", folder.Path(), S_OK},
        {"a shortcut held by another program", L"Held", folder.Path(), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)},
        {"a folder that is not there", L"Fine", folder / L"gone", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {"a name too long", Repeat(L"n", MAX_PATH), folder.Path(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // E_NOTIMPL is neither success nor any expected failure, so a SaveLinkInfo that leaves the
        // code unset is caught, on success as well as failure.
        HRESULT failure = E_NOTIMPL; // neither answer
        EXPECT_EQ(SaveLinkInfo(row.name, row.folder, info, &failure), row.expected == S_OK);
        EXPECT_EQ(failure, row.expected);
    }
    // Once the holder is gone, the shortcut must still hold its old arguments: the failed save
    // changed nothing.
    CloseHandle(holder);
    TLinkInfo kept;
    ASSERT_TRUE(GetLinkInfo(held, kept));
    EXPECT_EQ(kept.Arguments, L"/old");
}

// Lengths are counted in characters; 0 means the field takes its ordinary value.
struct OverLongCase {
    const char* name;
    std::size_t fileNameLength; // 0: a short name
    std::size_t pathLength, descriptionLength, workDirLength, argumentsLength, iconPathLength;
};

class OverLong : public testing::TestWithParam<OverLongCase> {};

TEST_P(OverLong, TextTheShortcutCannotHoldWritesNothing)
{
    const OverLongCase& c = GetParam();
    TempFolder folder;
    const std::wstring target = folder.MakeFile(L"app.exe");
    const std::wstring base = folder.Path() + L"\\";
    // Pads the folder path with Ж up to exactly length characters; 0 gives the empty text. With a
    // folder path of 40 characters, longPath(260) appends 220 characters.
    auto longPath = [&](std::size_t length) { return length ? base + Repeat(L"Ж", length - base.size()) : L""; };
    const std::wstring path = c.pathLength ? longPath(c.pathLength) : target;
    // A name length of 261 gives longPath(257) plus ".lnk", 261 characters in all, more than a
    // path of MAX_PATH can hold.
    const std::wstring link = c.fileNameLength ? longPath(c.fileNameLength - 4) + L".lnk" : folder / L"long.lnk";
    auto write = [&](const std::wstring& file) {
        return CreateLink(file, path, Repeat(L"δ", c.descriptionLength), longPath(c.workDirLength),
                          Repeat(L"a", c.argumentsLength), longPath(c.iconPathLength), 0, 0, 0, nullptr);
    };

    // The first call passes no failure pointer; the file must not appear even so.
    EXPECT_FALSE(write(link));
    EXPECT_FALSE(fs::exists(fs::path(link)));
    // The reason told: a name or text too long, not a buffer of the system's own.
    HRESULT failure = S_OK;
    EXPECT_FALSE(CreateLink(link, path, Repeat(L"δ", c.descriptionLength), longPath(c.workDirLength),
                            Repeat(L"a", c.argumentsLength), longPath(c.iconPathLength), 0, 0, 0, nullptr, &failure));
    EXPECT_EQ(failure, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));

    // An existing file of that name keeps its bytes.
    if (c.fileNameLength == 0) {
        ASSERT_TRUE(CreateLink(link, target, L"kept", L"", L"/kept", L"", 0, 0x0241, 1, nullptr));
        const auto before = ReadBytes(link);
        EXPECT_FALSE(write(link));
        EXPECT_EQ(ReadBytes(link), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShellLinker, OverLong,
    testing::Values(OverLongCase{"file_name", 261, 0, 0, 0, 0, 0}, OverLongCase{"path", 0, 260, 0, 0, 0, 0},
                    OverLongCase{"description", 0, 0, 1024, 0, 0, 0}, OverLongCase{"work_dir", 0, 0, 0, 260, 0, 0},
                    OverLongCase{"arguments", 0, 0, 0, 0, 32767, 0}, OverLongCase{"icon_path", 0, 0, 0, 0, 0, 260}),
    [](const testing::TestParamInfo<OverLongCase>& info) { return std::string(info.param.name); });

// One below each limit that OverLong shows failing: 1023 description characters, 32766 argument
// characters and a working folder of MAX_PATH - 1 characters all write and read back whole.
TEST(ShellLinker, TextsAtTheLimitsAreWritten)
{
    TempFolder folder;
    const std::wstring target = folder.MakeFile(L"app.exe");
    const std::wstring base = folder.Path() + L"\\";
    const std::wstring workDir = base + Repeat(L"Ж", MAX_PATH - 1 - base.size());
    const std::wstring arguments = Repeat(L"b", 32766);
    const std::wstring link = folder / L"limits.lnk";
    ASSERT_TRUE(CreateLink(link, target, Repeat(L"δ", 1023), workDir, arguments, L"", 0, 0, 0, nullptr));
    TLinkInfo info;
    ASSERT_TRUE(GetLinkInfo(link, info));
    EXPECT_EQ(info.WorkDir, workDir);
    EXPECT_TRUE(Same(info.Arguments, arguments));
    EXPECT_EQ(info.Description.size(), 1023u);
}

TEST(ShellLinker, WindowStateMapsToShowCommandAndBack)
{
    struct Case {
        std::uint8_t windowState;
        int showCmd;
    };
    // The writing direction: 1 and 2 have their own commands and every other window state, up to
    // 255, gives SW_SHOWNORMAL.
    const Case written[] = {
        {0, SW_SHOWNORMAL}, {1, SW_SHOWMINNOACTIVE}, {2, SW_SHOWMAXIMIZED}, {3, SW_SHOWNORMAL}, {255, SW_SHOWNORMAL}};
    for (const auto& c : written)
        EXPECT_EQ(WindowStateToShowCmd(c.windowState), c.showCmd) << int(c.windowState);

    // The reading direction: both minimised commands give 1, SW_SHOWMAXIMIZED gives 2, and every
    // other command gives 0, SW_MINIMIZE and -1 included.
    const Case read[] = {{0, SW_HIDE},           {0, SW_SHOWNORMAL}, {1, SW_SHOWMINIMIZED}, {2, SW_SHOWMAXIMIZED},
                         {0, SW_SHOWNOACTIVATE}, {0, SW_SHOW},       {0, SW_MINIMIZE},      {1, SW_SHOWMINNOACTIVE},
                         {0, SW_SHOWNA},         {0, SW_RESTORE},    {0, SW_SHOWDEFAULT},   {0, -1}};
    for (const auto& c : read)
        EXPECT_EQ(ShowCmdToWindowState(c.showCmd), c.windowState) << c.showCmd;
}

TEST(ShellLinker, FileIconIsTheShellsOwnOrNull)
{
    TempFolder folder;
    EXPECT_EQ(GetFileIcon(folder / L"missing.exe", true), nullptr);
    EXPECT_EQ(GetFileIcon(folder / L"missing.exe", false), nullptr);

    wchar_t windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(windows, MAX_PATH + 1);
    const std::wstring notepad = std::wstring(windows) + L"\\notepad.exe";
    for (bool large : {true, false}) {
        UniqueIcon icon = GetFileIcon(notepad, large);
        ASSERT_NE(icon, nullptr) << large;
        ICONINFO iconInfo{};
        ASSERT_TRUE(GetIconInfo(icon.get(), &iconInfo));
        BITMAP bitmap{};
        // An icon without a colour bitmap has only its mask, whose width is the icon's width.
        GetObjectW(iconInfo.hbmColor ? iconInfo.hbmColor : iconInfo.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON)) << large;
        // GetIconInfo hands the caller its own bitmaps, which must be deleted here.
        DeleteObject(iconInfo.hbmColor);
        DeleteObject(iconInfo.hbmMask);
    }
}

// Each operation initialises COM for itself and leaves the thread's own apartment as it found it.
TEST(ShellLinker, LeavesTheThreadsComStateAsItWas)
{
    struct Case {
        const char* name;
        // ~0u stands for "CoInitializeEx not called", since no apartment value is all ones.
        DWORD before; // apartment the thread had entered before, or ~0u for none
        HRESULT enterAgain;
    };
    const Case cases[] = {{"no COM", ~0u, S_OK},
                          {"apartment", COINIT_APARTMENTTHREADED, S_FALSE},
                          {"multithreaded", COINIT_MULTITHREADED, S_FALSE}};
    TempFolder folder;
    const std::wstring target = folder.MakeFile(L"app.exe");
    for (const auto& c : cases) {
        bool written = false, read = false;
        HRESULT again = E_FAIL;
        // A fresh thread for each case, so every case starts with no COM state left by another.
        std::thread([&] {
            if (c.before != ~0u)
                CoInitializeEx(nullptr, c.before);
            const std::wstring link = folder / (std::wstring(L"com-") + std::to_wstring(c.before) + L".lnk");
            written = CreateLink(link, target, L"", L"", L"/com", L"", 0, 0, 0, nullptr);
            TLinkInfo info;
            read = GetLinkInfo(link, info) && info.Arguments == L"/com";
            // S_OK on a thread without COM shows nothing stayed initialised; S_FALSE on a thread
            // that had entered shows its apartment was not left.
            again = CoInitializeEx(nullptr, c.before == ~0u ? DWORD{COINIT_APARTMENTTHREADED} : c.before);
            // S_OK and S_FALSE each need a matching CoUninitialize, and the thread's own entry
            // needs one more below.
            CoUninitialize();
            if (c.before != ~0u)
                CoUninitialize();
        }).join();
        EXPECT_TRUE(written) << c.name;
        EXPECT_TRUE(read) << c.name;
        EXPECT_EQ(again, c.enterAgain) << c.name;
    }
}

// One shortcut for the reader outside Windows (lnkinfo, run by check-lnkinfo): QUILLET_LNK_SAMPLE
// names the folder. The target's name is plain ASCII because Wine writes the target's path only in
// the ANSI form of the link information, the part that lnkinfo shows.
TEST(ShellLinker, WritesTheSampleForTheIndependentReader)
{
    const char* folderVar = std::getenv("QUILLET_LNK_SAMPLE");
    if (!folderVar)
        GTEST_SKIP() << "QUILLET_LNK_SAMPLE not set";
    const fs::path folder(folderVar);
    std::error_code ec;
    // The folder is emptied first so the reader sees only this run's files.
    fs::remove_all(folder, ec);
    fs::create_directories(folder / L"Рабочая папка");
    std::ofstream(folder / L"Quillet Target.exe", std::ios::binary) << "x";
    std::ofstream(folder / L"図像.ico", std::ios::binary) << "x";
    const std::wstring base = folder.wstring() + L"\\";
    // Mixed scripts go in the description, working folder, arguments and icon path, where lnkinfo
    // reads them from the Unicode strings.
    ASSERT_TRUE(CreateLink(base + L"sample.lnk", base + L"Quillet Target.exe", L"Описание δοκιμή 説明",
                           base + L"Рабочая папка", L"/BS \"Данные.txt\" /BD 履歴 -Ω", base + L"図像.ico", 7, 0x0641, 1,
                           nullptr));
}

} // namespace
