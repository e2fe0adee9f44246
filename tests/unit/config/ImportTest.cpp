// First-use import of the system scanner configuration: the scanner's own
// options are kept, every path the scanner and the updater use is pointed
// into the per-user tree, the system locations become the link sources, and
// the result is written as the user settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "ExpectedCatalogue.h"
#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using List = ConfHolder::StringList;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using vt_test::Exists;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::WriteFile;

// Creates a folder together with its missing parents. The results of mkdir are ignored because
// parents such as the temporary folder exist already; a real failure shows up when the test uses
// the folder.
void MakeDirs(const std::string& path) {
  std::string::size_type at = 0;
  // Searching from at + 1 skips the leading slash of an absolute path. For "/a/b" the loop creates
  // "/a", and the call after it creates "/a/b".
  while ((at = path.find('/', at + 1)) != std::string::npos)
    mkdir(path.substr(0, at).c_str(), 0700);
  mkdir(path.c_str(), 0700);
}

// Every test gets a home of its own, and a main configuration built there.
class Import : public testing::Test {
 protected:
  Import() {
    // Has to come before any ConfHolder is built, since the per-user defaults are computed from
    // HOME at construction.
    setenv("HOME", home_.path().c_str(), 1);
    // The main configuration is shared by the whole process. Replacing it gives it this test's
    // home and drops what an earlier test stored there, such as its scanner folder.
    getMainConf() = ConfHolder();
    // Held by pointer because a plain member would be constructed before this body runs, and so
    // before HOME points at home_.
    conf_ = std::make_unique<ConfHolder>();
    conf_->SetSystemConfigPath(system_);
    // Ends in a slash, like GUI_GUIBaseDir, so the expected paths are formed by appending a
    // relative name.
    base_ = home_.path() + "/.vantor/";
  }

  ConfHolder& conf() { return *conf_; }

  // Replaces the system file and imports it into conf(), returning the result of the import. A
  // test may call it repeatedly with new text. The user settings file should be chosen beforehand,
  // because the import writes it.
  bool ImportText(const std::string& text) {
    WriteFile(system_, text);
    return conf().CopyIniFileFromVantorScanner();
  }

  // Covers the paths the import redirects when the user tree has its default layout. A test that
  // moves parts of that tree has to spell out its own expectations.
  void ExpectPointsIntoTheUserTree(const ConfHolder& c) {
    EXPECT_EQ(c.GetValueV("VirusBase"),
              (List{base_ + "local-bases/*.vdb", base_ + "local-bases/*.VDB"}));
    EXPECT_EQ(c.GetValueS("EnginePath"), base_ + "local-lib/vantor32.dll");
    EXPECT_EQ(c.GetValueS("LngFileName"), base_ + "local-lib/russian.vtl");
    EXPECT_EQ(c.GetValueS("UpdatePath"), base_ + "update");
    EXPECT_EQ(c.GetValueS("TempPath"), base_ + "temp");
    EXPECT_EQ(c.GetValueS("LogFileName"), base_ + "logs/scanner.log");
    EXPECT_EQ(c.GetValueS("UD_LogFileName"), base_ + "logs/updater.log");
    EXPECT_EQ(c.GetValueS("UD_VrlFile"), base_ + "local-bases/update.vrl");
    EXPECT_EQ(c.GetValueS("UD_CustomVrlFile"), base_ + "local-bases/custom.vrl");
    const std::string info = base_ + "temp/__temp_updater_info__.txt";
    EXPECT_EQ(c.GetValueS("MailCommand"),
              "/bin/echo ***START NEW FILE***>>" + info + ";/bin/cat>>" + info);
  }

  TempDir home_;
  TempDir dir_;
  // Initialised from dir_, so it must stay declared after it: members are initialised in the order
  // of declaration, not of use.
  const std::string system_ = dir_ / "vantor32.ini";
  std::string base_;
  std::unique_ptr<ConfHolder> conf_;
};

// Uses paths outside the user tree so that a redirected path can't be confused with one that was
// kept. The [Daemon] entry repeats a scanner key with another value, to catch a reader that
// ignores section borders.
const char kSystem[] =
    "; the scanner's own configuration\n"
    "[Scanner]\n"
    "EnginePath = \"/opt/sys/lib/vantor32.dll\"\n"
    "LngFileName = \"/opt/sys/lib/english.vtl\"\n"
    "VirusBase = \"/var/sys/bases/*.vdb\", \"/var/sys/bases/*.avc\"\n"
    "UpdatePath = \"/var/sys/update\"\n"
    "TempPath = \"/tmp/sys\"\n"
    "LogFileName = \"/var/log/sys/scanner.log\"\n"
    "MailCommand = \"mail root\"\n"
    "ExcludePaths = \"/proc\", \"/mnt\"\n"
    "HeuristicAnalysis = No\n"
    "FilesTypes = EXE, COM\n"
    "MaxArchiveLevel = 3\n"
    "LimitLog = No\n"
    "InfectedFiles = Delete\n"
    "SuspiciousFiles = Cure\n"
    "IncurableFiles = Delete\n"
    "ActionInfectedMail = Delete\n"
    "ActionInfectedArchive = Delete\n"
    "ActionInfectedContainer = Delete\n"
    "ActionAdware = Delete\n"
    "ActionDialers = Delete\n"
    "ActionJokes = Delete\n"
    "ActionHacktools = Delete\n"
    "ActionRiskware = Delete\n"
    "[Daemon]\n"
    "MaxLogSize = 1\n"
    "[Updater]\n"
    "LogFileName = \"/var/log/sys/updater.log\"\n"
    "VrlFile = \"/var/sys/lists/update.vrl\"\n"
    "CustomVrlFile = \"/var/sys/lists/custom.vrl\"\n"
    "LogLevel = Debug\n"
    "Timeout = 90\n";

TEST_F(Import, SystemOptionsStayAndPathsPointIntoTheUserTree) {
  const std::string user = dir_ / "user.ini";
  conf().SetMyVantorIniFile(user);
  EXPECT_TRUE(ImportText(kSystem));
  ExpectPointsIntoTheUserTree(conf());
  // the system locations are the link sources now
  EXPECT_EQ(conf().GetValueV("GUI_OrigVirusBase"),
            (List{"/var/sys/bases/*.vdb", "/var/sys/bases/*.avc"}));
  EXPECT_EQ(conf().GetValueS("GUI_OrigLibDll"), "/opt/sys/lib/*.dll");
  EXPECT_EQ(conf().GetValueS("GUI_OrigVrl"), "/var/sys/lists/*.vrl");
  // The LngFileName in the system file has no effect on this source, which keeps its default.
  EXPECT_EQ(conf().GetValueS("GUI_OrigLibVtl"), ConfHolder().GetValueS("GUI_OrigLibVtl"));
  // fixed by the import
  EXPECT_EQ(conf().GetValueS("UD_LogLevel"), "Warning");
  // The system file says No, so true can only come from the import.
  EXPECT_TRUE(conf().GetValueB("LimitLog"));
  for (const char* key :
       {"ActionAdware", "ActionDialers", "ActionJokes", "ActionHacktools", "ActionRiskware"})
    EXPECT_EQ(conf().GetValueS(key), "Report") << key;
  // as the system file gave them
  for (const char* key : {"InfectedFiles", "IncurableFiles", "ActionInfectedMail",
                          "ActionInfectedArchive", "ActionInfectedContainer"})
    EXPECT_EQ(conf().GetValueS(key), "Delete") << key;
  EXPECT_EQ(conf().GetValueS("SuspiciousFiles"), "Cure");
  EXPECT_FALSE(conf().GetValueB("HeuristicAnalysis"));
  // A list read from the file replaces the default masks instead of being appended to them.
  EXPECT_EQ(conf().GetValueV("FilesTypes"), (List{"EXE", "COM"}));
  EXPECT_EQ(conf().GetValueI("MaxArchiveLevel"), 3);
  EXPECT_EQ(conf().GetValueI("UD_Timeout"), 90);
  EXPECT_EQ(conf().GetValueI("MaxLogSize"), 512);  // [Daemon] is not read
  // The default "/sys" and "/dev" are gone because the file's list replaces the default one; the
  // import then appends the per-user base folder.
  EXPECT_EQ(conf().GetValueV("ExcludePaths"), (List{"/proc", "/mnt", base_}));
  // the reader's fixed values
  EXPECT_EQ(conf().GetValueS("OutputMode"), "Terminal");

  // What was written is what the object holds.
  ConfHolder written;
  ASSERT_TRUE(written.ReadIniFile(user));
  for (const vt_test::ExpectedKey& k : vt_test::ExpectedCatalogue()) {
    // These two can't be expected to survive the round trip: the expected catalogue marks
    // LngFileName as derived and LogInfo as never saved.
    if (std::string(k.key) == "LngFileName" || std::string(k.key) == "LogInfo") continue;
    EXPECT_TRUE(SameValue(written, conf(), k)) << vt_test::Describe(written, k);
  }
}

TEST_F(Import, CommentedFlagsAfterTheImport) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(ImportText(kSystem));
  // not in the system file, not set by the import
  EXPECT_TRUE(conf().GetComment("ScanPriority"));
  // This flag is clear in a new object, so it was raised during the import because the system file
  // doesn't mention the key. ScanPriority, in contrast, starts out commented.
  EXPECT_TRUE(conf().GetComment("CheckArchives"));
  // set by the import or read from the system file
  for (const char* key : {"EnginePath", "LngFileName", "LogFileName", "VirusBase", "MailCommand",
                          "ActionAdware", "LimitLog", "ExcludePaths", "HeuristicAnalysis"})
    EXPECT_FALSE(conf().GetComment(key)) << key;
}

// EnginePath is a single string and is accepted without quotes, whereas VirusBase is a list of
// quoted items and is not.
TEST_F(Import, BareValuesOfAQuotedListAreRejected) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  // Capturing starts before the import because the message is printed while the system file is
  // being read.
  CaptureStderr();
  EXPECT_TRUE(
      ImportText("[Scanner]\n"
                 "EnginePath = /opt/vantor/lib/vantor32.dll\n"
                 "VirusBase = /var/vantor/bases/*.vdb\n"));
  EXPECT_EQ(GetCapturedStderr(), "epsent first \" in /var/vantor/bases/*.vdb\n");
  EXPECT_EQ(conf().GetValueS("GUI_OrigLibDll"), "/opt/vantor/lib/*.dll");
  // The rejected line leaves the source list empty; it doesn't fall back to the default masks.
  // VirusBase itself is still set to the per-user masks.
  EXPECT_TRUE(conf().GetValueV("GUI_OrigVirusBase").empty());
  ExpectPointsIntoTheUserTree(conf());
}

TEST_F(Import, QuotedBaseMaskBecomesTheLinkSource) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(
      ImportText("[Scanner]\n"
                 "EnginePath = \"/opt/vantor/lib/vantor32.dll\"\n"
                 "VirusBase = \"/var/vantor/bases/*.vdb\"\n"));
  EXPECT_EQ(conf().GetValueV("GUI_OrigVirusBase"), (List{"/var/vantor/bases/*.vdb"}));
  EXPECT_EQ(conf().GetValueS("GUI_OrigLibDll"), "/opt/vantor/lib/*.dll");
}

TEST_F(Import, WithoutSystemPathsTheSourcesAreThePerUserOnes) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(ImportText("[Scanner]\nHeuristicAnalysis = No\n"));
  EXPECT_EQ(conf().GetValueV("GUI_OrigVirusBase"),
            (List{base_ + "local-bases/*.vdb", base_ + "local-bases/*.VDB"}));
  EXPECT_EQ(conf().GetValueS("GUI_OrigLibDll"), base_ + "local-lib/*.dll");
  EXPECT_EQ(conf().GetValueS("GUI_OrigVrl"), base_ + "local-bases/*.vrl");
  ExpectPointsIntoTheUserTree(conf());
}

TEST_F(Import, TheUserTreeIsTheObjectsOwn) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  // These values are set on the object before the import, and the system file doesn't mention
  // them, so they must still be in force when the paths are built.
  conf().SetValueS("GUI_MyBasePath", "/mine/bases");
  conf().SetValueS("GUI_LocalLibPath", "/mine/lib");
  conf().SetValueS("GUI_GUIBaseDir", "/mine/");
  // Keys under [GUI] are written with their GUI_ prefix, unlike those under [Updater], where
  // UD_Timeout appears as plain Timeout.
  EXPECT_TRUE(
      ImportText("[GUI]\n"
                 "GUI_LogDir = \"/from/system/logs/\"\n"
                 "GUI_TempPath = \"/from/system/temp\"\n"));
  EXPECT_EQ(conf().GetValueV("VirusBase"), (List{"/mine/bases/*.vdb", "/mine/bases/*.VDB"}));
  EXPECT_EQ(conf().GetValueS("EnginePath"), "/mine/lib/vantor32.dll");
  EXPECT_EQ(conf().GetValueS("UD_VrlFile"), "/mine/bases/update.vrl");
  // The log and temporary folders come from the file just read, which shows that the dependent
  // paths are put together after reading, not before.
  EXPECT_EQ(conf().GetValueS("LogFileName"), "/from/system/logs/scanner.log");
  EXPECT_EQ(conf().GetValueS("TempPath"), "/from/system/temp");
  EXPECT_EQ(conf().GetValueS("MailCommand"),
            "/bin/echo ***START NEW FILE***>>/from/system/temp/__temp_updater_info__.txt;"
            "/bin/cat>>/from/system/temp/__temp_updater_info__.txt");
  EXPECT_EQ(conf().GetValueV("ExcludePaths").back(), "/mine/");
}

TEST_F(Import, BaseFolderIsExcludedOnce) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  const std::string text = "[Scanner]\nExcludePaths = \"" + base_ + "\", \"/proc\"\n";
  EXPECT_TRUE(ImportText(text));
  // The folder keeps the first place the file gave it; it is neither moved to the end nor added
  // again.
  EXPECT_EQ(conf().GetValueV("ExcludePaths"), (List{base_, "/proc"}));
  EXPECT_TRUE(conf().CopyIniFileFromVantorScanner());
  EXPECT_EQ(conf().GetValueV("ExcludePaths"), (List{base_, "/proc"}));

  // a longer or shorter path is not the base folder
  EXPECT_TRUE(ImportText("[Scanner]\nExcludePaths = \"" + base_ + "x\", \"" +
                         base_.substr(0, base_.size() - 1) + "\"\n"));
  // The whole text is compared, trailing slash included. With a base of "/h/.vantor/", neither
  // "/h/.vantor/x" nor "/h/.vantor" counts as the same folder, so the base is still appended.
  EXPECT_EQ(conf().GetValueV("ExcludePaths"),
            (List{base_ + "x", base_.substr(0, base_.size() - 1), base_}));
}

TEST_F(Import, ImportingTwiceAppendsTheBaseFolderOnce) {
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(ImportText("[Scanner]\nExcludePaths = \"/proc\"\n"));
  EXPECT_TRUE(conf().CopyIniFileFromVantorScanner());
  EXPECT_EQ(conf().GetValueV("ExcludePaths"), (List{"/proc", base_}));
}

TEST_F(Import, SystemFileDoesNotMoveTheScanner) {
  // conf() is a separate object here, so the scanner folder has to be taken over from the main
  // configuration, against the ProgramPath in the system file.
  getMainConf().SetValueS("GUI_ScannerPath", "/main/scanner");
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(ImportText("[Updater]\nProgramPath = \"/sys/scanner\"\n"));
  EXPECT_EQ(conf().GetValueS("GUI_ScannerPath"), "/main/scanner");
  EXPECT_EQ(conf().GetValueS("UD_ProgramPath"), "/main/scanner");
}

TEST_F(Import, MainConfigurationKeepsTheScannerOfTheSystemFile) {
  ConfHolder& main = getMainConf();
  main.SetSystemConfigPath(system_);
  main.SetMyVantorIniFile(dir_ / "user.ini");
  // Written directly because ImportText would run the import on conf(), not on the main
  // configuration.
  WriteFile(system_, "[Updater]\nProgramPath = \"/sys/scanner\"\n");
  EXPECT_TRUE(main.CopyIniFileFromVantorScanner());
  EXPECT_EQ(main.GetValueS("GUI_ScannerPath"), "/sys/scanner");
  // The leading line feed ties the match to the start of a line, so a commented entry wouldn't
  // satisfy it. The key is written without its UD_ prefix.
  EXPECT_NE(ReadFile(dir_ / "user.ini").find("\nProgramPath = \"/sys/scanner\"\n"),
            std::string::npos);
}

TEST_F(Import, WithoutASystemFileTheDefaultsAreWritten) {
  const std::string user = dir_ / "user.ini";
  conf().SetMyVantorIniFile(user);
  conf().SetSystemConfigPath(dir_ / "missing.ini");
  EXPECT_TRUE(conf().CopyIniFileFromVantorScanner());
  ConfHolder defaults;
  // The path of the user file is itself a saved setting. Giving both objects the same one keeps
  // that line from making the two files differ.
  defaults.SetMyVantorIniFile(user);
  const std::string reference = dir_ / "reference.ini";
  ASSERT_TRUE(defaults.CreateIniFile(reference, ConfHolder::PartAll));
  EXPECT_EQ(ReadFile(user), ReadFile(reference));
}

TEST_F(Import, SystemFileThatIsAFolderIsLikeAMissingOne) {
  const std::string user = dir_ / "user.ini";
  conf().SetMyVantorIniFile(user);
  conf().SetSystemConfigPath(dir_.path());
  // A non-default value set beforehand shows two things: the failed read doesn't reset the object,
  // and the write that follows still takes place.
  conf().SetValueI("ScanPriority", 4);
  EXPECT_TRUE(conf().CopyIniFileFromVantorScanner());
  EXPECT_EQ(conf().GetValueI("ScanPriority"), 4);
  EXPECT_NE(ReadFile(user).find("\nScanPriority = 4\n"), std::string::npos);
}

TEST_F(Import, UnwritableUserFileGivesFalseAndKeepsTheValues) {
  // The parent folders don't exist and the import is expected not to create them, so the write at
  // the end fails.
  conf().SetMyVantorIniFile(dir_ / "no/folder/user.ini");
  EXPECT_FALSE(ImportText(kSystem));
  // The object has already taken over the system options and the new paths when the write fails. A
  // caller that gets false therefore holds a changed object, not the one it started with.
  EXPECT_FALSE(conf().GetValueB("HeuristicAnalysis"));
  ExpectPointsIntoTheUserTree(conf());
}

TEST_F(Import, SystemFileCanNameTheUserFile) {
  // The system file is read whole, [GUI] included, so it can also move the
  // user settings file; the import then writes there.
  const std::string other = dir_ / "other.ini";
  conf().SetMyVantorIniFile(dir_ / "user.ini");
  EXPECT_TRUE(ImportText("[GUI]\nGUI_MyIniFileName = \"" + other + "\"\n"));
  EXPECT_TRUE(Exists(other));
  // The new name takes effect before anything is written, so the file chosen earlier is never
  // created.
  EXPECT_FALSE(Exists(dir_ / "user.ini"));
}

// The updater runs the notification command through the shell: a home
// folder with blanks, quotes or shell syntax must still name one file.
class MailCommand : public testing::TestWithParam<const char*> {};

TEST_P(MailCommand, AppendsTheSeparatorAndItsInputToTheInformationFile) {
  TempDir top;
  const std::string home = top.path() + "/" + GetParam();
  // The shell's >> creates a missing file but not a missing folder, so the temporary folder has to
  // exist before the command runs.
  MakeDirs(home + "/.vantor/temp");
  vt_test::ScopedEnv env("HOME", home.c_str());
  ConfHolder conf;
  const std::string info = home + "/.vantor/temp/__temp_updater_info__.txt";
  ASSERT_EQ(conf.GetUpdaterInfoTempFile(), info);
  TempDir cwd;  // an empty folder: nothing for the shell to expand into

  // The second argument is the command's standard input: echo appends the separator, then cat
  // appends that input. Running the command twice shows that it adds to the file instead of
  // replacing it.
  ASSERT_EQ(vt_test::RunShell(conf.GetValueS("MailCommand"), "first report\n", cwd.path()), 0);
  EXPECT_EQ(ReadFile(info), "***START NEW FILE***\nfirst report\n");
  ASSERT_EQ(vt_test::RunShell(conf.GetValueS("MailCommand"), "second\n", cwd.path()), 0);
  EXPECT_EQ(ReadFile(info), "***START NEW FILE***\nfirst report\n***START NEW FILE***\nsecond\n");
  // The command runs in this folder, so a file created by an expanded "$(touch pwned)" would be
  // found here.
  EXPECT_TRUE(vt_test::ListDir(cwd.path()).empty());
  // The home must remain the only entry. With "with blank", an unquoted path would end at the
  // blank and create a file named "with" beside it.
  EXPECT_EQ(vt_test::ListDir(top.path()).size(), 1u) << "the command wrote outside the home";

  // The command the import builds is the same.
  TempDir dir;
  // The system file brings a command of its own, so equality below shows that the import replaced
  // it with the per-user one.
  WriteFile(dir / "system.ini", "[Scanner]\nMailCommand = \"/bin/true\"\n");
  conf.SetSystemConfigPath(dir / "system.ini");
  conf.SetMyVantorIniFile(dir / "user.ini");
  // Taken from a new object under the same HOME, which makes it the default command for this home,
  // quoting included.
  const std::string before = ConfHolder().GetValueS("MailCommand");
  conf.CopyIniFileFromVantorScanner();
  EXPECT_EQ(conf.GetValueS("MailCommand"), before);
}

// Each name has characters the shell would otherwise split on, expand or treat as syntax; "plain"
// is the control case. A name must not contain a slash, or the count of entries in the top folder
// would no longer describe the home itself.
INSTANTIATE_TEST_SUITE_P(Homes, MailCommand,
                         testing::Values("plain", "with blank", "it's", "q\"uote", "dollar $HOME",
                                         "sub $(touch pwned) `touch pwned2`",
                                         "semi;colon & amp | pipe", "star * and ?", "back\\slash",
                                         "'lead and trail'", "tab\there"));

// Quoting appears only when the path needs it, so an ordinary home gives the bare command,
// compared here character for character.
TEST(MailCommandText, PlainHomeStaysAsWritten) {
  vt_test::ScopedEnv env("HOME", "/home/u");
  ConfHolder conf;
  EXPECT_EQ(conf.GetValueS("MailCommand"),
            "/bin/echo ***START NEW FILE***>>/home/u/.vantor/temp/__temp_updater_info__.txt;"
            "/bin/cat>>/home/u/.vantor/temp/__temp_updater_info__.txt");
}

}  // namespace

// A main of its own is needed because HOME must point at a temporary folder before the first use
// of the main configuration, which the fixture's own setenv would be too late to guarantee for
// every test.
int main(int argc, char** argv) {
  // The main configuration takes HOME when it is first used.
  std::unique_ptr<vt_test::TempDir> home = std::make_unique<vt_test::TempDir>();
  setenv("HOME", home->path().c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Destroys the temporary home once all tests have finished and before the process returns its
  // result.
  home.reset();
  return result;
}
