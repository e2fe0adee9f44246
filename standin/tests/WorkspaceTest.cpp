// The whole road of the scanner's configuration, as the program walks it
// on a first start: the system configuration of the demo root is imported,
// the per-user workspace links the bases and the engine, the scan-time
// configuration names those links, and the stand-in scanner finds its
// signatures through them.
//
// A binary of its own: the main configuration is built once per process,
// from HOME as it is at that moment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ConfHolder.h"
#include "mktree/TreeBuilder.h"
#include "tests/TestSupport.h"
#include "workspace/VtFileStruct.h"

namespace standin::test {
namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Workspace, TheScannerFindsItsBasesThroughThePerUserLinks) {
  TempDir tmp;
  // A root whose bases and engine are the demo data.
  const std::string root = tmp / "root";
  ASSERT_EQ(
      system(("mkdir -p " + root + "/var/vantor " + root + "/opt/vantor " + tmp.path() + "/home")
                 .c_str()),
      0);
  ASSERT_EQ(symlink(DemoData("bases").c_str(), (root + "/var/vantor/bases").c_str()), 0);
  ASSERT_EQ(symlink(DemoData("lib").c_str(), (root + "/opt/vantor/lib").c_str()), 0);
  WriteFile(tmp / "vantor32.ini",
            ReplaceAll(ReadFile(DemoData("vantor32.ini.in")), "@VT_DEMO_ROOT_QUOTED@", root));

  ASSERT_EQ(setenv("HOME", (tmp / "home").c_str(), 1), 0);
  ConfHolder& conf = getMainConf();
  conf.SetSystemConfigPath(tmp / "vantor32.ini");
  ASSERT_TRUE(conf.SetAllVariablesFromIniFile(nullptr));
  VtFileStruct::MakeMyDirStruct();  // start-up makes the links again, from the imported sources

  const std::string bases = conf.GetValueS("GUI_MyBasePath");
  struct stat st;
  ASSERT_EQ(lstat((bases + "/standin-main.vdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat((conf.GetValueS("GUI_LocalLibPath") + "/vantor32.dll").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(conf.GetValueV("VirusBase").front(), bases + "/*.vdb");

  std::string error;
  ASSERT_TRUE(
      BuildTree("file a.exe \"MZ\" sig:Vt.Test.Dialer\n", tmp / "tree", DemoSignatures(), &error))
      << error;
  ASSERT_TRUE(conf.CreateIniFile(tmp / "scan.ini", ConfHolder::PartAll));
  WriteFile(tmp / "scan.list", tmp / "tree" + "\n");
  ChildOptions options;
  options.env["VT_STANDIN_LOG_DIR"] = "";
  const RunResult r = RunToEnd(
      {BinPath("vantor"), "-fl", "-@+" + (tmp / "scan.list"), "-ini=" + (tmp / "scan.ini")},
      options);
  ASSERT_GE(r.lines.size(), 4u) << r.out << r.err;
  EXPECT_EQ(r.lines[0], "Engine version: 4.0.7 stand-in");
  EXPECT_EQ(r.lines[2], "Total virus records: 10");
  EXPECT_EQ(r.lines[3], tmp / "tree" + "/a.exe contains a dialer program Vt.Test.Dialer");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace standin::test
