#pragma once
// The settings file's text: bytes to sections of lines and back. Portable; the system's ANSI code page
// is handed in by the caller (the Win32 layer has the real one, tests a fake).
//
// Reading: a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE) chooses the encoding, otherwise the ANSI
// code page; lines end at CR LF, CR or LF; each line is trimmed of blanks and control characters at
// both ends; empty lines, lines starting with ";" and lines before the first section are dropped; a
// line "[name]" starts a section (name trimmed, matched ignoring case; a repeated section goes on the
// first of that name); in a line holding "=" the blanks and control characters around the first "="
// are removed, except in the sections the caller names as holding values as written (paths, which
// may hold " = " themselves).
// Writing: each section as "[name]", its lines, one empty line; CR LF after every line; the encoding
// and mark the file was read with. A text the ANSI code page cannot hold without loss is written as
// UTF-8 with its mark instead.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

enum class TIniEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct TIniSection {
    std::wstring name;
    std::vector<std::wstring> lines;
    friend bool operator==(const TIniSection&, const TIniSection&) = default;
};

struct TIniDocument {
    TIniEncoding encoding = TIniEncoding::Ansi;
    std::vector<TIniSection> sections;
    friend bool operator==(const TIniDocument&, const TIniDocument&) = default;
};

// The system's ANSI code page. encode gives false when some character has no exact form there.
struct TAnsiCodePage {
    std::function<std::wstring(std::string_view bytes)> decode;
    std::function<bool(std::wstring_view text, std::string& bytes)> encode;
};

// ISO 8859-1 (bytes 0 to 255 are U+0000 to U+00FF): a stand-in code page for native builds and tests.
TAnsiCodePage Latin1CodePage();

// linesAsWritten: the sections whose lines are trimmed at both ends only.
TIniDocument ReadIniText(std::string_view bytes, const TAnsiCodePage& ansi,
                         std::initializer_list<std::wstring_view> linesAsWritten = {});
std::string WriteIniText(const TIniDocument& document, const TAnsiCodePage& ansi);

// The encoding a write uses: the document's, except an ANSI text the code page cannot hold (UTF-8).
TIniEncoding EncodingForWrite(const TIniDocument& document, const TAnsiCodePage& ansi);

// The first section of that name, matched ignoring case; null when there is none.
TIniSection* FindSection(TIniDocument& document, std::wstring_view name);
const TIniSection* FindSection(const TIniDocument& document, std::wstring_view name);
// Removes every section of that name (matched ignoring case) with its lines.
void EraseSection(TIniDocument& document, std::wstring_view name);

} // namespace quillet
