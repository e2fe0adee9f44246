// First-use import of the system scanner configuration.
#include <glib.h>

#include <algorithm>
#include <memory>

#include "Catalogue.h"
#include "ConfHolder.h"
#include "config/OwnedText.h"

namespace {

std::string DirName(const std::string& path) {
  OwnedText dir(g_path_get_dirname(path.c_str()));
  return dir.get();
}

}  // namespace

// Points the scanner's and the updater's files into the per-user tree, and
// keeps the scanner out of that tree.
void ConfHolder::PointIntoWorkspace() {
  const std::string bases = GetValueS("GUI_MyBasePath");
  const std::string lib = GetValueS("GUI_LocalLibPath");
  const std::string logs = GetValueS("GUI_LogDir");

  GetValueV("VirusBase").clear();
  AddStringToVector("VirusBase", bases + "/*.vdb");
  AddStringToVector("VirusBase", bases + "/*.VDB");
  SetValueS("EnginePath", lib + "/vantor32.dll");
  SetValueS("LngFileName", lib + "/russian.vtl");
  SetValueS("UpdatePath", GetValueS("GUI_LocalUpdatePath"));
  SetValueS("TempPath", GetValueS("GUI_TempPath"));
  SetValueS("LogFileName", logs + "scanner.log");

  SetValueS("UD_LogFileName", logs + "updater.log");
  SetValueS("UD_VrlFile", bases + "/update.vrl");
  SetValueS("UD_CustomVrlFile", bases + "/custom.vrl");
  SetValueS("MailCommand", catalogue::UpdaterMailCommand(GetUpdaterInfoTempFile()));

  const std::string base = GetValueS("GUI_GUIBaseDir");
  const StringList& excluded = GetValueV("ExcludePaths");
  if (std::find(excluded.begin(), excluded.end(), base) == excluded.end()) {
    AddStringToVector("ExcludePaths", base);
  }
}

bool ConfHolder::CopyIniFileFromVantorScanner() {
  if (ReadIniFile(systemConfigPath_)) {
    // The system file does not get to move the scanner: the shared slot
    // keeps the main configuration's value.
    *static_cast<std::string*>(_GetValue("GUI_ScannerPath")) =
        getMainConf().GetValueS("GUI_ScannerPath");

    // What the system file named becomes the source of the per-user links.
    *static_cast<StringList*>(_GetValue("GUI_OrigVirusBase")) = GetValueV("VirusBase");
    *static_cast<std::string*>(_GetValue("GUI_OrigLibDll")) =
        DirName(GetValueS("EnginePath")) + "/*.dll";
    *static_cast<std::string*>(_GetValue("GUI_OrigVrl")) =
        DirName(GetValueS("UD_VrlFile")) + "/*.vrl";

    PointIntoWorkspace();
    SetValueS("UD_LogLevel", "Warning");
    SetValueB("LimitLog", true);
    for (const char* action :
         {"ActionAdware", "ActionDialers", "ActionJokes", "ActionHacktools", "ActionRiskware"}) {
      SetValueS(action, "Report");
    }
  }
  return CreateIniFile(GetMyVantorIniFile(), PartAll);
}
