// The catalogue defaults that a new object computes (the ones a settings
// file cannot show are checked here; the golden file test covers the rest).
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"

namespace {

using List = ConfHolder::StringList;
using vt_test::ScopedEnv;

// Most paths here end without a slash, but GUI_GUIBaseDir and GUI_LogDir end with one, since file
// names are appended to them directly: "/home/u/.vantor/" and "vantor.ini" give
// "/home/u/.vantor/vantor.ini".
TEST(Defaults, PerUserPathsFollowHome) {
  ScopedEnv home("HOME", "/home/u");
  ConfHolder conf;
  EXPECT_EQ(conf.GetValueS("GUI_GUIBaseDir"), "/home/u/.vantor/");
  EXPECT_EQ(conf.GetValueS("GUI_MyIniFileName"), "/home/u/.vantor/vantor.ini");
  EXPECT_EQ(conf.GetMyVantorIniFile(), "/home/u/.vantor/vantor.ini");
  EXPECT_EQ(conf.GetValueS("GUI_LogDir"), "/home/u/.vantor/logs/");
  EXPECT_EQ(conf.GetValueS("GUI_TempPath"), "/home/u/.vantor/temp");
  EXPECT_EQ(conf.GetValueS("GUI_MyBasePath"), "/home/u/.vantor/local-bases");
  EXPECT_EQ(conf.GetValueS("GUI_LocalLibPath"), "/home/u/.vantor/local-lib");
  EXPECT_EQ(conf.GetValueS("GUI_LocalUpdatePath"), "/home/u/.vantor/update");
  EXPECT_EQ(conf.GetValueS("LogFileName"), "/home/u/.vantor/logs/scanner.log");
  EXPECT_EQ(conf.GetValueS("EnginePath"), "/home/u/.vantor/local-lib/vantor32.dll");
  EXPECT_EQ(conf.GetValueS("LngFileName"), "/home/u/.vantor/local-lib/russian.vtl");
  EXPECT_EQ(conf.GetValueS("TempPath"), "/home/u/.vantor/temp");
  EXPECT_EQ(conf.GetValueS("UpdatePath"), "/home/u/.vantor/update");
  EXPECT_EQ(conf.GetValueV("VirusBase"),
            (List{"/home/u/.vantor/local-bases/*.vdb", "/home/u/.vantor/local-bases/*.VDB"}));
  EXPECT_EQ(conf.GetValueV("ExcludePaths"), (List{"/proc", "/sys", "/dev", "/home/u/.vantor/"}));
  EXPECT_EQ(conf.GetValueS("UD_VrlFile"), "/home/u/.vantor/local-bases/update.vrl");
  EXPECT_EQ(conf.GetValueS("UD_CustomVrlFile"), "/home/u/.vantor/local-bases/custom.vrl");
  EXPECT_EQ(conf.GetValueS("UD_LogFileName"), "/home/u/.vantor/logs/updater.log");
  EXPECT_EQ(conf.GetUpdaterInfoTempFile(), "/home/u/.vantor/temp/__temp_updater_info__.txt");
  EXPECT_EQ(ConfHolder::GetUpdaterInfoStartNewFile(), "***START NEW FILE***");
  // The command holds the separator from GetUpdaterInfoStartNewFile and, twice, the path from
  // GetUpdaterInfoTempFile, so a change to either text must show up here too.
  EXPECT_EQ(conf.GetValueS("MailCommand"),
            "/bin/echo ***START NEW FILE***>>/home/u/.vantor/temp/__temp_updater_info__.txt;"
            "/bin/cat>>/home/u/.vantor/temp/__temp_updater_info__.txt");
}

TEST(Defaults, EmptyOrMissingHomeFallsBackToTmp) {
  // The cast gives both list items the type const char*. A string literal beside a bare nullptr
  // would leave the element type of the braced list undeducible.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    ScopedEnv home("HOME", value);
    ConfHolder conf;
    // The doubled slash is part of the expected text: the stored path is compared as a string and
    // isn't normalised.
    EXPECT_EQ(conf.GetValueS("GUI_GUIBaseDir"), "/tmp//.vantor/");
    EXPECT_EQ(conf.GetMyVantorIniFile(), "/tmp//.vantor/vantor.ini");
    EXPECT_EQ(conf.GetValueV("ExcludePaths").back(), "/tmp//.vantor/");
  }
}

TEST(Defaults, HomeIsReadWhenTheObjectIsBuilt) {
  ScopedEnv first("HOME", "/first");
  ConfHolder a;
  ScopedEnv second("HOME", "/second");
  ConfHolder b;
  // HOME is already "/second" at this point, yet the older object still answers with "/first". A
  // later change of the environment doesn't reach objects that exist.
  EXPECT_EQ(a.GetValueS("GUI_GUIBaseDir"), "/first/.vantor/");
  EXPECT_EQ(b.GetValueS("GUI_GUIBaseDir"), "/second/.vantor/");
}

TEST(Defaults, ValuesNoFileShows) {
  ConfHolder conf;
  // LogInfo is marked as never saved in the expected catalogue, so no written file could reveal
  // its default.
  EXPECT_FALSE(conf.GetValueB("LogInfo"));
  EXPECT_EQ(conf.GetSystemConfigPath(), paths::SystemConfig);
  EXPECT_EQ(std::string(paths::SystemConfig),
            std::string(paths::Root) + "/etc/vantor/vantor32.ini");
}

TEST(Defaults, CommentedFlagsOfANewObject) {
  ConfHolder conf;
  // These are the six keys that carry the mark C in ExpectedCatalogue; a change to the commented
  // defaults has to be made in both places.
  const std::string commented[] = {"ScanPriority",
                                   "SyslogFacility",
                                   "SyslogPriority",
                                   "MaxCompressionRatio",
                                   "CompressionCheckThreshold",
                                   "LngFileName"};
  // Walks all registered variables instead of just the six, so a flag that is set on any other key
  // fails as well.
  for (const auto& [key, store] : conf.Variables()) {
    bool expected = false;
    for (const std::string& c : commented) expected = expected || key == c;
    EXPECT_EQ(conf.GetComment(key), expected) << key;
  }
}

TEST(Defaults, ScannerAndUpdaterFolders) {
  ConfHolder conf;
  const std::string scanner = paths::ScannerHome;
  EXPECT_EQ(scanner, std::string(paths::Root) + "/opt/vantor");
  EXPECT_EQ(conf.GetValueS("GUI_ScannerPath"), scanner);
  EXPECT_EQ(conf.GetValueS("UD_ProgramPath"), scanner);
  EXPECT_EQ(conf.GetValueS("GUI_UpdaterPath"), scanner);
  // The two keys hold the same text, yet _GetValue has to give different results for them, so one
  // must not become an alias of the other.
  EXPECT_NE(conf._GetValue("GUI_UpdaterPath"), conf._GetValue("UD_ProgramPath"));
}

TEST(Defaults, FileTypeMasks) {
  ConfHolder conf;
  const List& types = conf.GetValueV("FilesTypes");
  // Must stop the test on a wrong size, because the lines below index up to element 59.
  ASSERT_EQ(types.size(), 60u);
  EXPECT_EQ(types[0], "EXE");
  EXPECT_EQ(types[1], "COM");
  EXPECT_EQ(types[2], "SYS");
  EXPECT_EQ(types[3], "OV?");
  EXPECT_EQ(types[50], "THE*");
  EXPECT_EQ(types[58], "MSG");
  EXPECT_EQ(types[59], "EML");
}

// The working folder's entries in the reverse of the order the folder
// yields them, without names that begin with a dot; none when it is missing.
TEST(Defaults, DefaultPathsAreTheWorkingFolderInReverse) {
  // readdir promises no particular order, so the expectation can't be a fixed or sorted list. It
  // is built from the same folder: entries read as a, b, c become c, b, a through push_front. The
  // folder must not change between this scan and the construction of conf.
  List expected;
  if (DIR* dir = opendir(paths::WorkDir)) {
    while (const dirent* e = readdir(dir)) {
      // Drops "." and ".." along with other dotted names. WorkDir already ends in a slash, so the
      // name is appended without a separator.
      if (e->d_name[0] != '.') expected.push_front(std::string(paths::WorkDir) + e->d_name);
    }
    closedir(dir);
  }
  ConfHolder conf;
  EXPECT_EQ(conf.GetValueV("GUI_DefaultPaths"), expected);
  EXPECT_EQ(std::string(paths::WorkDir), std::string(paths::Root) + "/win/");
}

}  // namespace
