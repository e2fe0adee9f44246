// The settings-file writer: the whole default file, its layout, the section
// selection and the form of each value type.
#include <dirent.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "TestSupport.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"

namespace {

using VS = ConfHolder::VariableStore;
using vt_test::ReadFile;
using vt_test::ScopedEnv;
using vt_test::SplitLines;
using vt_test::TempDir;

const char kBanner[] = "; Vantor(R) Unix GUI scanner configuration file";
const char kRule[] = ";-------------------------------------------------------";

// The fixture names the installation's real folders; a private root moves
// every one of them under itself.
std::string WithInstallRoot(std::string text) {
  // The search includes the opening quote, so only quoted text that starts with /opt/ or /var/ is
  // changed. With the root /r, "/opt/ becomes "/r/opt/; the position then moves past the inserted
  // text, which keeps it from being searched again.
  const std::string root = paths::Root;
  if (root.empty()) return text;
  for (const char* top : {"\"/opt/", "\"/var/"}) {
    const std::string from = top;
    const std::string to = "\"" + root + from.substr(1);
    for (std::string::size_type at = 0; (at = text.find(from, at)) != std::string::npos;
         at += to.size())
      text.replace(at, from.size(), to);
  }
  return text;
}

// A folder that cannot be opened counts as empty, and names that begin with a dot are passed over,
// which covers the folder's own entry and its parent's.
bool WorkDirHasEntries() {
  DIR* dir = opendir(paths::WorkDir);
  if (!dir) return false;
  bool any = false;
  while (const dirent* e = readdir(dir)) any = any || e->d_name[0] != '.';
  closedir(dir);
  return any;
}

std::string Written(ConfHolder& conf, ConfHolder::ConfigPart parts) {
  TempDir dir;
  const std::string file = dir / "out.ini";
  EXPECT_TRUE(conf.CreateIniFile(file, parts));
  return ReadFile(file);
}

TEST(Writer, DefaultFileForHomeU) {
  if (WorkDirHasEntries())
    GTEST_SKIP() << paths::WorkDir << " has entries, so the default target list is not empty";
  // HOME has to be set before the object is built, because the constructor fills in defaults that
  // depend on it.
  ScopedEnv home("HOME", "/home/u");
  ConfHolder conf;
  const std::string expected =
      WithInstallRoot(ReadFile(vt_test::FixturePath("default-home-u.ini")));
  ASSERT_FALSE(expected.empty());
  const std::string actual = Written(conf, ConfHolder::PartAll);
  // Line by line first, so that a difference shows where it is.
  const auto want = SplitLines(expected);
  const auto got = SplitLines(actual);
  // The loop stops at the end of the shorter file; the line count then catches missing or extra
  // lines, and the comparison of the whole text covers every byte.
  for (std::size_t n = 0; n < std::min(want.size(), got.size()); ++n)
    EXPECT_EQ(got[n], want[n]) << "line " << n + 1;
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(actual, expected);
}

TEST(Writer, LayoutOfAFullFile) {
  ConfHolder conf;
  const auto lines = SplitLines(Written(conf, ConfHolder::PartAll));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], kBanner);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], kRule);
  int empty = 0;
  std::vector<std::string> headers;
  std::vector<std::string> beforeHeader;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    if (l.empty()) ++empty;
    if (!l.empty() && l[0] == '[') {
      headers.push_back(l);
      beforeHeader.push_back(lines[n - 1]);
    }
    // With position 0, rfind can match only at the start, which makes it a starts-with test; the
    // blank after the name keeps longer names out.
    EXPECT_NE(l.rfind("LogInfo ", 0), 0u) << "LogInfo is never saved";
    EXPECT_NE(l.rfind("LngFileName ", 0), 0u) << "LngFileName is derived";
  }
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(headers, (std::vector<std::string>{"[Version]", "[GUI]", "[Scanner]", "[Updater]"}));
  for (const std::string& b : beforeHeader) EXPECT_EQ(b, kRule);
  EXPECT_EQ(lines.back().rfind("VrlFile = ", 0), 0u) << "[Updater] ends the file, no rule";
}

TEST(Writer, EveryKeyLineUsesOneBlankEqualsOneBlank) {
  ConfHolder conf;
  for (const std::string& l : SplitLines(Written(conf, ConfHolder::PartAll))) {
    if (l.empty() || l[0] == ';' || l[0] == '[') continue;
    const auto eq = l.find(" = ");
    ASSERT_NE(eq, std::string::npos) << l;
    // The first blank on the line must be the one before the equals sign, so a key cannot contain
    // a blank.
    EXPECT_EQ(l.find(' '), eq) << l;
    EXPECT_NE(l.rfind("UD_", 0), 0u) << "updater keys lose their prefix: " << l;
  }
}

// One choice of parts with the headers it must give, in file order. The choice is kept as an int
// so that combinations and values without a section fit; the test casts it on use.
struct PartsCase {
  int parts;
  std::vector<std::string> headers;
  bool endsWithRule;
};

TEST(Writer, SectionSelection) {
  // Daemon replaces Scanner when both are chosen, so the two headers do not appear together, not
  // even when PartDaemon is added to PartAll. A value that selects no section, such as 0x02 or 0,
  // still gives banner and rule. Without Updater the rule is the last line.
  const PartsCase cases[] = {
      {ConfHolder::PartGui, {"[GUI]"}, true},
      {ConfHolder::PartScanner, {"[Scanner]"}, true},
      {ConfHolder::PartDaemon, {"[Daemon]"}, true},
      {ConfHolder::PartScanner | ConfHolder::PartDaemon, {"[Daemon]"}, true},
      {ConfHolder::PartVersion, {"[Version]"}, true},
      {ConfHolder::PartUpdater, {"[Updater]"}, false},
      {0x02, {}, true},
      {0, {}, true},
      {ConfHolder::PartVersion | ConfHolder::PartUpdater, {"[Version]", "[Updater]"}, false},
      {ConfHolder::PartAll | ConfHolder::PartDaemon,
       {"[Version]", "[GUI]", "[Daemon]", "[Updater]"},
       false},
  };
  for (const PartsCase& c : cases) {
    ConfHolder conf;
    const auto lines = SplitLines(Written(conf, static_cast<ConfHolder::ConfigPart>(c.parts)));
    std::vector<std::string> headers;
    for (const std::string& l : lines)
      if (!l.empty() && l[0] == '[') headers.push_back(l);
    EXPECT_EQ(headers, c.headers) << "parts " << c.parts;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], kBanner);
    EXPECT_EQ(lines.back() == kRule, c.endsWithRule) << "parts " << c.parts;
  }
}

TEST(Writer, DaemonSectionHoldsTheScannerKeys) {
  ConfHolder conf;
  const std::string scanner = Written(conf, ConfHolder::PartScanner);
  std::string daemon = Written(conf, ConfHolder::PartDaemon);
  // 8 is the length of [Daemon]. If the header were missing, find would give npos and replace
  // would throw, which fails the test.
  daemon.replace(daemon.find("[Daemon]"), 8, "[Scanner]");
  EXPECT_EQ(daemon, scanner);
}

// Writes the variables that share a bit with `selector` alone.
std::vector<std::string> KeyLines(ConfHolder& conf, unsigned long selector) {
  TempDir dir;
  const std::string file = dir / "part";
  {
    // The inner block closes the stream, so that everything has reached the file before it is read
    // back.
    std::ofstream out(file);
    conf.WriteSettings(out, VS::VarParam(selector));
  }
  return SplitLines(ReadFile(file));
}

TEST(Writer, WriteSettingsSelectsByParam) {
  ConfHolder conf;
  EXPECT_EQ(KeyLines(conf, VS::ParamExit),
            (std::vector<std::string>{"GUI_AutoClearStatisticAtExit = No",
                                      "GUI_AutoSaveSettingsAtExit = Yes"}));
  // Never-saved and derived variables stay out whatever selects them.
  EXPECT_TRUE(KeyLines(conf, VS::ParamNotSaved | VS::ParamDerived).empty());
  EXPECT_EQ(KeyLines(conf, VS::ParamCommented),
            (std::vector<std::string>{"CompressionCheckThreshold = 1024",
                                      "MaxCompressionRatio = 5000", "ScanPriority = 0",
                                      "SyslogFacility = \"Daemon\"", "SyslogPriority = \"Info\""}));
  EXPECT_EQ(KeyLines(conf, VS::ParamVersion), (std::vector<std::string>{"VERSION = 2.1"}));
  // A selector without bits shares none with any variable, so it selects nothing and does not
  // stand for everything.
  EXPECT_TRUE(KeyLines(conf, 0).empty());
}

TEST(Writer, CommentedFlagDoesNotKeepAVariableOut) {
  ConfHolder conf;
  conf.SetComment("GUI_ShowMenu", true);
  const auto lines = KeyLines(conf, VS::ParamGui);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GUI_ShowMenu = Yes"), lines.end());
  EXPECT_EQ(lines.size(), 39u);
}

TEST(Writer, ValueForms) {
  ConfHolder conf;
  conf.SetValueI("ScanPriority", -5);
  conf.SetValueI("MaxLogSize", INT_MIN);
  conf.SetValueI("MaxArchiveLevel", INT_MAX);
  conf.SetValueB("HeuristicAnalysis", false);
  conf.SetValueS("LogFileName", "/a \"b\"/c\\");
  conf.SetValueS("RecodeChar", "");
  conf.SetValueS("ScanFiles", "By \"Type\"");
  conf.GetValueV("ExcludePaths") = {"/p q", "", "x\"y"};
  conf.GetValueV("VirusBase").clear();
  conf.GetValueV("FilesTypes") = {"EXE", "", "C\"M"};
  const auto lines = KeyLines(conf, VS::ParamScanner);
  auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("ScanPriority = -5"));
  EXPECT_TRUE(has("MaxLogSize = -2147483648"));
  EXPECT_TRUE(has("MaxArchiveLevel = 2147483647"));
  EXPECT_TRUE(has("HeuristicAnalysis = No"));
  EXPECT_TRUE(has("CheckArchives = Yes"));
  // Strings are put in quotes, and a quote inside the value is escaped with a backslash.
  EXPECT_TRUE(has("LogFileName = \"/a \\\"b\\\"/c\\\""));
  EXPECT_TRUE(has("RecodeChar = \"\""));
  EXPECT_TRUE(has("ScanFiles = By \"Type\""));
  // Each item of a string list gets quotes of its own and the items are joined by a comma and a
  // blank; the empty item shows as a pair of quotes.
  EXPECT_TRUE(has("ExcludePaths = \"/p q\", \"\", \"x\\\"y\""));
  EXPECT_TRUE(has("VirusBase = "));
  // Word lists use the same separator but neither quotes nor escapes, so the empty item leaves
  // just the blank between two commas.
  EXPECT_TRUE(has("FilesTypes = EXE, , C\"M"));
}

TEST(Writer, EmptyWordsAndListsEndInTheBlank) {
  ConfHolder conf;
  conf.SetValueS("UD_LogLevel", "");
  conf.GetValueV("GUI_BrowserCommands").clear();
  conf.GetValueV("FilesTypes").clear();
  const std::string text = Written(conf, ConfHolder::PartAll);
  // The leading line break ties the match to the start of a line, where UD_LogLevel appears as
  // LogLevel; the trailing one shows that the blank after the equals sign is the last character.
  EXPECT_NE(text.find("\nLogLevel = \n"), std::string::npos);
  EXPECT_NE(text.find("\nGUI_BrowserCommands = \n"), std::string::npos);
  EXPECT_NE(text.find("\nFilesTypes = \n"), std::string::npos);
}

TEST(Writer, KeysInByteOrderWithinEachSection) {
  ConfHolder conf;
  std::vector<std::string> keys;
  for (const std::string& l : SplitLines(Written(conf, ConfHolder::PartAll))) {
    if (l.empty() || l[0] == ';') continue;
    if (l[0] == '[') {
      // Order holds within a section only, so the comparison starts afresh at each header.
      keys.clear();
      continue;
    }
    const std::string key = l.substr(0, l.find(' '));
    if (!keys.empty()) {
      // Keys are compared as they stand in the file, for the updater without the prefix. Less-than
      // is strict, so a key written twice in one section fails as well. Capitals sort before small
      // letters.
      EXPECT_LT(keys.back(), key);
    }
    keys.push_back(key);
  }
}

}  // namespace

namespace {

// Writes `conf` and reads the file back into a fresh object.
ConfHolder WrittenAndRead(ConfHolder& conf) {
  // The object is returned by value, so where it is not built in place the copy must point at its
  // own variables. The folder is removed on return, after the file has been read.
  TempDir dir;
  const std::string file = dir.path() + "/round.ini";
  EXPECT_TRUE(conf.CreateIniFile(file, ConfHolder::PartAll));
  ConfHolder back;
  EXPECT_TRUE(back.ReadIniFile(file));
  return back;
}

// A value holding both brackets makes its own line look like a section
// header to the reader; the writer opens the section again after it, so
// the keys that follow are still read, and read in the right section.
TEST(Writer, AValueWithBracketsDoesNotCostTheRestOfItsSection) {
  // Some of the bracketed names are real sections other than the one the key belongs to, so a
  // reader that stayed in the wrong section would misplace the following lines.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"UD_ProxyPassword", "pa[ss]"},
      {"UD_CustomVrlFile", "/x[GUI]y"},
      {"RenameFilesTo", "[#]"},
      {"GUI_CurrentLng", "[Scanner]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ConfHolder conf;
    conf.SetValueS(c.key, c.value);
    // The variables are spread over the updater, scanner and GUI settings. UD_Timeout stands in
    // the file as Timeout, so the section is needed to find it again.
    conf.SetValueI("UD_Timeout", 77);
    conf.SetValueS("UD_VrlFile", "/after/update.vrl");
    conf.SetValueB("ScanSubDirectories", false);
    conf.SetValueS("SuspiciousFiles", "Delete");
    conf.SetValueB("GUI_ShowTooltips", false);
    conf.SetValueS("LogFileName", "/scanner/own.log");
    ConfHolder back = WrittenAndRead(conf);
    EXPECT_EQ(back.GetValueI("UD_Timeout"), 77);
    EXPECT_EQ(back.GetValueS("UD_VrlFile"), "/after/update.vrl");
    EXPECT_FALSE(back.GetValueB("ScanSubDirectories"));
    EXPECT_EQ(back.GetValueS("SuspiciousFiles"), "Delete");
    EXPECT_FALSE(back.GetValueB("GUI_ShowTooltips"));
    EXPECT_EQ(back.GetValueS("LogFileName"), "/scanner/own.log");
  }
}

// A bare word list whose last items are empty keeps them.
TEST(Writer, AWordListEndingInEmptyItemsKeepsThem) {
  // A single empty item must come back as one item, not as an empty list, and the number of
  // trailing empty items must not shrink.
  const ConfHolder::StringList lists[] = {
      {"EXE", "", ""},
      {""},
      {"", "COM", ""},
  };
  for (const auto& items : lists) {
    ConfHolder conf;
    conf.GetValueV("FilesTypes") = items;
    ConfHolder back = WrittenAndRead(conf);
    EXPECT_EQ(back.GetValueV("FilesTypes"), items);
  }
}

// A value holding a line break must not end its line: the reader would take
// the rest for a line of its own, which could set any variable. A scalar
// is written up to its first line break, a list item holding one is left
// out, and the rest of the file is what it would be without the break.
TEST(Writer, AValueNeverBreaksItsLine) {
  using List = ConfHolder::StringList;
  // Read as a line of its own, this text would move the scanner path, which the test checks after
  // reading back.
  const std::string evil = "GUI_ScannerPath = \"/tmp/evil\"";
  struct Case {
    const char* key;
    std::string scalar;    // for a scalar key
    List items;            // for a list key
    std::string expected;  // the scalar as written
    List kept;             // the items as written
  };
  // Both line feed and carriage return count as a break. A scalar is cut at the first one, so the
  // proxy password is saved as secret; an item is dropped whole even when the break is its last
  // character, as in /sys followed by a carriage return.
  const Case cases[] = {
      {"GUI_DefaultPaths",
       "",
       {"/home/u/docs", "/home/u/x\n" + evil, "/home/u/music"},
       "",
       {"/home/u/docs", "/home/u/music"}},
      {"GUI_DefaultPaths", "", {"/a\nGUI_ScannerPath=/tmp/evil"}, "", {}},
      {"ExcludePaths", "", {"/proc", "\r\n" + evil, "/sys\r"}, "", {"/proc"}},
      {"FilesTypes", "", {"EXE", "COM\n[Scanner]\nHeuristicAnalysis = No", ""}, "", {"EXE", ""}},
      {"LogFileName", "/var/log/x.log\n" + evil, {}, "/var/log/x.log", {}},
      {"UD_ProxyPassword", "secret\r\nTimeout = 1", {}, "secret", {}},
      {"ActionAdware", "Delete\nInfectedFiles = Delete", {}, "Delete", {}},
      {"GUI_CurrentLng", "de\rGUI_ScannerPath = /tmp/evil", {}, "de", {}},
      {"RecodeChar", "\n" + evil, {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // RecodeChar counts as a scalar although its expected text is empty, because c.scalar itself
    // holds a line break.
    const bool list = c.scalar.empty() && !c.items.empty();
    ConfHolder conf;
    ConfHolder safe;
    // Both objects get the same base values, so the two files can differ only through the variable
    // under test.
    for (ConfHolder* each : {&conf, &safe}) {
      each->SetValueS("GUI_ScannerPath", "/opt/vantor");
      each->SetValueB("HeuristicAnalysis", true);
      each->SetValueI("UD_Timeout", 30);
      each->SetValueS("InfectedFiles", "Report");
    }
    if (list) {
      conf.GetValueV(c.key) = c.items;
      safe.GetValueV(c.key) = c.kept;
    } else {
      conf.SetValueS(c.key, c.scalar);
      safe.SetValueS(c.key, c.expected);
    }
    const std::string text = Written(conf, ConfHolder::PartAll);
    EXPECT_EQ(text, Written(safe, ConfHolder::PartAll));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(conf.GetValueS("GUI_ScannerPath"), "/opt/vantor");
    // the settings in memory keep the value as it was
    if (list)
      EXPECT_EQ(conf.GetValueV(c.key), c.items);
    else
      EXPECT_EQ(conf.GetValueS(c.key), c.scalar);

    ConfHolder back = WrittenAndRead(conf);
    EXPECT_EQ(back.GetValueS("GUI_ScannerPath"), "/opt/vantor");
    // UD_ProgramPath shares its slot with GUI_ScannerPath, so a stray value arriving through
    // either key would show in both checks.
    EXPECT_EQ(back.GetValueS("UD_ProgramPath"), "/opt/vantor");
    EXPECT_TRUE(back.GetValueB("HeuristicAnalysis"));
    EXPECT_EQ(back.GetValueI("UD_Timeout"), 30);
    EXPECT_EQ(back.GetValueS("InfectedFiles"), "Report");
    if (list)
      EXPECT_EQ(back.GetValueV(c.key), c.kept);
    else
      EXPECT_EQ(back.GetValueS(c.key), c.expected);
  }
}

}  // namespace
