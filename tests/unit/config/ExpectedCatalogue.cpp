/*
 * Holds a hand-written table of settings keys with their types and mark bits, and the two helpers
 * that read a ConfHolder value through it. A test walks the table and passes each row to SameValue
 * or Describe, which choose the getter from the type in the row, not from the object. A wrong type
 * here therefore makes the tests read a key through the wrong getter. The helpers deal with values
 * alone; commented flags have to be compared separately with GetComment.
 */
#include "ExpectedCatalogue.h"

#include <sstream>

namespace vt_test {

namespace {

using VS = ConfHolder::VariableStore;

// The marks are single bits that a row combines with |: S | O is 0x020 | 0x004 = 0x024, and S | A
// | C is 0x029. They are spelled out as numbers here, so they must be kept in step by hand with
// the bits the catalogue uses.
constexpr unsigned long C = 0x001;  // commented at registration
constexpr unsigned long N = 0x002;  // never saved
constexpr unsigned long O = 0x004;  // options dialog
constexpr unsigned long A = 0x008;  // advanced dialog
// G, S, V and U name the section. Each row has exactly one of them, and the remaining bits are
// optional marks.
constexpr unsigned long G = 0x010;  // [GUI]
constexpr unsigned long S = 0x020;  // [Scanner]
constexpr unsigned long V = 0x040;  // [Version]
constexpr unsigned long D = 0x080;  // derived
constexpr unsigned long X = 0x100;  // exit group
// No constant here has the value 0x200, so the bits don't run on without a gap; U | A is 0x408.
constexpr unsigned long U = 0x400;  // [Updater]

}  // namespace

// The table is built on the first call, and the same object is returned afterwards, so references
// to it and its rows stay valid between calls. The keys are pointers to string literals and need
// no owner.
const std::vector<ExpectedKey>& ExpectedCatalogue() {
  // A new row has to go in at its byte-wise position, where capitals sort before small letters:
  // "VERSION" comes before "VirusBase" because 'E' is less than 'i'. Tests that collect keys from
  // this table report them in this order.
  static const std::vector<ExpectedKey> keys = {
      {"ActionAdware", VS::TypeWord, S | O},
      {"ActionDialers", VS::TypeWord, S | O},
      {"ActionHacktools", VS::TypeWord, S | O},
      {"ActionInfectedArchive", VS::TypeWord, S | O},
      {"ActionInfectedContainer", VS::TypeWord, S | O},
      {"ActionInfectedMail", VS::TypeWord, S | O},
      {"ActionJokes", VS::TypeWord, S | O},
      {"ActionRiskware", VS::TypeWord, S | O},
      {"CheckArchives", VS::TypeBool, S | A},
      {"CheckEMailFiles", VS::TypeBool, S | A},
      {"CheckPackedFiles", VS::TypeBool, S},
      {"CompressionCheckThreshold", VS::TypeInt, S | A | C},
      {"EnableDeleteArchiveAction", VS::TypeBool, S | A},
      {"EnginePath", VS::TypeString, S | A},
      {"EngineVersion", VS::TypeString, S | O},
      {"ExcludePaths", VS::TypeStringList, S | O},
      {"FilesTypes", VS::TypeWordList, S | A},
      {"FollowLinks", VS::TypeBool, S | A},
      {"GUI_ArchivatorCommands", VS::TypeStringList, G},
      {"GUI_AutoClearStatisticAtExit", VS::TypeBool, G | O | X},
      {"GUI_AutoSaveSettingsAtExit", VS::TypeBool, G | O | X},
      {"GUI_BrowserCommands", VS::TypeStringList, G | O},
      {"GUI_CheckMode", VS::TypeWord, G},
      {"GUI_ColorBackgroundCofigText", VS::TypeWord, G},
      {"GUI_ColorBackgroundTreeView", VS::TypeWord, G},
      {"GUI_ColorBackgroundUpdateText", VS::TypeWord, G},
      {"GUI_ColorCursorTreeView", VS::TypeWord, G},
      {"GUI_ColorForegroundUpdateText", VS::TypeWord, G},
      {"GUI_ColorTextTreeView", VS::TypeWord, G},
      {"GUI_ColorTextUnderCursorTreeView", VS::TypeWord, G},
      {"GUI_CurrentLng", VS::TypeString, G | O},
      {"GUI_DefaultPaths", VS::TypeStringList, G},
      {"GUI_DocPath", VS::TypeString, G},
      {"GUI_FastMode", VS::TypeBool, G},
      {"GUI_GUIBaseDir", VS::TypeString, G},
      {"GUI_LngPath", VS::TypeString, G | O},
      {"GUI_LocalLibPath", VS::TypeString, G},
      {"GUI_LocalUpdatePath", VS::TypeString, G},
      {"GUI_LogDir", VS::TypeString, G},
      {"GUI_MailCommands", VS::TypeStringList, G | O},
      {"GUI_MainTabsPos", VS::TypeInt, G | O},
      {"GUI_MainWindowHeight", VS::TypeInt, G},
      {"GUI_MainWindowWidth", VS::TypeInt, G},
      {"GUI_MyBasePath", VS::TypeString, G},
      {"GUI_MyIniFileName", VS::TypeString, G},
      {"GUI_OrigLibDll", VS::TypeString, G},
      {"GUI_OrigLibVtl", VS::TypeString, G},
      {"GUI_OrigVirusBase", VS::TypeStringList, G},
      {"GUI_OrigVrl", VS::TypeString, G},
      {"GUI_ScannerPath", VS::TypeString, G | O},
      {"GUI_ShowMenu", VS::TypeBool, G | O},
      {"GUI_ShowSplash", VS::TypeBool, G | O},
      {"GUI_ShowStatusbar", VS::TypeBool, G | O},
      {"GUI_ShowToolbar", VS::TypeBool, G | O},
      {"GUI_ShowTooltips", VS::TypeBool, G | O},
      {"GUI_TempPath", VS::TypeString, G},
      {"GUI_UpdaterPath", VS::TypeString, G | O},
      {"HeuristicAnalysis", VS::TypeBool, S | A},
      {"IncurableFiles", VS::TypeWord, S | O},
      {"InfectedFiles", VS::TypeWord, S | O},
      {"LastUpdate", VS::TypeString, S | O},
      {"LimitLog", VS::TypeBool, S | A},
      {"LngFileName", VS::TypeString, S | C | D},
      {"LogArchived", VS::TypeBool, S | A},
      {"LogFileName", VS::TypeString, S | A},
      {"LogInfo", VS::TypeBool, S | N},
      {"LogPacked", VS::TypeBool, S | A},
      {"LogScanned", VS::TypeBool, S | A},
      {"LogStatistics", VS::TypeBool, S | A},
      {"LogTime", VS::TypeBool, S | A},
      {"MailCommand", VS::TypeString, S},
      {"MaxArchiveLevel", VS::TypeInt, S | A},
      {"MaxCompressionRatio", VS::TypeInt, S | A | C},
      {"MaxFileSizeToExtract", VS::TypeInt, S | A},
      {"MaxLogSize", VS::TypeInt, S | A},
      {"OutputMode", VS::TypeWord, S},
      {"RecodeChar", VS::TypeString, S | A},
      {"RecodeMode", VS::TypeWord, S | A},
      {"RecodeNonprintable", VS::TypeBool, S | A},
      {"RenameFilesTo", VS::TypeWord, S | O},
      {"ScanFiles", VS::TypeWord, S | A},
      {"ScanPriority", VS::TypeInt, S | A | C},
      {"ScanSubDirectories", VS::TypeBool, S},
      {"ShellVersion", VS::TypeString, S | O},
      {"SuspiciousFiles", VS::TypeWord, S | O},
      {"SyslogFacility", VS::TypeString, S | A | C},
      {"SyslogPriority", VS::TypeString, S | A | C},
      {"TempPath", VS::TypeString, S | A},
      {"TotalVirusRecord", VS::TypeInt, S | O},
      {"UD_CronSummary", VS::TypeBool, U},
      {"UD_CustomVrlFile", VS::TypeString, U},
      {"UD_LogFileName", VS::TypeString, U | A},
      {"UD_LogLevel", VS::TypeWord, U | A},
      {"UD_ProgramPath", VS::TypeString, U},
      {"UD_ProxyLogin", VS::TypeWord, U | O},
      {"UD_ProxyPassword", VS::TypeWord, U | O},
      {"UD_Section", VS::TypeWord, U},
      {"UD_SignedReader", VS::TypeString, U},
      {"UD_Timeout", VS::TypeInt, U | A},
      {"UD_VrlFile", VS::TypeString, U},
      {"UpdatePath", VS::TypeString, S | A},
      {"VERSION", VS::TypeWord, V},
      {"VirusBase", VS::TypeStringList, S | A},
  };
  return keys;
}

bool SameValue(const ConfHolder& a, const ConfHolder& b, const ExpectedKey& key) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a type is added. Describe has to be extended at the same time.
  switch (key.type) {
    case VS::TypeInt:
      return a.GetValueI(key.key) == b.GetValueI(key.key);
    case VS::TypeBool:
      return a.GetValueB(key.key) == b.GetValueB(key.key);
    // Words and strings share one getter, as do the two kinds of list below, so these cases differ
    // only in the type named by the row.
    case VS::TypeString:
    case VS::TypeWord:
      return a.GetValueS(key.key) == b.GetValueS(key.key);
    case VS::TypeStringList:
    case VS::TypeWordList:
      return a.GetValueV(key.key) == b.GetValueV(key.key);
    // Falls out to the false below: a row without a type never counts as equal, not even when an
    // object is compared with itself. No row in the table uses it.
    case VS::TypeNone:
      break;
  }
  return false;
}

std::string Describe(const ConfHolder& conf, const ExpectedKey& key) {
  std::ostringstream out;
  out << key.key << " = ";
  switch (key.type) {
    case VS::TypeInt:
      out << conf.GetValueI(key.key);
      break;
    case VS::TypeBool:
      // Spelled out in words so that a bool can't be mistaken for an int of 0 or 1 in a failure
      // message.
      out << (conf.GetValueB(key.key) ? "true" : "false");
      break;
    case VS::TypeString:
    case VS::TypeWord:
      // The brackets make an empty value or a trailing blank visible: an empty string prints as
      // "[]".
      out << '[' << conf.GetValueS(key.key) << ']';
      break;
    case VS::TypeStringList:
    case VS::TypeWordList:
      out << '{';
      // Each item gets its own brackets, which keeps item borders apart: the single item "a, b"
      // prints as {[a, b]}, the two items "a" and "b" as {[a][b]}, and an empty list as {}.
      for (const std::string& item : conf.GetValueV(key.key)) out << '[' << item << ']';
      out << '}';
      break;
    // Leaves the text at "key = " with nothing after it.
    case VS::TypeNone:
      break;
  }
  return out.str();
}

}  // namespace vt_test
