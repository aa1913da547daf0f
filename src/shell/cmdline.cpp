#include "shell/cmdline.h"

#include <cstdint>

namespace quillet {
namespace {

constexpr wchar_t kQuote = L'"';

// The text ends at its first zero character.
std::wstring_view UpToZero(std::wstring_view text)
{
    const auto zero = text.find(L'\0');
    return zero == std::wstring_view::npos ? text : text.substr(0, zero);
}

// Codes 1 to 32 separate tokens; natively wchar_t is signed, so compare as unsigned.
bool IsSeparator(wchar_t c)
{
    return static_cast<std::uint32_t>(c) <= 32;
}

// Outside quoted runs a token ends after `bound` characters; a quoted run is always read
// whole, into a string that grows as needed. text is already cut at its first zero: the callers
// that read token after token cut it once, so that a long command costs one pass, not one per token.
std::wstring ReadTokenOfCut(std::wstring_view text, std::size_t& pos, std::size_t bound)
{
    const std::size_t end = text.size();
    if (pos > end)
        pos = end;

    // An empty pair of quotes in front of a token is dropped with the separators.
    for (;;) {
        while (pos < end && IsSeparator(text[pos]))
            ++pos;
        if (pos + 1 < end && text[pos] == kQuote && text[pos + 1] == kQuote) {
            pos += 2;
            continue;
        }
        break;
    }

    std::wstring token;
    while (pos < end && !IsSeparator(text[pos]) && token.size() < bound) {
        if (text[pos] == kQuote) {
            ++pos;
            const auto close = text.find(kQuote, pos);
            const std::size_t runEnd = close == std::wstring_view::npos ? end : close;
            token.append(text.substr(pos, runEnd - pos));
            pos = close == std::wstring_view::npos ? end : close + 1;
        } else {
            token.push_back(text[pos]);
            ++pos;
        }
    }
    return token;
}

} // namespace

std::wstring QuoteIfNeeded(std::wstring_view value, wchar_t quote)
{
    if (value.empty())
        return {};
    if (value.front() == quote && value.back() == quote)
        return std::wstring(value);
    std::wstring result;
    result.reserve(value.size() + 2);
    result.push_back(quote);
    for (wchar_t c : value) {
        if (c == quote)
            result.push_back(quote);
        result.push_back(c);
    }
    result.push_back(quote);
    return result;
}

std::wstring QuoteIfBlank(std::wstring_view value)
{
    return value.find(L' ') != std::wstring_view::npos ? QuoteIfNeeded(value, kQuote) : std::wstring(value);
}

std::wstring ReadCmdToken(std::wstring_view text, std::size_t& pos)
{
    return ReadTokenOfCut(UpToZero(text), pos, kCmdTokenBound);
}

std::wstring ReadCmdTokenUnbounded(std::wstring_view text, std::size_t& pos)
{
    return ReadTokenOfCut(UpToZero(text), pos, std::wstring::npos);
}

int CmdParamCount(std::wstring_view text)
{
    text = UpToZero(text);
    std::size_t pos = 0;
    ReadTokenOfCut(text, pos, kCmdTokenBound);
    int count = 0;
    while (!ReadTokenOfCut(text, pos, kCmdTokenBound).empty())
        ++count;
    return count;
}

std::wstring CmdParamStr(std::wstring_view text, int index)
{
    text = UpToZero(text);
    std::size_t pos = 0;
    for (int i = 0;; ++i) {
        std::wstring token = ReadTokenOfCut(text, pos, kCmdTokenBound);
        if (i == index)
            return token;
        if (token.empty())
            return {};
    }
}

// Cut by length: the program token, plus its enclosing pair of quotes when the command starts
// with one. This is right for the form the editor's Target field holds, a program written bare
// or in one pair of quotes at the very start.
std::wstring CmdParamsText(std::wstring_view text)
{
    text = UpToZero(text);
    std::size_t cut = CmdParamStr(text, 0).size();
    if (!text.empty() && text.front() == kQuote)
        cut += 2;
    if (cut >= text.size())
        return {};
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == L' ')
        text.remove_prefix(1);
    return std::wstring(text);
}

} // namespace quillet
