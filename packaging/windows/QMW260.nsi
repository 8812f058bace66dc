; The installer of QMW260 for Windows: one user's own, asking for no rights beyond theirs. It
; installs the 64-bit program on 64-bit Windows and the 32-bit one elsewhere into
; %LOCALAPPDATA%\Programs\QMW260, a Start-menu shortcut that starts the program in
; %LOCALAPPDATA%\QMW260 (the program keeps its settings file in its working directory, which
; must be a folder the user can write), and the entry in Apps & features. /S installs and
; uninstalls silently. The uninstaller keeps the settings file unless asked to remove it: on
; its components page, or with /REMOVESETTINGS.
;
; A running QMW260 holds a mutex (RUNNING_MUTEX). Before they change anything, the installer
; and the uninstaller look for it and ask that QMW260 be closed (Retry, Cancel); silently, or
; after Cancel, they change nothing and end with status 2 (EXIT_RUNNING). An install into
; another folder first removes the copy that the uninstall entry names. The uninstaller runs in
; its install folder when started with _?=<that folder> (as the uninstall entry starts it), so
; that whoever starts it can wait for it; its own file, which it cannot delete while it runs,
; goes with the folder once it has ended (REMOVE_WHEN_ENDED). Started without _?=, it runs from
; a copy that NSIS makes in Temp, which goes likewise.
;
; Built by scripts/package:
;   makensis -DRELEASE=release.nsh -DPROGRAM64=QMW260.exe -DPROGRAM32=QMW260.exe
;            -DLICENSE_TXT=LICENSE.txt -DDIST=dir QMW260.nsi
; (release.nsh: the version, the publisher and the mutex's name, written by CMake into each
; Windows build.)

Unicode true
!include "${RELEASE}"
!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include Sections.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QMW260"
!define SETTINGS_DIR "$LOCALAPPDATA\QMW260"
!define SETTINGS_FILE "QMW260ini.txt"
!define SHORTCUT "$SMPROGRAMS\QMW260.lnk"
!define EXIT_RUNNING 2
!define SYNCHRONIZE 0x00100000

Name "QMW260 ${VERSION}"
BrandingText "QMW260 ${VERSION}"
OutFile "${DIST}/QMW260-${VERSION}-setup.exe"
RequestExecutionLevel user
; Drawn for the screen's DPI rather than stretched into a blur by Windows.
ManifestDPIAware true
InstallDir "$LOCALAPPDATA\Programs\QMW260"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
; No file times in the installer, so that a rebuild from the same files gives the same bytes.
SetDateSave off

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "QMW260"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "QMW260 ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}. MIT License."

!define MUI_ICON "..\icons\com.example.QMW260.ico"
!define MUI_UNICON "..\icons\com.example.QMW260.ico"
!define MUI_ABORTWARNING
; The description under the list, which leaves the list the page's whole width for its names.
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_WELCOMEPAGE_TEXT "This installs QMW260 ${VERSION} for you alone, no administrator \
  rights needed: the program goes into a folder of yours, with a shortcut in your Start \
  menu.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_TXT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "The settings file is kept unless it is ticked here."
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.HideSpaceRequired
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Waits until no QMW260 runs, asking the user to close it; on Cancel, or at once when silent,
; ends the (un)installation with EXIT_RUNNING before anything has changed.
!macro CLOSE_RUNNING_PROGRAM PREFIX WHAT
Function ${PREFIX}CloseRunningProgram
  ${Do}
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "QMW260 is running, and its \
        files cannot be ${WHAT} while it runs.$\r$\n$\r$\nQuit QMW260, then click Retry. \
        Cancel leaves everything as it is." /SD IDCANCEL IDCANCEL`
      SetErrorLevel ${EXIT_RUNNING}
      Abort "QMW260 is running: nothing was changed."
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM "" "replaced"
!insertmacro CLOSE_RUNNING_PROGRAM "un." "removed"

; The uninstaller's own file cannot be deleted while it runs: the system's cmd.exe, hidden,
; deletes it once the uninstaller has ended and then runs THEN, which removes the folders left
; empty, until GONE is gone; it tries once a second, for up to an hour. A file just deleted may
; stay in its folder for a moment while the system lets go of it, so a folder that could not be
; removed yet is tried again.
!macro REMOVE_WHEN_ENDED FILE THEN GONE
  SetOutPath "$TEMP"  ; its working directory, which it could not remove
  ExecShell "" "$SYSDIR\cmd.exe" '/d /v:off /q /c for /l %i in (1,1,3600) do ( \
    del /f /q "${FILE}" 2>nul & (if not exist "${FILE}" (${THEN})) & \
    (if not exist "${GONE}" exit) & ping -n 2 127.0.0.1 >nul)' SW_HIDE
!macroend

Section "-Before anything changes"
  Call CloseRunningProgram
  Call RemoveCopyElsewhere
  Call WaitForEarlierUninstall
SectionEnd

; One of these two is installed (.onInit), so that the space required is that of one program.
Section "-QMW260 for 64-bit Windows" SecProgram64
  SetOutPath "$INSTDIR"
  File "/oname=QMW260.exe" "${PROGRAM64}"
SectionEnd

Section "-QMW260 for 32-bit Windows" SecProgram32
  SetOutPath "$INSTDIR"
  File "/oname=QMW260.exe" "${PROGRAM32}"
SectionEnd

Section "-Licence, uninstaller, shortcut and uninstall entry" SecRest
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE_TXT}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut's working directory is the output path when it is made.
  CreateDirectory "${SETTINGS_DIR}"
  SetOutPath "${SETTINGS_DIR}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\QMW260.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "QMW260"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QMW260.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; In its folder (_?=), so that whoever starts it can wait for it to end.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
  ${If} ${RunningX64}
    !insertmacro UnselectSection ${SecProgram32}
  ${Else}
    !insertmacro UnselectSection ${SecProgram64}
  ${EndIf}
  ; The uninstaller counts in the space required too; its size is known once it is written.
  InitPluginsDir
  WriteUninstaller "$PLUGINSDIR\Uninstall.exe"
  FileOpen $0 "$PLUGINSDIR\Uninstall.exe" r
  FileSeek $0 0 END $1
  FileClose $0
  Delete "$PLUGINSDIR\Uninstall.exe"
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024
  SectionGetSize ${SecRest} $0
  IntOp $0 $0 + $1
  SectionSetSize ${SecRest} $0
FunctionEnd

; An install into another folder than the uninstall entry's first removes the copy there, with
; its own uninstaller, keeping the settings file: one copy, one entry.
Function RemoveCopyElsewhere
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIf} $0 == $INSTDIR
  ${OrIfNot} ${FileExists} "$0\Uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the copy of QMW260 in $0"
  ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
  ; An uninstaller started in its folder may leave its own file there.
  Delete "$0\Uninstall.exe"
  RMDir "$0"
  ${If} ${FileExists} "$0\QMW260.exe"
    Abort "The copy of QMW260 in $0 could not be removed (status $1)."
  ${EndIf}
FunctionEnd

; An uninstall that has just ended in this folder leaves its uninstaller's file to cmd.exe for a
; moment (REMOVE_WHEN_ENDED): it is waited for, so that it does not take the new one with it.
Function WaitForEarlierUninstall
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${OrIfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
    Return
  ${EndIf}
  ${For} $1 1 50
    ${IfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
      ; cmd.exe removes the folder in the same breath.
      Sleep 500
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
FunctionEnd

; From the finish page: started as the shortcut starts it.
Function StartProgram
  SetOutPath "${SETTINGS_DIR}"
  Exec '"$INSTDIR\QMW260.exe"'
FunctionEnd

Section "un.QMW260" UnSecProgram
  SectionIn RO
  SetOutPath "$TEMP"  ; the working directory, which could not be removed, out of the way
  Call un.CloseRunningProgram
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\QMW260.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"  ; only when nothing else is in it
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Started in its folder, the uninstaller cannot delete its own file while it runs.
  ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
    !insertmacro REMOVE_WHEN_ENDED "$INSTDIR\Uninstall.exe" \
      'rd "$INSTDIR" 2>nul & rd "$LOCALAPPDATA\Programs" 2>nul' \
      "$INSTDIR\Uninstall.exe"
  ${EndIf}
SectionEnd

Section /o "un.My settings (${SETTINGS_FILE})" UnSecSettings
  Delete "${SETTINGS_DIR}\${SETTINGS_FILE}"
SectionEnd

; The settings folder goes with the settings file, and stays while the file is kept.
Section "-un.Settings folder"
  RMDir "${SETTINGS_DIR}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecProgram} \
    "The program, its Start-menu shortcut and its entry in Apps: always removed."
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecSettings} \
    "Your window's place, size and colours. Kept for a later install unless ticked."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function un.onInit
  ; Started without _?=, the uninstaller runs from a copy that NSIS makes in Temp (in a folder
  ; that other programs' uninstallers share).
  ${If} $EXEDIR != $INSTDIR
    !insertmacro REMOVE_WHEN_ENDED "$EXEPATH" 'rd "$EXEDIR" 2>nul' "$EXEDIR"
  ${EndIf}
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd

Function un.HideSpaceRequired
  ShowWindow $mui.ComponentsPage.SpaceRequired ${SW_HIDE}
FunctionEnd
