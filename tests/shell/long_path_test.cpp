#include "shell/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

TEST(LongPathForm, DrivesSharesAndWhatStaysAsItIs)
{
    const struct {
        std::wstring path, form;
    } cases[] = {
        {L"C:\\Data\\books.db", L"\\\\?\\C:\\Data\\books.db"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"d:/Data//History\\", L"\\\\?\\d:\\Data\\History\\"},
        {L"\\\\server\\share\\Data\\books.db", L"\\\\?\\UNC\\server\\share\\Data\\books.db"},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"//server/share/a/./b", L"\\\\?\\UNC\\server\\share\\a\\b"},
        // "." and ".." are resolved, as the prefixed form is taken literally; ".." stops at the root.
        {L"C:\\Data\\.\\old\\..\\books.db", L"\\\\?\\C:\\Data\\books.db"},
        {L"C:\\..\\..\\books.db", L"\\\\?\\C:\\books.db"},
        {L"\\\\server\\share\\..\\other\\x", L"\\\\?\\UNC\\server\\share\\other\\x"},
        {L"C:\\a\\b\\..", L"\\\\?\\C:\\a"},
        // Already prefixed, devices: unchanged.
        {L"\\\\?\\C:\\Data\\..\\x", L"\\\\?\\C:\\Data\\..\\x"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        // Not absolute: only the current folder could complete them.
        {L"books.db", L"books.db"},
        {L"Data\\..\\books.db", L"Data\\..\\books.db"},
        {L"C:books.db", L"C:books.db"},
        {L"\\Data\\books.db", L"\\Data\\books.db"},
        {L"\\\\server", L"\\\\server"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << std::string(c.path.begin(), c.path.end());
}

TEST(LongPathForm, KeepsALongPathWhole)
{
    const std::wstring deep = L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L"\\books.db";
    EXPECT_EQ(LongPathForm(deep), L"\\\\?\\" + deep);
}

TEST(ShortPathForm, DropsThePrefixOfDrivesAndSharesOnly)
{
    const struct {
        std::wstring path, form;
    } cases[] = {
        {L"\\\\?\\C:\\Data\\books.db", L"C:\\Data\\books.db"},
        {L"\\\\?\\unc\\server\\share\\books.db", L"\\\\server\\share\\books.db"},
        {L"C:\\Data\\books.db", L"C:\\Data\\books.db"},
        {L"\\\\server\\share\\books.db", L"\\\\server\\share\\books.db"},
        // Devices and volumes have no other form.
        {L"\\\\?\\Volume{1234}\\books.db", L"\\\\?\\Volume{1234}\\books.db"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        {L"\\\\?\\", L"\\\\?\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortPathForm(c.path), c.form) << std::string(c.path.begin(), c.path.end());
    // Each way round: the long form of a short path gives it back.
    EXPECT_EQ(ShortPathForm(LongPathForm(L"\\\\server\\share\\x")), L"\\\\server\\share\\x");
}

} // namespace
} // namespace quillet
