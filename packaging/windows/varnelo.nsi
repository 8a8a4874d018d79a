; The Windows installer: varnelo.exe and varnelo-purge for the current user, a Start-menu
; shortcut and an uninstall entry, all in Chinese, and when asked a daily task of the user's own
; that clears the Recycle Bin; nothing is written anywhere else.
;   makensis -DVERSION=1.2 -DPROGRAM=path\to\varnelo.exe -DPURGE=path\to\varnelo-purge.exe
;            -DPURGEW=path\to\varnelo-purgew.exe -DICON=... -DOUTFILE=... varnelo.nsi
; Silently, the daily task is asked for by /DAILYPURGE=N (a count of the window's days list)
; and, with it, /MAXSIZE=SIZE (a size of the page's list); without them an earlier choice stays.
Unicode true
; The default 32-bit stub does nothing under 64-bit Wine, and the program is 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo"
; The task's folder and name in the Task Scheduler, ASCII so that any console can name it.
!define TASK_NAME "Varnelo\varnelo-purge"
; The window's days list, and the limits the page offers.
!define DAYS_CHOICES "10 15 30 60 180"
!define SIZE_CHOICES "1G 2G 5G 10G 20G 50G"

Name "Varnelo"
Caption "Varnelo ${VERSION} 安装"
; Not NSIS's own version at the foot of every page.
BrandingText "Varnelo ${VERSION}"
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

; The daily task: the day count ("" for none) and the size limit ("" for none).
Var DailyDays
Var DailyMaxSize
; The page's controls.
Var DailyBox
Var DaysList
Var SizeBox
Var SizeList

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
Page custom DailyPurgePage DailyPurgePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; Gives the value of a /NAME=VALUE switch that is one of the words of choices, or "" when it
; is not given; a value not among them stops a silent install with exit status 2.
!macro SwitchChoice switch choices var
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "${switch}" $R1
    ${IfNot} ${Errors}
        ${WordFind} " ${choices} " " $R1 " "E#" $R2
        ${If} ${Errors}
            MessageBox MB_ICONSTOP "无效的选项：${switch}$R1" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
        StrCpy ${var} $R1
    ${EndIf}
!macroend

Function .onInit
    ; An earlier choice stays unless the page or a switch changes it.
    ReadRegStr $DailyDays HKCU "${UNINSTALL_KEY}" "DailyPurgeDays"
    ReadRegStr $DailyMaxSize HKCU "${UNINSTALL_KEY}" "DailyPurgeMaxSize"
    !insertmacro SwitchChoice "/DAILYPURGE=" "${DAYS_CHOICES}" $DailyDays
    !insertmacro SwitchChoice "/MAXSIZE=" "${SIZE_CHOICES}" $DailyMaxSize
FunctionEnd

; Fills a drop-down list with the words of choices and selects one.
!macro FillList list choices selected
    ${WordFind} "${choices}" " " "#" $R0
    ${For} $R1 1 $R0
        ${WordFind} "${choices}" " " "+$R1" $R2
        ${NSD_CB_AddString} ${list} $R2
    ${Next}
    ${NSD_CB_SelectString} ${list} ${selected}
!macroend

Function DailyPurgePage
    !insertmacro MUI_HEADER_TEXT "每日自动清除" "可以由任务计划程序每天清除回收站中的旧项目。"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateCheckbox} 0 0 100% 12u ""
    Pop $DailyBox
    ${NSD_CreateLabel} 12u 18u 40u 12u "天数(&D)："
    Pop $0
    ${NSD_CreateDropList} 56u 16u 50u 80u ""
    Pop $DaysList
    ${NSD_CreateCheckbox} 0 40u 100% 12u ""
    Pop $SizeBox
    ${NSD_CreateLabel} 12u 58u 40u 12u "上限(&L)："
    Pop $0
    ${NSD_CreateDropList} 56u 56u 50u 80u ""
    Pop $SizeList
    ${NSD_CreateLabel} 0 84u 100% 48u "任务以您的身份运行，不需要管理员权限，也不显示窗口。\
        错过的一天（电脑关机或未登录）会在下次登录后补上。卸载 Varnelo 时一并删除该任务。"
    Pop $0

    ${If} $DailyDays == ""
        !insertmacro FillList $DaysList "${DAYS_CHOICES}" "30"
    ${Else}
        !insertmacro FillList $DaysList "${DAYS_CHOICES}" $DailyDays
        ${NSD_Check} $DailyBox
    ${EndIf}
    ${If} $DailyMaxSize == ""
        !insertmacro FillList $SizeList "${SIZE_CHOICES}" "10G"
    ${Else}
        !insertmacro FillList $SizeList "${SIZE_CHOICES}" $DailyMaxSize
        ${NSD_Check} $SizeBox
    ${EndIf}
    ${NSD_OnClick} $DailyBox DailyPurgePageUpdate
    ${NSD_OnClick} $SizeBox DailyPurgePageUpdate
    ${NSD_OnChange} $DaysList DailyPurgePageUpdate
    ${NSD_OnChange} $SizeList DailyPurgePageUpdate
    Push $DailyBox
    Call DailyPurgePageUpdate
    nsDialogs::Show
FunctionEnd

; The boxes say what the task will do with the counts chosen; what does not apply is greyed.
Function DailyPurgePageUpdate
    Pop $0  ; the control that changed
    ${NSD_GetText} $DaysList $0
    ${NSD_SetText} $DailyBox "每天自动清除 $0 天前删除的文件"
    ${NSD_GetText} $SizeList $0
    ${NSD_SetText} $SizeBox "并使每个驱动器的回收站不超过 $0"
    ${NSD_GetState} $DailyBox $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    EnableWindow $DaysList $0
    EnableWindow $SizeBox $0
    ${NSD_GetState} $SizeBox $1
    ${If} $1 != ${BST_CHECKED}
        StrCpy $0 0
    ${EndIf}
    EnableWindow $SizeList $0
FunctionEnd

Function DailyPurgePageLeave
    StrCpy $DailyDays ""
    StrCpy $DailyMaxSize ""
    ${NSD_GetState} $DailyBox $0
    ${If} $0 == ${BST_CHECKED}
        ${NSD_GetText} $DaysList $DailyDays
        ${NSD_GetState} $SizeBox $0
        ${If} $0 == ${BST_CHECKED}
            ${NSD_GetText} $SizeList $DailyMaxSize
        ${EndIf}
    ${EndIf}
FunctionEnd

; Registers the daily task from its definition, written beside the program: every day at noon
; within an hour, and at the next log-on when a day was missed, as the user and only while the
; user is logged on (no password is stored and no administrator is needed), without a window.
; The task's last result is the command's exit status.
Function RegisterDailyPurge
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    StrCpy $R0 "--days $DailyDays"
    ${If} $DailyMaxSize != ""
        StrCpy $R0 "$R0 --max-size $DailyMaxSize"
    ${EndIf}
    ; The one character of a folder's name that XML does not take as it is.
    ${WordReplace} "$INSTDIR\varnelo-purgew.exe" "&" "&amp;" "+" $R1
    FileOpen $9 "$INSTDIR\varnelo-purge-task.xml" w
    FileWriteWord $9 0xFEFF
    FileWriteUTF16LE $9 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
    FileWriteUTF16LE $9 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
    FileWriteUTF16LE $9 '  <RegistrationInfo>$\r$\n'
    FileWriteUTF16LE $9 '    <Description>Varnelo：varnelo-purge $R0</Description>$\r$\n'
    FileWriteUTF16LE $9 '  </RegistrationInfo>$\r$\n'
    FileWriteUTF16LE $9 '  <Triggers>$\r$\n'
    FileWriteUTF16LE $9 '    <CalendarTrigger>$\r$\n'
    FileWriteUTF16LE $9 '      <StartBoundary>$2-$1-$0T12:00:00</StartBoundary>$\r$\n'
    FileWriteUTF16LE $9 '      <RandomDelay>PT1H</RandomDelay>$\r$\n'
    FileWriteUTF16LE $9 '      <ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay>$\r$\n'
    FileWriteUTF16LE $9 '    </CalendarTrigger>$\r$\n'
    FileWriteUTF16LE $9 '  </Triggers>$\r$\n'
    FileWriteUTF16LE $9 '  <Principals>$\r$\n'
    FileWriteUTF16LE $9 '    <Principal id="Author">$\r$\n'
    FileWriteUTF16LE $9 '      <LogonType>InteractiveToken</LogonType>$\r$\n'
    FileWriteUTF16LE $9 '      <RunLevel>LeastPrivilege</RunLevel>$\r$\n'
    FileWriteUTF16LE $9 '    </Principal>$\r$\n'
    FileWriteUTF16LE $9 '  </Principals>$\r$\n'
    FileWriteUTF16LE $9 '  <Settings>$\r$\n'
    FileWriteUTF16LE $9 '    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>$\r$\n'
    FileWriteUTF16LE $9 '    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>$\r$\n'
    FileWriteUTF16LE $9 '    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>$\r$\n'
    FileWriteUTF16LE $9 '    <StartWhenAvailable>true</StartWhenAvailable>$\r$\n'
    FileWriteUTF16LE $9 '    <RunOnlyIfNetworkAvailable>false</RunOnlyIfNetworkAvailable>$\r$\n'
    FileWriteUTF16LE $9 '    <Enabled>true</Enabled>$\r$\n'
    FileWriteUTF16LE $9 '    <ExecutionTimeLimit>PT12H</ExecutionTimeLimit>$\r$\n'
    FileWriteUTF16LE $9 '  </Settings>$\r$\n'
    FileWriteUTF16LE $9 '  <Actions Context="Author">$\r$\n'
    FileWriteUTF16LE $9 '    <Exec>$\r$\n'
    FileWriteUTF16LE $9 '      <Command>$R1</Command>$\r$\n'
    FileWriteUTF16LE $9 '      <Arguments>$R0</Arguments>$\r$\n'
    FileWriteUTF16LE $9 '    </Exec>$\r$\n'
    FileWriteUTF16LE $9 '  </Actions>$\r$\n'
    FileWriteUTF16LE $9 '</Task>$\r$\n'
    FileClose $9
    nsExec::ExecToLog 'schtasks /Create /TN "${TASK_NAME}" /XML "$INSTDIR\varnelo-purge-task.xml" /F'
    Pop $0
    ${If} $0 == 0
        WriteRegStr HKCU "${UNINSTALL_KEY}" "DailyPurgeDays" $DailyDays
        WriteRegStr HKCU "${UNINSTALL_KEY}" "DailyPurgeMaxSize" $DailyMaxSize
    ${Else}
        Delete "$INSTDIR\varnelo-purge-task.xml"
        MessageBox MB_ICONEXCLAMATION "未能创建每日自动清除的任务（schtasks：$0）。" /SD IDOK
        SetErrorLevel 1
    ${EndIf}
FunctionEnd

; Takes a daily task of an earlier install away, when the page now says none.
Function RemoveDailyPurge
    nsExec::ExecToLog 'schtasks /Delete /TN "${TASK_NAME}" /F'
    Pop $0
    Delete "$INSTDIR\varnelo-purge-task.xml"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "DailyPurgeDays"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "DailyPurgeMaxSize"
FunctionEnd

Section
    SetShellVarContext current
    ; The folder above the program's ($LOCALAPPDATA\Programs unless chosen otherwise), when
    ; made here, goes again with the program if nothing else has come into it.
    ${GetParent} "$INSTDIR" $0
    ${IfNot} ${FileExists} "$0\*.*"
        WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeParentFolder" "$0"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "/oname=varnelo.exe" "${PROGRAM}"
    File "/oname=varnelo-purge.exe" "${PURGE}"
    File "/oname=varnelo-purgew.exe" "${PURGEW}"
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
    ${If} $DailyDays != ""
        Call RegisterDailyPurge
    ${Else}
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DailyPurgeDays"
        ${If} $0 != ""
            Call RemoveDailyPurge
        ${EndIf}
    ${EndIf}
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; Whoever registered a task of this name, it runs a program that is going away.
    nsExec::ExecToLog 'schtasks /Delete /TN "${TASK_NAME}" /F'
    Pop $0
    Delete "$SMPROGRAMS\Varnelo.lnk"
    Delete "$INSTDIR\varnelo.exe"
    Delete "$INSTDIR\varnelo-purge.exe"
    Delete "$INSTDIR\varnelo-purgew.exe"
    Delete "$INSTDIR\varnelo-purge-task.xml"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
    ${If} $0 != ""
        RMDir "$0"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${If} ${Silent}
        Call un.RemoveOwnCopy
    ${EndIf}
SectionEnd

; The uninstaller runs from a copy of itself in %TEMP%\~nsu*.tmp, so that it can remove its
; own file in the program's folder; the copy cannot remove itself while it runs. A hidden
; command interpreter removes that folder two seconds later, when the uninstaller has ended.
; Started otherwise (with _?=), the uninstaller runs where it lies, and nothing is done.
Function un.RemoveOwnCopy
    ${GetParent} "$EXEDIR" $1
    ${GetFileName} "$EXEDIR" $2
    StrCpy $2 $2 4
    ${If} $1 == $TEMP
    ${AndIf} $2 == "~nsu"
        ; Not from inside the folder: a folder that is a process's working one stays.
        SetOutPath "$TEMP"
        ExecShell "" "$SYSDIR\cmd.exe" '/d /c ping -n 3 127.0.0.1 >nul & rd /s /q "$EXEDIR"' SW_HIDE
    ${EndIf}
FunctionEnd

Function un.onGUIEnd
    Call un.RemoveOwnCopy
FunctionEnd
