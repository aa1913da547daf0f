#include "shell/own_folders.h"

#include "../file_fixture.h"
#include "shell/shell_folders.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

class OwnFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        program_ = std::wstring(temp) + UniqueName(L"quillet-own-");
        // local_ is only a name given to LOCALAPPDATA; no folder is created for it here.
        local_ = std::wstring(temp) + UniqueName(L"quillet-local-");
        ASSERT_TRUE(CreateDirectoryW(program_.c_str(), nullptr));
        SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
        RemoveTree(program_);
    }
    std::wstring program_, local_;
};

TEST_F(OwnFolders, WithoutTheMarkerTheUsersFolders)
{
    const TOwnFolder local = OwnDataFolderFor(program_, TOwnFiles::Local);
    EXPECT_EQ(local.folder, local_ + L"\\Quillet\\");
    EXPECT_FALSE(local.portable);
    EXPECT_EQ(local.portableError, L"");
    // The program folder is passed with a final backslash here, so both spellings are exercised.
    const TOwnFolder roaming = OwnDataFolderFor(program_ + L"\\", TOwnFiles::Roaming);
    EXPECT_EQ(roaming.folder, GetAppDataPath() + L"Quillet\\");
    EXPECT_FALSE(roaming.portable);
    // Nothing is made beside the program.
    EXPECT_TRUE(Names(program_).empty());
}

TEST_F(OwnFolders, TheMarkerPutsEverythingIntoQuilletDataBesideTheProgram)
{
    WriteAll(program_ + L"\\portable", "");
    for (const TOwnFiles kind : {TOwnFiles::Local, TOwnFiles::Roaming}) {
        const TOwnFolder own = OwnDataFolderFor(program_, kind);
        EXPECT_EQ(own.folder, program_ + L"\\Quillet data\\");
        EXPECT_TRUE(own.portable);
        EXPECT_EQ(own.portableError, L"");
    }
    // The folder is made; the file that tried it is gone.
    EXPECT_EQ(Names(program_), (std::vector<std::wstring>{L"Quillet data\\", L"portable"}));
    // Left empty: the probe file used to try the folder is removed again.
    EXPECT_TRUE(Names(program_ + L"\\Quillet data").empty());
}

TEST_F(OwnFolders, AFolderNamedPortableIsNoMarker)
{
    // Only a file counts as the marker; a folder with that name leaves the user's folders in use.
    ASSERT_TRUE(CreateDirectoryW((program_ + L"\\portable").c_str(), nullptr));
    const TOwnFolder own = OwnDataFolderFor(program_, TOwnFiles::Local);
    EXPECT_EQ(own.folder, local_ + L"\\Quillet\\");
    EXPECT_FALSE(own.portable);
    EXPECT_EQ(own.portableError, L"");
}

// A folder beside the program that cannot be written: here a file stands where the folder would be.
TEST_F(OwnFolders, AnUnwritableFolderBesideTheProgramFallsBackAndSaysWhy)
{
    WriteAll(program_ + L"\\portable", "yes");
    // A file where "Quillet data" would go makes the folder impossible to create.
    WriteAll(program_ + L"\\Quillet data", "in the way");
    const TOwnFolder own = OwnDataFolderFor(program_, TOwnFiles::Local);
    EXPECT_EQ(own.folder, local_ + L"\\Quillet\\");
    EXPECT_FALSE(own.portable);
    EXPECT_NE(own.portableError, L"");
    // The reason must fit on one line.
    EXPECT_EQ(own.portableError.find(L'\n'), std::wstring::npos);
    // The file in the way is left unchanged.
    EXPECT_EQ(ReadAll(program_ + L"\\Quillet data"), "in the way");
}

} // namespace
} // namespace quillet
