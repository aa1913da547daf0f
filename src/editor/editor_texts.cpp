/*
 * Builds the text the editor shows the user: the About text, the question before unsaved edits are
 * dropped, and the message boxes of Backup, Restore, Run, Save and Open. Each box function returns
 * a TBoxText, which pairs its text with a TBoxKind that decides the box's icon, buttons and
 * default button. The box texts are put together from three private helpers: Lines joins lines
 * with CR LF, WithReason adds a paragraph after an empty line, and ResultArrow writes the "->  "
 * line that names the result. The functions keep no state, so they can be called in any order.
 */
#include "editor/editor_texts.h"

#include <initializer_list>
#include <iterator>

namespace quillet {

std::wstring AboutText(const std::wstring& version)
{
    const std::wstring kLines[] = {
        L"Quillet",
        L"",
        L"Version " + version + L", copyright (c) 2026 The Quillet developers",
        L"Released under the MIT License.",
        L"",
        L"",
        L"Select a shortcut of desired application (via Open or drag & drop).",
        L"Then select a data file you want to backup.",
        L"Save the shortcut and that's all.",
        L"",
        L"From now the data will be backed up on each application start.",
    };
    // The lines are joined with CR LF, with none after the last line, so each empty entry shows as
    // a blank line in the box.
    std::wstring text;
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += kLines[i];
    }
    return text;
}

std::wstring ProgramVersion()
{
    // The project's version, handed in by the build.
    return QUILLET_VERSION_W;
}

std::wstring SaveChangesText(const std::wstring& shortcutName)
{
    // An empty name means the fields do not belong to any shortcut file yet, so the question says
    // "a new shortcut" instead.
    return L"Save changes to " + (shortcutName.empty() ? std::wstring(L"a new shortcut") : shortcutName) + L"?";
}

} // namespace quillet

// ---- The message boxes of Backup, Restore and Run ----
namespace quillet {

namespace {

constexpr wchar_t kNewLine[] = L"\r\n";

// Lines joined by CR LF.
std::wstring Lines(std::initializer_list<std::wstring> lines)
{
    // Empty entries become blank lines, and an empty list gives an empty string. For example,
    // {"a", "", "b"} gives "a\r\n\r\nb".
    std::wstring text;
    bool first = true;
    for (const std::wstring& line : lines) {
        if (!first)
            text += kNewLine;
        text += line;
        first = false;
    }
    return text;
}

// A failure's text: the headline and its details, then the system's reason after an empty line.
std::wstring WithReason(std::wstring text, const std::wstring& reason)
{
    // Two CR LFs leave one empty line before the added paragraph. Callers also use this to add any
    // later paragraph, not only the system's reason: "Restore failed." + reason + note becomes
    // three paragraphs.
    return text + kNewLine + kNewLine + reason;
}

// The result boxes put two blanks after the arrow, the question one.
std::wstring ResultArrow(const std::wstring& path)
{
    // The question boxes write the arrow themselves as "-> " with one blank, so the result boxes
    // and the questions stay different.
    return L"->  " + path;
}

} // namespace

TBoxText BackupSucceededBox(const std::wstring& source, const std::wstring& copy)
{
    return {Lines({L"Backup was successfully finished.", L"", source, ResultArrow(copy)}), TBoxKind::Information};
}

TBoxText BackupFailedBox(const std::wstring& source, const std::wstring& copy, const std::wstring& reason)
{
    // When no copy was named, the box shows "?" in its place, so the arrow line is never left
    // bare.
    const std::wstring shown = copy.empty() ? L"?" : copy;
    return {WithReason(Lines({L"Backup failed.", L"", source, ResultArrow(shown)}), reason), TBoxKind::Warning};
}

TBoxText BackupCancelledBox(const std::wstring& source, const std::wstring& copy)
{
    return {Lines({L"Backup was cancelled.", L"", source, ResultArrow(copy), L"", L"No copy was written."}),
            TBoxKind::Information};
}

TBoxText BackupUnchangedBox(const std::wstring& source, const std::wstring& newestCopy)
{
    return {Lines({L"Backup was not needed.", L"", source, ResultArrow(newestCopy), L"",
                   L"The data file has not changed: the newest copy already holds this state."}),
            TBoxKind::Information};
}

TBoxText BackupEmptyQuestionBox(const std::wstring& source, const std::wstring& newestCopy)
{
    return {Lines({L"The data file is empty.", L"", source, L"", L"Its newest copy is not empty: " + newestCopy, L"",
                   L"Copy the empty file anyway? The oldest copy may be rotated out for it."}),
            TBoxKind::RiskyQuestion};
}

TBoxText NothingToRestoreBox()
{
    return {L"Nothing to restore.", TBoxKind::Information};
}

TBoxText CopiesOutOfReachBox(const std::wstring& folder, const std::wstring& reason)
{
    return {WithReason(Lines({L"The stored copies cannot be read.", L"", folder}), reason), TBoxKind::Warning};
}

TBoxText RestoreWithoutSourceBox()
{
    return {L"You have to specify \"Backup source\"!", TBoxKind::Warning};
}

TBoxText StoredCopyMissingBox(const std::wstring& copy)
{
    return {Lines({L"File not found!", L"", copy}), TBoxKind::Warning};
}

TBoxText RestoreQuestionBox(const std::wstring& copy, const std::wstring& dataFile, const TRestoreFacts& facts)
{
    // The copy line always gives time and size. The data line depends on the facts: either "does
    // not exist now", or its time and size followed by whether the Recycle Bin will keep it.
    const std::wstring copyLine = L"Stored copy: " + facts.copyTime + L", " + facts.copySize;
    std::wstring dataLine = L"Data file: ";
    if (!facts.dataExists)
        dataLine += L"does not exist now";
    else
        dataLine += facts.dataTime + L", " + facts.dataSize +
                    (facts.dataToBin ? L", goes to the Recycle Bin" : L", is replaced for good (no Recycle Bin here)");
    return {Lines({L"Do you really want to restore selected file?", L"", copy, L"-> " + dataFile, copyLine, dataLine}),
            TBoxKind::Question};
}

namespace {

std::wstring PreviousFileLine(TPreviousFile previous)
{
    // Only InBin and DeletedForGood have a sentence. None gives an empty string, and
    // RestoreSucceededBox does not call this for None.
    switch (previous) {
    case TPreviousFile::InBin:
        return L"The previous data file is in the Recycle Bin.";
    case TPreviousFile::DeletedForGood:
        return L"The previous data file was deleted for good: the Recycle Bin could not keep it.";
    case TPreviousFile::None:
        break;
    }
    return {};
}

} // namespace

TBoxText RestoreSucceededBox(const std::wstring& copy, const std::wstring& dataFile, TPreviousFile previous)
{
    std::wstring text = Lines({L"Restore was successfully finished.", L"", copy, ResultArrow(dataFile)});
    // A plain success gets no extra paragraph. Otherwise the sentence saying where the replaced
    // data file went is added after an empty line.
    if (previous != TPreviousFile::None)
        text = WithReason(text, PreviousFileLine(previous));
    return {text, TBoxKind::Information};
}

// Adds the "nothing is lost" paragraph only when the data file reached the Recycle Bin before the
// failing step.
TBoxText RestoreFailedBox(const std::wstring& copy, const std::wstring& dataFile, const std::wstring& reason,
                          bool previousInBin)
{
    std::wstring text = WithReason(Lines({L"Restore failed.", L"", copy, ResultArrow(dataFile)}), reason);
    if (previousInBin)
        text = WithReason(text, L"The previous data file is in the Recycle Bin: nothing is lost.");
    return {text, TBoxKind::Warning};
}

TBoxText RestoreFailedBox(const std::wstring& copy, const std::wstring& dataFile, const std::wstring& reason,
                          TPreviousFile previous)
{
    // None and InBin go to the bool overload: InBin becomes true and None becomes false. Only
    // DeletedForGood builds its own text here, with a third paragraph saying the stored copy was
    // left in place.
    if (previous != TPreviousFile::DeletedForGood)
        return RestoreFailedBox(copy, dataFile, reason, previous == TPreviousFile::InBin);
    return {WithReason(WithReason(Lines({L"Restore failed.", L"", copy, ResultArrow(dataFile)}), reason),
                       L"The previous data file was deleted for good; the stored copy is still where it was."),
            TBoxKind::Warning};
}

TBoxText RestoreReplaceForGoodBox(const std::wstring& copy, const std::wstring& dataFile)
{
    return {Lines({L"The Recycle Bin cannot keep the current data file.", L"", copy, L"-> " + dataFile, L"",
                   L"Replace it anyway? It will be deleted for good."}),
            TBoxKind::RiskyQuestion};
}

std::wstring RestoreItemText(const std::wstring& copyName, const std::wstring& dateTime, const std::wstring& size,
                             bool simpleCopy)
{
    // A menu shows the text after the tab right-aligned, so the name and the simple-copy mark stay
    // on the left. The date and time come first on the right, then three blanks, then the size.
    return copyName + (simpleCopy ? L"  (simple copy)" : L"") + L"\t" + dateTime + L"   " + size;
}

TBoxText JournalMissingBox(const std::wstring& journal)
{
    return {Lines({L"The launch journal has not been written yet.", L"", journal, L"",
                   L"Quillet writes a line to it at each start of a saved shortcut."}),
            TBoxKind::Information};
}

TBoxText JournalFailedBox(const std::wstring& journal, const std::wstring& reason)
{
    return {WithReason(Lines({L"The launch journal could not be opened.", L"", journal}), reason), TBoxKind::Warning};
}

TBoxText RestoreCancelledBox(const std::wstring& copy, const std::wstring& dataFile)
{
    return {
        Lines({L"Restore was cancelled.", L"", copy, ResultArrow(dataFile), L"", L"The data file was not changed."}),
        TBoxKind::Information};
}

namespace {

std::wstring CannotExecuteText(const std::wstring& program, const std::wstring& params)
{
    // The headline is followed by an empty line, then the program and its parameters separated by
    // one blank.
    return L"Cannot execute!" + std::wstring(kNewLine) + kNewLine + program + L" " + params;
}

} // namespace

TBoxText RunCannotExecuteBox(const std::wstring& program, const std::wstring& params, const std::wstring& reason)
{
    const std::wstring text = CannotExecuteText(program, params);
    // With an empty reason this is the short box, with just the headline and the command.
    // Otherwise the reason follows after an empty line, the same as in RunFailedBox.
    return {reason.empty() ? text : WithReason(text, reason), TBoxKind::Warning};
}

TBoxText RunFailedBox(const std::wstring& program, const std::wstring& params, const std::wstring& reason)
{
    return {WithReason(CannotExecuteText(program, params), reason), TBoxKind::Warning};
}

TBoxText SaveMissingSourceBox(const std::wstring& source)
{
    return {Lines({L"The data file does not exist.", L"", source, L"",
                   L"No copy will be made until it exists. Save the shortcut anyway?"}),
            TBoxKind::RiskyQuestion};
}

TBoxText SaveMissingProgramBox(const std::wstring& program)
{
    return {Lines({L"The program to run does not exist.", L"", program, L"",
                   L"Every start of the shortcut will fail until it exists. Save the shortcut anyway?"}),
            TBoxKind::RiskyQuestion};
}

TBoxText SaveProgramIsFolderBox(const std::wstring& program)
{
    return {Lines({L"The program to run is a folder, not a file.", L"", program, L"",
                   L"Every start of the shortcut will fail. Save the shortcut anyway?"}),
            TBoxKind::RiskyQuestion};
}

TBoxText SaveSourceIsFolderBox(const std::wstring& source)
{
    return {Lines({L"The data file is a folder, not a file.", L"", source, L"",
                   L"No copy will be made of a folder. Save the shortcut anyway?"}),
            TBoxKind::RiskyQuestion};
}

TBoxText SaveFailedBox(const std::wstring& shortcutFile, const std::wstring& reason)
{
    return {WithReason(Lines({L"The shortcut could not be saved.", L"", shortcutFile}), reason), TBoxKind::Warning};
}

std::wstring ErrorCodeText(unsigned long code)
{
    // Writes the low 32 bits of the code as exactly eight upper-case hex digits, highest nibble
    // first. For example, 5 gives "Error 0x00000005" and 0x80004005 gives "Error 0x80004005".
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring digits;
    for (int shift = 28; shift >= 0; shift -= 4)
        digits += kHex[(code >> shift) & 0xF];
    return L"Error 0x" + digits;
}

std::wstring ProgressFromLine(const std::wstring& from)
{
    return L"Copying " + from;
}

std::wstring ProgressToLine(const std::wstring& to)
{
    return L"to " + to;
}

} // namespace quillet

namespace quillet {

TBoxText ReplaceShortcutBox(const std::wstring& file)
{
    // The name and the question take two adjacent lines with no empty line between them.
    return {Lines({file + L" already exists.", L"Do you want to replace it?"}), TBoxKind::RiskyQuestion};
}

} // namespace quillet

namespace quillet {

TBoxText OpenFailedBox(const std::wstring& file, const std::wstring& reason)
{
    return {WithReason(Lines({L"The shortcut could not be opened.", L"", file}), reason), TBoxKind::Warning};
}

TBoxText RecentGoneBox(const std::wstring& file)
{
    // The Yes/No question here is an ordinary Question, with Yes as the default, not a
    // RiskyQuestion.
    return {Lines({file + L" is no longer there.", L"Remove it from the list?"}), TBoxKind::Question};
}

} // namespace quillet
