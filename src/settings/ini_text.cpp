/*
 * Turns settings-file bytes into a TIniDocument and back. ReadIniText picks a decoder by
 * byte-order mark (DecodeUtf8, DecodeUtf16, or the caller's code page), splits the text with
 * SplitLines and files the trimmed lines under sections found through FindSection. WriteIniText
 * flattens the sections with ComposeText and encodes them in the document's encoding, and writes
 * UTF-8 instead when the code page would lose characters. NextCodePoint and AppendCodePoint let
 * the UTF routines work whether wchar_t holds UTF-16 units or whole code points, and they carry
 * lone surrogates through unchanged. Section names are compared with SameTextIgnoringCase
 * throughout.
 */
#include "settings/ini_text.h"

#include "shell/text_utils.h"

#include <algorithm>
#include <cstdint>

namespace quillet {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// When this is false, the surrogate-pair branches are skipped and a wchar_t stores one code point
// as it is.
constexpr bool kUtf16Text = sizeof(wchar_t) == 2; // Windows; natively wchar_t holds a code point

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LEMark[] = {0xFF, 0xFE};
constexpr unsigned char kUtf16BEMark[] = {0xFE, 0xFF};

// The size check comes first, so a file shorter than the mark never matches. Bytes are compared as
// unsigned char because char may be signed and the mark bytes are above 0x7F.
template <std::size_t N> bool StartsWith(std::string_view bytes, const unsigned char (&mark)[N])
{
    return bytes.size() >= N && std::equal(mark, mark + N, bytes.begin(),
                                           [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); });
}

template <std::size_t N> void AppendMark(std::string& out, const unsigned char (&mark)[N])
{
    out.append(reinterpret_cast<const char*>(mark), N);
}

// A code point into the text: a pair of surrogates where wchar_t is UTF-16. A lone surrogate stays
// the unit it was, so a name the file system allows but Unicode does not still comes back whole.
void AppendCodePoint(std::wstring& text, char32_t c)
{
    // Example: U+1F600 minus 0x10000 is 0xF600. Shifting right by 10 gives 0x3D, so the high unit
    // is 0xD83D, and the low 10 bits 0x200 give 0xDE00.
    if (kUtf16Text && c > 0xFFFF) {
        c -= 0x10000;
        text.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        text.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
        text.push_back(static_cast<wchar_t>(c));
    }
}

// The next code point of the text; a lone surrogate comes back as itself.
char32_t NextCodePoint(std::wstring_view text, std::size_t& pos)
{
    // The cast goes through unsigned wchar_t so that a signed 32-bit wchar_t cannot sign-extend
    // into a huge char32_t.
    const auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[pos++]));
    // A high surrogate at the end of the text, or one followed by a non-low unit, falls through
    // and is returned alone.
    if (kUtf16Text && c >= 0xD800 && c <= 0xDBFF && pos < text.size()) {
        const auto low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[pos]));
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++pos;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    // Only a 32-bit wchar_t can hold a value above 0x10FFFF. On UTF-16 a combined pair tops out at
    // exactly 0x10FFFF.
    return c > 0x10FFFF ? kReplacement : c;
}

// UTF-8, with lone surrogates in their three-byte form both ways (as the file system's names may
// hold them); any other ill-formed byte reads as U+FFFD.
std::wstring DecodeUtf8(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            text.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            AppendCodePoint(text, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // The loop stops at the first byte that is not 10xxxxxx or at the end of the input, so a
        // truncated sequence leaves j short.
        for (; j < bytes.size() && j <= i + extra; ++j) {
            const auto b = static_cast<unsigned char>(bytes[j]);
            if ((b & 0xC0) != 0x80)
                break;
            c = (c << 6) | (b & 0x3F);
        }
        // Example: E2 82 AC builds c = 0x20AC with j = i + 3, which is accepted. Overlong E0 80 80
        // builds c = 0, below 0x800, and is rejected. Because only one byte is consumed on
        // rejection, each following 80 byte becomes its own U+FFFD, giving three in all. Surrogate
        // values ED A0 80 to ED BF BF pass, since only the range 0x800 to 0x10FFFF is checked.
        if (j != i + 1 + extra || c < least || c > 0x10FFFF) {
            AppendCodePoint(text, kReplacement);
            ++i;
            continue;
        }
        AppendCodePoint(text, c);
        i = j;
    }
    return text;
}

std::string EncodeUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = NextCodePoint(text, pos);
        // Each range matches the largest value its byte count can hold. A lone surrogate below
        // 0x10000 takes the three-byte form, matching what DecodeUtf8 accepts.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// UTF-16 units; an odd last byte reads as U+FFFD.
std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::wstring units;
    units.reserve(bytes.size() / 2);
    // The condition i + 1 < size stops before an odd last byte, which is handled after the loop.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<wchar_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    std::wstring text;
    // On UTF-16 builds, pairs stay as two units and need no joining. Only 32-bit wchar_t combines
    // them into one code point.
    if (kUtf16Text) {
        text = std::move(units);
    } else {
        text.reserve(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto c = static_cast<char32_t>(units[i]);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
                const auto low = static_cast<char32_t>(units[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    AppendCodePoint(text, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            AppendCodePoint(text, c);
        }
    }
    if (bytes.size() % 2)
        AppendCodePoint(text, kReplacement);
    return text;
}

std::string EncodeUtf16(std::wstring_view text, bool bigEndian)
{
    std::string out;
    out.reserve(text.size() * 2);
    // Takes one 16-bit unit and writes its two bytes, high byte first for big-endian.
    const auto put = [&](char32_t unit) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = NextCodePoint(text, pos);
        // On UTF-16 builds, only a surrogate pair joined by NextCodePoint reaches this branch, and
        // it is split back into the same two units. A lone surrogate goes out as a single unit.
        if (c > 0xFFFF) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

bool IsSectionLine(std::wstring_view line)
{
    // The line is already trimmed, so "[ x ]" qualifies. "[]" also counts and gives a section with
    // an empty name.
    return line.size() >= 2 && line.front() == L'[' && line.back() == L']';
}

// "key = value" reads as "key=value": blanks and control characters around the first "=" go.
std::wstring JoinAroundEquals(const std::wstring& line)
{
    // Only the first "=" is treated: "a = b = c" becomes "a=b = c". A line with no "=" is returned
    // untrimmed, since ReadIniText has already trimmed it.
    const std::size_t eq = line.find(L'=');
    if (eq == std::wstring::npos)
        return line;
    const std::wstring_view view(line);
    return Trim(view.substr(0, eq)) + L'=' + Trim(view.substr(eq + 1));
}

// CR LF counts as one line end, but LF followed by CR counts as two. "a\n\rb" gives "a", "" and
// "b". A final line end adds no empty line, so "a\n" gives just "a".
std::vector<std::wstring> SplitLines(std::wstring_view text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

// A section with lines "x" becomes "[Recent]\r\nx\r\n\r\n". A section with no lines still gets its
// header and blank line, and a document with no sections gives empty text.
std::wstring ComposeText(const TIniDocument& document)
{
    std::wstring text;
    for (const TIniSection& section : document.sections) {
        text += L'[' + section.name + L"]\r\n";
        for (const std::wstring& line : section.lines)
            text += line + L"\r\n";
        text += L"\r\n";
    }
    return text;
}

} // namespace

// Decoding maps each byte to the code point of the same value. Encoding still fills bytes when it
// reports a loss, with '?' for each character above 0xFF: "€" gives "?" and false.
TAnsiCodePage Latin1CodePage()
{
    return {
        [](std::string_view bytes) {
            std::wstring text;
            text.reserve(bytes.size());
            for (const char b : bytes)
                text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
            return text;
        },
        [](std::wstring_view text, std::string& bytes) {
            bytes.clear();
            bool exact = true;
            for (const wchar_t c : text) {
                const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c));
                exact = exact && code <= 0xFF;
                bytes.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
            }
            return exact;
        },
    };
}

TIniDocument ReadIniText(std::string_view bytes, const TAnsiCodePage& ansi,
                         std::initializer_list<std::wstring_view> linesAsWritten)
{
    TIniDocument document;
    std::wstring text;
    // The three marks differ in their first byte, so at most one can match. The mark is cut off
    // before decoding, and text with no mark keeps the default Ansi encoding.
    if (StartsWith(bytes, kUtf8Mark)) {
        document.encoding = TIniEncoding::Utf8;
        text = DecodeUtf8(bytes.substr(std::size(kUtf8Mark)));
    } else if (StartsWith(bytes, kUtf16LEMark)) {
        document.encoding = TIniEncoding::Utf16LE;
        text = DecodeUtf16(bytes.substr(std::size(kUtf16LEMark)), false);
    } else if (StartsWith(bytes, kUtf16BEMark)) {
        document.encoding = TIniEncoding::Utf16BE;
        text = DecodeUtf16(bytes.substr(std::size(kUtf16BEMark)), true);
    } else {
        text = ansi.decode(bytes);
    }

    // current stays null until the first section header, which is how lines before any section are
    // dropped.
    TIniSection* current = nullptr;
    bool asWritten = false;
    for (const std::wstring& raw : SplitLines(text)) {
        const std::wstring line = Trim(raw);
        if (line.empty() || line.front() == L';')
            continue;
        if (IsSectionLine(line)) {
            // For a repeated name, FindSection returns the earlier section, so its lines continue
            // there under the first spelling of the name.
            const std::wstring name = Trim(std::wstring_view(line).substr(1, line.size() - 2));
            current = FindSection(document, name);
            if (!current)
                current = &document.sections.emplace_back(TIniSection{name, {}});
            // asWritten is recomputed at each header, so it holds only up to the next one.
            asWritten = std::any_of(linesAsWritten.begin(), linesAsWritten.end(),
                                    [&](std::wstring_view n) { return SameTextIgnoringCase(n, name); });
            continue;
        }
        // The ";" test runs on the trimmed line, so an indented comment line is dropped too, even
        // in a section kept as written.
        if (current)
            current->lines.push_back(asWritten ? line : JoinAroundEquals(line));
    }
    return document;
}

TIniEncoding EncodingForWrite(const TIniDocument& document, const TAnsiCodePage& ansi)
{
    std::string bytes;
    // This runs the same trial encode that WriteIniText runs, so a caller can learn the encoding a
    // write will use without writing. The trial bytes are discarded.
    if (document.encoding == TIniEncoding::Ansi && !ansi.encode(ComposeText(document), bytes))
        return TIniEncoding::Utf8;
    return document.encoding;
}

std::string WriteIniText(const TIniDocument& document, const TAnsiCodePage& ansi)
{
    const std::wstring text = ComposeText(document);
    std::string out;
    switch (document.encoding) {
    case TIniEncoding::Ansi:
        if (ansi.encode(text, out))
            return out;
        // A name the code page has no letter for would come back as "?": UTF-8 keeps it.
        out.clear();
        // By this point out has been cleared, so the UTF-8 mark starts the result and no partial
        // code-page bytes come before it.
        [[fallthrough]];
    case TIniEncoding::Utf8:
        AppendMark(out, kUtf8Mark);
        return out + EncodeUtf8(text);
    case TIniEncoding::Utf16LE:
        AppendMark(out, kUtf16LEMark);
        return out + EncodeUtf16(text, false);
    case TIniEncoding::Utf16BE:
        AppendMark(out, kUtf16BEMark);
        return out + EncodeUtf16(text, true);
    }
    // Reached only for a value outside the four enumerators, and yields an empty string.
    return out;
}

// A linear search that returns the first match. The pointer points into document.sections, so any
// later growth of that vector can invalidate it.
TIniSection* FindSection(TIniDocument& document, std::wstring_view name)
{
    const auto found = std::find_if(document.sections.begin(), document.sections.end(),
                                    [&](const TIniSection& s) { return SameTextIgnoringCase(s.name, name); });
    return found == document.sections.end() ? nullptr : &*found;
}

const TIniSection* FindSection(const TIniDocument& document, std::wstring_view name)
{
    // The non-const search only reads, so casting away const here changes nothing in the document.
    return FindSection(const_cast<TIniDocument&>(document), name);
}

void EraseSection(TIniDocument& document, std::wstring_view name)
{
    // Unlike FindSection, this removes every section that matches, so duplicate sections are all
    // removed together.
    std::erase_if(document.sections, [&](const TIniSection& s) { return SameTextIgnoringCase(s.name, name); });
}

} // namespace quillet
