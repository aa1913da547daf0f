// The restore's handling of the replaced data file, with a stand-in for the shell's Recycle Bin.
#include "../file_fixture.h"
#include "../link_seam.h"
#include "backup/restore_file.h"

#include <windows.h>

#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quillet {
namespace {

// A Recycle Bin that answers as told; it takes the file away (into its own folder) when it says so.
class TFakeBin final : public TRecycleBin {
public:
    TFakeBin(TBinOutcome outcome, std::wstring keepIn) : outcome_(outcome), keepIn_(std::move(keepIn)) {}
    TBinOutcome Recycle(const std::wstring& path) override
    {
        offered.push_back(path);
        if (outcome_ == TBinOutcome::Refused)
            SetLastError(ERROR_SHARING_VIOLATION);
        if (outcome_ == TBinOutcome::InBin)
            MoveFileW(path.c_str(), (keepIn_ + L"\\kept").c_str());
        else if (outcome_ == TBinOutcome::DeletedForGood)
            DeleteFileW(path.c_str());
        return outcome_;
    }
    std::vector<std::wstring> offered;

private:
    TBinOutcome outcome_;
    std::wstring keepIn_;
};

class Restore : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + UniqueName(L"quillet-rst-");
        bin_ = root_ + L"-bin";
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(bin_.c_str(), nullptr));
        data_ = root_ + L"\\books.db";
        copy_ = root_ + L"\\books.db.bak";
        WriteAll(data_, "the current data");
        WriteAll(copy_, "the stored copy");
    }
    void TearDown() override
    {
        RemoveTree(root_);
        RemoveTree(bin_);
    }
    std::wstring root_, bin_, data_, copy_;
};

TEST_F(Restore, TheReplacedDataFileIsKeptByTheBinOrLostOnlyWhenTheUserAgrees)
{
    struct Case {
        const char* what;
        TBinOutcome bin;
        int answer; // -1: no question passed; else IDYES/IDNO
        TRestoreResult result;
        bool asked;
        std::string dataAfter;
        std::string inBin; // empty: nothing there
    };
    const Case cases[] = {
        {"the bin takes it", TBinOutcome::InBin, IDNO, TRestoreResult::Restored, false, "the stored copy",
         "the current data"},
        {"no bin here, the user says No", TBinOutcome::NotTaken, IDNO, TRestoreResult::Cancelled, true,
         "the current data", ""},
        {"no bin here, the user says Yes", TBinOutcome::NotTaken, IDYES, TRestoreResult::RestoredPreviousGone, true,
         "the stored copy", ""},
        {"no bin here and nobody to ask", TBinOutcome::NotTaken, -1, TRestoreResult::Cancelled, false,
         "the current data", ""},
        {"the bin refuses a file in use", TBinOutcome::Refused, IDYES, TRestoreResult::Failed, false,
         "the current data", ""},
        {"the shell's own warning answered No", TBinOutcome::KeptByUser, IDYES, TRestoreResult::Cancelled, false,
         "the current data", ""},
        {"the shell's own warning answered Yes", TBinOutcome::DeletedForGood, IDNO,
         TRestoreResult::RestoredPreviousGone, false, "the stored copy", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(data_, "the current data");
        DeleteFileW((bin_ + L"\\kept").c_str());
        TFakeBin bin(c.bin, bin_);
        std::vector<std::wstring> asked;
        TReplaceForGoodQuestion question = [&](const std::wstring& dataFile) {
            asked.push_back(dataFile);
            return c.answer == IDYES;
        };
        const TRestoreResult result =
            RestoreStoredCopy(copy_, data_, c.answer < 0 ? nullptr : question, nullptr, nullptr, bin);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(bin.offered, std::vector<std::wstring>{data_});
        EXPECT_EQ(asked, c.asked ? std::vector<std::wstring>{data_} : std::vector<std::wstring>{});
        EXPECT_EQ(ReadAll(data_), c.dataAfter);
        EXPECT_EQ(ReadAll(bin_ + L"\\kept"), c.inBin.empty() ? "<missing>" : c.inBin);
        // Nothing of the restore's own is left beside the data file.
        EXPECT_EQ(Names(root_), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));
    }
}

TEST_F(Restore, WithoutADataFileNothingIsOfferedToTheBin)
{
    ASSERT_TRUE(DeleteFileW(data_.c_str()));
    TFakeBin bin(TBinOutcome::NotTaken, bin_);
    EXPECT_EQ(RestoreStoredCopy(copy_, data_, nullptr, nullptr, nullptr, bin), TRestoreResult::RestoredNoPrevious);
    EXPECT_TRUE(bin.offered.empty());
    EXPECT_EQ(ReadAll(data_), "the stored copy");
}

// A bin that does to the file what the shell would, and answers by what its progress sink heard.
class TSinkBin final : public TRecycleBin {
public:
    explicit TSinkBin(bool recycled) : recycled_(recycled) {}
    TBinOutcome Recycle(const std::wstring& path) override
    {
        TDeleteReport report;
        IFileOperationProgressSink* sink = NewDeleteSink(report);
        IShellItem* item = nullptr;
        IShellItem* inBin = nullptr;
        if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))))
            ADD_FAILURE() << "no shell item";
        // The bin's item: any item will do for the sink, which only looks whether one is named.
        if (recycled_ && item) {
            inBin = item;
            inBin->AddRef();
        }
        DeleteFileW(path.c_str());
        sink->PostDeleteItem(0, item, S_OK, inBin);
        if (inBin)
            inBin->Release();
        if (item)
            item->Release();
        sink->Release();
        return OutcomeOfDelete(report, false, GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    }

private:
    bool recycled_;
};

TEST_F(Restore, TheSinkSaysWhetherTheBinTookTheFile)
{
    const HRESULT com = CoInitialize(nullptr);
    for (const bool recycled : {true, false}) {
        SCOPED_TRACE(recycled ? "recycled" : "deleted for good");
        WriteAll(data_, "the current data");
        TSinkBin bin(recycled);
        EXPECT_EQ(RestoreStoredCopy(copy_, data_, nullptr, nullptr, nullptr, bin),
                  recycled ? TRestoreResult::Restored : TRestoreResult::RestoredPreviousGone);
        EXPECT_EQ(ReadAll(data_), "the stored copy");
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

TEST_F(Restore, AReportIsReadAsTheShellMeantIt)
{
    const HRESULT sharing = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    const struct {
        const char* what;
        TDeleteReport report;
        bool aborted, stillThere;
        TBinOutcome outcome;
        DWORD error; // for Refused
    } cases[] = {
        {"the bin named its item", {true, S_OK, true}, false, false, TBinOutcome::InBin, 0},
        {"no item: deleted for good", {true, S_OK, false}, false, false, TBinOutcome::DeletedForGood, 0},
        {"gone without a word is never claimed for the bin", {}, false, false, TBinOutcome::DeletedForGood, 0},
        {"the warning answered No", {}, true, true, TBinOutcome::KeptByUser, 0},
        {"refused with the system's reason", {true, sharing, false}, false, true, TBinOutcome::Refused,
         ERROR_SHARING_VIOLATION},
        {"refused without one", {true, E_FAIL, false}, false, true, TBinOutcome::Refused, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(OutcomeOfDelete(c.report, c.aborted, c.stillThere), c.outcome);
        if (c.outcome == TBinOutcome::Refused)
            EXPECT_EQ(GetLastError(), c.error);
    }
}

// The shell's bin itself: Wine's IFileOperation is a stub, so the deletion goes the fallback's way. A
// data file named in the "\\?\" form is offered in its short form; past MAX_PATH it has no bin.
TEST_F(Restore, TheShellsBinTakesTheLongFormWhereItFits)
{
    const std::unique_ptr<TRecycleBin> bin = ShellRecycleBin(nullptr);
    // A folder so deep that the data file's "\\?\" form passes MAX_PATH while its short form does not.
    std::wstring deep = root_;
    while (deep.size() < MAX_PATH - 30) {
        deep += L"\\" + std::wstring(std::min<std::size_t>(40, MAX_PATH - 30 - deep.size()), L'd');
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << deep.size();
    }
    std::wstring data = deep + L"\\";
    data += std::wstring(MAX_PATH - 2 - data.size(), L'f');
    ASSERT_EQ(data.size(), MAX_PATH - 2u);
    const std::wstring longForm = L"\\\\?\\" + data;
    ASSERT_GE(longForm.size(), static_cast<std::size_t>(MAX_PATH));
    WriteAll(longForm, "the current data");
    EXPECT_TRUE(bin->Keeps(longForm));
    EXPECT_EQ(bin->Recycle(longForm), TBinOutcome::InBin);
    EXPECT_EQ(GetFileAttributesW(longForm.c_str()), INVALID_FILE_ATTRIBUTES);

    // Past MAX_PATH in any form: no bin, and nothing is deleted.
    const std::wstring tooLong = longForm + L"gggg";
    WriteAll(tooLong, "the current data");
    EXPECT_FALSE(bin->Keeps(tooLong));
    EXPECT_EQ(bin->Recycle(tooLong), TBinOutcome::NotTaken);
    EXPECT_EQ(ReadAll(tooLong), "the current data");
    DeleteFileW(tooLong.c_str());
}

// A link put in the chosen copy's place after it was listed is never read: the restore fails as for a
// copy that is gone, and the data file is not touched. An online-only copy is read as any copy.
TEST_F(Restore, AStoredCopyThatIsALinkIsNeverRestored)
{
    const struct {
        const char* what;
        DWORD attributes, tag;
        TRestoreResult result;
        std::string dataAfter;
    } cases[] = {
        {"a symbolic link", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, TRestoreResult::Failed,
         "the current data"},
        {"an online-only copy", FILE_ATTRIBUTE_REPARSE_POINT, kCloudTag, TRestoreResult::Restored, "the stored copy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(data_, "the current data");
        DeleteFileW((bin_ + L"\\kept").c_str());
        TLinkSeam seam;
        ASSERT_TRUE(seam.Active());
        seam.Mark(copy_, c.attributes, c.tag, false);
        TFakeBin bin(TBinOutcome::InBin, bin_);
        SetLastError(0);
        EXPECT_EQ(RestoreStoredCopy(copy_, data_, nullptr, nullptr, nullptr, bin), c.result);
        if (c.result == TRestoreResult::Failed) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            EXPECT_TRUE(bin.offered.empty());
        }
        EXPECT_EQ(ReadAll(data_), c.dataAfter);
        EXPECT_EQ(Names(root_), (std::vector<std::wstring>{L"books.db", L"books.db.bak"}));
    }
}

} // namespace
} // namespace quillet
