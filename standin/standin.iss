; Stand-in for the product's 2.2.0 installer: registers like the product and
; installs the stand-in updater into the product's usual folder.
#ifndef UpdaterExe
  #error Define UpdaterExe as the path of the stand-in zekupdater.exe
#endif

[Setup]
AppId=ZEKFirmwareUpdateToolStandIn
AppName=ZEK Firmware Update Tool
AppVersion=2.2.0
AppVerName=ZEK Firmware Update Tool 2.2.0 (stand-in)
AppPublisher=ZEK
DefaultDirName={autopf}\ZEK Firmware Update Tool 2.2
DisableProgramGroupPage=yes
DisableDirPage=yes
DisableReadyPage=yes
PrivilegesRequired=admin
Uninstallable=yes
OutputBaseFilename=zek-standin-setup
Compression=lzma2
SolidCompression=yes

[Files]
Source: "{#UpdaterExe}"; DestDir: "{app}"; DestName: "zekupdater.exe"; Flags: ignoreversion
