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
; An update says it is one: when Quillet is installed for this user, the Welcome page names the installed
; version and the one it becomes, and says that shortcuts, settings, the journal and all copies stay.
; Installing the same or an older version says so, and asks once more before it goes on (/S goes on).
; Neither uninstall leaves anything in the temporary folder (see un.RemoveOnceEnded).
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
; The Welcome page when Quillet is installed already ($InstalledVersion in $InstalledDir).
!define KEEPS_TEXT "Your shortcuts, your settings, the journal of launches and all copies of your data files \
stay as they are, and the shortcuts you made keep working."
!define UPDATE_TITLE "Update Quillet to ${VERSION}"
!define UPDATE_TEXT "Quillet $InstalledVersion is installed in $InstalledDir.$\r$\n$\r$\nThis setup updates it \
to ${VERSION}. ${KEEPS_TEXT}$\r$\n$\r$\nClose Quillet, then click Next to update."
; An installed version that its entry does not name.
!define UPDATE_UNKNOWN_TEXT "Quillet is installed in $InstalledDir.$\r$\n$\r$\nThis setup updates it to \
${VERSION}. ${KEEPS_TEXT}$\r$\n$\r$\nClose Quillet, then click Next to update."
!define SAME_TITLE "Reinstall Quillet ${VERSION}"
!define SAME_TEXT "Quillet ${VERSION} is already installed in $InstalledDir.$\r$\n$\r$\nThis setup installs the \
same version again. ${KEEPS_TEXT}$\r$\n$\r$\nClose Quillet, then click Next to reinstall it."
!define SAME_QUESTION "Quillet ${VERSION} is already installed.$\r$\n$\r$\nInstall it again?"
!define OLDER_TITLE "Replace Quillet with an older version"
!define OLDER_TEXT "Quillet $InstalledVersion is installed in $InstalledDir: a newer version than this \
setup's.$\r$\n$\r$\nThis setup replaces it with the older version ${VERSION}. ${KEEPS_TEXT}$\r$\n$\r$\n\
Click Next to replace it, or Cancel to keep Quillet $InstalledVersion."
!define OLDER_QUESTION "Quillet $InstalledVersion is installed, a newer version than ${VERSION}.$\r$\n$\r$\n\
Replace it with the older version ${VERSION}?"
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
!include "WordFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillet"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

; The installed Quillet, when its program is there: its folder and the version its entry names.
Var InstalledDir
Var InstalledVersion
; How this setup's version stands to the installed one: none (nothing installed), update, same or older.
Var Kind
Var WelcomeTitle
Var WelcomeText

; The Welcome page tells a first install from an update, a reinstall and the install of an older version.
!define MUI_PAGE_CUSTOMFUNCTION_PRE WelcomePre
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE WelcomeLeave
!define MUI_WELCOMEPAGE_TITLE "$WelcomeTitle"
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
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

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Finds the installed Quillet from its uninstall entry (its program must be there) and compares versions.
Function FindInstalled
    StrCpy $Kind none
    StrCpy $InstalledDir ""
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\quillet.exe"
        StrCpy $InstalledDir $0
        ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
        StrCpy $Kind update
        ${If} $InstalledVersion != ""
            ${VersionCompare} "$InstalledVersion" "${VERSION}" $1
            ${If} $1 = 0
                StrCpy $Kind same
            ${ElseIf} $1 = 1
                StrCpy $Kind older
            ${EndIf}
        ${EndIf}
    ${EndIf}
FunctionEnd

Function WelcomePre
    Call FindInstalled
    ${If} $Kind == none
        StrCpy $WelcomeTitle "$(MUI_TEXT_WELCOME_INFO_TITLE)"
        StrCpy $WelcomeText "$(MUI_TEXT_WELCOME_INFO_TEXT)"
    ${ElseIf} $Kind == same
        StrCpy $WelcomeTitle "${SAME_TITLE}"
        StrCpy $WelcomeText "${SAME_TEXT}"
    ${ElseIf} $Kind == older
        StrCpy $WelcomeTitle "${OLDER_TITLE}"
        StrCpy $WelcomeText "${OLDER_TEXT}"
    ${Else}
        StrCpy $WelcomeTitle "${UPDATE_TITLE}"
        ${If} $InstalledVersion == ""
            StrCpy $WelcomeText "${UPDATE_UNKNOWN_TEXT}"
        ${Else}
            StrCpy $WelcomeText "${UPDATE_TEXT}"
        ${EndIf}
    ${EndIf}
FunctionEnd

; The same or an older version goes on only when the user says so; No stays on the Welcome page.
Function WelcomeLeave
    ${If} $Kind == same
        MessageBox MB_YESNO|MB_ICONQUESTION "${SAME_QUESTION}" /SD IDYES IDYES +2
        Abort
    ${ElseIf} $Kind == older
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "${OLDER_QUESTION}" /SD IDYES IDYES +2
        Abort
    ${EndIf}
FunctionEnd

; An update goes to the installed version's folder, without the choice of another.
Function SkipDirectoryOnUpdate
    Call FindInstalled
    ${If} $InstalledDir != ""
        StrCpy $INSTDIR $InstalledDir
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

; Deletes a file that a running program holds (the uninstaller's own), and then its folder when that is
; empty, once the holder has ended: a hidden command interpreter, started from the temporary folder (not
; from the folder it removes), tries once a second for a minute. Its window is hidden, so nothing of it
; is redirected (Wine's cmd reads "2>nul)" as a file named "nul)"). Deletion at the next restart
; (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT) needs administrator rights, which this uninstaller does not
; have. Takes the folder and then the file from the stack.
Function un.RemoveOnceEnded
    Exch $1 ; the folder
    Exch
    Exch $0 ; the file
    SetOutPath "$TEMP"
    ExecShell "open" "$SYSDIR\cmd.exe" '/d /c for /l %i in (1,1,60) do (del /f /q "$0" & if not exist "$0" \
(rmdir "$1" & exit) & ping -n 2 127.0.0.1 )' SW_HIDE
    Pop $0
    Pop $1
FunctionEnd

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
    RMDir /r "${ASIDE}"
    ; Run in place (_?=), this program holds its own file, which Windows does not let a running program
    ; delete; so does the stub that started this copy, for a moment after it.
    Delete "$INSTDIR\Uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
        Push "$INSTDIR\Uninstall.exe"
        Push "$INSTDIR"
        Call un.RemoveOnceEnded
    ${EndIf}
    RMDir "$INSTDIR"
    ; Started without _?=, the uninstaller runs as the copy that it put into a folder ~nsu*.tmp of the
    ; temporary folder (NSIS's own); that copy goes too, and the folder when nothing else is in it.
    StrLen $0 "$TEMP\~nsu"
    StrCpy $1 $EXEDIR $0
    StrCpy $2 $EXEDIR "" -4
    ${If} $EXEDIR != $INSTDIR
    ${AndIf} $1 == "$TEMP\~nsu"
    ${AndIf} $2 == ".tmp"
        Push $EXEPATH
        Push $EXEDIR
        Call un.RemoveOnceEnded
    ${EndIf}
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
