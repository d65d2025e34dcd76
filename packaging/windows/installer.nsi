; The Windows installer of Tonvell: one user's own, without administrator
; rights. The program goes to the user's programs folder
; (%LOCALAPPDATA%\Programs\Tonvell), the Start menu gets an entry that
; starts it through its launcher in %APPDATA%\Tonvell, and "Apps and
; features" lists it as 톤벨 with its uninstaller. The uninstaller removes
; what was installed and nothing else: the player's records stay.
;
; Neither replaces nor removes the files of a game that is running from the
; folder: Windows keeps a running program and its DLLs from being written
; or deleted, so each first opens every installed file for writing, and
; while one cannot be opened asks the player to close the game (retry or
; cancel). Silent (/S), or on cancel, it ends with exit code 2 and has
; changed nothing. The uninstaller reports success only when every
; installed file is gone; otherwise it keeps its Start-menu entry, itself
; and its key, so that it can be run again.
;
; makensis -DVERSION=1.0.0 -DSTAGE=<folder> -DOUTFILE=<exe>
;          -DUNINSTALL_LIST=<nsh> -DICON=<ico> -DNOTICE=<txt> installer.nsi
; (packaging/windows/make-installer.sh)
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written ends the install (retry or cancel): never
; a folder of two versions.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "톤벨"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonvell"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tonvell"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} 설치"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tonvell-launcher.exe"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM " "

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${NOTICE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "English"

LangString GameRunning ${LANG_KOREAN} "톤벨이 실행 중입니다. 톤벨을 닫은 다음 다시 시도하십시오.$\r$\n$\r$\n사용 중인 파일: $0"
LangString GameRunning ${LANG_ENGLISH} "Tonvell is running. Close Tonvell, then choose Retry.$\r$\n$\r$\nFile in use: $0"
LangString NotRemoved ${LANG_KOREAN} "다음 파일을 지우지 못했습니다: $0$\r$\n톤벨을 닫은 다음 제거를 다시 실행하십시오."
LangString NotRemoved ${LANG_ENGLISH} "Could not remove: $0$\r$\nClose Tonvell, then run the uninstaller again."

; The installed files (make-installer.sh lists them: TONVELL_EACH_FILE and
; TONVELL_EACH_DIR, each file or folder given to the macro named).
!include "${UNINSTALL_LIST}"

; $0: the first installed file in $INSTDIR that cannot be opened for
; writing (a running program or a DLL it has loaded), or "".
!macro TONVELL_IF_BUSY name
  StrCmp $0 "" 0 +8
  IfFileExists "$INSTDIR\${name}" 0 +7
  ClearErrors
  FileOpen $1 "$INSTDIR\${name}" a
  IfErrors 0 +3
  StrCpy $0 "${name}"
  Goto +2
  FileClose $1
!macroend
; $0: the first installed file still in $INSTDIR, or "".
!macro TONVELL_IF_LEFT name
  StrCmp $0 "" 0 +3
  IfFileExists "$INSTDIR\${name}" 0 +2
  StrCpy $0 "${name}"
!macroend
!macro TONVELL_DELETE name
  Delete "$INSTDIR\${name}"
!macroend
!macro TONVELL_RMDIR name
  RMDir "$INSTDIR\${name}"
!macroend

; Waits, asking, until no installed file is in use; on cancel (and always when
; silent) the install or uninstall ends here with exit code 2.
!macro TONVELL_WAIT_FOR_GAME un
Function ${un}WaitForGame
  retry:
    StrCpy $0 ""
    !insertmacro TONVELL_EACH_FILE TONVELL_IF_BUSY
    StrCmp $0 "" free
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRunning)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  free:
FunctionEnd
!macroend
!insertmacro TONVELL_WAIT_FOR_GAME ""
!insertmacro TONVELL_WAIT_FOR_GAME "un."

Section
  SetShellVarContext current
  Call WaitForGame
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The Start-menu entry starts the launcher, which makes the data folder
  ; %APPDATA%\Tonvell when it is missing and starts the game there. (The
  ; shortcut's working folder is the program folder, which is always there.)
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tonvell-launcher.exe" "" \
    "$INSTDIR\Tonvell.exe" 0 SW_SHOWNORMAL "" "${PRODUCT}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tonvell.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tonvell developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForGame
  ; The installed files by name: a Database.txt or scale.mp3 of a player who
  ; started Tonvell.exe in this folder stays, and so does the folder then.
  !insertmacro TONVELL_EACH_FILE TONVELL_DELETE
  StrCpy $0 ""
  !insertmacro TONVELL_EACH_FILE TONVELL_IF_LEFT
  StrCmp $0 "" gone
    ; Something took a file in the meantime: the entry, the uninstaller and
    ; its key stay for another try.
    MessageBox MB_OK|MB_ICONSTOP "$(NotRemoved)" /SD IDOK
    SetErrorLevel 2
    Quit
  gone:
  !insertmacro TONVELL_EACH_DIR TONVELL_RMDIR
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
