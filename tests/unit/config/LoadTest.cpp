// The start-up loader: a missing or empty settings file builds the per-user
// workspace and imports the system configuration; an existing one is read;
// one that cannot be read is reported; an outdated one is upgraded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>

#include "ExpectedCatalogue.h"
#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using List = ConfHolder::StringList;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using vt_test::Exists;
using vt_test::ReadFile;
using vt_test::TempDir;
using vt_test::WriteFile;

// The HOME of the running test. The main configuration takes HOME when it
// is built; each test gives it a fresh home and rebuilds it from there.
std::string& Home() {
  static std::string home;
  return home;
}

std::string MainBase() {
  return Home() + "/.vantor/";
}

class FreshHome {
 public:
  FreshHome() {
    Home() = home_.path();
    setenv("HOME", Home().c_str(), 1);
    getMainConf() = ConfHolder();
  }

 private:
  TempDir home_;
};

bool IsDir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char kSystem[] =
    "[Scanner]\n"
    "HeuristicAnalysis = No\n"
    "InfectedFiles = Delete\n";

class Load : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(system_, kSystem);
    conf_.SetSystemConfigPath(system_);
    conf_.SetMyVantorIniFile(user_);
  }

  FreshHome home_;
  TempDir dir_;
  const std::string system_ = dir_ / "vantor32.ini";
  const std::string user_ = dir_ / "vantor.ini";
  ConfHolder conf_;
};

TEST_F(Load, MissingFileBuildsTheWorkspaceAndImports) {
  ASSERT_FALSE(Exists(MainBase()));
  CaptureStdout();
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(GetCapturedStdout(), "");
  for (const char* sub : {"", "temp", "local-bases", "logs", "update", "local-lib"})
    EXPECT_TRUE(IsDir(MainBase() + sub)) << sub;
  EXPECT_FALSE(conf_.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf_.GetValueS("InfectedFiles"), "Delete");
  ConfHolder written;
  ASSERT_TRUE(written.ReadIniFile(user_));
  EXPECT_FALSE(written.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(written.GetValueS("InfectedFiles"), "Delete");
}

TEST_F(Load, EmptyFileIsLikeAMissingOne) {
  WriteFile(user_, "");
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(IsDir(MainBase() + "local-lib"));
  EXPECT_NE(ReadFile(user_).find("\nInfectedFiles = Delete\n"), std::string::npos);
}

TEST_F(Load, ImportWritesToTheObjectsOwnFileName) {
  const std::string named = dir_ / "named.ini";
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(named.c_str()));
  EXPECT_FALSE(Exists(named));
  EXPECT_TRUE(Exists(user_));
}

TEST_F(Load, WorkspaceComesFromTheMainConfiguration) {
  const std::string elsewhere = dir_ / "elsewhere/";
  conf_.SetValueS("GUI_GUIBaseDir", elsewhere);
  conf_.SetValueS("GUI_LocalLibPath", elsewhere + "lib");
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(IsDir(MainBase()));
  EXPECT_FALSE(Exists(elsewhere));
}

TEST_F(Load, FailedImportWriteStillLoads) {
  conf_.SetMyVantorIniFile(dir_ / "no/such/folder/vantor.ini");
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_FALSE(conf_.GetValueB("HeuristicAnalysis"));
}

TEST_F(Load, ExistingFileIsReadWithoutImport) {
  WriteFile(user_, "[Version]\nVERSION = 2.1\n[Scanner]\nScanPriority = -2\n");
  CaptureStdout();
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(conf_.GetValueI("ScanPriority"), -2);
  EXPECT_TRUE(conf_.GetValueB("HeuristicAnalysis"));  // not from the system file
  EXPECT_FALSE(Exists(MainBase()));                   // no workspace either
  EXPECT_EQ(conf_.GetValueS("OutputMode"), "Terminal");
}

TEST_F(Load, SecondStartReadsWhatTheFirstWrote) {
  ASSERT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  WriteFile(system_, "[Scanner]\nInfectedFiles = Cure\nMaxLogSize = 3\n");
  ConfHolder second;
  second.SetSystemConfigPath(system_);
  second.SetMyVantorIniFile(user_);
  ASSERT_TRUE(second.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(second.GetValueS("InfectedFiles"), "Delete");
  EXPECT_EQ(second.GetValueI("MaxLogSize"), 512);
}

TEST_F(Load, FolderIsReported) {
  const std::string folder = dir_ / "folder.ini";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (int n = 0; n < 8; ++n) WriteFile(folder + "/entry" + std::to_string(n), "x");
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  if (st.st_size == 0) GTEST_SKIP() << "this file system gives folders the size 0";
  conf_.SetValueI("ScanPriority", 5);
  CaptureStdout();
  EXPECT_FALSE(conf_.SetAllVariablesFromIniFile(folder.c_str()));
  EXPECT_EQ(GetCapturedStdout(), "Can not read " + folder + ". Use default settings!\n");
  EXPECT_EQ(conf_.GetValueI("ScanPriority"), 5);
  EXPECT_FALSE(Exists(MainBase()));
}

TEST_F(Load, DanglingLinkIsReported) {
  ASSERT_EQ(symlink((dir_ / "gone.ini").c_str(), user_.c_str()), 0);
  CaptureStdout();
  EXPECT_FALSE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(GetCapturedStdout(), "Can not read " + user_ + ". Use default settings!\n");
  EXPECT_FALSE(Exists(dir_ / "gone.ini"));
}

TEST_F(Load, UnreadableFileIsReported) {
  WriteFile(user_, "[Scanner]\nScanPriority = 9\n", 0000);
  vt_test::MakeReachable(dir_.path());
  const std::string out = dir_ / "stdout";
  const std::string user = user_;
  const int status = vt_test::RunWithPermissionsEnforced([&out, &user]() -> int {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return 4;
    ConfHolder conf;
    conf.SetMyVantorIniFile(user);
    const bool ok = conf.SetAllVariablesFromIniFile(nullptr);
    std::fflush(stdout);
    if (ok) return 1;
    return conf.GetValueI("ScanPriority") == 0 ? 0 : 3;
  });
  if (status == vt_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0) << "1: reported success, 3: values changed, 4: no output file";
  EXPECT_EQ(ReadFile(out), "Can not read " + user_ + ". Use default settings!\n");
}

// A settings file of an older version, with the user's own values and with
// per-user paths of an older layout.
std::string OldFile(const std::string& version, const std::string& exclude) {
  return "[Version]\n"
         "VERSION = " +
         version +
         "\n"
         "[GUI]\n"
         "GUI_GUIBaseDir = \"/old/\"\n"
         "GUI_MyBasePath = \"/old/bases\"\n"
         "GUI_LocalLibPath = \"/old/lib\"\n"
         "GUI_LocalUpdatePath = \"/old/update\"\n"
         "GUI_LogDir = \"/old/logs/\"\n"
         "GUI_TempPath = \"/old/temp\"\n"
         "GUI_OrigVirusBase = \"/sys/bases/*.vdb\"\n"
         "GUI_CheckMode = Fast\n"
         "[Scanner]\n"
         "ScanPriority = -5\n"
         "LimitLog = No\n"
         "ActionAdware = Delete\n"
         "InfectedFiles = Cure\n"
         "VirusBase = \"/sys/bases/*.vdb\"\n"
         "EnginePath = \"/sys/lib/vantor32.dll\"\n"
         "UpdatePath = \"/sys/update\"\n"
         "TempPath = \"/sys/temp\"\n"
         "LogFileName = \"/sys/scanner.log\"\n"
         "MailCommand = \"mail old\"\n"
         "ExcludePaths = " +
         exclude +
         "\n"
         "[Updater]\n"
         "LogLevel = Error\n"
         "LogFileName = \"/sys/updater.log\"\n"
         "VrlFile = \"/sys/bases/update.vrl\"\n"
         "CustomVrlFile = \"/sys/bases/custom.vrl\"\n"
         "Timeout = 77\n";
}

void ExpectUpgraded(const ConfHolder& c, const List& exclude) {
  EXPECT_EQ(c.GetValueS("VERSION"), "2.1");
  // re-pointed into the per-user tree the file names
  EXPECT_EQ(c.GetValueV("VirusBase"), (List{"/old/bases/*.vdb", "/old/bases/*.VDB"}));
  EXPECT_EQ(c.GetValueS("EnginePath"), "/old/lib/vantor32.dll");
  EXPECT_EQ(c.GetValueS("UpdatePath"), "/old/update");
  EXPECT_EQ(c.GetValueS("TempPath"), "/old/temp");
  EXPECT_EQ(c.GetValueS("LogFileName"), "/old/logs/scanner.log");
  EXPECT_EQ(c.GetValueS("UD_LogFileName"), "/old/logs/updater.log");
  EXPECT_EQ(c.GetValueS("UD_VrlFile"), "/old/bases/update.vrl");
  EXPECT_EQ(c.GetValueS("UD_CustomVrlFile"), "/old/bases/custom.vrl");
  EXPECT_EQ(c.GetValueS("MailCommand"),
            "/bin/echo ***START NEW FILE***>>/old/temp/__temp_updater_info__.txt;"
            "/bin/cat>>/old/temp/__temp_updater_info__.txt");
  EXPECT_EQ(c.GetValueV("ExcludePaths"), exclude);
  // everything else as the old file had it
  EXPECT_EQ(c.GetValueI("ScanPriority"), -5);
  EXPECT_FALSE(c.GetValueB("LimitLog"));
  EXPECT_EQ(c.GetValueS("ActionAdware"), "Delete");
  EXPECT_EQ(c.GetValueS("InfectedFiles"), "Cure");
  EXPECT_EQ(c.GetValueS("UD_LogLevel"), "Error");
  EXPECT_EQ(c.GetValueI("UD_Timeout"), 77);
  EXPECT_EQ(c.GetValueS("GUI_CheckMode"), "Fast");
  EXPECT_EQ(c.GetValueV("GUI_OrigVirusBase"), (List{"/sys/bases/*.vdb"}));
  EXPECT_EQ(c.GetValueS("GUI_MyBasePath"), "/old/bases");
}

TEST_F(Load, OutdatedFileIsKeptAndUpgraded) {
  const std::string old = OldFile("2.0", "\"/proc\"");
  WriteFile(user_, old);
  CaptureStdout();
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(ReadFile(user_ + ".old.2.0"), old);
  ExpectUpgraded(conf_, {"/proc", "/old/"});
  EXPECT_EQ(conf_.GetValueS("LngFileName"), "/old/lib/russian.vtl");
  // neither the system file nor the workspace take part
  EXPECT_EQ(conf_.GetValueS("InfectedFiles"), "Cure");
  EXPECT_TRUE(conf_.GetValueB("HeuristicAnalysis"));
  EXPECT_FALSE(Exists(MainBase()));

  // The upgraded file holds the upgraded object.
  ConfHolder back;
  ASSERT_TRUE(back.ReadIniFile(user_));
  ExpectUpgraded(back, {"/proc", "/old/"});
  ConfHolder again;
  again.SetMyVantorIniFile(user_);
  ASSERT_TRUE(again.SetAllVariablesFromIniFile(nullptr));
  EXPECT_FALSE(Exists(user_ + ".old.2.1"));
  EXPECT_EQ(again.GetValueV("ExcludePaths"), (List{"/proc", "/old/"}));
}

TEST_F(Load, UpgradeAddsTheBaseFolderToTheExclusionsOnce) {
  WriteFile(user_, OldFile("1.0", "\"/old/\", \"/proc\""));
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(Exists(user_ + ".old.1.0"));
  ExpectUpgraded(conf_, {"/old/", "/proc"});
}

TEST_F(Load, VersionsAreComparedByteWise) {
  struct Case {
    const char* version;
    bool upgraded;
  } cases[] = {
      {"2.0", true},  {"1.99", true},   {"2", true},    {"0", true},
      {"2.1", false}, {"2.1.1", false}, {"2.2", false}, {"3", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir / "vantor.ini";
    const std::string text = OldFile(c.version, "\"/proc\"");
    WriteFile(file, text);
    ConfHolder conf;
    conf.SetMyVantorIniFile(file);
    ASSERT_TRUE(conf.SetAllVariablesFromIniFile(nullptr)) << c.version;
    EXPECT_EQ(Exists(file + ".old." + c.version), c.upgraded) << c.version;
    if (c.upgraded) {
      EXPECT_EQ(conf.GetValueS("VERSION"), "2.1") << c.version;
    } else {
      EXPECT_EQ(ReadFile(file), text) << c.version;
      EXPECT_EQ(conf.GetValueS("VERSION"), c.version);
      EXPECT_EQ(conf.GetValueS("EnginePath"), "/sys/lib/vantor32.dll") << c.version;
      EXPECT_EQ(vt_test::ListDir(dir.path()), (std::vector<std::string>{"vantor.ini"}));
    }
  }
}

// An upgrade whose write fails must leave the old file under its name, or
// the next start would import the system configuration as on a first start.
TEST_F(Load, UpgradeThatCannotWriteKeepsTheSettingsFile) {
  const std::string old = OldFile("2.0", "\"/proc\"");
  WriteFile(user_, old);
  const std::string user = user_;
  // In a child: a file size limit far below a settings file makes the
  // upgraded file's writes fail part way.
  const int status = vt_test::RunInChild([&user]() -> int {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    ConfHolder conf;
    conf.SetMyVantorIniFile(user);
    conf.SetAllVariablesFromIniFile(nullptr);
    return 0;
  });
  ASSERT_EQ(status, 0);
  // The settings must still be where the program looks for them, either as
  // they were or upgraded; a missing file would mean a first start next
  // time, with the user's values only in the backup.
  ASSERT_TRUE(Exists(user_)) << "the settings file is gone";
  const std::string now = ReadFile(user_);
  EXPECT_TRUE(now == old || now.find("\nVERSION = 2.1\n") != std::string::npos) << now;
}

// Saves keep a settings file that is a symbolic link a link; so does the
// upgrade.
TEST_F(Load, UpgradeKeepsASymbolicLinkALink) {
  ASSERT_EQ(mkdir((dir_ / "real").c_str(), 0700), 0);
  const std::string target = dir_ / "real/settings.ini";
  const std::string old = OldFile("2.0", "\"/proc\"");
  WriteFile(target, old);
  ASSERT_EQ(unlink(user_.c_str()) == 0 || errno == ENOENT, true);
  ASSERT_EQ(symlink(target.c_str(), user_.c_str()), 0);
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(vt_test::IsSymlink(user_));
  EXPECT_EQ(vt_test::LinkTarget(user_), target);
  EXPECT_NE(ReadFile(target).find("\nVERSION = 2.1\n"), std::string::npos);
  EXPECT_EQ(ReadFile(user_ + ".old.2.0"), old);
}

TEST_F(Load, FileWithoutAVersionIsNotUpgraded) {
  const std::string text = "[Scanner]\nScanPriority = 1\n";
  WriteFile(user_, text);
  EXPECT_TRUE(conf_.SetAllVariablesFromIniFile(nullptr));
  EXPECT_EQ(ReadFile(user_), text);
  EXPECT_EQ(vt_test::ListDir(dir_.path()),
            (std::vector<std::string>{"vantor.ini", "vantor32.ini"}));
}

TEST(LoadMain, MainConfigurationUpgradesItsOwnOutdatedFile) {
  FreshHome home;
  ConfHolder& main = getMainConf();
  TempDir dir;
  const std::string file = dir / "vantor.ini";
  WriteFile(file, OldFile("2.0", "\"/proc\""));
  main.SetMyVantorIniFile(file);
  EXPECT_TRUE(main.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(Exists(file + ".old.2.0"));
  ExpectUpgraded(main, {"/proc", "/old/"});
}

TEST(LoadMain, FirstStartOfTheMainConfiguration) {
  FreshHome home;
  ConfHolder& main = getMainConf();
  TempDir dir;
  WriteFile(dir / "system.ini", "[Scanner]\nMaxLogSize = 64\n");
  main.SetSystemConfigPath(dir / "system.ini");
  ASSERT_FALSE(Exists(main.GetMyVantorIniFile()));
  EXPECT_TRUE(main.SetAllVariablesFromIniFile(nullptr));
  EXPECT_TRUE(IsDir(MainBase() + "temp"));
  EXPECT_EQ(main.GetMyVantorIniFile(), MainBase() + "vantor.ini");
  EXPECT_NE(ReadFile(MainBase() + "vantor.ini").find("\nMaxLogSize = 64\n"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  // The main configuration takes HOME when it is first used: give this
  // program a home of its own before anything can use it.
  std::unique_ptr<vt_test::TempDir> home = std::make_unique<vt_test::TempDir>();
  setenv("HOME", home->path().c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  home.reset();
  return result;
}

namespace {

// A settings file that cannot be read as one is kept aside, the last one
// only, before a new one is made in its place; a settings file is left.
TEST(KeepUnreadableAside, OnlyWhatIsNoSettingsFileGoesAside) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // makes the file at the name
    bool keptAside;
  } cases[] = {
      {"binary garbage",
       [](const std::string& f) {
         vt_test::WriteFile(f, std::string("\x7f"
                                           "ELF\0\1\2\xff[x",
                                           10));
       },
       true},
      {"a folder", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0700), 0); }, true},
      {"a settings file", [](const std::string& f) { vt_test::WriteFile(f, "[GUI]\n"); }, false},
      {"a settings file without keys",
       [](const std::string& f) { vt_test::WriteFile(f, "; comment\n[Scanner]\n"); }, false},
      {"an empty file", [](const std::string& f) { vt_test::WriteFile(f, ""); }, false},
      {"a link that leads nowhere yet",
       [](const std::string& f) { ASSERT_EQ(symlink((f + ".elsewhere").c_str(), f.c_str()), 0); },
       false},
      {"no file", [](const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir / "vantor.ini";
    // An earlier file kept aside: this one takes its place.
    vt_test::WriteFile(file + ".unreadable", "older");
    c.make(file);
    std::string message;
    EXPECT_EQ(ConfHolder::KeepUnreadableAside(file, &message), c.keptAside);
    struct stat st;
    if (c.keptAside) {
      EXPECT_NE(lstat(file.c_str(), &st), 0) << "the name is free for a new file";
      EXPECT_EQ(lstat((file + ".unreadable").c_str(), &st), 0);
      EXPECT_NE(vt_test::ReadFile(file + ".unreadable"), "older");
      EXPECT_NE(message.find(file + ".unreadable"), std::string::npos) << message;
    } else {
      EXPECT_TRUE(message.empty());
      EXPECT_EQ(vt_test::ReadFile(file + ".unreadable"), "older");
    }
  }
}

TEST(KeepUnreadableAside, AFolderKeptBeforeWithSomethingInItStays) {
  TempDir dir;
  const std::string file = dir / "vantor.ini";
  ASSERT_EQ(mkdir((file + ".unreadable").c_str(), 0700), 0);
  vt_test::WriteFile(file + ".unreadable/mine", "keep");
  vt_test::WriteFile(file, std::string("\0\0\0", 3));
  std::string message;
  EXPECT_TRUE(ConfHolder::KeepUnreadableAside(file, &message));
  EXPECT_EQ(vt_test::ReadFile(file + ".unreadable/mine"), "keep");
  EXPECT_EQ(vt_test::ReadFile(file), std::string("\0\0\0", 3));
  EXPECT_NE(message.find("cannot be kept aside"), std::string::npos) << message;
}

}  // namespace
