; Sorvin's installer: a per-user install into %LOCALAPPDATA%\Programs\Sorvin, no elevation.
; Built by the CMake target "installer", which passes:
;   VERSION          the version text (1.2.0, 1.2.0-rc.1)
;   VERSION_NUMBERS  its numeric part (1.2.0)
;   PROGRAM          the sorvin.exe to install
;   ICON             the program icon
;   OUTFILE          the installer to write
;
; Switches (read in .onInit; any other switch is ignored):
;   /VERYSILENT        no pages at all (NSIS's own /S does the same)
;   /SUPPRESSMSGBOXES  no message boxes; every question takes its default answer
;   /NORESTART         accepted; the installer never restarts Windows anyway
;   /RELAUNCH          start the installed sorvin.exe after a successful install
;   /ALLOWDOWNGRADE    install over a newer installed version without asking
;
; Exit codes: 0 installed; 3 a running Sorvin did not end; 4 the new program could not be written;
; 5 the new program could not take the old one's place; 6 a newer version is installed and the install
; was declined (refused in a run without questions unless /ALLOWDOWNGRADE). On 3 to 6 the previous install
; is unchanged.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sorvin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define MUTEX_BASE "Local\SorvinSingleInstanceMutex"
; How long a running Sorvin gets to save and end, and how long its image may stay mapped afterwards.
!define EXIT_WAIT_STEPS 300 ; 100 ms each
!define SWAP_WAIT_STEPS 100 ; 100 ms each

Name "Sorvin"
Caption "Sorvin ${VERSION} セットアップ"
UninstallCaption "Sorvin のアンインストール"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sorvin"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Sorvin ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Var SuppressBoxes
Var Relaunch
Var MutexName
Var AllowDowngrade

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Sorvin ${VERSION} をこのユーザーのためにインストールします（管理者の権限は要りません）。$\r$\n$\r$\n実行中の Sorvin は自動で終了し、インストール後にもう一度起動できます。カードのメモと設定はそのまま引き継がれます。$\r$\n$\r$\n「インストール」をクリックすると始まります。"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\sorvin.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Sorvin を起動する"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Sorvin をアンインストールしました"
!define MUI_FINISHPAGE_TEXT "プログラムとスタートメニューのショートカットを削除しました。$\r$\n$\r$\nカードのメモと設定（$LOCALAPPDATA\Sorvin）は削除していません。もう一度インストールすると、そのまま使えます。"
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "Japanese"
; The face of the program's own dialogs, rather than the language file's older one.
SetFont /LANG=${LANG_JAPANESE} "Yu Gothic UI" 9

VIProductVersion "${VERSION_NUMBERS}.0"
VIFileVersion "${VERSION_NUMBERS}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "Sorvin"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "Sorvin"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "Sorvin セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION_NUMBERS}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Sorvin"

; A message box unless /SUPPRESSMSGBOXES asks for none (a silent run answers with DEFAULT itself).
; RESULT becomes "retry" when the user chose to try again, else "default".
!macro SorvinBox FLAGS TEXT DEFAULT RESULT
    StrCpy ${RESULT} default
    ${If} $SuppressBoxes != 1
        MessageBox ${FLAGS} "${TEXT}" /SD ${DEFAULT} IDRETRY +2
        Goto +2
        StrCpy ${RESULT} retry
    ${EndIf}
!macroend

; The installer and the uninstaller need the same helpers under different names.
!macro SorvinHelpers UN
    ; A running Sorvin's kernel objects carry "_test" when SORVIN_DATA_DIR makes it a test instance, and
    ; the program inherits this environment, so the same variable picks the name here.
    Function ${UN}PickMutexName
        ReadEnvStr $0 SORVIN_DATA_DIR
        StrLen $1 $0
        ${If} $1 > 0
        ${AndIf} $1 < 260
            StrCpy $MutexName "${MUTEX_BASE}_test"
        ${Else}
            StrCpy $MutexName "${MUTEX_BASE}"
        ${EndIf}
    FunctionEnd

    ; $0 = 1 while any process holds the single-instance mutex open, else 0.
    Function ${UN}MutexHeld
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "$MutexName") p .r1'
        ${If} $1 P<> 0
            System::Call 'kernel32::CloseHandle(p r1)'
            StrCpy $0 1
        ${Else}
            StrCpy $0 0
        ${EndIf}
    FunctionEnd

    ; Asks a running Sorvin to end the way a user would (it saves everything) and waits until its mutex
    ; is gone. $0 = "ok", or "running" when it did not end in time. It is never killed.
    Function ${UN}CloseRunningSorvin
        Call ${UN}MutexHeld
        ${If} $0 == 0
            StrCpy $0 ok
            Return
        ${EndIf}
        ${If} ${FileExists} "$INSTDIR\sorvin.exe"
            ExecWait '"$INSTDIR\sorvin.exe" --exit-app'
        ${Else}
            ExecWait '"$PLUGINSDIR\sorvin.exe" --exit-app'
        ${EndIf}
        StrCpy $2 0
        ${Do}
            Call ${UN}MutexHeld
            ${If} $0 == 0
                StrCpy $0 ok
                Return
            ${EndIf}
            Sleep 100
            IntOp $2 $2 + 1
        ${LoopUntil} $2 >= ${EXIT_WAIT_STEPS}
        StrCpy $0 running
    FunctionEnd

    ; Ends a running Sorvin or stops the run with exit code 3, having changed nothing. Interactive runs
    ; may try again.
    Function ${UN}EndSorvinOrQuit
        ${Do}
            Call ${UN}CloseRunningSorvin
            ${If} $0 == ok
                Return
            ${EndIf}
            !insertmacro SorvinBox "MB_RETRYCANCEL|MB_ICONEXCLAMATION" "Sorvin が終了しないため、続けられません。$\r$\nSorvin を終了してから［再試行］を押してください。" IDCANCEL $3
        ${LoopUntil} $3 != retry
        SetErrorLevel 3
        Quit
    FunctionEnd
!macroend
!insertmacro SorvinHelpers ""
!insertmacro SorvinHelpers "un."

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/VERYSILENT" $R1
    ${IfNot} ${Errors}
        SetSilent silent
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/SUPPRESSMSGBOXES" $R1
    ${IfNot} ${Errors}
        StrCpy $SuppressBoxes 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/RELAUNCH" $R1
    ${IfNot} ${Errors}
        StrCpy $Relaunch 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLOWDOWNGRADE" $R1
    ${IfNot} ${Errors}
        StrCpy $AllowDowngrade 1
    ${EndIf}
    Call PickMutexName
    Call RefuseUnwantedDowngrade
FunctionEnd

; $1 = the numeric part of the version text in $0 (up to a "-" suffix).
Function VersionNumbersOf
    StrCpy $1 ""
    StrCpy $2 0
    ${Do}
        StrCpy $3 $0 1 $2
        ${If} $3 == ""
        ${OrIf} $3 == "-"
            ${Break}
        ${EndIf}
        StrCpy $1 "$1$3"
        IntOp $2 $2 + 1
    ${Loop}
FunctionEnd

; An older version over a newer one is asked for in an interactive run and refused, with exit code 6, in
; a run without questions, unless /ALLOWDOWNGRADE says it is wanted.
Function RefuseUnwantedDowngrade
    ClearErrors
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} ${Errors}
    ${OrIf} $0 == ""
    ${OrIf} $AllowDowngrade == 1
        Return
    ${EndIf}
    StrCpy $4 $0
    Call VersionNumbersOf
    ${VersionCompare} $1 "${VERSION_NUMBERS}" $2
    ${If} $2 != 1
        Return
    ${EndIf}
    ${If} ${Silent}
    ${OrIf} $SuppressBoxes == 1
        SetErrorLevel 6
        Quit
    ${EndIf}
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "より新しい Sorvin $4 がインストールされています。$\r$\n古いバージョン ${VERSION} をインストールしますか？" IDYES downgrade
    SetErrorLevel 6
    Quit
    downgrade:
FunctionEnd

; Fails the install with the exit code after telling the user, unless boxes are suppressed.
!macro FailInstall CODE TEXT
    !insertmacro SorvinBox "MB_OK|MB_ICONSTOP" "${TEXT}" IDOK $3
    SetErrorLevel ${CODE}
    Quit
!macroend

Section "Sorvin"
    SetShellVarContext current
    ; The new program comes along for the case that a Sorvin from elsewhere runs and only it can ask.
    InitPluginsDir
    SetOutPath "$PLUGINSDIR"
    File "/oname=$PLUGINSDIR\sorvin.exe" "${PROGRAM}"
    Call EndSorvinOrQuit

    ; The new program is written beside the old one and then moved over it in one step, so a failed
    ; write or move leaves the previous sorvin.exe as it was.
    CreateDirectory "$INSTDIR"
    SetOutPath "$INSTDIR"
    SetOverwrite try
    Delete "$INSTDIR\sorvin.exe.new"
    ClearErrors
    File "/oname=$INSTDIR\sorvin.exe.new" "${PROGRAM}"
    ${If} ${Errors}
        Delete "$INSTDIR\sorvin.exe.new"
        !insertmacro FailInstall 4 "新しい Sorvin を書き込めませんでした（$INSTDIR）。"
    ${EndIf}
    ; The old process may keep its image mapped for a moment after its mutex is gone.
    StrCpy $2 0
    ${Do}
        System::Call 'kernel32::MoveFileExW(w "$INSTDIR\sorvin.exe.new", w "$INSTDIR\sorvin.exe", i 0x9) i .r0'
        ${If} $0 <> 0
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $2 $2 + 1
    ${LoopUntil} $2 >= ${SWAP_WAIT_STEPS}
    ${If} $0 = 0
        Delete "$INSTDIR\sorvin.exe.new"
        !insertmacro FailInstall 5 "Sorvin を置き換えられませんでした（$INSTDIR\sorvin.exe）。"
    ${EndIf}
    SetOverwrite on

    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Sorvin.lnk" "$INSTDIR\sorvin.exe" "" "$INSTDIR\sorvin.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Sorvin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Sorvin"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\sorvin.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
    ${If} $Relaunch == 1
        ; A start while an instance still holds the mutex would only hand its request to that one.
        StrCpy $2 0
        ${Do}
            Call MutexHeld
            ${If} $0 == 0
                ${Break}
            ${EndIf}
            Sleep 100
            IntOp $2 $2 + 1
        ${LoopUntil} $2 >= ${EXIT_WAIT_STEPS}
        Exec '"$INSTDIR\sorvin.exe"'
    ${EndIf}
FunctionEnd

Function un.onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/VERYSILENT" $R1
    ${IfNot} ${Errors}
        SetSilent silent
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/SUPPRESSMSGBOXES" $R1
    ${IfNot} ${Errors}
        StrCpy $SuppressBoxes 1
    ${EndIf}
    Call un.PickMutexName
FunctionEnd

; $1 = the program path of the Run value text in $0: the text between its first two double quotes when
; it starts with one, otherwise the whole text; blanks around it do not count.
Function un.RunValuePath
    StrCpy $1 $0
    ${Do}
        StrCpy $2 $1 1
        ${If} $2 == " "
        ${OrIf} $2 == "$\t"
            StrCpy $1 $1 "" 1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    ${Do}
        StrCpy $2 $1 1 -1
        ${If} $2 == " "
        ${OrIf} $2 == "$\t"
            StrCpy $1 $1 -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    StrCpy $2 $1 1
    ${If} $2 != '"'
        Return
    ${EndIf}
    StrLen $3 $1
    StrCpy $4 1
    ${DoWhile} $4 < $3
        StrCpy $2 $1 1 $4
        ${If} $2 == '"'
            IntOp $4 $4 - 1
            StrCpy $1 $1 $4 1
            Return
        ${EndIf}
        IntOp $4 $4 + 1
    ${Loop}
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    Call un.EndSorvinOrQuit

    ; Start at sign-in is removed only when it would start this copy.
    ClearErrors
    ReadRegStr $0 HKCU "${RUN_KEY}" "Sorvin"
    ${IfNot} ${Errors}
        Call un.RunValuePath
        ${If} $1 == "$INSTDIR\sorvin.exe"
            DeleteRegValue HKCU "${RUN_KEY}" "Sorvin"
        ${EndIf}
    ${EndIf}

    ; The program's image may stay mapped for a moment after its mutex is gone.
    StrCpy $2 0
    ${Do}
        Delete "$INSTDIR\sorvin.exe"
        ${IfNot} ${FileExists} "$INSTDIR\sorvin.exe"
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $2 $2 + 1
    ${LoopUntil} $2 >= ${SWAP_WAIT_STEPS}
    Delete "$INSTDIR\sorvin.exe.new"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Sorvin.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The data folder ($LOCALAPPDATA\Sorvin) stays: the cards come back after a reinstall.
SectionEnd
