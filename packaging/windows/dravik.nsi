; The Windows installer, made by scripts/windows/make-installer, which passes VERSION, OUTFILE, ICON
; and LISTS: the folder of the lists it made from the staged tree (the File and Delete lines, the
; names this version ships, the sample database's SHA-256 and the installed size).
;
; What it promises the technician:
; - it writes only the staged files, and the uninstaller removes only those, then their folders when
;   empty; anything else in the install folder stays;
; - a product database in the install folder that is not a sample an installer put there is the
;   technician's own: never overwritten, never removed;
; - nothing happens while a Dravik of that folder runs ("Close Dravik and try again");
; - an upgrade removes what the new version no longer ships; a downgrade asks first;
; - the main data folder C:\Tov_Dravik (and anything in it) is never the install folder.
; Silent runs (/S) that are refused change nothing and end with one of these exit codes:
!define EXIT_FOLDER_REFUSED 3
!define EXIT_NEWER_INSTALLED 4
!define EXIT_DRAVIK_RUNNING 5

Target amd64-unicode
!ifdef FAST
  ; Installers made only to be tried (scripts/windows/check-installer).
  SetCompress off
!else
  SetCompressor /SOLID lzma
!endif
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "TextFunc.nsh"
!include /CHARSET=UTF8 "${LISTS}\defines.nsh"

!define MAIN_DATA_FOLDER "C:\Tov_Dravik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dravik"
!define PRODUCT_KEY "Software\Dravik"
!define FILE_LIST "installed-files.txt"

Name "Dravik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Dravik"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallDir"
RequestExecutionLevel admin
; A file that cannot be written stops the installation (Retry/Cancel; a silent run ends with exit
; code 2) instead of being skipped, which would leave two versions mixed and report success.
AllowSkipFiles off
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Dravik"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Dravik developers"
VIAddVersionKey /LANG=1033 "FileDescription" "Dravik ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 Dravik developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---- Shared by the installer and the uninstaller ------------------------------------------------

!macro DRAVIK_SHARED_FUNCTIONS un
; $R0: a file. $R1: its SHA-256 in lower-case hex, or empty when it cannot be read. The system's
; own hash provider does the work (NSIS has no SHA-256 of its own).
Function ${un}FileSha256
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $R1 ""
  StrCpy $1 0
  StrCpy $3 0
  StrCpy $4 0
  ; GENERIC_READ, shared for reading, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w R0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r0'
  ${If} $0 P= -1
    Goto done
  ${EndIf}
  ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256.
  System::Call 'advapi32::CryptAcquireContextW(*p .r1, p 0, p 0, i 24, i 0xF0000000) i .r2'
  ${If} $2 = 0
    StrCpy $1 0
    Goto done
  ${EndIf}
  System::Call 'advapi32::CryptCreateHash(p r1, i 0x800C, p 0, i 0, *p .r3) i .r2'
  ${If} $2 = 0
    StrCpy $3 0
    Goto done
  ${EndIf}
  System::Alloc 65536
  Pop $4
  ${Do}
    System::Call 'kernel32::ReadFile(p r0, p r4, i 65536, *i .r5, p 0) i .r2'
    ${If} $2 = 0
      Goto done
    ${EndIf}
    ${If} $5 = 0
      ${ExitDo}
    ${EndIf}
    System::Call 'advapi32::CryptHashData(p r3, p r4, i r5, i 0) i .r2'
    ${If} $2 = 0
      Goto done
    ${EndIf}
  ${Loop}
  ; HP_HASHVAL: 32 bytes.
  System::Call 'advapi32::CryptGetHashParam(p r3, i 2, p r4, *i 32 r5, i 0) i .r2'
  ${If} $2 = 0
  ${OrIf} $5 <> 32
    Goto done
  ${EndIf}
  StrCpy $2 0
  StrCpy $6 ""
  ${Do}
    IntPtrOp $5 $4 + $2
    System::Call '*$5(&i1 .r5)'
    IntOp $5 $5 & 0xFF
    IntFmt $5 "%02x" $5
    StrCpy $6 "$6$5"
    IntOp $2 $2 + 1
  ${LoopUntil} $2 = 32
  StrCpy $R1 $6
done:
  ${If} $4 P<> 0
    System::Free $4
  ${EndIf}
  ${If} $3 P<> 0
    System::Call 'advapi32::CryptDestroyHash(p r3)'
  ${EndIf}
  ${If} $1 P<> 0
    System::Call 'advapi32::CryptReleaseContext(p r1, i 0)'
  ${EndIf}
  ${If} $0 P<> -1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $R1: 1 when the product database in $INSTDIR is a sample an installer put there (this one's, or
; the one recorded by the installation it replaces), else empty: then it is the technician's own.
Function ${un}DatabaseIsSample
  Push $R0
  Push $0
  StrCpy $R0 "$INSTDIR\${SAMPLE_DATABASE}"
  Call ${un}FileSha256
  ReadRegStr $0 HKLM "${PRODUCT_KEY}" "SampleDatabaseSha256"
  ${If} $R1 == ""
    ; Unreadable: treated as the technician's.
  ${ElseIf} $R1 == "${SAMPLE_DATABASE_SHA256}"
  ${OrIf} $R1 == $0
    StrCpy $R1 1
  ${Else}
    StrCpy $R1 ""
  ${EndIf}
  Pop $0
  Pop $R0
FunctionEnd

; $R1: 1 when a Dravik started from $INSTDIR is running. A running program's file cannot be opened
; for writing, on Windows as under Wine; renaming it would succeed on Windows, so that is no sign.
Function ${un}DravikRunning
  Push $0
  Push $1
  StrCpy $R1 ""
  ; GENERIC_WRITE, sharing everything, OPEN_EXISTING: nothing is made when it is not there.
  System::Call 'kernel32::CreateFileW(w "$INSTDIR\dravik.exe", i 0x40000000, i 7, p 0, i 3, i 0, p 0) p .r0 ?e'
  Pop $1
  ${If} $0 P<> -1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${ElseIf} $1 = 32  ; ERROR_SHARING_VIOLATION
  ${OrIf} $1 = 33    ; ERROR_LOCK_VIOLATION
    ; (A read-only dravik.exe, ERROR_ACCESS_DENIED, is no sign: writing it then stops the
    ; installation with the system's own message.)
    StrCpy $R1 1
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Asks until Dravik is closed; $R1: 1 when the technician cancelled (a silent run cancels at once).
Function ${un}WaitForDravik
  ${Do}
    Call ${un}DravikRunning
    ${If} $R1 != 1
      StrCpy $R1 ""
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Close Dravik and try again.$\r$\n$\r$\n$INSTDIR\dravik.exe is running." /SD IDCANCEL IDRETRY retry
    StrCpy $R1 1
    Return
  retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro DRAVIK_SHARED_FUNCTIONS ""
!insertmacro DRAVIK_SHARED_FUNCTIONS "un."

; ---- Installer ----------------------------------------------------------------------------------

!include /CHARSET=UTF8 "${LISTS}\shipped.nsh"

; $R0: a path. $R1: the same path made whole (no "..", "\" separators, no trailing "\").
Function FullPath
  System::Call 'kernel32::GetFullPathNameW(w R0, i ${NSIS_MAX_STRLEN}, w .R1, p 0) i .r9'
  ${If} $9 = 0
  ${OrIf} $9 >= ${NSIS_MAX_STRLEN}
    StrCpy $R1 $R0
  ${EndIf}
  ${Do}
    StrCpy $9 $R1 1 -1
    StrLen $8 $R1
    ${If} $9 != "\"
    ${OrIf} $8 <= 3
      ${ExitDo}
    ${EndIf}
    StrCpy $R1 $R1 -1
  ${Loop}
FunctionEnd

; $R1: 1 when $R2 is the folder $R3 or lies inside it (names compared without regard to case).
Function IsSameOrInside
  StrCpy $R1 ""
  ${If} $R3 == ""
    Return
  ${EndIf}
  StrLen $9 $R3
  StrCpy $8 $R2 $9
  StrCpy $7 $R2 1 $9
  ${If} $8 == $R3
    ${If} $7 == ""
    ${OrIf} $7 == "\"
      StrCpy $R1 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; Makes $INSTDIR whole; $R9: why it cannot be the install folder, or empty when it can.
Function CheckInstallFolder
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  StrCpy $R9 ""
  ${If} $INSTDIR == ""
    StrCpy $R9 "Choose a folder for Dravik, such as $PROGRAMFILES64\Dravik."
    Goto done
  ${EndIf}
  StrCpy $R0 $INSTDIR
  Call FullPath
  StrCpy $INSTDIR $R1
  StrCpy $R2 $R1
  StrCpy $9 $R2 2 1
  StrLen $8 $R2
  ${If} $9 == ":\"
  ${AndIf} $8 <= 3
    StrCpy $R9 "$INSTDIR is the top of a drive. Choose a folder of its own for Dravik, such as $PROGRAMFILES64\Dravik."
    Goto done
  ${EndIf}
  ; The main data folder: by its name, its short name and DRAVIK_DATA_DIR, which moves it.
  StrCpy $R3 "${MAIN_DATA_FOLDER}"
  Call IsSameOrInside
  ${If} $R1 != 1
    System::Call 'kernel32::GetShortPathNameW(w "${MAIN_DATA_FOLDER}", w .R3, i ${NSIS_MAX_STRLEN}) i .r9'
    ${If} $9 = 0
      StrCpy $R3 ""
    ${EndIf}
    Call IsSameOrInside
  ${EndIf}
  ${If} $R1 != 1
    ReadEnvStr $R0 "DRAVIK_DATA_DIR"
    ${If} $R0 != ""
      Call FullPath
      StrCpy $R3 $R1
      Call IsSameOrInside
    ${EndIf}
  ${EndIf}
  ${If} $R1 == 1
    StrCpy $R9 "$INSTDIR is in Dravik's data folder ${MAIN_DATA_FOLDER}, which holds your protocols, settings, backups and reports. Choose another folder for the program, such as $PROGRAMFILES64\Dravik."
    Goto done
  ${EndIf}
  StrCpy $R0 $WINDIR
  Call FullPath
  StrCpy $R3 $R1
  Call IsSameOrInside
  ${If} $R1 == 1
    StrCpy $R9 "$INSTDIR is in the Windows folder. Choose another folder for Dravik, such as $PROGRAMFILES64\Dravik."
  ${EndIf}
done:
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

; $R9: the newer version installed in $INSTDIR, or empty.
Function NewerInstalled
  StrCpy $R9 ""
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 == $INSTDIR
  ${AndIf} $1 != ""
    ${VersionCompare} $1 "${VERSION}" $2
    ${If} $2 = 1
      StrCpy $R9 $1
    ${EndIf}
  ${EndIf}
FunctionEnd

; $R1: 1 when installing over a newer version is refused (a silent run refuses).
Function RefuseDowngrade
  StrCpy $R1 ""
  Call NewerInstalled
  ${If} $R9 != ""
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Dravik $R9 is installed in $INSTDIR, newer than this Dravik ${VERSION}.$\r$\n$\r$\nReplace it with the older version?" /SD IDNO IDYES keep
    StrCpy $R1 1
  keep:
  ${EndIf}
FunctionEnd

; The folder named by /D= is the install folder, as the technician wrote it. NSIS itself passes
; over a /D= in quotes (as PowerShell writes one with a space in it) and one naming the top of a
; drive, and would install into the default folder instead; the command line as Windows passed it
; still holds the name.
Function TakeFolderOption
  System::Call 'kernel32::GetCommandLineW() w .r0'
  ClearErrors
  ${WordFindS} $0 "/D=" "E-1}" $1
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    StrCpy $2 $1 1 -1
    ${If} $2 != '"'
    ${AndIf} $2 != " "
      ${ExitDo}
    ${EndIf}
    StrCpy $1 $1 -1
  ${Loop}
  StrCpy $INSTDIR $1
FunctionEnd

Function .onInit
  SetRegView 64
  Call TakeFolderOption
  ${IfNot} ${Silent}
    Return
  ${EndIf}
  ; Silent runs have no pages: the folder is checked here, before anything is written.
  Call CheckInstallFolder
  ${If} $R9 != ""
    SetErrorLevel ${EXIT_FOLDER_REFUSED}
    Quit
  ${EndIf}
  Call RefuseDowngrade
  ${If} $R1 == 1
    SetErrorLevel ${EXIT_NEWER_INSTALLED}
    Quit
  ${EndIf}
  Call WaitForDravik
  ${If} $R1 == 1
    SetErrorLevel ${EXIT_DRAVIK_RUNNING}
    Quit
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckInstallFolder
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONSTOP $R9
    Abort
  ${EndIf}
  Call RefuseDowngrade
  ${If} $R1 == 1
    Abort
  ${EndIf}
  Call WaitForDravik
  ${If} $R1 == 1
    Abort
  ${EndIf}
FunctionEnd

; $R0: a name from an old installation's list. $R1: 1 when it is a plain name below the install
; folder (no drive, no leading "\", no ".."), else empty: the list is only ever followed downwards.
Function IsPlainRelativeName
  StrCpy $R1 ""
  StrLen $9 $R0
  ${If} $9 = 0
    Return
  ${EndIf}
  StrCpy $8 0
  ${Do}
    StrCpy $7 $R0 1 $8
    StrCpy $6 $R0 2 $8
    ${If} $7 == ":"
    ${OrIf} $7 == "/"
    ${OrIf} $6 == ".."
      Return
    ${EndIf}
    ${If} $8 = 0
    ${AndIf} $7 == "\"
      Return
    ${EndIf}
    IntOp $8 $8 + 1
  ${LoopUntil} $8 >= $9
  StrCpy $R1 1
FunctionEnd

; Removes the files of the installation being replaced that this version no longer ships, then
; their folders when empty. $R0: the old installation's list.
Function RemoveNoLongerShipped
  ClearErrors
  FileOpen $5 $R0 r
  ${If} ${Errors}
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    FileReadUTF16LE $5 $R0
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${TrimNewLines} $R0 $R0
    Call IsPlainRelativeName
    ${If} $R1 != 1
      ${Continue}
    ${EndIf}
    Call IsShipped
    ${If} $R1 == 1
    ${OrIf} $R0 == "${SAMPLE_DATABASE}"
      ${Continue}
    ${EndIf}
    Delete "$INSTDIR\$R0"
    DetailPrint "Removed $R0: no longer part of Dravik"
    ${Do}
      ${GetParent} $R0 $R0
      ${If} $R0 == ""
        ${ExitDo}
      ${EndIf}
      RMDir "$INSTDIR\$R0"
    ${Loop}
  ${Loop}
  FileClose $5
FunctionEnd

Section "Dravik"
  ; Checked once more: Dravik may have been started since the folder page.
  Call WaitForDravik
  ${If} $R1 == 1
    SetErrorLevel ${EXIT_DRAVIK_RUNNING}
    Abort "Dravik is running; nothing was changed."
  ${EndIf}
  InitPluginsDir
  StrCpy $R5 ""
  ${If} ${FileExists} "$INSTDIR\${FILE_LIST}"
    CopyFiles /SILENT "$INSTDIR\${FILE_LIST}" "$PLUGINSDIR\old-files.txt"
    StrCpy $R5 "$PLUGINSDIR\old-files.txt"
  ${EndIf}

  SetOutPath "$INSTDIR"
  StrCpy $R1 1
  ${If} ${FileExists} "$INSTDIR\${SAMPLE_DATABASE}"
    Call DatabaseIsSample
  ${EndIf}
  ${If} $R1 == 1
    File "${SAMPLE_DATABASE_SOURCE}"
  ${Else}
    DetailPrint "Kept your product database $INSTDIR\${SAMPLE_DATABASE}"
  ${EndIf}
  !include /CHARSET=UTF8 "${LISTS}\install-files.nsh"

  ${If} $R5 != ""
    StrCpy $R0 $R5
    Call RemoveNoLongerShipped
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${PRODUCT_KEY}" "SampleDatabaseSha256" "${SAMPLE_DATABASE_SHA256}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Dravik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Dravik developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dravik.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetShellVarContext all
  ; Started in its own folder, where the product database is.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Dravik.lnk" "$INSTDIR\dravik.exe" "" "$INSTDIR\dravik.ico" 0
SectionEnd

; ---- Uninstaller --------------------------------------------------------------------------------

Function un.onInit
  SetRegView 64
  Call un.WaitForDravik
  ${If} $R1 == 1
    SetErrorLevel ${EXIT_DRAVIK_RUNNING}
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Dravik may have been started since the uninstaller was.
  Call un.WaitForDravik
  ${If} $R1 == 1
    SetErrorLevel ${EXIT_DRAVIK_RUNNING}
    Abort "Dravik is running; nothing was changed."
  ${EndIf}
  SetShellVarContext all
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ; The Start-menu entry and the registry describe this folder's installation only when they say so.
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\Dravik.lnk"
  ${EndIf}
  Call un.DatabaseIsSample
  ${If} $R1 == 1
    Delete "$INSTDIR\${SAMPLE_DATABASE}"
  ${EndIf}
  !include /CHARSET=UTF8 "${LISTS}\uninstall-files.nsh"
  Delete "$INSTDIR\${FILE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $0 == $INSTDIR
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${PRODUCT_KEY}"
  ${EndIf}
SectionEnd
