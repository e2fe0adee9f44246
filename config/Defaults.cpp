// The catalogue defaults, assigned by ConfHolder() straight into the slots
// so that the commented flags stay as the catalogue registered them.
#include <dirent.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Catalogue.h"
#include "ConfHolder.h"
#include "ShellQuote.h"
#include "config/InstallPaths.h"
#include "config/PerUserBase.h"

namespace {

// AssignDefaults copies this table whole into FilesTypes, taking its bounds from the array, so an
// entry can be added or dropped without updating a count.
const char* const kDefaultFilesTypes[] = {
    "EXE", "COM", "SYS",  "OV?", "BAT", "BIN", "DRV", "PRG", "BOO", "SCR", "CMD", "VXD",
    "386", "DLL", "FON",  "DO?", "XL?", "WIZ", "RTF", "CL*", "HT*", "VB*", "JS*", "INF",
    "AR?", "ZIP", "R??",  "PP?", "OBJ", "LIB", "HLP", "MD?", "INI", "MBR", "IMG", "CSC",
    "CPL", "MBP", "SHS",  "SHB", "PIF", "SO",  "CHM", "REG", "XML", "PRC", "ASP", "LSP",
    "MSO", "OBD", "THE*", "NWS", "SWF", "BMP", "MPP", "OCX", "DVB", "CPY", "MSG", "EML"};

// The entries of the working directory, newest-inserted first: each name
// goes to the front, so the list is the reverse of the directory's order.
ConfHolder::StringList WorkDirEntries() {
  ConfHolder::StringList list;
  // A directory that cannot be opened gives an empty list, and GUI_DefaultPaths then starts out
  // empty.
  DIR* dir = opendir(paths::WorkDir);
  if (!dir) return list;
  while (const dirent* entry = readdir(dir)) {
    // Skips "." and ".." and, with them, every hidden entry.
    if (entry->d_name[0] == '.') continue;
    // Nothing is put between folder and name, so paths::WorkDir has to end in a slash for the
    // result to be a path inside it.
    list.push_front(std::string(paths::WorkDir) + entry->d_name);
  }
  closedir(dir);
  return list;
}

}  // namespace

// Builds a shell line of two commands that append to the same file: echo adds the marker, then cat
// adds whatever arrives on its standard input. For /t/i.txt, a name that needs no quoting, the
// line ends in ">>/t/i.txt;/bin/cat>>/t/i.txt".
std::string catalogue::UpdaterMailCommand(const std::string& infoFile) {
  const std::string target = ShellQuote::WordIfNeeded(infoFile);
  return "/bin/echo " + ConfHolder::GetUpdaterInfoStartNewFile() + ">>" + target + ";/bin/cat>>" +
         target;
}

// Every write goes through a slot pointer looked up by key, so the catalogue has to be registered
// before this runs. The order matters too: a default built from another one reads that slot, which
// must be filled by then.
void ConfHolder::AssignDefaults() {
  // The slot comes back as an untyped pointer and nothing checks the cast, so the helper used for
  // a key must match the type the catalogue gives it.
  auto str = [this](const char* key) -> std::string& {
    return *static_cast<std::string*>(_GetValue(key));
  };
  auto num = [this](const char* key) -> int& { return *static_cast<int*>(_GetValue(key)); };
  auto flag = [this](const char* key) -> bool& { return *static_cast<bool*>(_GetValue(key)); };
  // Replaces the whole list instead of appending, so a repeated run does not double the items.
  auto list = [this](const char* key, std::initializer_list<std::string> items) {
    StringList& l = *static_cast<StringList*>(_GetValue(key));
    l.assign(items.begin(), items.end());
  };
  const std::string scannerHome = paths::ScannerHome;
  const std::string libDir = paths::LibDir;
  const std::string basesDir = paths::BasesDir;

  // In a fresh object, a settings file without a VERSION line leaves this value standing, so
  // UpgradeOutdatedFile does not take that file for an older one.
  str("VERSION") = catalogue::kProgramVersion;

  // H and the paths built on it come first.
  const std::string H = PerUserBase();
  str("GUI_GUIBaseDir") = H;
  // H already ends in a slash: with HOME=/home/u this gives /home/u/.vantor/local-lib.
  str("GUI_LocalLibPath") = H + "local-lib";
  str("GUI_LocalUpdatePath") = H + "update";
  // Ends in a slash, unlike the library, update, bases and temp folders. The log names below are
  // therefore appended directly, while names in those folders bring their own slash.
  str("GUI_LogDir") = H + "logs/";
  str("GUI_MyBasePath") = H + "local-bases";
  str("GUI_MyIniFileName") = H + "vantor.ini";
  str("GUI_TempPath") = H + "temp";

  // [GUI]
  list("GUI_ArchivatorCommands", {"zip -P plumb %b/virus.zip %f"});
  flag("GUI_AutoClearStatisticAtExit") = false;
  flag("GUI_AutoSaveSettingsAtExit") = true;
  list("GUI_BrowserCommands", {"browser %u"});
  str("GUI_CheckMode") = "Full";
  str("GUI_ColorBackgroundCofigText") = "#e5e5e5";
  str("GUI_ColorBackgroundTreeView") = "#dfdfdf";
  str("GUI_ColorBackgroundUpdateText") = "#e5e5e5";
  str("GUI_ColorCursorTreeView") = "#abcdef";
  str("GUI_ColorForegroundUpdateText") = "#000000";
  str("GUI_ColorTextTreeView") = "#000000";
  str("GUI_ColorTextUnderCursorTreeView") = "#000000";
  *static_cast<StringList*>(_GetValue("GUI_DefaultPaths")) = WorkDirEntries();
  str("GUI_DocPath") = paths::DocDir;
  flag("GUI_FastMode") = false;
  str("GUI_LngPath") = paths::LngDir;
  list("GUI_MailCommands", {"kmail %a -s %s --attach file:%f --composer", "balsa -m %a -a %f"});
  num("GUI_MainTabsPos") = 2;
  num("GUI_MainWindowHeight") = 620;
  num("GUI_MainWindowWidth") = 400;
  str("GUI_OrigLibDll") = libDir + "/*.dll";
  str("GUI_OrigLibVtl") = libDir + "/*.vtl";
  // File name patterns are case-sensitive, so each spelling of the suffix needs an entry of its
  // own.
  list("GUI_OrigVirusBase", {basesDir + "/*.vdb", basesDir + "/*.VDB"});
  str("GUI_OrigVrl") = basesDir + "/*.vrl";
  str("GUI_ScannerPath") = scannerHome;  // also UD_ProgramPath
  flag("GUI_ShowMenu") = true;
  flag("GUI_ShowSplash") = true;
  flag("GUI_ShowStatusbar") = true;
  flag("GUI_ShowToolbar") = true;
  flag("GUI_ShowTooltips") = true;
  str("GUI_UpdaterPath") = scannerHome;

  // [Updater], other than the derived paths below.
  flag("UD_CronSummary") = false;
  str("UD_LogLevel") = "Warning";
  str("UD_Section") = "Scanner";
  str("UD_SignedReader") = paths::SignedReader;
  num("UD_Timeout") = 30;

  // [Scanner], other than the derived paths below.
  for (const char* action :
       {"ActionAdware", "ActionDialers", "ActionHacktools", "ActionInfectedArchive",
        "ActionInfectedContainer", "ActionInfectedMail", "ActionJokes", "ActionRiskware",
        "IncurableFiles", "InfectedFiles", "SuspiciousFiles"}) {
    // After reading the system file, CopyIniFileFromVantorScanner sets five of these actions to
    // the same word again, so a new default here has to be matched there.
    str(action) = "Report";
  }
  flag("CheckArchives") = true;
  flag("CheckEMailFiles") = true;
  // ReadIniFile sets this back to true after a successful read, whatever the file says. It does
  // the same for several log switches, OutputMode and RecodeNonprintable, so changing those
  // defaults here alone does not last past a read.
  flag("CheckPackedFiles") = true;
  num("CompressionCheckThreshold") = 1024;
  flag("EnableDeleteArchiveAction") = false;
  StringList& types = *static_cast<StringList*>(_GetValue("FilesTypes"));
  types.assign(std::begin(kDefaultFilesTypes), std::end(kDefaultFilesTypes));
  flag("FollowLinks") = false;
  flag("HeuristicAnalysis") = true;
  str("LastUpdate") = "unknown";
  flag("LimitLog") = true;
  flag("LogArchived") = true;
  flag("LogInfo") = false;
  flag("LogPacked") = true;
  flag("LogScanned") = true;
  flag("LogStatistics") = true;
  flag("LogTime") = true;
  num("MaxArchiveLevel") = 8;
  num("MaxCompressionRatio") = 5000;
  num("MaxFileSizeToExtract") = 500000;
  num("MaxLogSize") = 512;
  str("OutputMode") = "Terminal";
  str("RecodeChar") = "?";
  str("RecodeMode") = "QuotedPrintable";
  flag("RecodeNonprintable") = false;
  str("RenameFilesTo") = "#??";
  str("ScanFiles") = "All";
  num("ScanPriority") = 0;
  flag("ScanSubDirectories") = true;
  str("SyslogFacility") = "Daemon";
  str("SyslogPriority") = "Info";
  num("TotalVirusRecord") = 0;

  // Defaults derived from other defaults, each after its base.
  str("EnginePath") = str("GUI_LocalLibPath") + "/vantor32.dll";
  // PointIntoWorkspace builds this list and most of the paths below a second time, for imports and
  // upgrades. The names in both places have to stay in step.
  list("VirusBase", {str("GUI_MyBasePath") + "/*.vdb", str("GUI_MyBasePath") + "/*.VDB"});
  str("UpdatePath") = str("GUI_LocalUpdatePath");
  str("TempPath") = str("GUI_TempPath");
  str("LngFileName") = str("GUI_LocalLibPath") + "/russian.vtl";
  // The per-user tree is excluded so that the scanner stays out of its own files.
  list("ExcludePaths", {"/proc", "/sys", "/dev", str("GUI_GUIBaseDir")});
  str("LogFileName") = str("GUI_LogDir") + "scanner.log";
  // GetUpdaterInfoTempFile reads GUI_TempPath, so this has to follow that assignment. With
  // HOME=/home/u the file is /home/u/.vantor/temp/__temp_updater_info__.txt.
  str("MailCommand") = catalogue::UpdaterMailCommand(GetUpdaterInfoTempFile());
  str("UD_VrlFile") = str("GUI_MyBasePath") + "/update.vrl";
  str("UD_CustomVrlFile") = str("GUI_MyBasePath") + "/custom.vrl";
  str("UD_LogFileName") = str("GUI_LogDir") + "updater.log";
}
