; The quorvel installer for one user: no administrator rights, nothing asked (run with /S
; it shows nothing at all, which is how updates run it). It puts quorvel.exe, its WebView2
; loader and quorvel-bridge.exe under %LOCALAPPDATA%\Programs\quorvel, registers the
; quorvel: link scheme and the start-up value for the user, and an uninstaller that takes
; all of it away again, with the program's settings, sign-in session and web view data.
;   makensis -DVERSION=1.0.1 -DSOURCE=<folder with the files> -DOUTFILE=<setup.exe> quorvel.nsi
; 64-bit like the program (and runnable where only 64-bit Windows programs run).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef SOURCE
  !error "SOURCE is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "quorvel"
!define SCHEME_KEY "Software\Classes\quorvel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\quorvel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\quorvel"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; Signing the uninstaller needs it written out first; the build script passes the command.
!ifdef SIGN_UNINSTALLER
  !uninstfinalize '${SIGN_UNINSTALLER} "%1"'
!endif
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "quorvel installer"
VIAddVersionKey "LegalCopyright" ""

Page instfiles
UninstPage instfiles

Section "quorvel"
  ; An update finds the installation already there and keeps the user's start-up choice.
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${SOURCE}\quorvel.exe"
  File "${SOURCE}\WebView2Loader.dll"
  !if /FileExists "${SOURCE}\quorvel-bridge.exe"
    File "${SOURCE}\quorvel-bridge.exe"
  !endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The link scheme, as the program registers it at every start.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:quorvel"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\quorvel.exe" "%1"'
  ; Start-up with the user's session, on the first installation only; the user's own
  ; switch in StartupApproved stays theirs.
  StrCmp $1 "" 0 +2
    WriteRegStr HKCU "${RUN_KEY}" "quorvel" '"$INSTDIR\quorvel.exe" --autostart'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quorvel.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  CreateShortcut "$SMPROGRAMS\quorvel.lnk" "$INSTDIR\quorvel.exe"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\quorvel.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${RUN_KEY}" "quorvel"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "quorvel"
  ; Only a scheme that still opens this installation: another copy's stays.
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  StrCmp $0 '"$INSTDIR\quorvel.exe" "%1"' 0 +2
    DeleteRegKey HKCU "${SCHEME_KEY}"

  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\quorvel-bridge.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The user's settings, sealed sign-in session and web view data.
  RMDir /r "$APPDATA\quorvel"
  RMDir /r "$LOCALAPPDATA\quorvel"
SectionEnd
