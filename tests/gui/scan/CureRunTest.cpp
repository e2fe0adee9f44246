// Cure runs and rescans: the scanner really cures, the report updates
// existing rows only, and one object is one row however it is named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ScanWindow.h"
#include "app/StartControls.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"

namespace scantest {
namespace {

class CureRunTest : public ScanWindowTest {
 protected:
  // A first scan that finds two files and an archive member.
  void ScanFindings() {
    Tree(
        "file e1.com \"head \" sig:Vt.Gui.Plain \" tail\\n\"\n"
        "file e2.com \"head \" sig:Vt.Gui.Plain \" tail\\n\"\n"
        "file @m \"m \" sig:Vt.Gui.Other\n"
        "archive zip x.zip @m=m.exe\n");
    SetTargets({tree_.path()});
    ASSERT_TRUE(ScanToEnd());
    ASSERT_EQ(Outline(ResultRows()), tree_ / "e1.com|infected with Vt.Gui.Plain\n" +
                                         tree_ / "e2.com|infected with Vt.Gui.Plain\n" +
                                         tree_ /
                                             "x.zip|archive ZIP\n"
                                             "  m.exe|infected with Vt.Gui.Other\n");
  }

  void Cure() {
    gtk_button_clicked(GTK_BUTTON(CureButton));
    ASSERT_TRUE(WaitForReset());
    guitest::Drain();
  }
};

TEST_F(CureRunTest, ACureRunCuresTheTickedObjectsChangesStatusesAndAddsNoRows) {
  ScanFindings();
  ToggleRow(0);
  ToggleRow(2);
  // A member that the first scan did not see: the cure run reports it,
  // but adds no row for it.
  Tree(
      "file @m \"m \" sig:Vt.Gui.Other\nfile @n \"n \" sig:Vt.Gui.Plain\n"
      "archive zip x.zip @m=m.exe @n=n.exe\n");
  Cure();
  const ScannerRun run = LastRun();
  ASSERT_EQ(run.argv.size(), 4u);
  EXPECT_EQ(run.argv[0], "vantor");
  EXPECT_EQ(run.argv[1], "-cu");
  ASSERT_EQ(run.argv[2].rfind("-@+/tmp/vantor_scanner.", 0), 0u) << run.argv[2];
  ASSERT_EQ(run.argv[3].rfind("-ini=/tmp/vantor_conf.", 0), 0u) << run.argv[3];
  EXPECT_EQ(run.list, tree_ / "e1.com\n" + tree_ / "x.zip\n");
  EXPECT_NE(run.ini.find("[Scanner]"), std::string::npos);
  EXPECT_EQ(Outline(ResultRows()), tree_ / "e1.com|cured!\n" +
                                       tree_ / "e2.com|infected with Vt.Gui.Plain\n" +
                                       tree_ /
                                           "x.zip|archive ZIP : incurable\n"
                                           "  m.exe|infected with Vt.Gui.Other\n");
  EXPECT_FALSE(Cureing);
  EXPECT_EQ(SelectionNumber, 3u);
  // e1.com (found, then cured) and x.zip with its two infected members.
  EXPECT_THAT(StatusBarText(),
              RunEndLine("Cure finished: 4 objects checked, 3 detections, 0 not checked"));
  // The file itself was cured; the unticked one was left alone.
  EXPECT_EQ(ReadFile(tree_ / "e1.com"), "head  tail\n");
  EXPECT_EQ(ReadFile(tree_ / "e2.com"), "head " + Pattern("Vt.Gui.Plain") + " tail\n");

  // The next Start is a normal scan again, and it finds the cured file
  // clean.
  std::string out;
  {
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    out = captured.Text();
  }
  EXPECT_EQ(LastRun().argv.at(1), "-fl");
  EXPECT_NE(out.find(tree_ / "e1.com  : Ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find(tree_ / "e2.com  : infected with Vt.Gui.Plain\n"), std::string::npos) << out;
  EXPECT_EQ(ResultRows()[0].status, "cured!");
}

TEST_F(CureRunTest, ALineThatHoldsAnOutcomeIsTakenByTheOutcome) {
  ScanFindings();
  ToggleRow(1);
  // "cured!" stands after the finding: the path for the status is the
  // text before it, which names no row.
  Replay(tree_ / "e2.com infected with Vt.Gui.Plain - cured!\n");
  Cure();
  EXPECT_EQ(ResultRows()[1].status, "infected with Vt.Gui.Plain");
  Replay(tree_ / "e2.com - cured!\n");
  Cure();
  EXPECT_EQ(ResultRows()[1].status, "cured!");
}

TEST_F(CureRunTest, CureWithNothingTickedStartsNothing) {
  ScanFindings();
  ASSERT_EQ(ScannerRuns().size(), 1u);
  const auto before = ProgramTempFiles();
  gtk_button_clicked(GTK_BUTTON(CureButton));
  EXPECT_EQ(ProgramTempFiles(), before);
  guitest::Drain();
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(Cureing);
  EXPECT_FALSE(StartActive());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(guitest::WaitFor([this] { return ScannerRuns().size() > 1; },
                                std::chrono::milliseconds(1500)));
  // So the next Start is a normal scan.
  ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(LastRun().argv.at(1), "-fl");
}

TEST_F(CureRunTest, ARowWhoseFileIsGoneIsCuredUnderItsCanonicalName) {
  ScanFindings();
  ToggleRow(1);
  unlink((tree_ / "e2.com").c_str());
  Cure();
  EXPECT_EQ(LastRun().list, tree_ / "e2.com\n");
  EXPECT_EQ(ResultRows()[1].status,
            std::string("cannot get file attributes with error: ") + std::strerror(ENOENT));
}

TEST_F(CureRunTest, ASecondScanUpdatesRowsInsteadOfAddingThem) {
  ScanFindings();
  // Another finding in e1.com, and the archive made anew as a tar file
  // with a second member.
  Tree(
      "file e1.com \"head \" sig:Vt.Gui.Other \" tail\\n\"\n"
      "file @m \"m \" sig:Vt.Gui.Other\nfile @x \"x \" sig:Vt.Gui.Plain\n"
      "archive tar x.zip @m=m.exe @x=x.exe\n");
  ASSERT_TRUE(ScanToEnd());
  // The archive's row only gets the new status; its new member is dropped.
  EXPECT_EQ(Outline(ResultRows()), tree_ / "e1.com|infected with Vt.Gui.Other\n" +
                                       tree_ / "e2.com|infected with Vt.Gui.Plain\n" +
                                       tree_ /
                                           "x.zip|archive TAR\n"
                                           "  m.exe|infected with Vt.Gui.Other\n");
  EXPECT_EQ(SelectionNumber, 3u);
  EXPECT_EQ(ResultListPush(tree_ / "e1.com"), 0);
}

TEST_F(CureRunTest, RelativeAndAbsoluteNamesOfOneFileAreOneRow) {
  Tree("file sub/x.com \"x \" sig:Vt.Gui.Plain\nfile sub/X.com \"X \" sig:Vt.Gui.Other\n");
  // The scanner names a target as the list gives it; relative names are
  // taken against the working directory, which is the tree.
  SetTargets({"sub/x.com", tree_ / "sub/x.com", tree_ / "sub/X.com"});
  std::string out;
  {
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    out = captured.Text();
  }
  EXPECT_EQ(out, "sub/x.com  : infected with Vt.Gui.Plain\n" +
                     tree_ / "sub/x.com  : infected with Vt.Gui.Plain\n" +
                     tree_ / "sub/X.com  : infected with Vt.Gui.Other\n");
  // Letter case makes another object.
  EXPECT_EQ(Outline(ResultRows()), "sub/x.com|infected with Vt.Gui.Plain\n" +
                                       tree_ / "sub/X.com|infected with Vt.Gui.Other\n");
  EXPECT_EQ(SelectionNumber, 2u);
}

}  // namespace
}  // namespace scantest
