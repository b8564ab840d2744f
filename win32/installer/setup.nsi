; mission-addon-setup.exe: puts the add-on's files into the game's folder and takes them out
; again, giving back whatever it replaced. Compiled by makensis through CPack's NSIS generator
; (NSIS.template.in defines ADDON_FILES, ADDON_OUTFILE, ADDON_VERSION and ADDON_LIST, the file
; setup-files.nsh that the configure step makes from the game files).
;
; In the game's folder it keeps:
;   uninstall-mission-addon.exe   the uninstaller
;   uninstall-mission-addon.ini   [files] NAME=SIZE CRC32 of each file it wrote, as written;
;                                 [backup] NAME=the copy of the file it replaced, in
;   mission-addon-backup\         the files that were there before and were not ours
; Silent: /S /D=FOLDER [/FORCE]; exit code 0 installed, 2 no gamehost.exe in FOLDER (nothing
; written; /FORCE installs anyway), 1 any other failure.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include "${ADDON_LIST}"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MissionAddon"
!define UNINSTALLER "uninstall-mission-addon.exe"
!define RECORD "uninstall-mission-addon.ini"
!define BACKUP "mission-addon-backup"
!define PUBLISHER "Mission add-on team"

Name "$(AddonName)"
OutFile "${ADDON_OUTFILE}"
; Empty: a folder that holds no game is never suggested.
InstallDir ""
BrandingText "${PUBLISHER} ${ADDON_VERSION}"
ShowInstDetails show
ShowUninstDetails show

Var Force     ; 1: /FORCE, install where no gamehost.exe is
Var Missing   ; what the chosen folder lacks, one line each
Var Left      ; files the uninstaller leaves, one line each
Var Size      ; bytes of the game files written, for the list of installed programs
Var Created   ; 1: the game's folder did not exist (only with /FORCE)
Var BackupNote ; on the finish page: where the replaced files went

!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(FolderText)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(FolderLabel)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ConfirmFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: the language of a system that is not Chinese.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!include "${__FILEDIR__}\strings.nsh"

; --- shared by installer and uninstaller ---------------------------------------------------

; Simplified Chinese wherever the system's language is Chinese, English elsewhere.
!macro PickLanguage
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  IntOp $0 $0 & 0x3FF
  ${If} $0 = 4
    StrCpy $LANGUAGE 2052
  ${Else}
    StrCpy $LANGUAGE 1033
  ${EndIf}
!macroend

; Push PATH, call; pops "SIZE CRC32" of the file, or "" when it cannot be read. The CRC is the
; system's own (ntdll), the same at install and at uninstall.
!macro FileSumFunction un
Function ${un}FileSum
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r1'
  StrCpy $0 ""
  ${If} $1 <> -1
    System::Call 'kernel32::GetFileSize(p r1, p 0) i .r2'
    IntOp $3 $2 + 1
    System::Alloc $3
    Pop $3
    System::Call 'kernel32::ReadFile(p r1, p r3, i r2, *i .r4, p 0) i .r0'
    ${If} $0 <> 0
    ${AndIf} $4 = $2
      System::Call 'ntdll::RtlComputeCrc32(i 0, p r3, i r2) i .r4'
      StrCpy $0 "$2 $4"
    ${Else}
      StrCpy $0 ""
    ${EndIf}
    System::Free $3
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FileSumFunction ""
!insertmacro FileSumFunction "un."

; A file, not a folder of that name.
!macro _IsFile _a _b _t _f
  !insertmacro _LOGICLIB_TEMP
  StrCpy $_LOGICLIB_TEMP 0
  IfFileExists `${_b}\*.*` +3 0
  IfFileExists `${_b}` 0 +2
  StrCpy $_LOGICLIB_TEMP 1
  StrCmp $_LOGICLIB_TEMP 1 `${_t}` `${_f}`
!macroend
!define IsFile `"" IsFile`

; Copies FROM over TO; sets $0 to 0 when the system refused.
!macro CopyFile FROM TO
  System::Call 'kernel32::CopyFileW(w "${FROM}", w "${TO}", i 0) i .r0'
!macroend

; --- installer ------------------------------------------------------------------------------

Function .onInit
  !insertmacro PickLanguage
  StrCpy $Force 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FORCE" $1
  ${IfNot} ${Errors}
    StrCpy $Force 1
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} ${IsFile} "$EXEDIR\gamehost.exe"
    ${AndIf} ${IsFile} "$EXEDIR\gtc.dat"
      StrCpy $INSTDIR $EXEDIR
    ${Else}
      ; An upgrade: where the earlier version went, if the game is still there.
      ReadRegStr $0 HKLM "${KEY}" InstallLocation
      ${If} $0 != ""
      ${AndIf} ${IsFile} "$0\gamehost.exe"
        StrCpy $INSTDIR $0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} ${Silent}
    ${If} $INSTDIR == ""
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${IfNot} ${IsFile} "$INSTDIR\gamehost.exe"
    ${AndIf} $Force != 1
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ConfirmFolder
  StrCpy $Missing ""
  ${IfNot} ${IsFile} "$INSTDIR\gamehost.exe"
    StrCpy $Missing "$Missing    gamehost.exe  $(WhatHost)$\r$\n"
  ${EndIf}
  ${IfNot} ${IsFile} "$INSTDIR\gtc.dat"
    StrCpy $Missing "$Missing    gtc.dat  $(WhatGlyphs)$\r$\n"
  ${EndIf}
  ${If} $Missing != ""
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(MissingWarning)" IDYES +2
    Abort
  ${EndIf}
FunctionEnd

!macro UndoFile NAME
  Push "${NAME}"
  Call UndoOne
!macroend

; Puts back what this run changed, removes what it added, and ends the setup with exit code 1.
Function Cancel
  DetailPrint "$(RollingBack)"
  !insertmacro ADDON_FOR_EACH_FILE UndoFile
  Push ${UNINSTALLER}
  Call UndoOne
  Push ${RECORD}
  Call UndoOne
  RMDir "$INSTDIR\${BACKUP}"
  ${If} $Created = 1
    RMDir "$INSTDIR"
  ${EndIf}
  SetErrorLevel 1
  Abort "$(Cancelled)"
FunctionEnd

Function UndoOne
  Exch $R0
  Push $0
  Push $R1
  ${If} ${FileExists} "$PLUGINSDIR\old\$R0"
    !insertmacro CopyFile "$PLUGINSDIR\old\$R0" "$INSTDIR\$R0"
  ${Else}
    ReadINIStr $R1 "$PLUGINSDIR\run.ini" placed $R0
    ${If} $R1 == 1
      Delete "$INSTDIR\$R0"
    ${EndIf}
  ${EndIf}
  ReadINIStr $R1 "$PLUGINSDIR\run.ini" backed-up $R0
  ${If} $R1 != ""
    Delete "$INSTDIR\${BACKUP}\$R1"
  ${EndIf}
  Pop $R1
  Pop $0
  Pop $R0
FunctionEnd

; Before anything is written: every file that is there can be written (the game does not hold
; it), else the player retries or cancels.
!macro CheckWritable NAME
  Push "${NAME}"
  Call CheckWritable
!macroend

Function CheckWritable
  Exch $R0
  Push $R1
  ${If} ${FileExists} "$INSTDIR\$R0"
    retry:
    ClearErrors
    FileOpen $R1 "$INSTDIR\$R0" a
    ${If} ${Errors}
      DetailPrint "$(CannotWrite)"
      MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(CannotWrite)" /SD IDCANCEL IDRETRY retry
      Call Cancel
    ${EndIf}
    FileClose $R1
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd

; A copy of what is there, to undo this run; and a backup that stays, of a file not ours.
!macro KeepOld NAME
  Push "${NAME}"
  Call KeepOld
!macroend

Function KeepOld
  Exch $R0
  Push $0
  Push $R1
  Push $R2
  Push $R3
  ; A backup of an earlier install stays recorded, even if the player removed our file since.
  ReadINIStr $R2 "$INSTDIR\${RECORD}" backup $R0
  ${If} ${FileExists} "$INSTDIR\$R0"
    !insertmacro CopyFile "$INSTDIR\$R0" "$PLUGINSDIR\old\$R0"
    ${If} $0 = 0
      DetailPrint "$(CannotRead)"
      Call Cancel
    ${EndIf}
    ReadINIStr $R1 "$INSTDIR\${RECORD}" files $R0
    StrCpy $R3 ""
    ${If} $R1 != ""
      Push "$INSTDIR\$R0"
      Call FileSum
      Pop $R3
    ${EndIf}
    ; Ours, as an earlier install wrote it: nothing to back up, the first backup stays. Anything
    ; else gets a copy under a name of its own, never over one already there.
    ${If} $R1 == ""
    ${OrIf} $R3 != $R1
      StrCpy $R3 $R0
      StrCpy $R1 1
      ${DoWhile} ${FileExists} "$INSTDIR\${BACKUP}\$R3"
        IntOp $R1 $R1 + 1
        StrCpy $R3 "$R0.$R1"
      ${Loop}
      CreateDirectory "$INSTDIR\${BACKUP}"
      !insertmacro CopyFile "$INSTDIR\$R0" "$INSTDIR\${BACKUP}\$R3"
      ${If} $0 = 0
        DetailPrint "$(CannotBackUp)"
        Call Cancel
      ${EndIf}
      WriteINIStr "$PLUGINSDIR\run.ini" backed-up $R0 $R3
      DetailPrint "$(BackedUp)"
      ${If} $R2 == ""
        StrCpy $R2 $R3
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $R2 != ""
    WriteINIStr "$PLUGINSDIR\new\${RECORD}" backup $R0 $R2
  ${EndIf}
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $0
  Pop $R0
FunctionEnd

; Copies a staged file into the game's folder; the player retries or cancels when it cannot.
Function CopyIn
  Exch $R0
  Push $0
  retry:
  !insertmacro CopyFile "$PLUGINSDIR\new\$R0" "$INSTDIR\$R0"
  ${If} $0 = 0
    DetailPrint "$(CannotWrite)"
    MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(CannotWrite)" /SD IDCANCEL IDRETRY retry
    Call Cancel
  ${EndIf}
  WriteINIStr "$PLUGINSDIR\run.ini" placed $R0 1
  Pop $0
  Pop $R0
FunctionEnd

; A game file: copied in, and recorded as it now is on the disk.
!macro PlaceFile NAME
  Push "${NAME}"
  Call PlaceFile
!macroend

Function PlaceFile
  Exch $R0
  Push $R1
  Push $R2
  Push $R0
  Call CopyIn
  Push "$INSTDIR\$R0"
  Call FileSum
  Pop $R1
  ${If} $R1 == ""
    DetailPrint "$(CannotRead)"
    Call Cancel
  ${EndIf}
  WriteINIStr "$PLUGINSDIR\new\${RECORD}" files $R0 $R1
  ${WordFind} $R1 " " "+1" $R2
  IntOp $Size $Size + $R2
  DetailPrint "$(Installed)"
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

!macro StageFile NAME
  File "/oname=${NAME}" "${ADDON_FILES}/${NAME}"
!macroend

Section
  StrCpy $Size 0
  StrCpy $Created 0
  InitPluginsDir
  SetOutPath "$PLUGINSDIR\new"
  !insertmacro ADDON_FOR_EACH_FILE StageFile
  CreateDirectory "$PLUGINSDIR\old"
  ; The working folder must not be the game's: nothing holds it open.
  SetOutPath "$PLUGINSDIR"

  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    CreateDirectory "$INSTDIR"
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "$(CannotMakeFolder)" /SD IDOK
      SetErrorLevel 1
      Abort "$(Cancelled)"
    ${EndIf}
    StrCpy $Created 1
  ${EndIf}

  !insertmacro ADDON_FOR_EACH_FILE CheckWritable
  Push ${UNINSTALLER}
  Call CheckWritable
  Push ${RECORD}
  Call CheckWritable

  ; The record and the uninstaller of an earlier version are ours: copies only, to undo.
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    !insertmacro CopyFile "$INSTDIR\${RECORD}" "$PLUGINSDIR\old\${RECORD}"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    !insertmacro CopyFile "$INSTDIR\${UNINSTALLER}" "$PLUGINSDIR\old\${UNINSTALLER}"
  ${EndIf}
  !insertmacro ADDON_FOR_EACH_FILE KeepOld
  !insertmacro ADDON_FOR_EACH_FILE PlaceFile

  WriteUninstaller "$PLUGINSDIR\new\${UNINSTALLER}"
  Push ${UNINSTALLER}
  Call CopyIn
  FlushINI "$PLUGINSDIR\new\${RECORD}"
  Push ${RECORD}
  Call CopyIn
  ${If} ${FileExists} "$INSTDIR\${BACKUP}\*.*"
    StrCpy $BackupNote "$(BackupNote)"
  ${EndIf}

  WriteRegStr HKLM "${KEY}" DisplayName "$(AddonName)"
  WriteRegStr HKLM "${KEY}" DisplayVersion "${ADDON_VERSION}"
  WriteRegStr HKLM "${KEY}" Publisher "${PUBLISHER}"
  WriteRegStr HKLM "${KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKLM "${KEY}" UninstallString '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${KEY}" QuietUninstallString '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${KEY}" DisplayIcon "$INSTDIR\${UNINSTALLER}"
  IntOp $0 $Size + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD HKLM "${KEY}" EstimatedSize $0
  WriteRegDWORD HKLM "${KEY}" NoModify 1
  WriteRegDWORD HKLM "${KEY}" NoRepair 1
SectionEnd

; --- uninstaller ----------------------------------------------------------------------------

Function un.onInit
  !insertmacro PickLanguage
FunctionEnd

; Before anything is removed: every file of ours that is unchanged can be removed.
!macro un.CheckFile NAME
  Push "${NAME}"
  Call un.CheckFile
!macroend

Function un.CheckFile
  Exch $R0
  Push $R1
  Push $R2
  ReadINIStr $R1 "$INSTDIR\${RECORD}" files $R0
  ${If} $R1 != ""
  ${AndIf} ${FileExists} "$INSTDIR\$R0"
    retry:
    ClearErrors
    FileOpen $R2 "$INSTDIR\$R0" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(CannotRemove)" /SD IDCANCEL IDRETRY retry
      DetailPrint "$(CannotRemove)"
      SetErrorLevel 1
      Abort "$(Cancelled)"
    ${EndIf}
    FileClose $R2
  ${EndIf}
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

; Removes a file of ours if it is still as written, then puts back what it replaced.
!macro un.RemoveFile NAME
  Push "${NAME}"
  Call un.RemoveFile
!macroend

Function un.RemoveFile
  Exch $R0
  Push $R1
  Push $R2
  ReadINIStr $R1 "$INSTDIR\${RECORD}" files $R0
  ${If} $R1 != ""
  ${AndIf} ${FileExists} "$INSTDIR\$R0"
    Push "$INSTDIR\$R0"
    Call un.FileSum
    Pop $R2
    ${If} $R2 == $R1
      Delete "$INSTDIR\$R0"
      DetailPrint "$(Removed)"
    ${Else}
      StrCpy $Left "$Left    $R0$\r$\n"
      DetailPrint "$(Changed)"
    ${EndIf}
  ${EndIf}
  ReadINIStr $R2 "$INSTDIR\${RECORD}" backup $R0
  ${If} $R2 != ""
  ${AndIfNot} ${FileExists} "$INSTDIR\$R0"
    ClearErrors
    Rename "$INSTDIR\${BACKUP}\$R2" "$INSTDIR\$R0"
    ${IfNot} ${Errors}
      DetailPrint "$(Restored)"
    ${EndIf}
  ${EndIf}
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

Section Uninstall
  StrCpy $Left ""
  ${IfNot} ${FileExists} "$INSTDIR\${RECORD}"
    MessageBox MB_OK|MB_ICONSTOP "$(NoRecord)" /SD IDOK
    SetErrorLevel 1
    Abort "$(Cancelled)"
  ${EndIf}
  !insertmacro ADDON_FOR_EACH_FILE un.CheckFile
  !insertmacro ADDON_FOR_EACH_FILE un.RemoveFile
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR\${BACKUP}"
  ReadRegStr $0 HKLM "${KEY}" InstallLocation
  ${If} $0 == $INSTDIR
    DeleteRegKey HKLM "${KEY}"
  ${EndIf}
  ${If} $Left != ""
    MessageBox MB_OK|MB_ICONINFORMATION "$(LeftFiles)" /SD IDOK
  ${EndIf}
SectionEnd
