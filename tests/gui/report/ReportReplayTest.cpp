// Crafted reports through the scan pipe, and report lines fed straight to
// the parser.
#include <gtest/gtest.h>

#include "app/InstallPaths.h"
#include "app/Shell.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "report/ReportParser.h"
#include "report/ReportStatus.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/Progress.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

class ReportReplayTest : public ScanWindowTest {
 protected:
  void Feed(const std::string& text) { ParserWrite(text.data(), static_cast<int>(text.size())); }
};

TEST_F(ReportReplayTest, SplitEmptyNulAndUnfinishedLinesComeThroughWhole) {
  const std::string longName = tree_ / (std::string(300, 'n') + ".com");
  std::string report = "\n\n" + longName + " infected with Long\n";  // longer than one read
  report += std::string("bad\0name - Ok\n", 14);
  report += "\n" + tree_ / "e.com infected with Tail";  // no final newline
  UseReport(report);
  SetTargets({tree_.path()});
  std::string out;
  {
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    out = captured.Text();
  }
  EXPECT_EQ(out, longName + "  : infected with Long\n" + std::string("bad\0name  : Ok\n", 15) +
                     tree_ / "e.com  : infected with Tail\n");
  EXPECT_EQ(Outline(ResultRows()),
            longName + "|infected with Long\n" + tree_ / "e.com|infected with Tail\n");

  // The unfinished line was handled at the end of its own run, not joined
  // to the next run's first line.
  UseReport(tree_ / "f.com infected with Next\n");
  ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(ResultRows().size(), 3u);
  EXPECT_EQ(ResultRows()[2].name, tree_ / "f.com");
}

TEST_F(ReportReplayTest, FoldersNamedLikePhrasesDoNotHideDetections) {
  for (const char* dir : {"archive", "Ok", "my archive", "skipped"}) {
    mkdir((tree_ / dir).c_str(), 0755);
    WriteFile(tree_ / (std::string(dir) + "/eicar.com"), "x");
  }
  UseReport(tree_ / "archive/eicar.com infected with EICAR\n" +
            tree_ / "Ok/eicar.com infected with EICAR\n" +
            tree_ / "my archive/eicar.com infected with EICAR\n" +
            tree_ / "skipped/eicar.com infected with EICAR\n" + tree_ / "Ok/clean.txt - Ok\n");
  SetTargets({tree_.path()});
  ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(Outline(ResultRows()), tree_ / "archive/eicar.com|infected with EICAR\n" +
                                       tree_ / "Ok/eicar.com|infected with EICAR\n" +
                                       tree_ / "my archive/eicar.com|infected with EICAR\n" +
                                       tree_ / "skipped/eicar.com|infected with EICAR\n");
}

TEST_F(ReportReplayTest, PrecedenceDecidesWhatALineDoes) {
  Feed(tree_ / "p.exe probably infected with Gen\n" +
       tree_ / "m.exe infected with modification of Mod\n" +
       tree_ / "d.exe contains a dialer program\n" +
       tree_ / "j.exe contains a joke (hoax) program\n" +
       tree_ / "r.exe contains a potentially dangerous software\n" +
       tree_ / "h.exe contains an intrusion tool\n" + tree_ / "k.exe packed by UPX\n" +
       tree_ / "a.exe contains an advertising software Ads\n");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "p.exe|probably infected with Gen\n" +
                                       tree_ / "a.exe|contains an advertising software Ads\n");
  Feed(tree_ / "p.exe - read error!\n" + tree_ / "a.exe - ignored!\n");
  EXPECT_EQ(ResultRows()[0].status, "read error!");
  EXPECT_EQ(ResultRows()[1].status, "ignored!");
}

TEST_F(ReportReplayTest, ArchiveLinesOfACureRunMarkTheArchiveIncurable) {
  Feed(tree_ / "a.zip - archive ZIP\n>x.exe infected with V\n");
  Cureing = true;
  Feed(tree_ / "a.zip - archive ZIP\n>y.exe infected with W\n");
  Cureing = false;
  EXPECT_EQ(Outline(ResultRows()),
            tree_ / "a.zip|archive ZIP : incurable\n  x.exe|infected with V\n");
}

TEST_F(ReportReplayTest, ClearWhileAContainerIsOpenGivesItANewRow) {
  Feed(tree_ / "a.zip - archive ZIP\n>x.exe infected with V\n");
  gtk_button_clicked(GTK_BUTTON(ClearListButton));
  Feed(">y.exe infected with W\n");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "a.zip|archive ZIP\n  y.exe|infected with W\n");
}

TEST_F(ReportReplayTest, TopLevelObjectsAreAccountedOncePerRunOfLines) {
  WriteFile(tree_ / "a", std::string(10, 'a'));
  WriteFile(tree_ / "b", std::string(100, 'b'));
  unsigned long long total = 0, before = 0, after = 0;
  GetT(total, before);
  Feed(tree_ / "a - Ok\n" + tree_ / "a - Ok\n" + tree_ / "b - Ok\n" + tree_ / "a - Ok\n" +
       tree_ / "missing - Ok\n" + "b - Ok\n");  // relative to the working directory: absent
  GetT(total, after);
  EXPECT_EQ(after - before, 120u);
}

TEST_F(ReportReplayTest, TheStatusBarShowsTheObjectWithoutTheWorkingDirectory) {
  const std::string work = paths::WorkDir;
  struct {
    std::string line, shown;
  } cases[] = {
      {work + "dir/a - Ok", "\tdir/a "},
      {work.substr(0, work.size() - 1) + "x/a - Ok",
       "\t" + work.substr(0, work.size() - 1) + "x/a "},
      {">" + tree_ / "m.exe infected with V", "\t" + tree_ / "m.exe "},
  };
  for (const auto& c : cases) {
    Feed(c.line + "\n");
    ReportStatusFlush();
    EXPECT_EQ(StatusBarText(), c.shown) << c.line;
  }
  for (int i = 0; i < 2000; ++i) Feed(tree_ / ("f" + std::to_string(i) + " - Ok\n"));
  ReportStatusFlush();
  EXPECT_EQ(StatusBarText(), "\t" + tree_ / "f1999 ");
  EXPECT_EQ(g_slist_length(GTK_STATUSBAR(sb_label)->messages), 1u);
}

TEST_F(ReportReplayTest, InformationLinesSetTheScannerSettings) {
  Feed("Total virus records: 98765\nEngine version: 7.1 (x)\nShell version: 2.5\n");
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 98765);
  EXPECT_EQ(getMainConf().GetValueS("EngineVersion"), "7.1 (x)");
  EXPECT_EQ(getMainConf().GetValueS("ShellVersion"), "2.5");
  Feed("Total virus records:\n");
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 0);
  EXPECT_TRUE(ResultRows().empty());
}

}  // namespace
}  // namespace scantest
