// The resources of the shipped quillet.exe: icon sizes, pictures, manifest and version information.
#include "resource_ids.h"
#include "version.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Returns the QUILLET_EXE environment variable widened one char per wchar_t with no code-page
// conversion, or an empty string when the variable is unset.
std::wstring QuilletPath()
{
    const char* path = std::getenv("QUILLET_EXE");
    return path ? std::wstring(path, path + std::strlen(path)) : std::wstring();
}

// Owns the executable loaded only as a data file and image resources, so none of its code runs.
// Copying is deleted so that FreeLibrary runs once. Get is null when QUILLET_EXE is unset or the
// load failed.
class QuilletModule {
public:
    QuilletModule()
    {
        const std::wstring path = QuilletPath();
        if (!path.empty())
            module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    ~QuilletModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    QuilletModule(const QuilletModule&) = delete;
    QuilletModule& operator=(const QuilletModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_ = nullptr;
};

// A resource's bytes; empty when it is missing.
std::string_view Resource(HMODULE module, LPCWSTR type, int id)
{
    // The view points into the loaded module's memory and is valid only while that module stays
    // loaded, so it must not outlive quillet_.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data ? std::string_view(static_cast<const char*>(data), SizeofResource(module, found)) : std::string_view();
}

// Reads four bytes from at onward, most significant first, which is how PNG stores its numbers:
// bytes 00 00 00 18 give 24. There is no bounds check, so the caller must keep at + 4 within the
// view.
std::uint32_t BigEndian32(std::string_view bytes, size_t at)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

#pragma pack(push, 2)
// Byte images of the group-icon resource's header and entries, packed to 2 so the header is 6
// bytes and each entry 14. A group of eight entries must then be 6 + 8 × 14 = 118 bytes.
struct GroupIconHeader {
    WORD reserved, type, count;
};
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    // id names the RT_ICON resource that holds this size's image, and bytes must equal that
    // resource's size.
    WORD id;
};
#pragma pack(pop)

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(quillet_.Get(), nullptr) << "quillet.exe not found through QUILLET_EXE"; }
    QuilletModule quillet_;
};

TEST_F(ResourcesTest, IconGroupHoldsEverySizeAndEachEntryMakesAnIcon)
{
    const std::string_view group = Resource(quillet_.Get(), RT_GROUP_ICON, IDI_QUILLET);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    GroupIconHeader header;
    memcpy(&header, group.data(), sizeof(header));
    EXPECT_EQ(header.type, 1);
    // Exact equality keeps every entry read below inside the view and also rejects trailing bytes.
    ASSERT_EQ(group.size(), sizeof(header) + header.count * sizeof(GroupIconEntry));

    std::set<int> sizes;
    for (int i = 0; i < header.count; ++i) {
        GroupIconEntry entry;
        memcpy(&entry, group.data() + sizeof(header) + i * sizeof(entry), sizeof(entry));
        // A width byte of 0 means 256 pixels, since a byte cannot hold 256.
        const int size = entry.width ? entry.width : 256;
        SCOPED_TRACE("icon of " + std::to_string(size) + " px");
        EXPECT_EQ(entry.bitCount, 32) << "every size carries its own alpha";
        sizes.insert(size);

        std::string_view image = Resource(quillet_.Get(), RT_ICON, entry.id);
        ASSERT_EQ(image.size(), entry.bytes);
        // The raw RT_ICON bytes are made into an icon of size × size. TRUE asks for an icon rather
        // than a cursor, and the bitmap's width must then match the size the group claims.
        HICON icon =
            CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                     static_cast<DWORD>(image.size()), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        // The colour bitmap is measured when there is one, else the mask. GetIconInfo hands back
        // bitmaps that the caller deletes, hence both DeleteObject calls before DestroyIcon.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    for (int wanted : {16, 20, 24, 32, 40, 48, 64, 256})
        EXPECT_TRUE(sizes.count(wanted)) << "no " << wanted << " px icon";
}

TEST_F(ResourcesTest, PicturesAreSevenRgbaPngsOfToolbarSize)
{
    // Pictures take consecutive ids from IDR_PICTURE_FIRST. More than 33 bytes covers the
    // signature (8), the IHDR length and type (8), its 13 data bytes and its CRC (4), so offsets
    // 16 to 25 are readable: width at 16, height at 20, bit depth at 24 and colour type at 25.
    for (int i = 0; i < QUILLET_PICTURE_COUNT; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        const std::string_view png = Resource(quillet_.Get(), RT_RCDATA, IDR_PICTURE_FIRST + i);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian32(png, 16), 24u);
        EXPECT_EQ(BigEndian32(png, 20), 24u);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], 6) << "colour type: RGB with alpha";
    }
    // The id just past the last picture must be absent, so the count is exact rather than a
    // minimum.
    EXPECT_TRUE(Resource(quillet_.Get(), RT_RCDATA, IDR_PICTURE_FIRST + QUILLET_PICTURE_COUNT).empty());
}

TEST_F(ResourcesTest, ManifestAsksForCommonControls6AndPerMonitorDpi)
{
    // Id 1 is the application manifest. Each wanted text is matched as a plain substring, so its
    // spelling, quoting and spacing must match the manifest exactly, and the assembly version is
    // the version text with .0 appended.
    const std::string_view manifest = Resource(quillet_.Get(), RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty());
    const std::string text(manifest);
    for (const char* wanted : {
             "level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "name=\"Quillet.Quillet\" version=\"" QUILLET_VERSION_TEXT ".0\"", // the project's version
             "publicKeyToken=\"6595b64144ccf1df\"", ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
             // Paths past 260 characters where the system's long-path setting is on.
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
         })
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
}

// Builds the query from the language and code page as four lowercase hex digits each, so 0x0409
// and 0x04B0 give \StringFileInfo\040904b0\ProductName. A missing value returns <missing>, so a
// failing comparison shows what was absent.
std::wstring VersionString(const std::vector<BYTE>& block, WORD language, WORD codePage, const wchar_t* name)
{
    wchar_t query[64];
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, name);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &value, &length) || !value)
        return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(VersionInfo, NamesTheProductAndItsVersion)
{
    const std::wstring path = QuilletPath();
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or could not be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Major goes in the high word and minor in the low word. Patch goes in the high word of the
    // low part with a build of 0, so version 1.2.3 gives 0x00010002 and 0x00030000.
    constexpr DWORD kVersionMS = (QUILLET_VERSION_MAJOR << 16) | QUILLET_VERSION_MINOR;
    constexpr DWORD kVersionLS = QUILLET_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, kVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, kVersionLS);
    EXPECT_EQ(fixed->dwProductVersionMS, kVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, kVersionLS);

    // The strings are found through the translation table, as Explorer finds them.
    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // length counts bytes, so 4 is one language and code-page pair; only the first pair is used.
    ASSERT_GE(length, 4u);
    const WORD language = translation[0], codePage = translation[1];
    EXPECT_EQ(VersionString(block, language, codePage, L"ProductName"), L"Quillet");
    EXPECT_EQ(VersionString(block, language, codePage, L"FileDescription"), L"Quillet");
    EXPECT_EQ(VersionString(block, language, codePage, L"CompanyName"), L"The Quillet developers");
    EXPECT_EQ(VersionString(block, language, codePage, L"LegalCopyright"), L"The Quillet developers");
    const std::string text = QUILLET_VERSION_TEXT;
    EXPECT_EQ(VersionString(block, language, codePage, L"ProductVersion"), std::wstring(text.begin(), text.end()));
    EXPECT_EQ(VersionString(block, language, codePage, L"FileVersion"), std::wstring(text.begin(), text.end()));
}

// This test program carries the same manifest as quillet.exe: the loader must accept it and give the
// process version 6 of the common controls (the cue banner is a version 6 edit's message; the version
// that comctl32 reports is no proof under Wine). The DPI settings cannot be seen working here: Wine
// reports the same awareness with and without them, so only their text is checked above.
TEST(ManifestInEffect, EditControlsAreVersion6)
{
    // The edit is a popup without WS_VISIBLE, so nothing is shown. EM_SETCUEBANNER returns nonzero
    // only when the edit control handles the message.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    HWND edit =
        CreateWindowExW(0, L"Edit", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(SendMessageW(edit, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"cue")));
    DestroyWindow(edit);
}

} // namespace
