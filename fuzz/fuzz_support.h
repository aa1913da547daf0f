#pragma once
// What every fuzz target shares: turning the fuzzer's bytes into UTF-16 text, cutting an input
// into fields, and a check that stops the run with the values that broke it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::fuzz {

// Bytes to UTF-16 code units, as the system's texts are. Well-formed UTF-8 decodes as usual (so
// the seed files are readable text); a four-byte sequence gives its surrogate pair; any byte
// that starts no well-formed sequence stands for the code unit of its own value. Every code
// unit from 0 to 0xFFFF, lone surrogates included, can so be reached.
inline std::wstring WideFromBytes(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    text.reserve(size);
    std::size_t i = 0;
    auto cont = [&](std::size_t k) { return i + k < size && (data[i + k] & 0xC0) == 0x80; };
    while (i < size) {
        const std::uint8_t b = data[i];
        if (b >= 0xC2 && b <= 0xDF && cont(1)) {
            text.push_back(static_cast<wchar_t>(((b & 0x1F) << 6) | (data[i + 1] & 0x3F)));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
            const std::uint32_t cp = ((b & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F);
            if (cp < 0x800) {
                text.push_back(static_cast<wchar_t>(b));
                ++i;
                continue;
            }
            text.push_back(static_cast<wchar_t>(cp));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            const std::uint32_t cp = ((b & 0x07) << 18) | ((data[i + 1] & 0x3F) << 12) | ((data[i + 2] & 0x3F) << 6) |
                                     (data[i + 3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF) {
                text.push_back(static_cast<wchar_t>(b));
                ++i;
                continue;
            }
            text.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            i += 4;
        } else {
            text.push_back(static_cast<wchar_t>(b));
            ++i;
        }
    }
    return text;
}

// The byte 0xFF never occurs in UTF-8, so it separates the fields of a structured input while
// every code unit stays reachable inside a field (0xFF itself as C3 BF).
inline std::vector<std::wstring> FieldsOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            fields.push_back(WideFromBytes(data + start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// Code units as the report of a failed check shows them: printable ASCII as itself, the rest
// as \xXXXX, so a failing value can be copied into a unit test's wide literal (split the literal
// after an escape that a hex digit follows).
inline std::string Shown(std::wstring_view text)
{
    std::string out = "\"";
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (c == L'\\' || c == L'"') {
            out.push_back('\\');
            out.push_back(static_cast<char>(u));
        } else if (u >= 0x20 && u < 0x7F) {
            out.push_back(static_cast<char>(u));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\x%04X", static_cast<unsigned>(u));
            out += buf;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

} // namespace quillet::fuzz

// Stops the run (libFuzzer then saves the input as a crash) when cond does not hold; detail is
// a std::string naming the values.
#define FUZZ_CHECK(cond, detail)                                                                                       \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::quillet::fuzz::Fail(#cond, __FILE__, __LINE__, (detail));                                                \
    } while (0)
