// The settings file's text codec, both ways, with the ISO 8859-1 stand-in for the ANSI code page.
//
// 1. Any bytes read as a file: what is read has the shape the reader promises (trimmed lines, no
//    empty line or comment, one section per name), and writing it and reading it again gives it
//    back, in the encoding the write chose; a second write gives the same bytes.
// 2. A document built from the input (fields cut at the byte 0xFF; a field starting with U+0001
//    starts a section named by the rest, lines before the first one go to "Recent"; the input's
//    length picks the encoding): written and read back it comes back equal, unless it holds what
//    the file's text cannot carry (WhyNotCarried says which, and those are skipped).
#include "fuzz_support.h"

#include "settings/ini_text.h"
#include "shell/text_utils.h"

#include <string>

namespace quillet::fuzz {
namespace {

bool IsBlankOrControl(wchar_t c)
{
    return static_cast<std::uint32_t>(c) <= 32;
}

bool IsTrimmed(std::wstring_view text)
{
    return text.empty() || (!IsBlankOrControl(text.front()) && !IsBlankOrControl(text.back()));
}

bool HasLineBreak(std::wstring_view text)
{
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

std::string Shown(const TIniDocument& doc)
{
    std::string out = "encoding " + std::to_string(static_cast<int>(doc.encoding));
    for (const auto& s : doc.sections) {
        out += "\n[" + fuzz::Shown(s.name) + "]";
        for (const auto& line : s.lines)
            out += "\n  " + fuzz::Shown(line);
    }
    return out;
}

void CheckShape(const TIniDocument& doc)
{
    for (std::size_t i = 0; i < doc.sections.size(); ++i) {
        const TIniSection& s = doc.sections[i];
        FUZZ_CHECK(IsTrimmed(s.name) && !HasLineBreak(s.name), "section name " + fuzz::Shown(s.name));
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(!SameTextIgnoringCase(doc.sections[j].name, s.name), "two sections " + fuzz::Shown(s.name));
        for (const auto& line : s.lines) {
            FUZZ_CHECK(!line.empty() && IsTrimmed(line) && !HasLineBreak(line) && line.front() != L';',
                       "line " + fuzz::Shown(line));
            const auto eq = line.find(L'=');
            if (eq != std::wstring::npos)
                FUZZ_CHECK((eq == 0 || !IsBlankOrControl(line[eq - 1])) &&
                               (eq + 1 == line.size() || !IsBlankOrControl(line[eq + 1])),
                           "blanks around '=' in " + fuzz::Shown(line));
        }
    }
}

// An ANSI text with a character the code page has no byte for is written as UTF-8.
TIniEncoding ExpectedEncoding(const TIniDocument& doc)
{
    if (doc.encoding != TIniEncoding::Ansi)
        return doc.encoding;
    for (const auto& s : doc.sections) {
        for (wchar_t c : s.name)
            if (static_cast<std::uint32_t>(c) > 0xFF)
                return TIniEncoding::Utf8;
        for (const auto& line : s.lines)
            for (wchar_t c : line)
                if (static_cast<std::uint32_t>(c) > 0xFF)
                    return TIniEncoding::Utf8;
    }
    return TIniEncoding::Ansi;
}

void CheckWriteReadsBack(const TIniDocument& doc, const TAnsiCodePage& ansi)
{
    const std::string bytes = WriteIniText(doc, ansi);
    TIniDocument back = ReadIniText(bytes, ansi);
    const TIniEncoding want = ExpectedEncoding(doc);
    FUZZ_CHECK(back.encoding == want && EncodingForWrite(doc, ansi) == want,
               "written in encoding " + std::to_string(static_cast<int>(back.encoding)) + "\n" + Shown(doc));
    back.encoding = doc.encoding;
    FUZZ_CHECK(back == doc, "written\n" + Shown(doc) + "\nread back\n" + Shown(back));
    back.encoding = want;
    FUZZ_CHECK(WriteIniText(back, ansi) == bytes, "a second write differs\n" + Shown(doc));
}

// Natively wchar_t holds a code point, so a high surrogate followed by a low one, as two units,
// is no character there; UTF-16 writes them as the pair of a character beyond U+FFFF, which reads
// back as that one character. (UTF-8 writes each in its three-byte form and reads them back as
// they were.) Where wchar_t is UTF-16 (Windows) the two units are that character.
bool HoldsSplitPair(std::wstring_view text)
{
    if constexpr (sizeof(wchar_t) == 2)
        return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            return true;
    return false;
}

bool IsUtf16(TIniEncoding encoding)
{
    return encoding == TIniEncoding::Utf16LE || encoding == TIniEncoding::Utf16BE;
}

// What the file's text cannot carry: a line break inside a name or line (it ends the line),
// blanks or control characters at either end (read trimmed), an empty line, a line starting with
// ";" (a comment) or written like a section, blanks or control characters beside a line's first
// "=" (read without them), two sections whose names match ignoring case (read as one).
std::string WhyNotCarried(const TIniDocument& doc)
{
    for (std::size_t i = 0; i < doc.sections.size(); ++i) {
        const TIniSection& s = doc.sections[i];
        if (HasLineBreak(s.name) || !IsTrimmed(s.name))
            return "a name with a line break or untrimmed";
        for (std::size_t j = 0; j < i; ++j)
            if (SameTextIgnoringCase(doc.sections[j].name, s.name))
                return "two sections of one name";
        if (IsUtf16(doc.encoding) && HoldsSplitPair(s.name))
            return "a surrogate pair as two code points";
        for (const auto& line : s.lines) {
            if (line.empty() || HasLineBreak(line) || !IsTrimmed(line))
                return "an empty line, a line break or an untrimmed line";
            if (line.front() == L';' || (line.size() >= 2 && line.front() == L'[' && line.back() == L']'))
                return "a line read as a comment or a section";
            const auto eq = line.find(L'=');
            if (eq != std::wstring::npos &&
                ((eq > 0 && IsBlankOrControl(line[eq - 1])) || (eq + 1 < line.size() && IsBlankOrControl(line[eq + 1]))))
                return "blanks beside the first '='";
            if (IsUtf16(doc.encoding) && HoldsSplitPair(line))
                return "a surrogate pair as two code points";
        }
    }
    return {};
}

} // namespace
} // namespace quillet::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillet;
    using namespace quillet::fuzz;
    const TAnsiCodePage ansi = Latin1CodePage();

    // 1. The bytes as a settings file.
    const TIniDocument read = ReadIniText(std::string_view(reinterpret_cast<const char*>(data), size), ansi);
    CheckShape(read);
    FUZZ_CHECK(WhyNotCarried(read).empty(), "the reader gave what a file cannot carry: " + WhyNotCarried(read));
    CheckWriteReadsBack(read, ansi);

    // 2. A document built from the input.
    TIniDocument doc;
    doc.encoding = static_cast<TIniEncoding>(size % 4);
    for (const std::wstring& field : FieldsOf(data, size)) {
        if (!field.empty() && field.front() == L'\x01') {
            doc.sections.push_back({field.substr(1), {}});
        } else {
            if (doc.sections.empty())
                doc.sections.push_back({L"Recent", {}});
            doc.sections.back().lines.push_back(field);
        }
    }
    // Skipped: a document holding what the file's text cannot carry (see WhyNotCarried).
    if (!WhyNotCarried(doc).empty())
        return -1;
    CheckWriteReadsBack(doc, ansi);

    // Finding and removing a section go by name, ignoring case.
    if (!doc.sections.empty()) {
        const std::wstring first = doc.sections.front().name;
        const std::wstring upper = UpperCaseText(first);
        if (SameTextIgnoringCase(first, upper))
            FUZZ_CHECK(FindSection(doc, upper) == &doc.sections.front(), "FindSection " + fuzz::Shown(upper));
        const std::size_t before = doc.sections.size();
        EraseSection(doc, first);
        FUZZ_CHECK(doc.sections.size() == before - 1 && !FindSection(doc, first), "EraseSection " + fuzz::Shown(first));
    }
    return 0;
}
