; The Windows installer: the programs, their documents, a Start-menu folder and an uninstaller,
; for the current user or for every user of the machine. Built by CMake (the orvdsc_installer
; target) with makensis, which is given:
;   VERSION     the project's version (1.0.0)
;   BIN_DIR     the built executables
;   SOURCE_DIR  the source tree (documents, icon)
;   OUT_FILE    the installer to write
;
; Silent use: setup.exe /S [/CurrentUser | /AllUsers] [/D=directory]; the uninstaller takes /S
; and is registered with the mode it was installed in. Without a switch the installer installs
; for every user when it may, else for the current user.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Embedded Webserver Discovery"
!define PUBLISHER "Embedded Webserver Discovery developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orvdsc"
!define SETTINGS_KEY "Software\orvdsc"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileDescription "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright (c) 2026 The Embedded Webserver Discovery authors"

; Per-user or per-machine: MultiUser chooses the folder (Program Files, or the user's own
; programs folder), the shell folders and the registry root (SHCTX) for each mode.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${SOURCE_DIR}\resources\icons\orvdsc.ico"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; What ships. Each line installs one executable (and removes it again); a program with a
; Start-menu name also gets an entry there. The discovery window joins with one line:
;   !insertmacro ${action} orvdsc.exe "${PRODUCT}"
!macro Programs action
  !insertmacro ${action} orvdsc.exe "${PRODUCT}"
  !insertmacro ${action} orvdsc-scan.exe ""
  !insertmacro ${action} orvdsc-responder.exe ""
  !insertmacro ${action} orvdsc-tmplc.exe ""
!macroend

!macro InstallProgram file menuName
  File "${BIN_DIR}\${file}"
  !if "${menuName}" != ""
    CreateShortCut "${MENU_FOLDER}\${menuName}.lnk" "$INSTDIR\${file}"
  !endif
!macroend

!macro RemoveProgram file menuName
  Delete "$INSTDIR\${file}"
  !if "${menuName}" != ""
    Delete "${MENU_FOLDER}\${menuName}.lnk"
  !endif
!macroend

; The documents, by their names in the source tree and in the installation.
!macro Documents action
  !insertmacro ${action} "README.md" "README.md"
  !insertmacro ${action} "docs\tools.md" "tools.md"
  !insertmacro ${action} "docs\template-syntax.md" "template-syntax.md"
  !insertmacro ${action} "resources\about\about.txt" "about.txt"
!macroend

!macro InstallDocument source name
  File "/oname=$INSTDIR\docs\${name}" "${SOURCE_DIR}\${source}"
!macroend

!macro RemoveDocument source name
  Delete "$INSTDIR\docs\${name}"
!macroend

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  CreateDirectory "${MENU_FOLDER}"
  !insertmacro Programs InstallProgram
  File "/oname=$INSTDIR\orvdsc.ico" "${SOURCE_DIR}\resources\icons\orvdsc.ico"
  CreateDirectory "$INSTDIR\docs"
  !insertmacro Documents InstallDocument

  ; The tools are console programs: a command prompt in their folder, and their manual.
  CreateShortCut "${MENU_FOLDER}\Discovery tools (command prompt).lnk" "$SYSDIR\cmd.exe" \
    '/k cd /d "$INSTDIR"' "$INSTDIR\orvdsc.ico"
  CreateShortCut "${MENU_FOLDER}\Discovery tools manual.lnk" "$WINDIR\notepad.exe" \
    '"$INSTDIR\docs\tools.md"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe" \
    "/$MultiUser.InstallMode"

  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvdsc.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes exactly what was installed; a folder that still holds anything else stays.
Section "Uninstall"
  !insertmacro Programs RemoveProgram
  !insertmacro Documents RemoveDocument
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\orvdsc.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${MENU_FOLDER}\Discovery tools (command prompt).lnk"
  Delete "${MENU_FOLDER}\Discovery tools manual.lnk"
  Delete "${MENU_FOLDER}\Uninstall ${PRODUCT}.lnk"
  RMDir "${MENU_FOLDER}"

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
SectionEnd
