#pragma once
// The settings file on disk: read whole, written whole through the staged replace. Windows only; the
// text rules are portable, in ini_text.h.
#include "settings/ini_text.h"

#include <string>

namespace quillet {

// The system's ANSI code page (CP_ACP). Encoding reports a loss when a character does not come back
// from the code page as it went in.
TAnsiCodePage SystemAnsiCodePage();

// Reads the file. A missing file (or folder) reads as an empty document; any other failure gives false.
bool ReadSettingsFile(const std::wstring& path, TIniDocument& document);

// Writes the document as the whole file: the folder is created with its parents, leftovers of ended
// processes are removed from it, and the bytes go under a temporary name there, are flushed, and
// replace the old file in one step. A failure leaves the old file as it was. A read-only file is not
// replaced; a hidden or system one keeps that attribute.
bool WriteSettingsFile(const std::wstring& path, const TIniDocument& document);

} // namespace quillet
