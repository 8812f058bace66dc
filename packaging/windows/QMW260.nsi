; The installer of QMW260 for Windows: one user's own, asking for no rights beyond theirs. It
; installs the 64-bit program on 64-bit Windows and the 32-bit one elsewhere into
; %LOCALAPPDATA%\Programs\QMW260, a Start-menu shortcut that starts the program in
; %LOCALAPPDATA%\QMW260 (the program keeps its settings file in its working directory, which
; must be a folder the user can write), and the entry in Apps & features. /S installs and
; uninstalls silently. The uninstaller keeps the settings file unless asked to remove it: on
; its components page, or with /REMOVESETTINGS.
;
; Built by scripts/package:
;   makensis -DRELEASE=release.nsh -DPROGRAM64=QMW260.exe -DPROGRAM32=QMW260.exe
;            -DLICENSE_TXT=LICENSE.txt -DDIST=dir QMW260.nsi
; (release.nsh: the version and the publisher, written by CMake into each Windows build.)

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

Name "QMW260 ${VERSION}"
OutFile "${DIST}/QMW260-${VERSION}-setup.exe"
RequestExecutionLevel user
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
!insertmacro MUI_PAGE_LICENSE "${LICENSE_TXT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "The settings file is kept unless it is ticked here."
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "QMW260" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "/oname=QMW260.exe" "${PROGRAM64}"
  ${Else}
    File "/oname=QMW260.exe" "${PROGRAM32}"
  ${EndIf}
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
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; From the finish page: started as the shortcut starts it.
Function StartProgram
  SetOutPath "${SETTINGS_DIR}"
  Exec '"$INSTDIR\QMW260.exe"'
FunctionEnd

Section "un.QMW260" UnSecProgram
  SectionIn RO
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\QMW260.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"  ; only when nothing else is in it
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.My settings (${SETTINGS_FILE})" UnSecSettings
  Delete "${SETTINGS_DIR}\${SETTINGS_FILE}"
SectionEnd

; The settings folder goes with the settings file, and stays while the file is kept.
Section "-un.Settings folder"
  RMDir "${SETTINGS_DIR}"
SectionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
