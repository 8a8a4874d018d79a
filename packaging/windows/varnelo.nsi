; The Windows installer: varnelo.exe for the current user, a Start-menu shortcut and an
; uninstall entry, all in Chinese; nothing is written anywhere else.
;   makensis -DVERSION=1.2 -DPROGRAM=path\to\varnelo.exe -DICON=... -DOUTFILE=... varnelo.nsi
Unicode true
; The default 32-bit stub does nothing under 64-bit Wine, and the program is 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo"

Name "Varnelo"
Caption "Varnelo ${VERSION} 安装"
OutFile "${OUTFILE}"
; Per user: no administrator is needed, and nothing outside the user's own folders changes.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Varnelo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "Varnelo"
VIAddVersionKey /LANG=2052 "FileDescription" "Varnelo 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    File "/oname=varnelo.exe" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\Varnelo.lnk" "$INSTDIR\varnelo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Varnelo 回收站安全清理"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\varnelo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "只永久删除指定日期或天数之前删除到回收站的项目"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\Varnelo.lnk"
    Delete "$INSTDIR\varnelo.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
