// The token reader and the splitter: any text, zero characters and lone surrogates included.
// Beside the sanitizers' own checks, the reading is compared with a model written another way
// (a run of quotes is a state, not a loop), and the counting, indexing, parameter part and
// quoting with what the tokens say.
#include "fuzz_support.h"

#include "shell/cmdline.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillet::fuzz {
namespace {

bool IsSep(wchar_t c)
{
    return static_cast<std::uint32_t>(c) >= 1 && static_cast<std::uint32_t>(c) <= 32;
}

std::wstring_view UpToZero(std::wstring_view text)
{
    return text.substr(0, std::min(text.size(), text.find(L'\0')));
}

// The one token rule as a state machine: a double quote switches runs on and off and is
// dropped; a separator outside a run ends the token; tokens that come out empty are no tokens.
std::vector<std::wstring> ModelTokens(std::wstring_view text)
{
    std::vector<std::wstring> tokens;
    std::wstring current;
    bool inRun = false;
    for (wchar_t c : UpToZero(text)) {
        if (c == L'"') {
            inRun = !inRun;
        } else if (IsSep(c) && !inRun) {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// What lies after pos once separators and pairs of quotes are stepped over: an empty read is
// allowed only when that is nothing or a single quote.
bool NothingLeft(std::wstring_view text, std::size_t pos)
{
    std::wstring_view rest = UpToZero(text).substr(std::min(pos, UpToZero(text).size()));
    for (;;) {
        while (!rest.empty() && IsSep(rest.front()))
            rest.remove_prefix(1);
        if (rest.size() >= 2 && rest[0] == L'"' && rest[1] == L'"')
            rest.remove_prefix(2);
        else
            break;
    }
    return rest.empty() || rest == L"\"";
}

template <class Reader>
std::vector<std::wstring> SplitChecked(std::wstring_view text, Reader read, const char* name, std::size_t bound)
{
    const std::size_t end = UpToZero(text).size();
    std::vector<std::wstring> tokens;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t before = pos;
        std::wstring token = read(text, pos);
        FUZZ_CHECK(pos >= before && pos <= end, std::string(name) + " position " + std::to_string(before) + " -> " +
                                                   std::to_string(pos) + " of " + std::to_string(end));
        FUZZ_CHECK(token.find(L'"') == std::wstring::npos, std::string(name) + " token keeps a quote: " + Shown(token));
        FUZZ_CHECK(token.find(L'\0') == std::wstring::npos, std::string(name) + " token holds a zero");
        if (token.empty()) {
            FUZZ_CHECK(NothingLeft(text, before), std::string(name) + " empty read before the end at " +
                                                      std::to_string(before) + " in " + Shown(text));
            // Every read at the end gives an empty token again.
            std::size_t again = pos;
            FUZZ_CHECK(read(text, again).empty(), std::string(name) + " a read after the end gave a token");
            return tokens;
        }
        FUZZ_CHECK(pos > before, std::string(name) + " a token without progress");
        // Only a quoted run carries a token past the bound.
        if (text.substr(before, pos - before).find(L'"') == std::wstring_view::npos)
            FUZZ_CHECK(token.size() <= bound, std::string(name) + " an unquoted token of " +
                                                  std::to_string(token.size()) + " characters");
        tokens.push_back(std::move(token));
    }
}

void CheckParamsText(std::wstring_view text)
{
    const std::wstring_view whole = UpToZero(text);
    const std::wstring params = CmdParamsText(text);
    FUZZ_CHECK(params.size() <= whole.size() && whole.substr(whole.size() - params.size()) == params,
               "the parameter part is no tail of the command: " + Shown(params));
    FUZZ_CHECK(params.empty() || params.front() != L' ', "the parameter part starts with a blank");

    // Where the program is written bare, or in one pair of quotes, at the very start, the cut
    // falls right after it.
    std::size_t programEnd = std::wstring_view::npos;
    if (!whole.empty() && whole[0] == L'"') {
        const auto close = whole.find(L'"', 1);
        if (close != std::wstring_view::npos && close > 1 && (close + 1 == whole.size() || IsSep(whole[close + 1])))
            programEnd = close + 1;
    } else if (!whole.empty() && !IsSep(whole[0])) {
        std::size_t i = 0;
        while (i < whole.size() && !IsSep(whole[i]))
            ++i;
        if (whole.substr(0, i).find(L'"') == std::wstring_view::npos && i <= kCmdTokenBound)
            programEnd = i;
    }
    if (programEnd != std::wstring_view::npos) {
        std::wstring_view rest = whole.substr(programEnd);
        while (!rest.empty() && rest.front() == L' ')
            rest.remove_prefix(1);
        FUZZ_CHECK(params == rest, "parameter part " + Shown(params) + " of " + Shown(whole) + ", expected " +
                                       Shown(rest));
    }
}

void CheckQuoting(std::wstring_view value, wchar_t quote)
{
    const std::wstring q = QuoteIfNeeded(value, quote);
    if (value.empty()) {
        FUZZ_CHECK(q.empty(), "an empty value quoted to " + Shown(q));
        return;
    }
    if (value.front() == quote && value.back() == quote) {
        FUZZ_CHECK(q == value, "an enclosed value changed: " + Shown(q));
        return;
    }
    FUZZ_CHECK(q.size() >= 2 && q.front() == quote && q.back() == quote, "not enclosed: " + Shown(q));
    std::wstring inner;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        inner.push_back(q[i]);
        if (q[i] == quote) {
            FUZZ_CHECK(i + 2 < q.size() && q[i + 1] == quote, "a quote inside not doubled: " + Shown(q));
            ++i;
        }
    }
    FUZZ_CHECK(inner == value, "quoting lost the value: " + Shown(value) + " -> " + Shown(q));

    // A value without double quotes and zeros comes back whole from the reader once quoted.
    if (quote == L'"' && value.find(L'"') == std::wstring_view::npos && value.find(L'\0') == std::wstring_view::npos)
        FUZZ_CHECK(CmdParamStr(L"p " + q, 1) == value, "quoted value does not read back: " + Shown(value));
}

} // namespace
} // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    const std::wstring text = WideFromBytes(data, size);

    const auto bounded = SplitChecked(text, ReadCmdToken, "ReadCmdToken", kCmdTokenBound);
    const auto unbounded = SplitChecked(text, ReadCmdTokenUnbounded, "ReadCmdTokenUnbounded", std::wstring::npos);
    FUZZ_CHECK(unbounded == ModelTokens(text), "the reader and the model disagree on " + Shown(text));
    // The bound is the only difference: it can only have cut where a token reached it.
    const bool boundReached =
        std::any_of(bounded.begin(), bounded.end(), [](const auto& t) { return t.size() >= kCmdTokenBound; });
    if (!boundReached)
        FUZZ_CHECK(bounded == unbounded, "bounded and unbounded reading differ below the bound");

    const int count = CmdParamCount(text);
    FUZZ_CHECK(count == std::max(0, static_cast<int>(bounded.size()) - 1),
               "count " + std::to_string(count) + " for " + std::to_string(bounded.size()) + " tokens");
    // Each index is read from the start, so only the first tokens and the last ones are asked for.
    const int n = static_cast<int>(bounded.size());
    for (int i = -1; i <= n + 1; i = (i == 16 && n > 20) ? n - 2 : i + 1) {
        const std::wstring want = i >= 0 && i < static_cast<int>(bounded.size()) ? bounded[i] : std::wstring();
        FUZZ_CHECK(CmdParamStr(text, i) == want, "token " + std::to_string(i) + " of " + Shown(text));
    }

    CheckParamsText(text);
    CheckQuoting(text, L'"');
    if (!text.empty())
        CheckQuoting(text, text.front());
    return 0;
}
