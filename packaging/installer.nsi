; The Quillet installer: per user, no administrator rights.
; makensis -DVERSION=1.2.3 -DARCH=x64|x86 -DEXE=<quillet.exe> -DREADME=<README.txt> -DICON=<quillet.ico>
;          -DOUTFILE=<setup.exe> -DLICENSE=<LICENSE.txt> -DCHANGELOG=<CHANGELOG.txt> installer.nsi
; Built by the `installer` target of a Windows preset (packaging/CMakeLists.txt), which passes the
; project's version.
;
; What it does: copies quillet.exe and README.txt into %LOCALAPPDATA%\Programs\Quillet (or where an
; earlier install went, so that shortcuts made with the editor keep their target), puts one entry for
; the editor in the user's Start menu, registers an "Edit with Quillet" verb on shortcut files under the
; user's classes key and registers the uninstaller under HKCU. The uninstaller removes exactly those and
; nothing of the user's: Config.ini (in %APPDATA%\Quillet), the journal (in %LOCALAPPDATA%\Quillet), data
; files and their copies are never touched. /S installs or uninstalls silently. A file named "portable"
; in the folder (from a portable copy unpacked there) is removed, so that the installed program keeps
; its files in the user's folders.
;
; The licence and the change log go beside quillet.exe as LICENSE.txt and CHANGELOG.txt, and the
; uninstaller removes them with the program.
;
; A running Quillet of the folder (the editor, or a launch still showing its notice) holds quillet.exe.
; Before anything is replaced or removed, setup and uninstall wait for it: a few seconds, then they ask
; the user to close the editor (Retry or Cancel); silently (/S) they wait up to 15 s and then end with
; exit code 3, changing nothing. An update moves the old files aside first and puts them back when a
; later step fails, so the folder never holds a mix of two versions.
;
; -DSIGN=<command> signs the uninstaller and the installer once makensis has written them: the command
; is given the file's path and signs it in place.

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

; The exit code of a setup or uninstall that stopped because Quillet was running.
!define EXIT_IN_USE 3
; Where an update keeps the old files until the new ones are all in place.
!define ASIDE "$INSTDIR\~previous"
; What the folder holds of Quillet's own, moved aside and back as one.
!macro ForEachInstalledFile MACRO
    !insertmacro ${MACRO} "quillet.exe"
    !insertmacro ${MACRO} "README.txt"
    !insertmacro ${MACRO} "LICENSE.txt"
    !insertmacro ${MACRO} "CHANGELOG.txt"
    !insertmacro ${MACRO} "Uninstall.exe"
!macroend

!define WAITING_TEXT "Waiting for Quillet to end..."
!define SETUP_IN_USE_TEXT "Quillet is open from $INSTDIR.$\r$\n$\r$\nClose the Quillet window (and wait \
until a Quillet notice, if one shows, has gone), then click Retry.$\r$\n$\r$\nCancel stops the setup and \
changes nothing."
!define UNINSTALL_IN_USE_TEXT "Quillet is open from $INSTDIR.$\r$\n$\r$\nClose the Quillet window (and \
wait until a Quillet notice, if one shows, has gone), then click Retry.$\r$\n$\r$\nCancel stops the \
uninstall and removes nothing."
!define RESTORE_FAILED_TEXT "Setup could not finish; the previous version is back in place."
!define RESTORE_INCOMPLETE_TEXT "Setup could not finish, and it could not put every file of the previous \
version back: $INSTDIR may hold files of both versions (the old ones that could not go back are in \
${ASIDE}).$\r$\n$\r$\nClose Quillet and run this setup again."
!define ASIDE_IN_USE_TEXT "A Quillet started during an earlier update still runs from ${ASIDE}.$\r$\n$\r$\n\
Close it and run this setup again. Nothing was changed."
!define UNINSTALL_GRABBED_TEXT "Quillet was started from $INSTDIR just now, so nothing was removed.$\r$\n\
$\r$\nClose it and uninstall again."

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; A file that cannot be written stops the setup (and the old files come back); it is never skipped.
AllowSkipFiles off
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

!ifdef SIGN
!uninstfinalize '"${SIGN}" "%1"' = 0
!finalize '"${SIGN}" "%1"' = 0
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillet"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
; An update goes over the installed version, without the choice of another folder (which would leave the
; shortcuts made with the editor pointing at the old one).
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpdate
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
; What uninstalling means for the shortcuts the editor made (shown only when not silent).
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Shortcuts made with Quillet start their programs through it: once it is \
uninstalled they stop starting their programs until Quillet is installed again."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var Moved
; 1 while every old file that went aside has come back.
Var Restored

Function .onInit
    SetShellVarContext current
    StrCpy $Moved 0
FunctionEnd

; The switch that makes the uninstaller's copy in the temporary folder remove the uninstaller of $INSTDIR
; (given by _?=) once that one has ended, and then the folder if it is empty.
!define REMOVE_LEFTOVER "/REMOVE-LEFTOVER"

Function un.onInit
    SetShellVarContext current
    ClearErrors
    ${GetOptions} $CMDLINE "${REMOVE_LEFTOVER}" $0
    ${IfNot} ${Errors}
        ; Up to 30 s for the uninstaller that started this copy to end.
        StrCpy $1 0
        ${Do}
            Delete "$INSTDIR\Uninstall.exe"
            ${IfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
            ${OrIf} $1 > 120
                ${Break}
            ${EndIf}
            IntOp $1 $1 + 1
            Sleep 250
        ${Loop}
        RMDir "$INSTDIR"
        Delete /REBOOTOK "$EXEPATH"
        Quit
    ${EndIf}
FunctionEnd

; The folder of the installed Quillet, from its uninstall entry, when its program is there.
Function SkipDirectoryOnUpdate
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\quillet.exe"
        StrCpy $INSTDIR $0
        Abort
    ${EndIf}
FunctionEnd

; Sets $0 to 1 while a running program holds the file $5, else 0. A running program cannot be opened for
; writing: the open fails with a sharing violation (32) or a lock violation (33). Any other failure (no
; such file) means that nothing runs from it.
!macro QuilletRunning UN
Function ${UN}ProgramRunning
    System::Call 'kernel32::CreateFileW(w r5, i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p.r1 ?e'
    Pop $2
    StrCpy $0 0
    ${If} $1 P<> -1
        System::Call 'kernel32::CloseHandle(p r1)'
    ${ElseIf} $2 = 32
    ${OrIf} $2 = 33
        StrCpy $0 1
    ${EndIf}
FunctionEnd

; Sets $0 to 1 while a Quillet of $INSTDIR runs: its program, or an old one that a launch started during
; an update still runs from where the update had moved it.
Function ${UN}QuilletRunning
    Push $5
    StrCpy $5 "$INSTDIR\quillet.exe"
    Call ${UN}ProgramRunning
    ${If} $0 = 0
        StrCpy $5 "${ASIDE}\quillet.exe"
        Call ${UN}ProgramRunning
    ${EndIf}
    ${If} $0 = 0
        StrCpy $5 "${ASIDE}\quillet.exe.new"
        Call ${UN}ProgramRunning
    ${EndIf}
    Pop $5
FunctionEnd

; Returns once no Quillet of $INSTDIR runs. Silent: waits up to 15 s, then ends the run with exit code
; EXIT_IN_USE. Otherwise: waits 5 s for launches to end on their own, then asks the user to close the
; editor, again and again until it is closed or the user cancels, which ends the run the same way.
Function ${UN}WaitForQuillet
    Exch $3 ; the question to ask
    Push $0
    Push $1
    Push $2
    Push $4
    StrCpy $4 0
    ${Do}
        Call ${UN}QuilletRunning
        ${If} $0 = 0
            ${Break}
        ${EndIf}
        ${If} $4 = 0
            DetailPrint "${WAITING_TEXT}"
        ${EndIf}
        IntOp $4 $4 + 1
        ${If} ${Silent}
            ${If} $4 > 60
                SetErrorLevel ${EXIT_IN_USE}
                Abort
            ${EndIf}
        ${ElseIf} $4 > 20
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$3" /SD IDCANCEL IDRETRY +3
            SetErrorLevel ${EXIT_IN_USE}
            Abort
            StrCpy $4 1
        ${EndIf}
        Sleep 250
    ${Loop}
    Pop $4
    Pop $2
    Pop $1
    Pop $0
    Pop $3
FunctionEnd
!macroend
!insertmacro QuilletRunning ""
!insertmacro QuilletRunning "un."

; The old files go aside one by one; a file that cannot be moved stops the setup, whose failure handler
; puts back those already moved. A file that was not there is noted as new (NAME.absent aside), so that
; only it, and files whose old copy is aside, are taken away again.
!macro MoveAside NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        ClearErrors
        Rename "$INSTDIR\${NAME}" "${ASIDE}\${NAME}"
        ${If} ${Errors}
            Abort
        ${EndIf}
    ${Else}
        ClearErrors
        FileOpen $0 "${ASIDE}\${NAME}.absent" w
        ${If} ${Errors}
            Abort
        ${EndIf}
        FileClose $0
    ${EndIf}
!macroend

; The new file goes and the old one comes back. A new program that a launch has started cannot be
; deleted, but it can be renamed: it goes aside as NAME.new. A file that never went aside (its move
; failed, or the setup stopped before it) stays as it is.
!macro PutBack NAME
    ${If} ${FileExists} "${ASIDE}\${NAME}"
        Delete "$INSTDIR\${NAME}"
        ${If} ${FileExists} "$INSTDIR\${NAME}"
            Rename "$INSTDIR\${NAME}" "${ASIDE}\${NAME}.new"
        ${EndIf}
        ClearErrors
        Rename "${ASIDE}\${NAME}" "$INSTDIR\${NAME}"
        ${If} ${Errors}
            StrCpy $Restored 0
        ${EndIf}
    ${ElseIf} ${FileExists} "${ASIDE}\${NAME}.absent"
        Delete "$INSTDIR\${NAME}"
        ${If} ${FileExists} "$INSTDIR\${NAME}"
            Rename "$INSTDIR\${NAME}" "${ASIDE}\${NAME}.new"
        ${EndIf}
        ${If} ${FileExists} "$INSTDIR\${NAME}"
            StrCpy $Restored 0
        ${EndIf}
        Delete "${ASIDE}\${NAME}.absent"
    ${EndIf}
!macroend

Function .onInstFailed
    ${If} $Moved = 1
        StrCpy $Restored 1
        !insertmacro ForEachInstalledFile PutBack
        RMDir "${ASIDE}"
        ${If} $Restored = 1
            MessageBox MB_OK|MB_ICONSTOP "${RESTORE_FAILED_TEXT}" /SD IDOK
        ${Else}
            MessageBox MB_OK|MB_ICONSTOP "${RESTORE_INCOMPLETE_TEXT}" /SD IDOK
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Quillet"
    SetOutPath "$INSTDIR"
    Push "${SETUP_IN_USE_TEXT}"
    Call WaitForQuillet
    ; Leftovers of an earlier update that could not remove them (a launch still ran from there).
    RMDir /r "${ASIDE}"
    ${If} ${FileExists} "${ASIDE}\*.*"
        MessageBox MB_OK|MB_ICONSTOP "${ASIDE_IN_USE_TEXT}" /SD IDOK
        SetErrorLevel ${EXIT_IN_USE}
        Abort
    ${EndIf}
    StrCpy $Moved 1
    CreateDirectory "${ASIDE}"
    !insertmacro ForEachInstalledFile MoveAside
    File "/oname=quillet.exe" "${EXE}"
    File "/oname=README.txt" "${README}"
    ; The licence and the change log, as the portable zips carry them.
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=CHANGELOG.txt" "${CHANGELOG}"
    ClearErrors
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ${If} ${Errors}
        Abort
    ${EndIf}
    ; The installed program keeps its files in the user's folders: a marker left from a portable copy
    ; in this folder would move them.
    Delete "$INSTDIR\portable"

    ; One entry for the editor, straight in the user's Programs folder.
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quillet.exe" "" "$INSTDIR\quillet.exe" 0 \
        SW_SHOWNORMAL "" "Make shortcuts that back up a data file before the program starts"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillet.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    ; In place (_?=): the uninstaller does not hand over to a copy of itself in the temporary folder and
    ; end at once with 0, so that its exit code (EXIT_IN_USE when Quillet runs) is the one its caller
    ; sees. A copy of it removes it once it has ended (see the uninstall section).
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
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
    Push "${UNINSTALL_IN_USE_TEXT}"
    Call un.WaitForQuillet
    ; The program first: when a launch has just started and holds it, nothing is removed.
    ClearErrors
    Delete "$INSTDIR\quillet.exe"
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "${UNINSTALL_GRABBED_TEXT}" /SD IDOK
        SetErrorLevel ${EXIT_IN_USE}
        Abort
    ${EndIf}
    ; Only what the installer put there: a folder holding anything else stays, with that in it.
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\README.txt"
    ; The licence and the change log.
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\CHANGELOG.txt"
    ${If} $EXEDIR == $INSTDIR
        ; Run in place (_?=), this program holds its own file: a copy of it in the temporary folder
        ; removes it, and then the folder, once this one has ended.
        GetTempFileName $0
        Delete $0
        StrCpy $0 "$0.exe"
        CopyFiles /SILENT "$INSTDIR\Uninstall.exe" $0
        Exec '"$0" /S ${REMOVE_LEFTOVER} _?=$INSTDIR'
    ${Else}
        Delete "$INSTDIR\Uninstall.exe"
    ${EndIf}
    RMDir /r "${ASIDE}"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The update is complete: the old files go (one still held by a launch that started from it stays
; until the next update or the uninstall).
Section "-Done"
    RMDir /r "${ASIDE}"
    StrCpy $Moved 0
SectionEnd

Section "-un.Edit with Quillet"
    DeleteRegKey HKCU "${EDIT_VERB_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
