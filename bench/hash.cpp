// The fingerprint's hash alone. hash.exe memory <MiB> <rounds> <result file>: hashes a buffer of that
// size that many times; hash.exe file <path> <result file>: reads and hashes the file as a launch does.
// The result file gets "<bytes> <seconds>".
#include "backup/fingerprint.h"
#include "backup/fingerprint_win.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// Seconds reads the performance counter and divides it by the counter's frequency, so only the
// difference between two calls is meaningful.
double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Replaces any existing result file with "<bytes> <seconds>" and returns false only when the file
// cannot be created.
bool WriteResult(const std::wstring& path, unsigned long long bytes, double seconds)
{
    const std::string text = std::to_string(bytes) + " " + std::to_string(seconds) + "\n";
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Four arguments suffice for file mode; memory mode also needs a fifth, and without it the
    // call falls through to return 2.
    if (!argv || argc < 4)
        return 2;
    const std::wstring mode = argv[1];
    if (mode == L"memory" && argc >= 5) {
        // MiB are shifted left by 20 to get bytes, e.g. 64 gives 67108864.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(_wtoi(argv[2])) << 20);
        unsigned x = 12345;
        // Each byte is the top eight bits of a linear congruential sequence seeded at 12345, so
        // every run hashes the same content.
        for (auto& b : buffer)
            b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
        const int rounds = _wtoi(argv[3]);
        // Each digest's low half is added to a volatile, so every round's result is used.
        volatile unsigned long long sink = 0;
        const double start = Seconds();
        for (int r = 0; r < rounds; ++r) {
            quillet::TContentHasher hasher;
            hasher.Add(buffer.data(), buffer.size());
            sink = sink + hasher.Digest().low;
        }
        const double took = Seconds() - start;
        // Bytes hashed are size times rounds, e.g. 64 MiB over 10 rounds is 671088640.
        return WriteResult(argv[4], static_cast<unsigned long long>(buffer.size()) * rounds, took) ? 0 : 1;
    }
    if (mode == L"file") {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(argv[2], GetFileExInfoStandard, &data))
            return 1;
        // The file size is joined from its high and low 32-bit halves.
        const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        quillet::TDigest digest;
        const double start = Seconds();
        const bool ok = quillet::HashFile(argv[2], size, digest, nullptr, nullptr) == quillet::THashEnd::Done;
        const double took = Seconds() - start;
        return ok && WriteResult(argv[3], size, took) ? 0 : 1;
    }
    return 2;
}
