#pragma once
// The system's one rule for cutting a command text into tokens, and quoting.
// Portable: no Windows calls. Token 0 is the program, token 1 the first parameter.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// Encloses value in quote (doubling every quote inside) unless it is empty or already
// starts and ends with quote.
std::wstring QuoteIfNeeded(std::wstring_view value, wchar_t quote = L'"');
// How every caller applies it: a value that holds a blank goes through QuoteIfNeeded with the double
// quote; any other value stays as it is.
std::wstring QuoteIfBlank(std::wstring_view value);

// Reads the next token of text from pos; pos moves to where the next read starts.
// A token outside a quoted run ends after kCmdTokenBound characters; the rest comes back
// from the next read. The text ends at its first zero character.
inline constexpr std::size_t kCmdTokenBound = 4096;
std::wstring ReadCmdToken(std::wstring_view text, std::size_t& pos);

// The launcher's reading of its own command line: no bound on the length of a token.
std::wstring ReadCmdTokenUnbounded(std::wstring_view text, std::size_t& pos);

int CmdParamCount(std::wstring_view text);
std::wstring CmdParamStr(std::wstring_view text, int index);
std::wstring CmdParamsText(std::wstring_view text);

}  // namespace quillet
