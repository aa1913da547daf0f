#include "launcher/launch_report.h"

#include "shell/path_parts.h"
#include "shell/text_utils.h"

#include <algorithm>
#include <cstdio>

namespace quillet {
namespace {

bool CopyWasDue(TCopyOutcome copy)
{
    return copy == TCopyOutcome::Failed || copy == TCopyOutcome::NotEnoughSpace;
}

// A data file that is not there although it may well have been.
bool DataFileLost(TCopyOutcome copy)
{
    return copy == TCopyOutcome::DataFileGone || copy == TCopyOutcome::MissingCopiesUnread;
}

// A named data file that is not there, or a folder: nothing protects it until the launch line is mended.
bool DataFileNotThere(TCopyOutcome copy)
{
    return copy == TCopyOutcome::DataFileMissing || copy == TCopyOutcome::DataFileIsFolder;
}

std::wstring NameText(std::wstring_view text);

std::wstring NewestName(const TLaunchReport& report)
{
    return report.newestCopy ? NameText(report.newestCopy->name) : std::wstring(L"(none)");
}

std::wstring CopyReason(const TLaunchReport& report)
{
    switch (report.copy) {
    case TCopyOutcome::Written:
        return {};
    case TCopyOutcome::NoDataFile:
    case TCopyOutcome::DataFileMissing:
        return L"no data file";
    case TCopyOutcome::DataFileIsFolder:
        return L"data file is a folder";
    case TCopyOutcome::DataFileEmpty:
        return L"data file empty, newest " + NewestName(report);
    case TCopyOutcome::DataFileGone:
        return L"data file missing, newest " + NewestName(report);
    case TCopyOutcome::MissingCopiesUnread:
        return L"data file missing, copies not read: " + report.copiesError;
    case TCopyOutcome::Unchanged:
        return L"unchanged";
    case TCopyOutcome::NotEnoughSpace:
        return L"not enough free space";
    case TCopyOutcome::Failed:
        return report.copyError;
    }
    return {};
}

// Control characters and the Unicode line and paragraph separators would break a line apart.
bool BreaksLine(unsigned long code)
{
    return code < 32 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

// The bidirectional controls turn the text after them around: "invoice<U+202E>fdp.exe" reads as
// "invoiceexe.pdf". The zero-width joiner and non-joiner are no such controls: Persian and Indic
// names and emoji need them.
bool TurnsText(unsigned long code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::wstring Blanked(std::wstring_view text, bool (*replaced)(unsigned long))
{
    std::wstring out(text);
    for (auto& c : out) {
        if (replaced(static_cast<unsigned long>(c)))
            c = L' ';
    }
    return out;
}

// Every name and path the notice and the journal show, as it is spelled: what would break the line
// or turn the text around becomes a blank.
std::wstring NameText(std::wstring_view text)
{
    return Blanked(text, [](unsigned long code) { return BreaksLine(code) || TurnsText(code); });
}

// A text for a field: "(none)" when empty, control characters as blanks.
std::wstring FieldText(std::wstring_view text)
{
    if (text.empty())
        return L"(none)";
    return Blanked(text, BreaksLine);
}

// A path or name for a field.
std::wstring NameField(std::wstring_view text)
{
    return FieldText(NameText(text));
}

std::wstring DateTimeText(const TLocalTime& t)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

// A path without the quotes the launch line puts around a path with a blank.
std::wstring ShownPath(std::wstring path)
{
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return path;
}

// The name a notice shows: the file-name part of the shown path.
std::wstring ShownName(std::wstring path)
{
    path = ShownPath(path);
    const std::wstring name = ExtractFileName(path);
    return NameText(name.empty() ? path : name);
}

// The folder the launch looked in for the data file: without its final backslash, except a drive's root.
std::wstring LookedIn(const std::wstring& dataFile)
{
    std::wstring folder = ExtractFilePath(ShownPath(dataFile));
    if (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::wstring CutTo(std::wstring text, std::size_t chars)
{
    if (text.size() <= chars)
        return text;
    text.resize(chars - 1);
    // Never end on the first half of a surrogate pair.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.pop_back();
    return text + L"\x2026";
}

} // namespace

std::wstring OutcomeText(const TLaunchReport& report)
{
    std::wstring text;
    const auto add = [&text](const wchar_t* what) { text += (text.empty() ? L"" : L", ") + std::wstring(what); };
    if (CopyWasDue(report.copy))
        add(L"no copy");
    if (DataFileNotThere(report.copy))
        add(L"no data file");
    if (report.copy == TCopyOutcome::DataFileEmpty)
        add(L"data file empty");
    if (report.copy == TCopyOutcome::DataFileGone)
        add(L"data file missing");
    if (!report.copiesError.empty())
        add(L"copies not read");
    if (report.copy == TCopyOutcome::Written && !report.newestUnread.empty())
        add(L"newest copy not read");
    if (report.folderOutcome == TFolderOutcome::Failed)
        add(L"folder not current");
    if (!report.started)
        add(L"not started");
    if (!report.portableError.empty())
        add((L"portable folder not writable: " + FieldText(report.portableError)).c_str());
    return text.empty() ? L"ok" : text;
}

bool NeedsNotice(const TLaunchReport& report)
{
    return CopyWasDue(report.copy) || DataFileLost(report.copy) || DataFileNotThere(report.copy) ||
           report.copy == TCopyOutcome::DataFileEmpty || report.folderOutcome == TFolderOutcome::Failed ||
           !report.started;
}

std::string FormatJournalLine(const TLaunchReport& report)
{
    std::wstring line = DateTimeText(report.when);
    const auto field = [&line](const std::wstring& text) {
        line += L" | ";
        line += text;
    };
    field(OutcomeText(report));
    field(L"data " + NameField(report.dataFile));
    std::wstring copy;
    if (report.copy != TCopyOutcome::Written)
        copy = L"no copy: " + FieldText(CopyReason(report));
    else if (report.newestUnread.empty())
        copy = L"copy " + NameField(report.copyPath);
    else
        copy = L"copy " + NameField(report.copyPath) + L"; newest copy not read: " + FieldText(report.newestUnread);
    for (const std::wstring& path : report.recovered)
        copy += L", recovered " + NameField(path);
    for (const std::wstring& path : report.capturesRemoved)
        copy += L", capture removed, not whole: " + NameField(path);
    field(copy);
    std::wstring folder = L"folder " + NameField(report.folder);
    if (report.folderOutcome == TFolderOutcome::NotFound)
        folder += L" not found";
    else if (report.folderOutcome == TFolderOutcome::Failed)
        folder += L" not made current: " + FieldText(report.folderError);
    field(folder);
    field(report.started ? L"started " + NameField(report.program)
                         : L"not started " + NameField(report.program) + L": " + FieldText(report.startError));
    return Utf8Of(line) + "\r\n";
}

std::wstring ShortDateText(const TLocalTime& date, const TLocalTime& today)
{
    static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
    std::wstring text = std::to_wstring(date.day) + L" " + kMonths[month - 1];
    if (date.year != today.year)
        text += L" " + std::to_wstring(date.year);
    return text;
}

TNotice NoticeFor(const TLaunchReport& report, const TLocalTime& today)
{
    const std::wstring dataName = ShownName(report.dataFile);
    const std::wstring programName = report.program.empty() ? L"The program" : ShownName(report.program);
    std::wstring text;
    const auto line = [&text](const std::wstring& l) { text += (text.empty() ? L"" : L"\n") + l; };
    if (!report.started)
        line(programName + L" could not be started: " + report.startError);
    const bool gone = DataFileLost(report.copy);
    const bool empty = report.copy == TCopyOutcome::DataFileEmpty;
    if (gone)
        line(dataName + L" is missing");
    else if (empty)
        line(dataName + L" is empty: its copies are kept");
    else if (CopyWasDue(report.copy))
        line(L"No copy of " + dataName + L" was made: " + CopyReason(report));
    else if (DataFileNotThere(report.copy))
        line(L"No copy of " + dataName + L" was made: it " +
             (report.copy == TCopyOutcome::DataFileIsFolder ? L"is a folder" : L"does not exist"));
    if (DataFileNotThere(report.copy))
        line(L"Quillet looked for it in " + NameText(LookedIn(report.dataFile)));
    if (gone || empty || CopyWasDue(report.copy)) {
        if (report.newestCopy)
            line(L"The newest copy is " + NameText(report.newestCopy->name) + L" of " +
                 ShortDateText(report.newestCopy->date, today));
        // Nothing is said of a folder that was not looked at (its place did not answer), and "none" only
        // of the folder that was: copies elsewhere (beside the data file, say) may exist.
        else if (!report.copyFolder.empty() && !report.copiesError.empty())
            line(L"The copies in " + NameText(report.copyFolder) + L" cannot be read: " + report.copiesError);
        else if (!report.copyFolder.empty())
            line(L"There is no copy of " + dataName + L" in " + NameText(report.copyFolder) + L" yet");
    }
    // The way back: Restore in the editor puts a copy back over the data file.
    const bool wayBack = (gone || empty) && report.newestCopy;
    if (wayBack)
        line(L"Open this shortcut in Quillet and choose Restore");
    if (report.folderOutcome == TFolderOutcome::Failed)
        line(L"The startup folder " + NameText(report.folder) + L" could not be made current: " + report.folderError);
    // The title names what the user will miss first: the program when it did not start.
    const bool aboutData =
        report.started && (CopyWasDue(report.copy) || gone || empty || DataFileNotThere(report.copy));
    const std::wstring title = L"Quillet: " + (aboutData ? dataName : programName);
    return TNotice{CutTo(title, kNoticeTitleChars), CutTo(text, kNoticeTextChars), wayBack};
}

std::optional<std::string> TrimmedJournal(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::nullopt;
    // The oldest half goes, and with it the rest of the line the half ends in.
    const std::size_t half = text.size() / 2;
    const std::size_t lineEnd = half == 0 ? std::string_view::npos : text.find('\n', half - 1);
    if (lineEnd == std::string_view::npos)
        return std::string();
    std::string kept;
    kept.reserve(text.size() - lineEnd - 1);
    for (std::size_t start = lineEnd + 1; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
        const std::string_view line = text.substr(start, end - start + 1);
        std::string whole;
        for (char c : line)
            if (c != '\0')
                whole += c;
        if (whole.size() < line.size() && (whole == "\r\n" || whole == "\n" || whole.empty()))
            whole.clear();
        kept += whole;
        start = end + 1;
    }
    return kept;
}

std::string Utf8Of(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            }
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace quillet
