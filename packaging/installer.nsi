; The Quillet installer: per user, no administrator rights.
; makensis -DVERSION=1.2.3 -DARCH=x64|x86 -DEXE=<quillet.exe> -DREADME=<README.txt> -DICON=<quillet.ico>
;          -DOUTFILE=<setup.exe> -DLICENSE=<LICENSE.txt> -DCHANGELOG=<CHANGELOG.txt> installer.nsi
; Built by the `installer` target of a Windows preset (packaging/CMakeLists.txt), which passes the
; project's version.
;
; What it does: copies quillet.exe and README.txt into %LOCALAPPDATA%\Programs\Quillet (or where an
; earlier install went, so that shortcuts made with the editor keep their target), puts one entry for
; the editor in the user's Start menu, registers an "Edit with Quillet" verb on shortcut files under the
; user's classes key and registers the uninstaller under HKCU. The uninstaller removes exactly those and nothing of the user's: Config.ini (in %APPDATA%\Quillet), data files and their copies
; are never touched. /S installs or uninstalls silently.
;
; The licence and the change log go beside quillet.exe as LICENSE.txt and CHANGELOG.txt, and the
; uninstaller removes them with the program.

!ifndef VERSION | ARCH | EXE | README | ICON | OUTFILE
!error "VERSION, ARCH, EXE, README, ICON and OUTFILE must be defined"
!endif
; The licence and the change log (Windows text files), installed beside the program.
!ifndef LICENSE | CHANGELOG
!error "LICENSE and CHANGELOG must be defined"
!endif

!if ${ARCH} == x64
Target amd64-unicode
!else if ${ARCH} == x86
Target x86-unicode
!else
!error "ARCH is x64 or x86"
!endif

!define PRODUCT "Quillet"
!define PUBLISHER "The Quillet developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillet"

; "Edit with Quillet" on shortcut files, for this user only: opens the shortcut in the editor.
!define EDIT_VERB_KEY "Software\Classes\lnkfile\shell\QuilletEdit"
!define EDIT_VERB_TEXT "Edit with Quillet"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${PRODUCT} ${VERSION}"

InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update goes where the installed version is, so that existing shortcuts keep their target.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} (${ARCH}) setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillet"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
; What uninstalling means for the shortcuts the editor made (shown only when not silent).
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Shortcuts made with Quillet start their programs through it: once it is \
uninstalled they stop starting their programs until Quillet is installed again."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Quillet"
    SetOutPath "$INSTDIR"
    File "/oname=quillet.exe" "${EXE}"
    File "/oname=README.txt" "${README}"
    ; The licence and the change log, as the portable zips carry them.
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=CHANGELOG.txt" "${CHANGELOG}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; One entry for the editor, straight in the user's Programs folder.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quillet.exe" "" "$INSTDIR\quillet.exe" 0 \
        SW_SHOWNORMAL "" "Make shortcuts that back up a data file before the program starts"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; Settings > Apps shows this size (in KiB).
    SectionGetSize 0 $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "-Edit with Quillet"
    WriteRegStr HKCU "${EDIT_VERB_KEY}" "" "${EDIT_VERB_TEXT}"
    WriteRegStr HKCU "${EDIT_VERB_KEY}" "Icon" "$INSTDIR\quillet.exe,0"
    WriteRegStr HKCU "${EDIT_VERB_KEY}\command" "" '"$INSTDIR\quillet.exe" "%1"'
    ; Explorer reads the verbs again (SHCNE_ASSOCCHANGED).
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    ; Only what the installer put there: a folder holding anything else stays, with that in it.
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\quillet.exe"
    Delete "$INSTDIR\README.txt"
    ; The licence and the change log.
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\CHANGELOG.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section "-un.Edit with Quillet"
    DeleteRegKey HKCU "${EDIT_VERB_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
