; The linkstat installer: the program on the user's PATH, the README in the Start menu, and an
; uninstaller that takes all of it away again. Made by packaging/make_windows.sh, which passes
; VERSION, STAGE (the folder of files to install) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrStr}

Name "linkstat ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\linkstat"
RequestExecutionLevel user
ShowInstDetails show
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\linkstat"
; The user's PATH in $R4, with $R1 "none" (no PATH), "whole" or "long": a PATH longer than this
; installer's strings cannot be read whole, and writing back what arrived would lose the rest.
!macro READ_PATH
  StrCpy $R1 "none"
  StrCpy $R6 0
  ${Do}
    EnumRegValue $R7 HKCU "Environment" $R6
    ${If} $R7 == "Path"
      StrCpy $R1 "long"
    ${EndIf}
    IntOp $R6 $R6 + 1
  ${LoopUntil} $R7 == ""
  ClearErrors
  ReadRegStr $R4 HKCU "Environment" "Path"
  ${IfNot} ${Errors}
    StrCpy $R1 "whole"
  ${EndIf}
!macroend

Section "linkstat"
  ; Whether the folder of the user's programs is this installer's to take away again.
  StrCpy $R9 0
  ${IfNot} ${FileExists} "$INSTDIR\..\*.*"
    StrCpy $R9 1
  ${EndIf}
  ; An install over an earlier one keeps what that one found.
  ReadRegDWORD $R8 HKCU "${UNINSTALL_KEY}" "MadeParent"
  ${If} $R8 == 1
    StrCpy $R9 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${STAGE}\linkstat.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\LICENSE-uPlot.txt"
  File "${STAGE}\sample.log"
  File "${STAGE}\run_sample.bat"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\linkstat"
  CreateShortcut "$SMPROGRAMS\linkstat\linkstat README.lnk" "$INSTDIR\README.txt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "linkstat ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeParent" $R9

  !insertmacro READ_PATH
  ; An entry that is there already, matched whole between separators, is not added twice; a
  ; longer one that holds it (...\linkstat-old\bin) is another folder.
  ${If} $R1 == "whole"
    ${StrStr} $R6 ";$R4;" ";$INSTDIR;"
    ${If} $R6 != ""
      Return
    ${EndIf}
  ${EndIf}
  StrLen $R0 $R4
  StrLen $R2 "$INSTDIR"
  IntOp $R3 $R0 + $R2
  IntOp $R3 $R3 + 2
  ${If} $R1 == "long"
  ${OrIf} $R3 >= ${NSIS_MAX_STRLEN}
    DetailPrint "Your PATH is too long to be changed here: add $INSTDIR to it yourself."
    MessageBox MB_OK|MB_ICONINFORMATION "Your PATH is too long to be changed by this installer; \
        it is left as it was. Add $INSTDIR to it yourself." /SD IDOK
    Return
  ${EndIf}
  ${If} $R1 == "none"
  ${OrIf} $R4 == ""
    WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" "$R4;$INSTDIR"
  ${EndIf}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathAdded" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

Section "Uninstall"
  ReadRegDWORD $R5 HKCU "${UNINSTALL_KEY}" "PathAdded"
  ${If} $R5 == 1
    !insertmacro READ_PATH
    ${If} $R1 == "whole"
      ${If} $R4 == "$INSTDIR"
        DeleteRegValue HKCU "Environment" "Path"
      ${Else}
        ; The entry matched whole between separators, in ";PATH;", and one separator with it.
        StrCpy $R5 ";$R4;"
        ${UnStrStr} $R6 $R5 ";$INSTDIR;"
        ${If} $R6 != ""
          StrLen $R7 $R5
          StrLen $R8 $R6
          IntOp $R7 $R7 - $R8
          StrCpy $R0 $R5 $R7
          StrLen $R2 ";$INSTDIR"
          StrCpy $R3 $R6 "" $R2
          ; Without the separators put at either end.
          StrCpy $R4 "$R0$R3" -1 1
          WriteRegExpandStr HKCU "Environment" "Path" "$R4"
        ${EndIf}
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${Else}
      DetailPrint "Your PATH is too long to be changed here: take $INSTDIR out of it yourself."
    ${EndIf}
  ${EndIf}
  Delete "$SMPROGRAMS\linkstat\linkstat README.lnk"
  RMDir "$SMPROGRAMS\linkstat"
  Delete "$INSTDIR\linkstat.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\LICENSE-uPlot.txt"
  Delete "$INSTDIR\sample.log"
  Delete "$INSTDIR\run_sample.bat"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of the user's programs, when the installer made it and nothing else is in it.
  ReadRegDWORD $R8 HKCU "${UNINSTALL_KEY}" "MadeParent"
  ${If} $R8 == 1
    RMDir "$INSTDIR\.."
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
